// The store client over a scripted store: answers are handed back when the
// test says, from another thread, so late and out-of-order answers can be
// staged.

#include "online/database.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "online/store_records.h"

namespace {

// Reads wait in a queue until answer() releases them, while writes and removals take effect at
// once, so a test can look at nodes and removed right after the call. What is written is not read
// back: an answer carries whatever JSON the test passes in.
class scripted_store : public online::store_transport {
public:
    scripted_store() : store_transport("") {}
    // Answers from a worker thread, as the real stores do.
    void check_dependencies(std::function<void(online::store_readiness)> done) override {
        // Joining at once keeps the by-reference captures valid for the thread's whole life. When
        // the call returns, the answer has been handed over, but from a thread other than the
        // caller's.
        std::thread([&] {
            done(online::store_readiness{readiness, readiness ? "ready" : "no database"});
        }).join();
    }
    bool readiness = true;
    void read(const std::string& path, std::function<void(online::store_answer)> done) override {
        // The callback is kept beside its path, so a test can check what was asked and answer
        // after the client has moved on.
        reads.push_back({path, std::move(done)});
    }
    void write(const std::string& path, const std::string& json) override { nodes[path] = json; }
    void remove(const std::string& path) override {
        removed.push_back(path);
        nodes.erase(path);
    }
    // Answers the oldest read from a worker thread.
    void answer(bool complete, const std::string& json) {
        // Needs a pending read, since front() of an empty vector is undefined. The entry leaves
        // the queue before its callback runs, so a callback that reads again appends to a settled
        // vector.
        auto r = std::move(reads.front());
        reads.erase(reads.begin());
        std::thread([&] { r.second(online::store_answer{complete, json}); }).join();
    }
    std::vector<std::pair<std::string, std::function<void(online::store_answer)>>> reads;
    std::map<std::string, std::string> nodes;
    std::vector<std::string> removed;
};

// The position lies on the x axis, so the distance from a place at the origin is simply x.
std::string base_at(float x, std::int32_t planet) {
    BaseInfo b;
    b.name = "B";
    b.user_id = "AliceUser1";
    b.planet = planet;
    b.base_pos = std::make_shared<TRS>(platform::vec3(x, 0, 0));
    return online::DatabaseBaseInfo_json(b);
}

// Members are constructed in declaration order: db is built from store and dispatcher, and its
// receivers fill the vectors above it, so db has to stay below them all. The receivers capture
// this, so a client must stay where it was built.
struct client {
    scripted_store store;
    platform::main_thread_dispatcher dispatcher;
    std::vector<bool> answers;
    std::vector<BaseInfo> previews;
    std::vector<MessageData> messages;
    std::vector<std::string> blocks_for;  // base ids whose blocks came
    int ready_calls = 0;
    online::database db{store, dispatcher,
                        online::database_receivers{
                            [this](const BaseInfo& b) { previews.push_back(b); },
                            [this](const std::string& id, auto) { blocks_for.push_back(id); },
                            [this](const MessageData& m) { messages.push_back(m); },
                            [this](bool a) { answers.push_back(a); },
                            [this] { ++ready_calls; },
                        }};
    double now = 0;
    // Time is simulated: run(1) makes about 20 updates 0.05 s apart without waiting. The clock
    // carries over, so run(19.5) followed by run(1) ends near 20.5.
    void run(double seconds) {
        for (double end = now + seconds; now < end; now += 0.05) db.update(now);
    }
};

TEST(Database, PlaceCheckTable) {
    struct row {
        const char* name;
        std::string bases;  // the system node
        bool allowed;
    };
    const std::vector<row> rows = {
        {"no shared bases", "null", true},
        {"499.9 away on the same planet", "{\"AAAAAA\":" + base_at(499.9f, 3) + "}", false},
        {"500 away", "{\"AAAAAA\":" + base_at(500.0f, 3) + "}", true},
        {"close but on another planet", "{\"AAAAAA\":" + base_at(1.0f, 4) + "}", true},
        {"second base close", "{\"AAAAAA\":" + base_at(900.0f, 3) + ",\"BBBBBB\":" + base_at(10.0f, 3) + "}",
         false},
        {"a bad record is skipped", "{\"AAAAAA\":{\"planet\":\"x\"},\"BBBBBB\":" + base_at(900.0f, 3) + "}",
         true},
    };
    for (const row& r : rows) {
        client c;
        c.db.Init(true);
        c.db.EnterSystem();
        c.db.CheckBuildNewBase(-12, 3, platform::vec3(0, 0, 0));
        ASSERT_EQ(c.store.reads.size(), 1u) << r.name;
        EXPECT_EQ(c.store.reads[0].first, "systems/-12");
        c.store.answer(true, r.bases);
        c.run(2);
        ASSERT_EQ(c.answers.size(), 1u) << r.name;
        EXPECT_EQ(c.answers[0], r.allowed) << r.name;
        // Takes the clock to about 27 s, past the point near 20 s where an unanswered check is
        // refused.
        c.run(25);
        EXPECT_EQ(c.answers.size(), 1u) << r.name << ": the timer must not answer again";
    }
}

TEST(Database, SilentStoreUninitialisedClientAndLateAnswersRefuseThePlace) {
    {
        client c;  // never initialised: nothing is read, the timer refuses
        c.db.CheckBuildNewBase(1, 3, platform::vec3(0));
        EXPECT_TRUE(c.store.reads.empty());
        // No answer at 19.5 s and a refusal by 20.5 s: the two runs together bracket the timer.
        c.run(19.5);
        EXPECT_TRUE(c.answers.empty());
        c.run(1);
        ASSERT_EQ(c.answers.size(), 1u);
        EXPECT_FALSE(c.answers[0]);
    }
    {
        client c;  // the answer comes after the timer: it must not open building
        c.db.Init(true);
        c.db.CheckBuildNewBase(1, 3, platform::vec3(0));
        // The timer has already refused by 21 s. The "null" that follows means no shared bases and
        // would have allowed the place in time, so a second entry or a true here would show the
        // late answer getting through.
        c.run(21);
        c.store.answer(true, "null");
        c.run(2);
        ASSERT_EQ(c.answers.size(), 1u);
        EXPECT_FALSE(c.answers[0]);
    }
}

// The dependency answer arrives on another thread and takes effect on the
// main thread; a store that is not ready leaves every operation inert.
TEST(Database, DependencyCheckDecidesWhetherTheClientWorks) {
    for (const bool ready : {false, true}) {
        client c;
        c.store.readiness = ready;
        // The worker has been joined when this returns, so the answer is already waiting, yet the
        // client must not count as initialised until db.update runs on the main thread.
        c.db.CheckDependencies();
        EXPECT_FALSE(c.db.initialised()) << "initialised off the main thread";
        c.run(0.1);
        EXPECT_EQ(c.db.initialised(), ready);
        EXPECT_EQ(c.ready_calls, ready ? 1 : 0);
        c.db.GetMessagesForSystem(3);
        MessageData m;
        m.id = "Aa111";
        c.db.SendNewMessage(3, m);
        // The read comes from GetMessagesForSystem and the node from SendNewMessage. A client that
        // is not ready lets neither reach the store.
        EXPECT_EQ(c.store.reads.size(), ready ? 1u : 0u);
        EXPECT_EQ(c.store.nodes.size(), ready ? 1u : 0u);
    }
}

TEST(Database, MessagesArrivePacedAndAnswersForALeftSystemAreDropped) {
    client c;
    c.db.Init(true);
    c.db.EnterSystem();
    c.db.GetMessagesForSystem(-5);
    MessageData m;
    m.message = "%s%n";
    m.user_id = "AliceUser1";
    m.planet = 2;
    const std::string body = online::MessageDateDatabase_json(m);
    // Message ids have 5 characters, so "bad" is no id. It is written between two good keys to
    // show that skipping it does not end the walk through the answer.
    c.store.answer(true, "{\"Aa111\":" + body + ",\"bad\":" + body + ",\"Bb222\":" + body + "}");
    // Two updates 0.01 s apart fall within one 0.1 s pace step, so the second delivers nothing.
    c.db.update(c.now);
    c.db.update(c.now += 0.01);
    EXPECT_EQ(c.messages.size(), 1u) << "one node per 0.1 s";
    c.run(1);
    ASSERT_EQ(c.messages.size(), 2u) << "the malformed key is skipped";
    EXPECT_EQ(c.messages[0].id, "Aa111");
    EXPECT_EQ(c.messages[0].system_seed, -5);
    EXPECT_EQ(c.messages[1].id, "Bb222");

    // The seed is -5 again, so it is the EnterSystem call between asking and answering that makes
    // the answer stale, not a different seed.
    c.db.GetMessagesForSystem(-5);
    c.db.EnterSystem();
    c.store.answer(true, "{\"Cc333\":" + body + "}");
    c.run(1);
    EXPECT_EQ(c.messages.size(), 2u) << "late answer for the old system";
}

TEST(Database, BlocksAskedForInALeftSystemAreDropped) {
    BaseData base;
    base.blocks.push_back(std::make_shared<BaseBlock>());
    const std::string body = online::DatabaseBaseData_json(base);
    client c;
    c.db.Init(true);
    c.db.EnterSystem();
    c.db.LoadBase("AbC123", -5);
    c.db.EnterSystem();
    c.store.answer(true, body);
    c.run(1);
    EXPECT_TRUE(c.blocks_for.empty()) << "late blocks reached the system entered since";

    // The same body now gets through, which shows that the empty result above came from the change
    // of system and not from blocks that could not be read.
    c.db.LoadBase("AbC123", -5);  // asked again in the system now entered: they come
    c.store.answer(true, body);
    c.run(1);
    EXPECT_EQ(c.blocks_for, std::vector<std::string>{"AbC123"});
}

TEST(Database, MalformedIdsNeverShortenAPath) {
    client c;
    c.db.Init(true);
    BaseData b;
    b.base_info = std::make_shared<BaseInfo>();
    b.base_info->system_seed = 7;
    // Null, empty and path-like ids are separate cases. An empty id would leave a path to the
    // system's whole node instead of one record, and "../x" would climb out of it.
    for (const nullable_string& id : {nullable_string{}, nullable_string{""}, nullable_string{"../x"}}) {
        b.base_info->base_id = id;
        c.db.ShareBase(b);
        c.db.RemoveBase(b);
        MessageData m;
        m.id = id;
        c.db.SendNewMessage(7, m);
        c.db.RemoveMessage(7, m);
    }
    EXPECT_TRUE(c.store.nodes.empty());
    EXPECT_TRUE(c.store.removed.empty());

    b.base_info->base_id = "AbC123";
    c.db.ShareBase(b);
    c.db.RemoveBase(b);
    // A base lives in two nodes, its preview under systems and its blocks under bases, and both
    // go, in this order. The exact match also shows that the refused ids added no removal.
    EXPECT_EQ(c.store.removed, (std::vector<std::string>{"systems/7/AbC123", "bases/7/AbC123"}));
}

}  // namespace
