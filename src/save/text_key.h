#pragma once
// text_key<E>: the value names of an enumeration that keys a text table, in
// value order. The data files name keys by these words, so a table survives
// renumbering and a typo is caught at load. Each enumeration's header
// specialises it beside the enumeration (see text_keys.h for the set).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

template <class E>
struct text_key;

template <class E>
constexpr std::size_t text_key_count() {
    return text_key<E>::names.size();
}

// Value name, or an empty view for a value outside the enumeration.
template <class E>
constexpr std::string_view text_key_name(E value) {
    const auto v = static_cast<std::int64_t>(value);
    return v >= 0 && static_cast<std::size_t>(v) < text_key<E>::names.size()
               ? text_key<E>::names[static_cast<std::size_t>(v)]
               : std::string_view{};
}

template <class E>
constexpr std::optional<E> text_key_from_name(std::string_view name) {
    for (std::size_t i = 0; i < text_key<E>::names.size(); ++i) {
        if (text_key<E>::names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}
