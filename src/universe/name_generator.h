#pragma once
// Names of systems, stations and planets, drawn from the shared engine
// generator at its current state. The seed arguments are kept for callers
// but do not influence the result: the caller's position in the draw order
// decides the name.

#include <cstdint>
#include <string>

namespace name_generator {

// 2 or 3 syllables of consonant + vowel, each optionally closed by a
// consonant; upper-case first letter. Draws: syllable count, one discarded
// integer, two per syllable, one closing test plus one consonant when it passes.
std::string GenSystemName(std::int32_t seed);
// "Station: " + GenSystemName.
std::string GenStationName(std::int32_t seed);
// One draw for the suffix test, GenSystemName, then one suffix index when
// the test passes.
std::string GenPlanetName(std::int32_t seed);

}  // namespace name_generator
