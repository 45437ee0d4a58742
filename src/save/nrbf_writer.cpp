/*
 * Appends the records and raw values of an object stream to one growing byte vector, with integers
 * stored low byte first. Each record starts with its one-byte record type, but raw member values
 * carry no marker of their own, so they must follow their class record in the order its members
 * were declared. A stream starts with header and finishes with message_end. Ids, counts and order
 * are taken as given, and bytes already appended are not touched again.
 */
#include "save/nrbf_writer.h"

#include <bit>
#include <cstring>

namespace save::nrbf {

void writer::int32(std::int32_t value) {
    // Shifting the unsigned copy keeps negative values simple: -1 goes out as FF FF FF FF, and 258
    // as 02 01 00 00.
    const auto u = static_cast<std::uint32_t>(value);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    m_out.insert(m_out.end(), b, b + 4);
}

void writer::single(float value) {
    int32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

void writer::string_body(std::string_view text) {
    // Length in bytes as a 7-bit variable-length integer, then the UTF-8 bytes.
    auto n = static_cast<std::uint32_t>(text.size());
    // Each pass emits the low seven bits with the top bit set to say that more follow. A length of
    // 300 gives AC, then n is 2 and the loop ends with 02.
    while (n >= 0x80) {
        byte(static_cast<std::uint8_t>(n | 0x80));
        n >>= 7;
    }
    byte(static_cast<std::uint8_t>(n));
    m_out.insert(m_out.end(), text.begin(), text.end());
}

void writer::header(std::int32_t root_id) {
    byte(static_cast<std::uint8_t>(record_type::serialized_stream_header));
    int32(root_id);
    int32(-1);  // header id
    int32(1);   // major version
    int32(0);   // minor version
}

void writer::library(std::int32_t id, std::string_view name) {
    byte(static_cast<std::uint8_t>(record_type::binary_library));
    int32(id);
    string_body(name);
}

void writer::member_type_info(std::span<const member_type> types) {
    // The format wants the type bytes of all members first and their extra details afterwards, so
    // the two loops cannot be merged.
    for (const member_type& t : types) byte(static_cast<std::uint8_t>(t.type));
    for (const member_type& t : types) {
        switch (t.type) {
            case binary_type::primitive:
            case binary_type::primitive_array:
                byte(static_cast<std::uint8_t>(t.primitive));
                break;
            case binary_type::system_class:
                string_body(t.class_name);
                break;
            case binary_type::class_type:
                string_body(t.class_name);
                int32(t.library_id);
                break;
            default:
                break;
        }
    }
}

void writer::class_with_members_and_types(std::int32_t id, std::string_view name,
                                          std::span<const std::string_view> member_names,
                                          std::span<const member_type> member_types,
                                          std::int32_t library_id) {
    const bool system = library_id < 0;
    byte(static_cast<std::uint8_t>(system ? record_type::system_class_with_members_and_types
                                          : record_type::class_with_members_and_types));
    int32(id);
    string_body(name);
    // The count comes from the names while the types are written from their own span, so both
    // spans must have the same length.
    int32(static_cast<std::int32_t>(member_names.size()));
    for (std::string_view m : member_names) string_body(m);
    member_type_info(member_types);
    if (!system) int32(library_id);
}

void writer::class_with_id(std::int32_t id, std::int32_t metadata_id) {
    byte(static_cast<std::uint8_t>(record_type::class_with_id));
    int32(id);
    int32(metadata_id);
}

void writer::object_string(std::int32_t id, std::string_view text) {
    byte(static_cast<std::uint8_t>(record_type::binary_object_string));
    int32(id);
    string_body(text);
}

void writer::member_reference(std::int32_t id) {
    byte(static_cast<std::uint8_t>(record_type::member_reference));
    int32(id);
}

void writer::nulls(std::int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
        byte(static_cast<std::uint8_t>(record_type::object_null));
    } else if (count <= 255) {
        // One byte holds counts up to 255, so 255 nulls take two bytes and 256 take five.
        byte(static_cast<std::uint8_t>(record_type::object_null_multiple_256));
        byte(static_cast<std::uint8_t>(count));
    } else {
        byte(static_cast<std::uint8_t>(record_type::object_null_multiple));
        int32(count);
    }
}

void writer::binary_array(std::int32_t id, std::int32_t length, const member_type& element_type) {
    byte(static_cast<std::uint8_t>(record_type::binary_array));
    int32(id);
    byte(0);   // single-dimensional, zero-based
    int32(1);  // rank
    int32(length);
    // A span over the one element type reuses the member encoding: its type byte, then any
    // details.
    member_type_info(std::span<const member_type>(&element_type, 1));
}

void writer::array_single_primitive(std::int32_t id, std::int32_t length, primitive_type type) {
    byte(static_cast<std::uint8_t>(record_type::array_single_primitive));
    int32(id);
    int32(length);
    byte(static_cast<std::uint8_t>(type));
}

void writer::array_single_string(std::int32_t id, std::int32_t length) {
    byte(static_cast<std::uint8_t>(record_type::array_single_string));
    int32(id);
    int32(length);
}

void writer::message_end() {
    byte(static_cast<std::uint8_t>(record_type::message_end));
}

}  // namespace save::nrbf
