/*
 * Writes a sample game to bytes, reads it back and compares both games through their JSON dumps.
 */
#include "core/save_codec.h"

#include <gtest/gtest.h>

#include "core/save_dump.h"
#include "save_samples.h"

TEST(save_codec, rich_game_round_trips) {
    auto g = save_samples::rich_game();
    auto bytes = core::write_save(*g);
    auto r = core::read_save(bytes);
    ASSERT_TRUE(r.game) << r.error;
    EXPECT_EQ(core::dump_save_json(*r.game), core::dump_save_json(*g));
}
