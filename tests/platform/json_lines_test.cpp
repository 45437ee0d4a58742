// The line-numbered JSON reader: values and their lines, and the errors the
// data loaders turn into `file:line:` diagnostics.

#include "platform/json_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::json::kind;
using platform::json::parse;

TEST(JsonLines, ValuesKeepFileOrderAndTheirLines) {
    // The text opens with a UTF-8 byte order mark, which must be skipped without counting as a
    // character or a line. The doubled backslashes leave real JSON escapes for the parser, while
    // the Cyrillic letter goes in as raw UTF-8.
    const std::string text =
        "\xEF\xBB\xBF{\n"
        "  \"name\": \"Ж\\u00e9\\ud83d\\ude80\\n\\\"\",\n"
        "  \"count\": -12.5e1,\n"
        "  \"list\": [\n"
        "    true, false,\n"
        "    null, {}\n"
        "  ],\n"
        "  \"alpha\": 0\n"
        "}\n";
    const auto r = parse(text);
    // The streamed message is evaluated only when the assertion fails, so errors[0] is not read
    // from an empty list.
    ASSERT_TRUE(r.errors.empty()) << r.errors[0].second;
    const auto& root = r.root;
    ASSERT_EQ(root.type, kind::object);
    EXPECT_EQ(root.line, 1);
    ASSERT_EQ(root.members.size(), 4u);
    ASSERT_EQ(root.member_lines.size(), 4u);
    // File order, not sorted: "alpha" stays last.
    EXPECT_EQ(root.members[0].key, "name");
    EXPECT_EQ(root.members[3].key, "alpha");
    EXPECT_EQ(root.member_lines, (std::vector<int>{2, 3, 4, 8}));

    const auto& name = root.members[0].val;
    EXPECT_EQ(name.type, kind::string);
    // Escapes come out as UTF-8: U+00E9 becomes C3 A9, and the surrogate pair d83d de80 joins into
    // the single code point U+1F680, four bytes long.
    EXPECT_EQ(name.text, "Ж\xC3\xA9\xF0\x9F\x9A\x80\n\"");
    EXPECT_EQ(root.members[1].val.type, kind::number);
    EXPECT_DOUBLE_EQ(root.members[1].val.number, -125.0);

    const auto& list = root.members[2].val;
    ASSERT_EQ(list.type, kind::array);
    EXPECT_EQ(list.line, 4);
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].type, kind::boolean);
    EXPECT_TRUE(list.items[0].boolean);
    EXPECT_FALSE(list.items[1].boolean);
    EXPECT_EQ(list.items[1].line, 5);
    EXPECT_EQ(list.items[2].type, kind::null);
    EXPECT_EQ(list.items[3].type, kind::object);
    EXPECT_EQ(list.items[3].line, 6);
    EXPECT_EQ(root.members[3].val.line, 8);
}

TEST(JsonLines, DuplicateKeysAreAllReportedAndParsingGoesOn) {
    const auto r = parse("{\n \"a\": 1,\n \"b\": {\"x\": 1,\n  \"x\": 2},\n \"a\": 3\n}");
    ASSERT_EQ(r.errors.size(), 2u);
    // Keys are compared within one object: the inner 'x' clashes only with its sibling. The error
    // carries the line of the repeated key, and inner errors come first because they are met
    // first.
    EXPECT_EQ(r.errors[0], (std::pair<int, std::string>{4, "record 'x': duplicate key"}));
    EXPECT_EQ(r.errors[1], (std::pair<int, std::string>{5, "record 'a': duplicate key"}));
    // Both copies are kept, so a loader can still see the rest of the file.
    ASSERT_EQ(r.root.members.size(), 3u);
    EXPECT_EQ(r.root.members[2].val.number, 3.0);
}

TEST(JsonLines, NestingIsCappedSoAHostileFileCannotExhaustTheStack) {
    const auto nested = [](int depth) {
        return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
    };
    // The cap lies between these two depths: 65 nested arrays pass and 66 fail.
    EXPECT_TRUE(parse(nested(65)).errors.empty());
    const auto deep = parse(nested(66));
    ASSERT_EQ(deep.errors.size(), 1u);
    EXPECT_EQ(deep.errors[0].second, "nesting is too deep");
    // None of these brackets is closed, yet the depth error is the only one: parsing stops at the
    // cap and never gets to the end of the text.
    const auto hostile = parse(std::string(100000, '['));
    ASSERT_EQ(hostile.errors.size(), 1u);
    EXPECT_EQ(hostile.errors[0].second, "nesting is too deep");
}

struct bad_case {
    const char* what;
    std::string text;
    int line;
    const char* message;
};

TEST(JsonLines, SyntaxErrorsStopWithOneMessageAtTheirLine) {
    const bad_case cases[] = {
        {"overlong UTF-8", "\"\xC0\xAF\"", 1, "invalid UTF-8 in a string"},
        {"encoded surrogate", "\n\"\xED\xA0\x80\"", 2, "invalid UTF-8 in a string"},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\"", 1, "invalid UTF-8 in a string"},
        {"truncated sequence", "[\n\n\"\xE2\x82\"]", 3, "invalid UTF-8 in a string"},
        {"stray continuation byte", "\"a\x80\"", 1, "invalid UTF-8 in a string"},
        {"lone low surrogate escape", "\"\\udc00\"", 1, "unpaired surrogate in \\u escape"},
        {"high surrogate without its pair", "\"\\ud800x\"", 1, "unpaired surrogate in \\u escape"},
        {"bad hex escape", "\"\\u12g4\"", 1, "bad \\u escape"},
        {"unknown escape", "\"\\q\"", 1, "bad escape in a string"},
        {"raw tab in a string", "\"a\tb\"", 1, "control character in a string"},
        {"string runs into a new line", "{\n\"a\": \"abc\n}", 2, "unterminated string"},
        {"end of file after a key", "{\n\"a\":", 2, "unexpected end of file"},
        {"end of file in an object", "{\"a\": 1", 1, "unexpected end of file"},
        {"missing comma in an array", "[1\n 2]", 2, "expected ',' or ']' in an array"},
        {"missing comma in an object", "{\"a\": 1\n\n \"b\": 2}", 3, "expected ',' or '}' in an object"},
        {"unquoted key", "{\n a: 1}", 2, "expected a quoted key"},
        {"missing colon", "{\"a\" 1}", 1, "expected ':' after a key"},
        {"trailing comma", "[1,\n]", 2, "unexpected character ']'"},
        {"single quotes", "'a'", 1, "unexpected character '''"},
        {"lone minus", "-", 1, "unexpected end of file"},
        {"fraction without digits", "1.x", 1, "bad number"},
        {"number out of range", "[\n1e400]", 2, "bad number"},
        {"leading zero", "01", 1, "unexpected text after the end of the document"},
        {"two documents", "{}\n\n{}", 3, "unexpected text after the end of the document"},
        {"empty text", "", 1, "unexpected end of file"},
    };
    for (const bad_case& c : cases) {
        const auto r = parse(c.text);
        // Unlike duplicate keys, a syntax error ends the parse, so there is exactly one entry. The
        // assertion also guards the errors[0] reads below.
        ASSERT_EQ(r.errors.size(), 1u) << c.what;
        EXPECT_EQ(r.errors[0].first, c.line) << c.what;
        EXPECT_EQ(r.errors[0].second, c.message) << c.what;
    }
}

}  // namespace
