#pragma once
// Parser of MS-NRBF streams into a flat document: every object (class
// instance, array, string) by id, with its member or element values.
// The input is hostile: every length and count is checked against the bytes
// left and against fixed limits before anything is allocated, nesting is
// bounded, and any fault stops the parse with a message naming what was wrong
// and the byte offset. Nothing is resolved here: member references may point
// anywhere and are checked by whoever walks the document.

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "save/nrbf.h"

namespace save::nrbf {

// Limits for files we accept. A real save is far below every one of them.
inline constexpr std::size_t k_max_input_bytes = 64u << 20;
inline constexpr std::int32_t k_max_members = 1024;          // per class
inline constexpr std::int32_t k_max_array_length = 1 << 22;  // per array
inline constexpr int k_max_depth = 32;                       // nested inline records
inline constexpr std::size_t k_max_string_bytes = 1u << 20;

enum class value_kind : std::uint8_t { null, primitive, object };

struct value {
    value_kind kind = value_kind::null;
    primitive_type primitive = primitive_type::none;
    std::uint32_t offset = 0;  // byte offset of the value in the input
    union {
        bool boolean;
        std::int32_t int32;
        float single;
        std::uint64_t bits;  // any other primitive, raw little-endian
        std::int32_t object_id;
    };
    value() : bits(0) {}
};

enum class object_kind : std::uint8_t { class_object, array, string };

struct class_info {
    std::string_view name;
    std::uint32_t offset = 0;      // of the record that described the class
    std::int32_t library_id = -1;  // -1: a system class
    std::vector<std::string_view> member_names;
    std::vector<member_type> member_types;
};

struct object {
    object_kind kind = object_kind::class_object;
    std::int32_t id = 0;
    std::uint32_t offset = 0;
    std::uint32_t class_index = 0;  // class objects: index into document::classes
    std::uint32_t first_value = 0;  // class members or array elements in document::values
    std::uint32_t value_count = 0;
    std::string_view text;     // strings
    member_type element_type;  // arrays
};

// Views point into the parsed input, which must outlive the document.
struct document {
    std::int32_t root_id = 0;
    std::vector<object> objects;
    std::vector<value> values;
    std::vector<class_info> classes;
    std::unordered_map<std::int32_t, std::string_view> libraries;

    // Object index by id. Writers number objects densely from 1 (and boxed
    // values from -1 down), so small ids go to plain arrays; others to a map.
    static constexpr std::uint32_t k_no_object = 0xFFFFFFFFu;
    std::vector<std::uint32_t> index_positive;
    std::vector<std::uint32_t> index_negative;
    std::unordered_map<std::int32_t, std::uint32_t> index_other;

    std::uint32_t index_of(std::int32_t id) const {
        if (id > 0 && static_cast<std::size_t>(id) < index_positive.size())
            return index_positive[static_cast<std::size_t>(id)];
        if (id < 0 && id != INT32_MIN && static_cast<std::size_t>(-id) < index_negative.size())
            return index_negative[static_cast<std::size_t>(-id)];
        auto it = index_other.find(id);
        return it == index_other.end() ? k_no_object : it->second;
    }
    const object* find(std::int32_t id) const {
        const std::uint32_t i = index_of(id);
        return i == k_no_object ? nullptr : &objects[i];
    }
    std::span<const value> values_of(const object& o) const {
        return {values.data() + o.first_value, o.value_count};
    }
};

struct parse_result {
    document doc;
    std::string error;  // empty on success
    std::uint32_t error_offset = 0;
    bool ok() const { return error.empty(); }
};

parse_result parse(std::span<const std::uint8_t> input);

}  // namespace save::nrbf
