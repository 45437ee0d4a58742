#pragma once
// Low-level emitter of MS-NRBF records into a byte buffer. It writes what it
// is told: choosing ids, emitting class metadata once per class and keeping
// references valid is the caller's job (see save_codec.cpp).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "save/nrbf.h"

namespace save::nrbf {

class writer {
public:
    void header(std::int32_t root_id);
    void library(std::int32_t id, std::string_view name);
    // A class record with member names and types; library_id < 0 writes the
    // system-class form (no library).
    void class_with_members_and_types(std::int32_t id, std::string_view name,
                                      std::span<const std::string_view> member_names,
                                      std::span<const member_type> member_types, std::int32_t library_id);
    // A later object of a class whose metadata the object `metadata_id` carried.
    void class_with_id(std::int32_t id, std::int32_t metadata_id);
    void object_string(std::int32_t id, std::string_view text);  // text must be UTF-8
    void member_reference(std::int32_t id);
    // `count` consecutive null references, in the shortest form.
    void nulls(std::int32_t count);
    // Array headers; `length` elements must follow.
    void binary_array(std::int32_t id, std::int32_t length, const member_type& element_type);
    void array_single_primitive(std::int32_t id, std::int32_t length, primitive_type type);
    void array_single_string(std::int32_t id, std::int32_t length);
    void message_end();

    // Raw member values of primitive members.
    void boolean(bool value) { m_out.push_back(value ? 1 : 0); }
    void int32(std::int32_t value);
    void single(float value);

    std::vector<std::uint8_t>& bytes() { return m_out; }
    void reserve(std::size_t n) { m_out.reserve(n); }

private:
    void byte(std::uint8_t b) { m_out.push_back(b); }
    void string_body(std::string_view text);
    void member_type_info(std::span<const member_type> types);

    std::vector<std::uint8_t> m_out;
};

}  // namespace save::nrbf
