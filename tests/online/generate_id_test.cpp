/*
 * Checks that the id generator and the path builders agree on what an id is. Generated ids must
 * pass is_store_id at the length asked for, and a path is given only for a well-formed id, 6
 * characters for a base and 5 for a message. The tests share no state and can run in any order.
 */
#include "online/generate_id.h"

#include <gtest/gtest.h>

#include <set>

#include "online/store_paths.h"

namespace {

TEST(GenerateID, LengthsAndAlphabet) {
    for (int n : {5, 6, 10}) {
        const std::string id = online::GenerateID(n);
        EXPECT_EQ(id.size(), std::size_t(n));
        EXPECT_TRUE(online::is_store_id(id, std::size_t(n))) << id;
    }
    EXPECT_EQ(online::GenerateID(0), "");
    EXPECT_EQ(online::GenerateID(-3), "");
}

// Ids made in the same instant differ (a clock seed would repeat them), and
// every character of the alphabet turns up.
TEST(GenerateID, BackToBackIdsDifferAndCoverTheAlphabet) {
    std::set<std::string> ids;
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string id = online::GenerateID(10);
        ids.insert(id);
        seen.insert(id.begin(), id.end());
    }
    // 2000 ids of 10 characters make 20000 draws, so a missing character points to the generator,
    // not to chance.
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(seen.size(), online::k_id_alphabet.size());
}

TEST(StorePaths, SeedKeysAndRefusedIds) {
    EXPECT_EQ(online::systems_path(-12), "systems/-12");
    EXPECT_EQ(online::messages_path(0), "messages/0");
    // The lowest 32-bit int is written as a subtraction because the literal 2147483648 does not
    // fit in an int.
    EXPECT_EQ(online::base_info_path(-2147483647 - 1, "AbC123").value(), "systems/-2147483648/AbC123");
    EXPECT_EQ(online::base_blocks_path(7, "AbC123").value(), "bases/7/AbC123");
    EXPECT_EQ(online::message_path(-5, "Ab123").value(), "messages/-5/Ab123");
    EXPECT_EQ(online::base_report_path("AbC123").value(), "reports/bases/AbC123");
    EXPECT_EQ(online::message_report_path("Ab123").value(), "reports/messages/Ab123");
    // An id that would shorten or bend the path gives none.
    for (const char* bad : {"", "AbC12", "AbC1234", "../../", "Ab/12", "Ab 12", "Ab.12"}) {
        // "../../" has the right 6 characters, so only its alphabet gets it refused.
        EXPECT_FALSE(online::base_info_path(1, bad)) << bad;
        EXPECT_FALSE(online::base_blocks_path(1, bad)) << bad;
        EXPECT_FALSE(online::base_report_path(bad)) << bad;
    }
    for (const char* bad : {"", "Ab12", "Ab1234", "a/b/c", "Ab.12"}) {
        EXPECT_FALSE(online::message_path(1, bad)) << bad;
        EXPECT_FALSE(online::message_report_path(bad)) << bad;
    }
}

}  // namespace
