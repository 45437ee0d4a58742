// System, station and planet names, and identifiers.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "platform/random.h"
#include "universe/name_generator.h"
#include "universe/obj_id.h"

namespace {

bool is_consonant(char c) {
    return std::string_view("wrtpsdfghjklzxcvbnm").find(c) != std::string_view::npos;
}
bool is_vowel(char c) {
    return std::string_view("eyuioa").find(c) != std::string_view::npos;
}

// Parses a name as syllables of consonant, vowel and an optional closing
// consonant; returns the syllable count, or -1 when the shape is wrong.
int syllables_of(const std::string& name) {
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0]))) return -1;
    std::string s = name;
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    int count = 0;
    size_t i = 0;
    while (i < s.size()) {
        if (i + 1 >= s.size() || !is_consonant(s[i]) || !is_vowel(s[i + 1])) return -1;
        i += 2;
        ++count;
        // A closing consonant is one followed by another consonant or the end.
        if (i < s.size() && is_consonant(s[i]) && (i + 1 == s.size() || is_consonant(s[i + 1]))) ++i;
    }
    return count;
}

TEST(NameGenerator, SystemNamesHaveTwoOrThreeSyllablesAndFourToNineLetters) {
    platform::global_random().set_seed(7);
    std::set<int> syllable_counts;
    std::set<size_t> lengths;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = name_generator::GenSystemName(i);
        const int n = syllables_of(name);
        ASSERT_TRUE(n == 2 || n == 3) << name;
        ASSERT_GE(name.size(), 4u) << name;
        ASSERT_LE(name.size(), 9u) << name;
        syllable_counts.insert(n);
        lengths.insert(name.size());
    }
    EXPECT_EQ(syllable_counts.size(), 2u);
    EXPECT_EQ(lengths.size(), 6u);  // every length 4..9 occurs
}

TEST(NameGenerator, SeedArgumentDoesNotChangeTheName) {
    platform::global_random().set_seed(99);
    const std::string a = name_generator::GenSystemName(1);
    platform::global_random().set_seed(99);
    const std::string b = name_generator::GenSystemName(123456);
    EXPECT_EQ(a, b);
}

TEST(NameGenerator, DrawCountsFollowTheName) {
    // Syllables 2 + discard 1 + per syllable (consonant, vowel, close test,
    // closing consonant when it passes): the state after a name tells how
    // many draws it took, which later systems depend on.
    for (int seed = 0; seed < 200; ++seed) {
        platform::global_random().set_seed(seed);
        const std::string name = name_generator::GenSystemName(0);
        const int expected_draws =
            2 + 3 * syllables_of(name) + static_cast<int>(name.size()) - 2 * syllables_of(name);
        platform::xorshift_random replay(seed);
        for (int i = 0; i < expected_draws; ++i) replay.next_uint();
        ASSERT_EQ(replay.state(), platform::global_random().state()) << name;
    }
}

TEST(NameGenerator, StationAndPlanetNames) {
    platform::global_random().set_seed(5);
    EXPECT_EQ(name_generator::GenStationName(0).rfind("Station: ", 0), 0u);

    const std::set<std::string> suffixes = {" F-10", " E-5", " Q12", " W-5", " T-34", "-20", "-BIG"};
    int with_suffix = 0;
    platform::global_random().set_seed(11);
    for (int i = 0; i < 1000; ++i) {
        const std::string name = name_generator::GenPlanetName(i);
        const size_t cut = name.find_first_of(" -");
        const std::string base = name.substr(0, cut);
        ASSERT_TRUE(syllables_of(base) == 2 || syllables_of(base) == 3) << name;
        if (cut != std::string::npos) {
            ASSERT_TRUE(suffixes.count(name.substr(cut))) << name;
            ++with_suffix;
        }
    }
    // The suffix test passes for 29 of 100 values.
    EXPECT_GT(with_suffix, 220);
    EXPECT_LT(with_suffix, 360);
}

TEST(ObjId, GenerateIdIsFifteenCharactersOfTheAlphabetAndStable) {
    // Pinned: task and online records hold identifiers made from these seeds.
    const struct {
        int seed;
        const char* id;
    } cases[] = {{0, "tyviMi4b8QScnd8"},
                 {1000, "JOuAqc7HrBBLFs7"},
                 {99999998, "G9ZLRdvsvSlaIWJ"},
                 {-5, "URQmc5J6kH8WEEd"}};
    for (const auto& c : cases) {
        const std::string id = GenerateID(c.seed);
        ASSERT_EQ(id.size(), 15u);
        for (const char ch : id) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << id;
        EXPECT_EQ(id, c.id) << c.seed;
    }
    EXPECT_NE(GenerateID(1000), GenerateID(1001));
}

TEST(ObjId, SetIdKeepsAGivenIdentifier) {
    obj_id o;
    o.SetID("", 4242);
    EXPECT_EQ(o.id, GenerateID(4242));
    o.SetID("given", 4242);
    EXPECT_EQ(o.id, "given");
}

}  // namespace
