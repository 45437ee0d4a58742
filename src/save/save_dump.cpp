/*
 * Turns a save graph into JSON text in two passes over the same fields. The first counts how often
 * each record is pointed to; the second prints, using those counts to decide which records get an
 * id and which places become a reference. Counting has to finish first, because an id is written
 * at a record's first place, before its later uses are met. Both passes are visitors handed to
 * visit_fields and key records by address, so the graph must stay unchanged until the dump is
 * done.
 */
#include "save/save_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "save/save_codec.h"
#include "save/save_fields.h"

namespace save {
namespace {

using namespace detail;

template <class T>
struct is_shared_ptr : std::false_type {};
template <class T>
struct is_shared_ptr<std::shared_ptr<T>> : std::true_type {};

// Counts how often each record is referenced, walking each record once.
struct reference_counter {
    std::unordered_map<const void*, int> counts;

    template <class T>
    void operator()(std::string_view, T& field) {
        walk(field);
    }
    template <class T>
    void operator()(std::string_view, T& field, as_array_t) {
        walk(field);
    }
    template <class T>
    void walk(T&) {}
    template <class T>
    void walk(std::shared_ptr<T>& p) {
        // The count goes up before the descent, so a record that leads back to itself is entered
        // once and the walk ends. Null pointers are not counted.
        if (!p || ++counts[p.get()] > 1) return;
        dispatch(*p, [&](auto& concrete) { visit_fields(*this, concrete); });
    }
    template <class X>
    void walk(std::vector<X>& list) {
        for (X& x : list) walk(x);
    }
};

void append_float(std::string& out, float f) {
    // Must come before the digit loop: NaN equals nothing, so no digit count would pass its test.
    // JSON has no number for NaN or infinity, hence the quoted words.
    if (std::isnan(f)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(f)) {
        out += f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    if (f == 0.0f) {
        out += std::signbit(f) ? "-0" : "0";
        return;
    }
    // Fewest significant digits (printf %g rules) that read back exactly, but
    // whole numbers below 1e9 in full ("100", not "1e+02"). The peer runs the
    // same steps, so both sides print the same text.
    char buf[32];
    int digits = 1;
    // Nine significant digits are enough for any float32, so a match is found by then; 0.1f
    // already stops at one digit.
    for (; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (static_cast<float>(std::strtod(buf, nullptr)) == f) break;
    }
    if (const char* e = std::strchr(buf, 'e')) {
        const int exponent = std::atoi(e + 1);
        // 120 matches at two digits as "1.2e+02"; exponent 2 then asks for three digits, which
        // gives "120". 1e9 has exponent 9 and keeps its short form.
        if (exponent >= 0 && exponent < 9 && digits < exponent + 1)
            std::snprintf(buf, sizeof buf, "%.*g", exponent + 1, static_cast<double>(f));
    }
    out += buf;
}

void append_string(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the unsigned cast, bytes from 0x80 up would be negative where char is
                // signed and be escaped here; with it, UTF-8 text passes through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

class printer {
public:
    explicit printer(const std::unordered_map<const void*, int>& counts) : m_counts(counts) {}

    template <class C>
    void record(C& r, int id) {
        m_out += "{\n";
        ++m_depth;
        indent();
        m_out += "\"$kind\": ";
        append_string(m_out, record_traits<C>::name);
        if (id > 0) {
            m_out += ",\n";
            indent();
            m_out += "\"$id\": " + std::to_string(id);
        }
        // Each field writes its own leading comma, which works because "$kind" has been written
        // before it.
        visit_fields(*this, r);
        m_out += '\n';
        --m_depth;
        indent();
        m_out += '}';
    }

    template <class T>
    void operator()(std::string_view name, T& field) {
        m_out += ",\n";
        indent();
        append_string(m_out, name);
        m_out += ": ";
        value(field);
    }
    template <class T>
    void operator()(std::string_view name, T& field, as_array_t) {
        (*this)(name, field);
    }

    std::string take() { return std::move(m_out); }

private:
    void indent() { m_out.append(static_cast<std::size_t>(m_depth) * 2, ' '); }

    void value(bool b) { m_out += b ? "true" : "false"; }
    void value(std::int32_t i) { m_out += std::to_string(i); }
    void value(float f) { append_float(m_out, f); }
    void value(const nullable_string& s) {
        if (s) {
            append_string(m_out, *s);
        } else {
            m_out += "null";
        }
    }
    template <class E>
    requires std::is_enum_v<E>
    void value(E e) { append_string(m_out, save_enum_name(e)); }
    template <class T>
    void value(std::shared_ptr<T>& p) {
        if (!p) {
            m_out += "null";
            return;
        }
        int id = 0;
        if (auto c = m_counts.find(p.get()); c != m_counts.end() && c->second > 1) {
            // Only records used more than once get here, so ids have no gaps: an empty map gives
            // 1, the next shared record 2. The entry is made before the body prints, so a cycle
            // back to this record finds it and becomes a "$ref".
            auto [it, first] = m_ids.emplace(p.get(), static_cast<int>(m_ids.size()) + 1);
            if (!first) {
                m_out += "{\"$ref\": " + std::to_string(it->second) + "}";
                return;
            }
            id = it->second;
        }
        dispatch(*p, [&](auto& concrete) { record(concrete, id); });
    }
    template <class X>
    void value(std::vector<X>& list) {
        if (list.empty()) {
            m_out += "[]";
            return;
        }
        m_out += "[\n";
        ++m_depth;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) m_out += ",\n";
            indent();
            value(list[i]);
        }
        m_out += '\n';
        --m_depth;
        indent();
        m_out += ']';
    }

    // Held by reference, so the counter must outlive the printer, as it does in dump_save_json.
    const std::unordered_map<const void*, int>& m_counts;
    std::unordered_map<const void*, int> m_ids;
    std::string m_out;
    int m_depth = 0;
};

}  // namespace

std::string dump_save_json(const GameSave& game) {
    auto& g = const_cast<GameSave&>(game);  // the visitors only read
    reference_counter counter;
    // Starts at the root's fields, so this call does not count the root itself; it is printed with
    // id 0, which means no "$id".
    visit_fields(counter, g);
    printer p(counter.counts);
    p.record(g, 0);
    std::string out = p.take();
    out += '\n';
    return out;
}

}  // namespace save
