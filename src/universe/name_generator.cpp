/*
 * Builds names letter by letter from the shared generator, so each call moves the state that its
 * other users draw from. Station and planet names wrap the system name with a prefix or an
 * occasional suffix. The number and order of draws are part of the result: changing either shifts
 * whatever is drawn afterwards.
 */
#include "universe/name_generator.h"

#include <array>
#include <string_view>

#include "platform/random.h"

namespace name_generator {

namespace {

constexpr std::array<char, 19> k_consonants = {'w', 'r', 't', 'p', 's', 'd', 'f', 'g', 'h', 'j',
                                               'k', 'l', 'z', 'x', 'c', 'v', 'b', 'n', 'm'};
constexpr std::array<char, 6> k_vowels = {'e', 'y', 'u', 'i', 'o', 'a'};
constexpr std::array<std::string_view, 7> k_planet_suffixes = {" F-10", " E-5", " Q12", " W-5",
                                                               " T-34", "-20",  "-BIG"};

// Holds only for 'a' to 'z', which the consonant table keeps to.
char upper(char c) {
    return static_cast<char>(c - 'a' + 'A');
}

}  // namespace

std::string GenSystemName(std::int32_t /*seed*/) {
    platform::xorshift_random& rnd = platform::global_random();
    const int syllables = rnd.range(2, 4);
    rnd.range(2, 3);  // discarded; kept so later draws stay where they are
    std::string name;
    for (int s = 0; s < syllables; ++s) {
        const char consonant = k_consonants[static_cast<size_t>(rnd.range(0, 19))];
        name += s == 0 ? upper(consonant) : consonant;
        name += k_vowels[static_cast<size_t>(rnd.range(0, 6))];
        if (rnd.range(0, 100) < 50) name += k_consonants[static_cast<size_t>(rnd.range(0, 19))];
    }
    return name;
}

std::string GenStationName(std::int32_t seed) {
    return "Station: " + GenSystemName(seed);
}

std::string GenPlanetName(std::int32_t seed) {
    platform::xorshift_random& rnd = platform::global_random();
    // Drawn before the name, though used after it. Of the values 0 to 99, 71 and up add a suffix:
    // 29 in 100.
    const int r = rnd.range(0, 100);
    std::string name = GenSystemName(seed);
    if (r >= 71) name += k_planet_suffixes[static_cast<size_t>(rnd.range(0, 7))];
    return name;
}

}  // namespace name_generator
