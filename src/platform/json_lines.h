#pragma once
// A small JSON reader that keeps the line of every value, so that data
// diagnostics can point at the record (`file:line: record 'id': ...`).
// Objects keep their members in file order; a repeated key is reported
// rather than silently overwritten. Every data loader reads through it
// (platform/record_reader.h); nlohmann-json keeps neither lines nor repeats.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::json {

enum class kind { null, boolean, number, string, array, object };

struct member;

struct value {
    kind type = kind::null;
    int line = 0;
    bool boolean = false;
    double number = 0;
    std::string text;               // string
    std::vector<value> items;       // array
    std::vector<member> members;    // object, file order
    std::vector<int> member_lines;  // line of each key
};

struct member {
    std::string key;
    value val;
};

struct parse_result {
    value root;
    // Syntax errors stop the parse (one entry); duplicate keys are collected
    // and parsing goes on. Each entry is "line: message".
    std::vector<std::pair<int, std::string>> errors;
};

// Parses UTF-8 JSON text (a leading byte-order mark is skipped).
parse_result parse(std::string_view text);

std::string_view kind_name(kind k);

}  // namespace platform::json
