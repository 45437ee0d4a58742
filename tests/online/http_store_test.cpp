// Two store clients (two players) over HTTP against a real store server on
// loopback, started and stopped by the test, over a temporary SQLite file.

#include "online/http_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "online/database.h"
#include "store_backend.h"
#include "store_http.h"
#include "store_service.h"

namespace {

// One player's whole client. db is built from store and dispatcher, so both are declared before
// it. Init(true) makes the client usable without a dependency check.
struct player {
    player(int port, const std::string& user, const std::string& secret)
        : store("http://127.0.0.1:" + std::to_string(port), user, secret),
          db(store, dispatcher,
             online::database_receivers{[this](const BaseInfo& b) { previews.push_back(b); },
                                        [this](const std::string&, auto blocks) {
                                            // A null block list is recorded as -1, which keeps it
                                            // apart from the 0 of an empty list.
                                            block_counts.push_back(blocks ? int(blocks->size()) : -1);
                                        },
                                        [this](const MessageData& m) { messages.push_back(m); }, nullptr}) {
        db.Init(true);
    }
    // Steps frames until `done` or 10 s of wall time.
    template <class F>
    bool until(F done) {
        // Each step moves the client's clock by 0.1 s but sleeps only 10 ms, so paced deliveries
        // run about ten times faster than wall time while the HTTP answers still get real time to
        // arrive.
        for (int i = 0; i < 1000 && !done(); ++i) {
            db.update(now += 0.1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    online::http_store store;
    platform::main_thread_dispatcher dispatcher;
    online::database db;
    std::vector<BaseInfo> previews;
    std::vector<int> block_counts;
    std::vector<MessageData> messages;
    double now = 0;
};

TEST(HttpStore, TwoPlayersShareABaseAndAMessage) {
    // The process id in the name keeps test processes running side by side off each other's file.
    const auto file =
        std::filesystem::temp_directory_path() / ("velmora-online-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(file);
    store::limits lim;
    lim.hash_iterations = 1000;
    auto backend = store::open_sqlite(file.string(), 2);
    store::store_service service(*backend, lim);
    store::http_front front(service, lim, 4);
    // Port 0 lets the system pick a free port. bind returns the one chosen, which the players need
    // for their address.
    const int port = front.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // run() holds its thread until stop(), so it gets one of its own, and the players wait until
    // the front reports that it is running.
    std::thread server([&] { front.run(); });
    while (!front.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        // The inner block destroys both players before front.stop(), while the server can still
        // answer them.
        player alice(port, "AliceUser1", "alice-secret-0123456789");
        player bob(port, "BobUser002", "bob-secret-0123456789ab");

        BaseData base;
        base.base_info = std::make_shared<BaseInfo>();
        base.base_info->name = "Home";
        base.base_info->user_id = "AliceUser1";
        base.base_info->base_id = "AbC123";
        base.base_info->system_seed = -12;
        base.base_info->planet = 3;
        base.base_info->base_pos = std::make_shared<TRS>(platform::vec3(1, 2, 3));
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
        // Once her message is back, the base she wrote before it is stored too, so Bob's reads
        // cannot overtake it.
        ASSERT_TRUE(alice.until([&] { return !alice.messages.empty(); }));

        bob.db.LoadBasesforSystem(-12, false);
        bob.db.GetMessagesForSystem(-12);
        ASSERT_TRUE(bob.until([&] { return !bob.previews.empty() && !bob.messages.empty(); }));
        EXPECT_EQ(bob.previews[0].base_id, "AbC123");
        EXPECT_EQ(bob.previews[0].user_id, "AliceUser1");
        EXPECT_EQ(bob.messages[0].message, "look up");
        // The seed of m was not set above: the client fills it in from the system that was asked
        // for.
        EXPECT_EQ(bob.messages[0].system_seed, -12);
        bob.db.LoadBase("AbC123", -12);
        ASSERT_TRUE(bob.until([&] { return !bob.block_counts.empty(); }));
        EXPECT_EQ(bob.block_counts[0], 2);

        // Bob cannot remove Alice's base: it is still there afterwards.
        bob.db.RemoveBase(base);
        bob.db.RemoveMessage(-12, m);
        // Without clearing, the old entries would satisfy the wait below at once and prove nothing
        // about the removals.
        bob.previews.clear();
        bob.messages.clear();
        bob.db.LoadBasesforSystem(-12, false);
        bob.db.GetMessagesForSystem(-12);
        ASSERT_TRUE(bob.until([&] { return !bob.previews.empty() && !bob.messages.empty(); }));
    }
    // stop() ends run(), which lets join() return. The backend is closed after that, and only then
    // are its files deleted.
    front.stop();
    server.join();
    backend.reset();
    // SQLite keeps "-wal" and "-shm" files beside the database in write-ahead mode. Removing one
    // that does not exist is no error.
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + ext);
}

}  // namespace
