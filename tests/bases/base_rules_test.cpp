/*
 * Checks the rules for founding, building, sharing and counting bases, and the reader of block
 * templates, without a scene or an editor. The rule tests build small records in memory and pass
 * them to free functions together with the user id or limit that applies. The template tests read
 * the shipped file for completeness and a deliberately broken text for its messages. No state is
 * shared between tests, so they can run in any order.
 */
#include "bases/base_rules.h"

#include <gtest/gtest.h>

#include "bases/block_templates.h"

namespace {

// Leaves base_id unset, since the place check and the count go by position, planet and owner.
// Tests that compare ids fill them in themselves.
std::shared_ptr<BaseInfo> base_at(const platform::vec3& p, std::int32_t planet, const char* user) {
    auto b = std::make_shared<BaseInfo>();
    b->planet = planet;
    b->user_id = user;
    b->base_pos = std::make_shared<TRS>(p);
    return b;
}

}  // namespace

// Another player's base refuses a new one closer than 500 units on its own
// planet; the player's own bases never refuse their owner, whatever their
// copy came from.
TEST(BaseRules, PlaceCheck) {
    // The new base is tried at the origin, so the length of other is the distance between the two.
    // Another player's base refuses below 500, not at it.
    const struct {
        const char* what;
        platform::vec3 other;
        std::int32_t planet;
        const char* owner;
        bool allowed;
    } cases[] = {
        {"another player's base 499 away", {499.0f, 0.0f, 0.0f}, 7, "them", false},
        {"another player's base exactly 500 away", {0.0f, 0.0f, 500.0f}, 7, "them", true},
        {"an own base 1 away", {1.0f, 0.0f, 0.0f}, 7, "me", true},
        {"an own base on the very spot", {0.0f, 0.0f, 0.0f}, 7, "me", true},
        {"another player's base 1 away on another planet", {1.0f, 0.0f, 0.0f}, 8, "them", true},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<BaseInfo> bases[] = {base_at(c.other, c.planet, c.owner)};
        EXPECT_EQ(CheckNewBasePos(bases, {0.0f, 0.0f, 0.0f}, 7, "me", 500.0f), c.allowed) << c.what;
    }
    // One blocking base among allowed ones is enough.
    const std::shared_ptr<BaseInfo> mixed[] = {base_at({1, 0, 0}, 7, "me"), base_at({0, 300, 0}, 7, "them")};
    EXPECT_FALSE(CheckNewBasePos(mixed, {0, 0, 0}, 7, "me", 500.0f));
}

TEST(BaseRules, BuildRangeIncludesItsEdge) {
    const platform::vec3 base(10.0f, 20.0f, 30.0f);
    EXPECT_TRUE(InBuildRange(base, base + platform::vec3(500.0f, 0.0f, 0.0f), 500.0f));
    EXPECT_FALSE(InBuildRange(base, base + platform::vec3(500.01f, 0.0f, 0.0f), 500.0f));
    EXPECT_TRUE(InBuildRange(base, base + platform::vec3(0.0f, 0.0f, -499.99f), 500.0f));
}

// Thousandths, halves to even; floats that are exact halves stay halves.
TEST(BaseRules, RoundingToThreeDecimals) {
    // 2.0625 is 2062.5 thousandths and goes down to the even 2062; 0.1875 is 187.5 and goes up to
    // the even 188. Both are sums of powers of two, so the float holds the half exactly.
    const struct {
        float in, out;
    } cases[] = {
        {2.0625f, 2.062f}, {0.1875f, 0.188f}, {-2.0625f, -2.062f}, {1.2344f, 1.234f},
        {1.2346f, 1.235f}, {-0.0004f, 0.0f},  {1000.5f, 1000.5f},  {123.4567f, 123.457f},
    };
    for (const auto& c : cases) {
        const platform::vec3 r = round_to_mm({c.in, c.in, c.in});
        EXPECT_FLOAT_EQ(r.x, c.out) << c.in;
        EXPECT_FLOAT_EQ(r.z, c.out) << c.in;
    }
}

// Only the save decides an own base's blocks; shared copies of own bases
// are never shown beside them.
TEST(BaseRules, OwnBasesComeFromTheSaveAlone) {
    BaseInfo own, theirs;
    own.user_id = "me";
    own.base_id = "AAAAAA";
    theirs.user_id = "them";
    theirs.base_id = "BBBBBB";
    EXPECT_FALSE(FetchBlocksOnline(own, "me"));
    EXPECT_TRUE(FetchBlocksOnline(theirs, "me"));

    const std::shared_ptr<BaseInfo> in_system[] = {std::make_shared<BaseInfo>(theirs)};
    // The list is empty, so ownership alone decides this answer.
    EXPECT_FALSE(ShowSharedBase(own, {}, "me")) << "an own base removed here stays removed";
    EXPECT_FALSE(ShowSharedBase(theirs, in_system, "me")) << "the same base twice";
    BaseInfo other = theirs;
    // Same owner as the listed base but a new id, which shows that duplicates are recognised by id
    // and not by user.
    other.base_id = "CCCCCC";
    EXPECT_TRUE(ShowSharedBase(other, in_system, "me"));
}

TEST(BaseRules, MostBasesCountOverEverySystem) {
    GameSave save;
    save.user_id = "me";
    // One base in each of three systems: a count limited to a single system would give 1 and not
    // reach the limit of 3.
    for (int seed : {1, 2, 3}) {
        auto d = std::make_shared<BaseData>();
        d->base_info = base_at({0, 0, 0}, 7, "me");
        d->base_info->system_seed = seed;
        save.bases.push_back(d);
    }
    EXPECT_TRUE(MaxBasesReached(save, false, 3)) << "three own bases in three systems";
    EXPECT_FALSE(MaxBasesReached(save, true, 3)) << "within a base's range it is edited, not founded";
    EXPECT_FALSE(MaxBasesReached(save, false, 4));
}

TEST(BaseBlockData, ShippedFileHasEveryTypeWithAnchors) {
    const base_block_load_result r = load_base_blocks(shipped_base_blocks_path());
    // The message is evaluated only when the check fails, so front() is not called on the empty
    // error list of a good load.
    ASSERT_TRUE(r.ok()) << r.errors.front();
    EXPECT_EQ(r.data.blocks.size(), 9u);
    // Relies on metal_balka being the last type and on values without gaps. A type added after it
    // needs this bound and the count of 9 changed.
    for (int t = 0; t <= static_cast<int>(BaseBlockType::metal_balka); ++t) {
        const base_block_template* b = r.data.find(static_cast<BaseBlockType>(t));
        ASSERT_NE(b, nullptr) << t;
        EXPECT_FALSE(b->anchors.empty()) << t;
        EXPECT_FALSE(b->ingridients.empty()) << t;
    }
    EXPECT_FLOAT_EQ(r.data.max_base_dist, 500.0f);
}

TEST(BaseBlockData, ProblemsNameTheirLineAndRecord) {
    const char* text = R"({
  "max_base_dist": 500, "base_paint_dist": 500, "rotation_speed": 60, "max_bases": 3, "anchor_radius": 0.4,
  "blocks": [
    { "block_type": "metal_floor_1", "ingridients": [{ "material": "steel", "count": 1 }],
      "collider": { "size": [4, 0, 4], "center": [0, 0, 0] }, "anchors": [] },
    { "block_type": "metal_floor_1", "ingridients": [{ "material": "steel", "count": 1 }],
      "collider": { "size": [4, 1, 4], "center": [0, 0, 0] },
      "anchors": [{ "pos": [1, 2], "turn": 400 }], "colour": 1 }
  ]
})";
    const base_block_load_result r = parse_base_blocks(text, "blocks.json");
    // Looks for a part of any message, so their order does not matter. All five problems must come
    // from one parse, which means reading goes on after the first error.
    const auto has = [&](const std::string& s) {
        for (const std::string& e : r.errors)
            if (e.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(
        has("blocks.json:5: record 'metal_floor_1/collider': size: every edge must be longer than 0"));
    EXPECT_TRUE(has("blocks.json:6: record 'metal_floor_1': block_type: listed twice"));
    EXPECT_TRUE(has("blocks.json:8: record 'metal_floor_1/anchors[0]': pos: expected [x, y, z]"));
    EXPECT_TRUE(has("turn: must be below 360"));
    EXPECT_TRUE(has("colour"));
}
