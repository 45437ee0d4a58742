#pragma once
// Random identifiers of users (10 characters), bases (6) and messages (5)
// over A-Z, a-z, 0-9. Drawn from the operating system's cryptographic
// source: ids decide who owns what in the shared store, so they must not be
// guessable from the clock. Uniqueness is not checked.

#include <cstddef>
#include <string>
#include <string_view>

namespace online {

inline constexpr std::string_view k_id_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t k_user_id_length = 10;
inline constexpr std::size_t k_base_id_length = 6;
inline constexpr std::size_t k_message_id_length = 5;

// `count` characters, each uniform over the alphabet; "" for 0 or less.
std::string GenerateID(int count);

// Exactly `length` characters of the alphabet (never empty).
bool is_store_id(std::string_view id, std::size_t length);

}  // namespace online
