// Two store clients (two players) against one store, through both ways the
// game reaches a store: HTTP to a real store server on loopback (started and
// stopped by the test), and the embedded local store, two of them over one
// SQLite file. The same client code and the same rules answer both.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "online/database.h"
#include "online/http_store.h"
#include "online/local_store.h"
#include "store_backend.h"
#include "store_http.h"
#include "store_service.h"

namespace {

// One player's client over whichever transport it is given. It owns the store through a base
// pointer, so the same type serves both kinds, and store is declared before db because db is built
// from *store.
struct player {
    player(std::unique_ptr<online::store_transport> s, const std::string& user)
        : store(std::move(s)),
          db(*store, dispatcher,
             online::database_receivers{[this](const BaseInfo& b) { previews.push_back(b); },
                                        [this](const std::string&, auto blocks) {
                                            // A null block list counts as -1, apart from the 0 of
                                            // an empty one.
                                            block_counts.push_back(blocks ? int(blocks->size()) : -1);
                                        },
                                        [this](const MessageData& m) { messages.push_back(m); }, nullptr,
                                        nullptr}) {
        // The user is set before the client asks the store anything.
        store->set_user(user);
        db.CheckDependencies();
        // Readiness only takes effect inside db.update, so frames have to be stepped here. EXPECT
        // is used because gtest's fatal checks cannot stand in a constructor.
        EXPECT_TRUE(until([&] { return db.initialised(); }));
    }
    // Steps frames until `done` or 10 s of wall time.
    template <class F>
    bool until(F done) {
        // 1000 steps cover 100 s on the client's clock but only about 10 s of wall time, so paced
        // deliveries go by quickly while the store's threads still get real time to answer.
        for (int i = 0; i < 1000 && !done(); ++i) {
            db.update(now += 0.1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    std::unique_ptr<online::store_transport> store;
    platform::main_thread_dispatcher dispatcher;
    online::database db;
    std::vector<BaseInfo> previews;
    std::vector<int> block_counts;
    std::vector<MessageData> messages;
    double now = 0;
};

// The parameter picks the way to the store. "http" starts a server over the SQLite file, while
// "local" starts nothing and lets each player's store open that file directly.
class two_players : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Clears a file left by an earlier process that had the same id, so that the test starts
        // from an empty store.
        std::filesystem::remove(m_file);
        if (GetParam() != "http") return;
        m_lim.hash_iterations = 1000;
        m_backend = store::open_sqlite(m_file.string(), 2);
        // The service works on the backend and the front on the service, so they are built from
        // the bottom up and TearDown releases them from the top down.
        m_service = std::make_unique<store::store_service>(*m_backend, m_lim);
        m_front = std::make_unique<store::http_front>(*m_service, m_lim, 4);
        // The system picks a free port for 0, and transport() later puts the returned one into the
        // address.
        m_port = m_front->bind("127.0.0.1", 0);
        ASSERT_GT(m_port, 0);
        m_server = std::thread([this] { m_front->run(); });
        while (!m_front->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // The front exists only in the "http" case. stop() has to come before join(), which waits
        // for run() to end.
        if (m_front) {
            m_front->stop();
            m_server.join();
        }
        m_front.reset();
        m_service.reset();
        m_backend.reset();
        for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(m_file.string() + ext);
    }
    // Each call makes a separate store, so two players have nothing in common but the server or
    // the file. The secret goes in here and the user name follows in player's constructor.
    std::unique_ptr<online::store_transport> transport(const std::string& secret) const {
        if (GetParam() == "http")
            return std::make_unique<online::http_store>("http://127.0.0.1:" + std::to_string(m_port), secret);
        return std::make_unique<online::local_store>(m_file, secret);
    }

    std::filesystem::path m_file =
        std::filesystem::temp_directory_path() / ("velmora-online-" + std::to_string(getpid()) + ".db");
    store::limits m_lim;
    std::unique_ptr<store::backend> m_backend;
    std::unique_ptr<store::store_service> m_service;
    std::unique_ptr<store::http_front> m_front;
    std::thread m_server;
    int m_port = 0;
};

// Both players are locals of the test body, so they are gone before TearDown stops the server and
// deletes the files.
TEST_P(two_players, ShareABaseAndAMessageAndCannotRemoveTheOthers) {
    player alice(transport("alice-secret-0123456789"), "AliceUser1");
    player bob(transport("bob-secret-0123456789ab"), "BobUser002");

    BaseData base;
    base.base_info = std::make_shared<BaseInfo>();
    base.base_info->name = "Home";
    base.base_info->user_id = "AliceUser1";
    base.base_info->base_id = "AbC123";
    base.base_info->system_seed = -12;
    base.base_info->planet = 3;
    base.base_info->base_pos = std::make_shared<TRS>(platform::vec3(1, 2, 3));
    // Two blocks, the number Bob has to count when he loads the base.
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_shared<BaseBlock>();
        b->trs = std::make_shared<TRS>(platform::vec3(float(i), 0, 0));
        base.blocks.push_back(b);
    }
    alice.db.ShareBase(base);
    MessageData m;
    m.id = "Ms001";
    m.message = "look up";
    m.user_id = "AliceUser1";
    m.planet = 3;
    m.pos = std::make_shared<TRS>(platform::vec3(0, 1, 0));
    alice.db.SendNewMessage(-12, m);
    // Alice's writes are in order on her worker; her own read comes after them.
    alice.db.GetMessagesForSystem(-12);
    // Seeing her own message shows that the base written before it has arrived as well, so Bob
    // starts from a complete store.
    ASSERT_TRUE(alice.until([&] { return !alice.messages.empty(); }));

    bob.db.LoadBasesforSystem(-12, false);
    bob.db.GetMessagesForSystem(-12);
    ASSERT_TRUE(bob.until([&] { return !bob.previews.empty() && !bob.messages.empty(); }));
    EXPECT_EQ(bob.previews[0].base_id, "AbC123");
    EXPECT_EQ(bob.previews[0].user_id, "AliceUser1");
    EXPECT_EQ(bob.messages[0].message, "look up");
    // m was sent without a seed of its own: -12 comes from the system Bob asked for.
    EXPECT_EQ(bob.messages[0].system_seed, -12);
    bob.db.LoadBase("AbC123", -12);
    ASSERT_TRUE(bob.until([&] { return !bob.block_counts.empty(); }));
    EXPECT_EQ(bob.block_counts[0], 2);

    // Bob cannot remove Alice's base: it is still there afterwards.
    bob.db.RemoveBase(base);
    bob.db.RemoveMessage(-12, m);
    // The earlier previews and messages would end the wait below at once, so they are dropped.
    // What it then finds was read after the attempted removals.
    bob.previews.clear();
    bob.messages.clear();
    bob.db.LoadBasesforSystem(-12, false);
    bob.db.GetMessagesForSystem(-12);
    ASSERT_TRUE(bob.until([&] { return !bob.previews.empty() && !bob.messages.empty(); }));
}

// The lambda uses the parameter as the suffix of the test's name, so a failure tells which store
// it came from. gtest allows only letters, digits and underscores there, so a new value has to
// keep to them.
INSTANTIATE_TEST_SUITE_P(stores, two_players, ::testing::Values("http", "local"),
                         [](const auto& info) { return info.param; });

}  // namespace
