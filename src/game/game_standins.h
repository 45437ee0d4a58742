#pragma once
// Stand-ins for the parts of the game the controller calls before they
// exist: the online store's identifiers. Main thread only.

#include <cstdint>
#include <string>

// Random identifiers over A-Z, a-z, 0-9 (users 10, bases 6, messages 5).
std::string GenerateID(int length, std::uint32_t& rng);
// A seed for GenerateID that differs between installs and runs; never from
// the game's fixed placement seed, or every player would share one user_id.
std::uint32_t fresh_id_seed();
