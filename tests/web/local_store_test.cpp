// The browser build's local store, run under Node: no worker thread, so
// every answer is made when its request is, and handed over the same fixed
// number of client updates later as natively; the file keeps records and
// credentials across a reopen (a page reload), with nettle's hashing.
#include "online/local_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "online/store_paths.h"
#include "online/store_records.h"

namespace {

void hand_over(online::store_transport& s) {
    for (std::uint64_t i = 0; i < online::local_store::k_answer_updates; ++i) s.client_update();
}

struct opened {
    std::unique_ptr<online::local_store> store;
    std::shared_ptr<bool> ready = std::make_shared<bool>(false);
};

opened open(const std::filesystem::path& file, const std::string& secret, const std::string& user) {
    opened o{std::make_unique<online::local_store>(file, secret)};
    o.store->check_dependencies([ready = o.ready](online::store_readiness r) { *ready = r.ready; });
    o.store->set_user(user);
    hand_over(*o.store);
    return o;
}

online::store_answer read_now(online::store_transport& s, const std::string& path) {
    online::store_answer got;
    bool answered = false;
    s.read(path, [&](online::store_answer a) {
        got = std::move(a);
        answered = true;
    });
    hand_over(s);
    EXPECT_TRUE(answered) << "not handed over on its update";
    return got;
}

class web_local_store : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* ext : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(m_file.string() + ext);
    }
    std::filesystem::path m_file =
        std::filesystem::temp_directory_path() / ("velmora-web-store-" + std::to_string(getpid()) + ".db");
};

TEST_F(web_local_store, AnswersInlineAndKeepsRecordsAndSecretsAcrossAReopen) {
    MessageData m;
    m.id = "Ms001";
    m.message = "left before the reload";
    m.user_id = "AliceUser1";
    m.planet = 3;
    m.pos = std::make_shared<TRS>(platform::vec3(0, 1, 0));
    const std::string path = *online::message_path(-12, *m.id);
    {
        opened alice = open(m_file, "alice-secret-0123456789", "AliceUser1");
        ASSERT_TRUE(*alice.ready);
        alice.store->write(path, online::MessageDateDatabase_json(m));
        const online::store_answer a = read_now(*alice.store, online::messages_path(-12));
        ASSERT_TRUE(a.complete);
        EXPECT_NE(a.json.find("left before the reload"), std::string::npos);
    }
    // Reopened, as after a reload: the secret registered before still holds,
    // checked against its stored hash, and a wrong one is refused.
    opened thief = open(m_file, "not-alices-secret-000000", "AliceUser1");
    ASSERT_TRUE(*thief.ready);
    EXPECT_FALSE(read_now(*thief.store, online::messages_path(-12)).complete);
    thief.store.reset();

    opened alice = open(m_file, "alice-secret-0123456789", "AliceUser1");
    ASSERT_TRUE(*alice.ready);
    const online::store_answer a = read_now(*alice.store, online::messages_path(-12));
    ASSERT_TRUE(a.complete);
    EXPECT_NE(a.json.find("left before the reload"), std::string::npos) << a.json;

    alice.store->remove(path);
    EXPECT_EQ(read_now(*alice.store, online::messages_path(-12)).json, "null");
}

}  // namespace
