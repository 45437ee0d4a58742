#pragma once
// Reads a save enumeration by its name from a data record, so data files
// name kinds as the save does ("beryllium", "oxygen_tank").

#include <string_view>

#include "platform/record_reader.h"
#include "save/save_enums.h"

template <class E>
bool read_enum(platform::record_reader& r, std::string_view name, E& out, bool required = true) {
    return r.enumeration(
        name, out, [](std::string_view text) { return save_enum_from_name<E>(text); }, save_enum<E>::name,
        required);
}
