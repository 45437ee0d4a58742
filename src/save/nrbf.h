#pragma once
// Shared vocabulary of the binary object-graph format (MS-NRBF) used by the
// save file: record types, member binary types and primitive types, with the
// numeric values the format defines.

#include <cstdint>
#include <string_view>

namespace save::nrbf {

enum class record_type : std::uint8_t {
    serialized_stream_header = 0,
    class_with_id = 1,
    system_class_with_members = 2,
    class_with_members = 3,
    system_class_with_members_and_types = 4,
    class_with_members_and_types = 5,
    binary_object_string = 6,
    binary_array = 7,
    member_primitive_typed = 8,
    member_reference = 9,
    object_null = 10,
    message_end = 11,
    binary_library = 12,
    object_null_multiple_256 = 13,
    object_null_multiple = 14,
    array_single_primitive = 15,
    array_single_object = 16,
    array_single_string = 17,
};

enum class binary_type : std::uint8_t {
    primitive = 0,
    string = 1,
    object = 2,
    system_class = 3,
    class_type = 4,
    object_array = 5,
    string_array = 6,
    primitive_array = 7,
};

enum class primitive_type : std::uint8_t {
    none = 0,
    boolean = 1,
    byte = 2,
    char_type = 3,
    decimal = 5,
    float64 = 6,
    int16 = 7,
    int32 = 8,
    int64 = 9,
    sbyte = 10,
    single = 11,
    time_span = 12,
    date_time = 13,
    uint16 = 14,
    uint32 = 15,
    uint64 = 16,
    null = 17,
    string = 18,
};

// How a member (or an array's elements) is typed in a class record.
struct member_type {
    binary_type type = binary_type::object;
    primitive_type primitive = primitive_type::none;  // primitive, primitive_array
    std::string_view class_name;                      // system_class, class_type
    std::int32_t library_id = 0;                      // class_type
};

}  // namespace save::nrbf
