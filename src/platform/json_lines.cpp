/*
 * Reads JSON text into a tree of values that remember their line, by recursive descent over one
 * cursor. parse() makes a parser whose run() calls parse_value, which picks the object, array,
 * string or number reader by the first character and recurses through the first two. Syntax errors
 * are thrown by fail() and end the parse at the first one, while repeated keys are only collected,
 * so a result can hold several of those plus one syntax error. The cursor m_pos and the line count
 * m_line are shared by all the readers.
 */
#include "platform/json_lines.h"

#include <charconv>
#include <cmath>

namespace platform::json {
namespace {

// Deep nesting is never needed by our data files; the cap keeps a hostile file
// from exhausting the stack.
constexpr int k_max_depth = 64;

struct syntax_error {
    int line;
    std::string message;
};

class parser {
public:
    explicit parser(std::string_view text) : m_text(text) {
        // A UTF-8 byte order mark is skipped at the start only; anywhere else outside a string its
        // bytes are an unexpected character.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    }

    parse_result run() {
        parse_result result;
        try {
            skip_space();
            result.root = parse_value(0);
            skip_space();
            // One document holds one value, so "{} {}" fails at the second brace. The root is
            // already stored by then, so callers must look at the errors and not at the root to
            // tell success.
            if (m_pos != m_text.size()) fail("unexpected text after the end of the document");
        } catch (const syntax_error& e) {
            m_errors.emplace_back(e.line, e.message);
        }
        result.errors = std::move(m_errors);
        return result;
    }

private:
    // At the end of the text the caller's message gives way to one common wording, so a string cut
    // off there is reported as an unexpected end of file. The test is >= because a backslash as
    // the last character moves m_pos one past the end.
    [[noreturn]] void fail(std::string message) {
        if (m_pos >= m_text.size()) message = "unexpected end of file";
        throw syntax_error{m_line, std::move(message)};
    }

    void skip_space() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                // The only place lines are counted. That is enough because newlines outside
                // strings are consumed only here, and parse_string refuses a raw one.
                ++m_line;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++m_pos;
        }
    }

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    void expect(char c, const char* what) {
        skip_space();
        if (peek() != c) fail(std::string("expected ") + what);
        ++m_pos;
    }

    value parse_value(int depth) {
        // The root has depth 0, so 65 brackets may be open at once and the 66th fails, before any
        // further recursion.
        if (depth > k_max_depth) fail("nesting is too deep");
        skip_space();
        value v;
        // Taken after the blanks are skipped, so it is the line the value starts on, not the one
        // where the text before it ended.
        v.line = m_line;
        const char c = peek();
        if (c == '{') {
            parse_object(v, depth);
        } else if (c == '[') {
            parse_array(v, depth);
        } else if (c == '"') {
            v.type = kind::string;
            v.text = parse_string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = kind::number;
            v.number = parse_number();
        } else if (word("true")) {
            v.type = kind::boolean;
            v.boolean = true;
        } else if (word("false")) {
            v.type = kind::boolean;
        } else if (word("null")) {
            v.type = kind::null;
        } else if (c == '\0') {
            fail("unexpected end of file");
        } else {
            fail(std::string("unexpected character '") + c + "'");
        }
        return v;
    }

    // Moves the cursor only on a match, so several words can be tried in turn. It does not look at
    // what follows: in "truex" the x is left over and fails in the caller, which wants a comma, a
    // closing bracket or the end.
    bool word(std::string_view w) {
        if (m_text.substr(m_pos, w.size()) != w) return false;
        m_pos += w.size();
        return true;
    }

    void parse_object(value& v, int depth) {
        v.type = kind::object;
        ++m_pos;
        skip_space();
        if (peek() == '}') {
            ++m_pos;
            return;
        }
        std::vector<std::size_t> repeats;  // members whose key came before
        for (;;) {
            skip_space();
            // Also where a trailing comma ends up: in {"a":1,} the loop comes back here and finds
            // the closing brace instead of a key.
            if (peek() != '"') fail("expected a quoted key");
            const int key_line = m_line;
            std::string key = parse_string();
            for (const auto& [existing, unused] : v.members) {
                if (existing == key) {
                    // The size before the push is the index this member is about to get. Both
                    // members stay in v.members; the repeat is reported, not removed.
                    repeats.push_back(v.members.size());
                    break;
                }
            }
            expect(':', "':' after a key");
            value member = parse_value(depth + 1);
            v.members.push_back({std::move(key), std::move(member)});
            // Kept in step with v.members, one line per member. m_line itself may have moved on
            // while the value was read.
            v.member_lines.push_back(key_line);
            skip_space();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                // Left until the closing brace because the "id" or "name" that labels the message
                // may come after the repeated key. An object that breaks off earlier reports none
                // of its own repeats.
                report_repeats(v, repeats);
                return;
            }
            fail("expected ',' or '}' in an object");
        }
    }

    // A repeated key names its record by the record's "id" or "name" when it
    // has one ("record 'bolt': speed: duplicate key"), else by the key.
    void report_repeats(const value& v, const std::vector<std::size_t>& repeats) {
        std::string id;
        for (const member& m : v.members)
            if ((m.key == "id" || m.key == "name") && m.val.type == kind::string && id.empty())
                id = m.val.text;
        for (const std::size_t i : repeats) {
            const std::string& key = v.members[i].key;
            m_errors.emplace_back(v.member_lines[i], id.empty() || key == "id" || key == "name"
                                                         ? "record '" + key + "': duplicate key"
                                                         : "record '" + id + "': " + key + ": duplicate key");
        }
    }

    void parse_array(value& v, int depth) {
        v.type = kind::array;
        ++m_pos;
        skip_space();
        if (peek() == ']') {
            ++m_pos;
            return;
        }
        for (;;) {
            // An array has no check for a trailing comma of its own: in [1,] parse_value meets the
            // bracket and refuses it as an unexpected character.
            v.items.push_back(parse_value(depth + 1));
            skip_space();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return;
            }
            fail("expected ',' or ']' in an array");
        }
    }

    // Walks the JSON number grammar first, since from_chars alone would also take forms such as
    // "1." or "01". Here "01" ends after the 0 and the 1 fails in the caller.
    double parse_number() {
        const std::size_t start = m_pos;
        if (peek() == '-') ++m_pos;
        if (peek() == '0') {
            ++m_pos;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') ++m_pos;
        } else {
            fail("bad number");
        }
        if (peek() == '.') {
            ++m_pos;
            if (!(peek() >= '0' && peek() <= '9')) fail("bad number");
            while (peek() >= '0' && peek() <= '9') ++m_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-') ++m_pos;
            if (!(peek() >= '0' && peek() <= '9')) fail("bad number");
            while (peek() >= '0' && peek() <= '9') ++m_pos;
        }
        double out = 0;
        const auto res = std::from_chars(m_text.data() + start, m_text.data() + m_pos, out);
        // Well-formed text can still be too large for a double: 1e999 is refused here instead of
        // becoming infinity.
        if (res.ec != std::errc() || !std::isfinite(out)) fail("bad number");
        return out;
    }

    unsigned hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = peek();
            unsigned digit;
            if (h >= '0' && h <= '9') {
                digit = static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                digit = static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                digit = static_cast<unsigned>(h - 'A' + 10);
            } else {
                fail("bad \\u escape");
            }
            // Each digit shifts the earlier ones up by four bits: 00e9 gives 14 * 16 + 9 = 233.
            code = code * 16 + digit;
            ++m_pos;
        }
        return code;
    }

    // Expects a code point that is no surrogate, which parse_string has made sure of. 0xE9 takes
    // two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Length of the UTF-8 sequence starting at m_pos, or 0 when it is not
    // well formed (overlong forms, surrogates and values past U+10FFFF are
    // refused so that every text reaching the screen is valid UTF-8).
    std::size_t utf8_length() const {
        const auto byte = [&](std::size_t i) {
            // Past the end this reads as 0, which is no continuation byte, so a sequence cut off
            // by the end of the text counts as malformed.
            return m_pos + i < m_text.size() ? static_cast<unsigned char>(m_text[m_pos + i]) : 0u;
        };
        const unsigned b0 = byte(0);
        const auto cont = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
        // Starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms of ASCII.
        if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            const unsigned b1 = byte(1);
            if (b0 == 0xE0 && b1 < 0xA0) return 0;
            // 0xED followed by 0xA0 or more would encode U+D800 to U+DFFF, the surrogates.
            if (b0 == 0xED && b1 >= 0xA0) return 0;
            return cont(1) && cont(2) ? 3 : 0;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            const unsigned b1 = byte(1);
            if (b0 == 0xF0 && b1 < 0x90) return 0;
            // 0xF4 0x90 would be U+110000, the first value past the Unicode range.
            if (b0 == 0xF4 && b1 >= 0x90) return 0;
            return cont(1) && cont(2) && cont(3) ? 4 : 0;
        }
        return 0;
    }

    // Reads keys and string values alike, with the cursor on the opening quote, and leaves it just
    // after the closing one. The result has its escapes resolved.
    std::string parse_string() {
        ++m_pos;  // opening quote
        std::string out;
        for (;;) {
            if (m_pos >= m_text.size()) fail("unterminated string");
            const char c = m_text[m_pos];
            const auto uc = static_cast<unsigned char>(c);
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (uc < 0x20) fail(c == '\n' ? "unterminated string" : "control character in a string");
            if (c == '\\') {
                ++m_pos;
                const char e = peek();
                ++m_pos;
                switch (e) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        unsigned cp = hex4();
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (!word("\\u")) fail("unpaired surrogate in \\u escape");
                            const unsigned low = hex4();
                            if (low < 0xDC00 || low > 0xDFFF) fail("unpaired surrogate in \\u escape");
                            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 +
                            // 0x200 = 0x1F600. The largest pair gives 0x10FFFF, so four UTF-8
                            // bytes always suffice.
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("unpaired surrogate in \\u escape");
                        }
                        append_utf8(out, cp);
                        break;
                    }
                    default:
                        fail("bad escape in a string");
                }
                continue;
            }
            if (uc < 0x80) {
                out += c;
                ++m_pos;
                continue;
            }
            const std::size_t n = utf8_length();
            if (n == 0) fail("invalid UTF-8 in a string");
            out.append(m_text.substr(m_pos, n));
            m_pos += n;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::vector<std::pair<int, std::string>> m_errors;
};

}  // namespace

// Each call needs a new parser, as run() moves the error list out and never rewinds the cursor.
parse_result parse(std::string_view text) {
    return parser(text).run();
}

// The names carry their article so that they fit straight into a message.
std::string_view kind_name(kind k) {
    switch (k) {
        case kind::null:
            return "null";
        case kind::boolean:
            return "a boolean";
        case kind::number:
            return "a number";
        case kind::string:
            return "a string";
        case kind::array:
            return "an array";
        case kind::object:
            return "an object";
    }
    return "?";
}

}  // namespace platform::json
