/*
 * Fixes the exact JSON text the online records are written as, and checks how that text is read
 * back. Records built by hand are compared with literal strings, then sent through writer and
 * reader together, and finally the readers get partial and malformed text. A reader returns an
 * empty optional and fills the caller's error string when it refuses a record.
 */
#include "online/store_records.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TRS> pose(float x) {
    auto t = std::make_shared<TRS>();
    t->xp = x;
    t->yp = 0.1f;
    t->zp = -3;
    t->wa = 1;
    t->xs = t->ys = t->zs = 1;
    return t;
}

const char* const k_pose =
    R"({"xp":2.5,"yp":0.1,"zp":-3.0,"xa":0.0,"ya":0.0,"za":0.0,"wa":1.0,"xs":1.0,"ys":1.0,"zs":1.0})";

TEST(StoreRecords, WrittenInKeyOrderWithTheirNumberForms) {
    BaseInfo info;
    info.name = "Home";
    info.base_pos = pose(2.5f);
    info.planet = -7;
    info.user_id = "AliceUser1";
    info.base_id = "AbC123";
    info.system_seed = -12;
    // base_id and system_seed are set on the same info but left out of this record; they appear in
    // the report below, which in turn leaves out the name, position and planet.
    EXPECT_EQ(online::DatabaseBaseInfo_json(info), std::string(R"({"name":"Home","base_pos":)") + k_pose +
                                                       R"(,"planet":-7,"user_id":"AliceUser1"})");
    EXPECT_EQ(online::BaseReport_json(info),
              R"({"system_seed":-12,"user_id":"AliceUser1","base_id":"AbC123"})");

    BaseData base;
    base.base_info = std::make_shared<BaseInfo>(info);
    auto block = std::make_shared<BaseBlock>();
    block->block_type = BaseBlockType::metal_balka;
    block->trs = pose(2.5f);
    base.blocks = {block};
    // The block type is stored as its number, so metal_balka appears as 8. Renumbering the enum
    // would change the meaning of records already written.
    EXPECT_EQ(online::DatabaseBaseData_json(base),
              std::string(R"({"blocks":[{"block_type":8,"trs":)") + k_pose + "}]}");

    MessageData m;
    m.message = "hi \"there\" %s";
    m.pos = pose(2.5f);
    m.planet = 42;
    m.user_id = "AliceUser1";
    m.id = "Ab123";
    // Quotes in the message are escaped, the percent sign passes through as ordinary text, and the
    // message id stays out of the record.
    EXPECT_EQ(online::MessageDateDatabase_json(m), std::string(R"({"message":"hi \"there\" %s","pos":)") +
                                                       k_pose + R"(,"planet":42,"user_id":"AliceUser1"})");
    EXPECT_EQ(online::MessageReport_json(-12, m),
              R"({"system_seed":-12,"user_id":"AliceUser1","message_id":"Ab123"})");
}

TEST(StoreRecords, RoundTripKeepsEveryField) {
    MessageData m;
    m.message = "Привет, 250 max";
    m.pos = pose(-123.456f);
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    m.planet = -2147483647 - 1;
    m.user_id = "AliceUser1";
    std::string error;
    std::optional<MessageData> back =
        online::read_MessageDateDatabase(online::MessageDateDatabase_json(m), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->message, m.message);
    EXPECT_EQ(back->planet, m.planet);
    EXPECT_EQ(back->user_id, m.user_id);
    // Exact equality is intended: the written digits must be enough to restore the same float.
    EXPECT_EQ(back->pos->xp, -123.456f);
    EXPECT_EQ(back->pos->yp, 0.1f);

    BaseData base;
    // Covers the block types 0 to 8, each at its own x, so a swapped or dropped block shows. Block
    // 3 sits at 3 x 1.5 = 4.5.
    for (int i = 0; i < 9; ++i) {
        auto b = std::make_shared<BaseBlock>();
        b->block_type = static_cast<BaseBlockType>(i);
        b->trs = pose(float(i) * 1.5f);
        base.blocks.push_back(b);
    }
    auto blocks = online::read_DatabaseBaseData(online::DatabaseBaseData_json(base), error);
    ASSERT_TRUE(blocks) << error;
    ASSERT_EQ(blocks->size(), 9u);
    EXPECT_EQ((*blocks)[8]->block_type, BaseBlockType::metal_balka);
    EXPECT_EQ((*blocks)[3]->trs->xp, 4.5f);
}

TEST(StoreRecords, MissingKeysDefaultUnknownKeysIgnored) {
    std::string error;
    auto info = online::read_DatabaseBaseInfo(R"({"planet":5,"extra":{"a":[1,2]}})", error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->planet, 5);
    // A missing text or position stays null instead of becoming an empty value, so callers have to
    // test for it.
    EXPECT_FALSE(info->name);
    EXPECT_FALSE(info->base_pos);
    auto none = online::read_DatabaseBaseData("{}", error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// Bad values from the store reject the record (never a crash), with a reason.
TEST(StoreRecords, BadValuesRejectTheRecord) {
    struct row {
        const char* json;
        const char* reason;
    };
    // 2147483648 is one above the largest int, so it must be refused rather than wrapped. An empty
    // reason is found in any string, so that row checks only the refusal.
    for (const row& r : std::vector<row>{
             {R"({"message":5})", "message"},
             {R"({"planet":"5"})", "planet"},
             {R"({"planet":1.5})", "planet"},
             {R"({"planet":2147483648})", "planet"},
             {R"({"pos":{"xp":"1"}})", "pos.xp"},
             {R"({"pos":{"xp":1e999}})", ""},  // refused by the parser or the range check
             {R"({"pos":[1,2]})", "pos"},
             {R"({"user_id":{}})", "user_id"},
             {R"([1])", "not an object"},
             {R"({"message":)", "not JSON"},
         }) {
        std::string error;
        EXPECT_FALSE(online::read_MessageDateDatabase(r.json, error)) << r.json;
        EXPECT_NE(error.find(r.reason), std::string::npos) << r.json << " -> " << error;
    }
    // Type 9 is one past metal_balka, and 1e40 is a valid double but exceeds the largest float,
    // about 3.4e38.
    for (const char* bad : {R"({"blocks":[{"block_type":9}]})", R"({"blocks":[{"block_type":-1}]})",
                            R"({"blocks":[{"block_type":0,"trs":{"wa":1e40}}]})", R"({"blocks":[7]})",
                            R"({"blocks":{"0":{}}})"}) {
        std::string error;
        EXPECT_FALSE(online::read_DatabaseBaseData(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
