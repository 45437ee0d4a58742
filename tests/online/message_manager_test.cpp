// The message manager on a headless scene over a recording store: a planet
// of radius 100 at (0, -100, 0) whose ground is a sphere.

#include "online/message_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "fakes/recording_saves.h"
#include "online/database.h"
#include "online/store_records.h"
#include "platform/physics.h"

namespace {

using platform::vec3;

// Every read is answered inside the call, on the caller's thread, with the same answer whatever
// the path. Writes are only recorded, so a test that wants them read back has to put them into
// answer itself.
class recording_store : public online::store_transport {
public:
    recording_store() : store_transport("") {}
    void read(const std::string& path, std::function<void(online::store_answer)> done) override {
        reads.push_back(path);
        done(online::store_answer{true, answer});
    }
    void write(const std::string& path, const std::string& json) override { nodes[path] = json; }
    void remove(const std::string& path) override { removed.push_back(path); }
    void check_dependencies(std::function<void(online::store_readiness)> done) override {
        done(online::store_readiness{true, "ready"});
    }
    std::string answer = "null";
    std::vector<std::string> reads;
    std::map<std::string, std::string> nodes;
    std::vector<std::string> removed;
};

// The player MeMeMeMe01 is in system -4, which has a single planet with seed 77. Hooks that the
// game would supply, such as the ground and the id source, are replaced with predictable ones.
class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        save.user_id = "MeMeMeMe01";
        save.cur_system_seed = -4;
        db.Init(true);
        register_message_template(scene, nullptr);
        planet = &scene.create("planet");
        planet->set_position({0.0f, -100.0f, 0.0f});
        manager = &scene.create("message_manager").add<message_manager>();
        manager->saves = &saves;
        manager->database = &db;
        // Each id repeats one letter: the first of length 5 is "aaaaa", the next "bbbbb". Tests
        // can therefore name store paths in advance.
        manager->generate_id = [this](int n) {
            return std::string(static_cast<std::size_t>(n), char('a' + ids++));
        };
        // The ground point lies 100 from the planet's centre along dir, and the normal is dir
        // itself. Straight up, that gives (0, -100, 0) + (0, 100, 0), the origin.
        manager->ground = [](const PlanetData& p, const vec3& dir) {
            return message_ground{p.planet_obj->position() + dir * 100.0f, dir};
        };
        manager->on_open_menu = [this](bool own) { menus.push_back(own); };
        PlanetData p;
        p.planet_obj = planet;
        p.seed = 77;
        planets = {p};
        // Comes last, when the manager has its store, saves and hooks.
        manager->GenerateNewSystem(false, planets);
    }
    void run(double seconds) {
        // The store client is updated before the scene steps, so a message delivered in a frame is
        // already there for that frame's step. run(1.0) makes about 30 frames.
        for (double end = now + seconds; now < end; now += 1.0 / 30.0) {
            db.update(now);
            scene.step(1.0f / 30.0f);
        }
    }

    GameSave save;
    recording_saves saves{&save};
    recording_store store;
    platform::main_thread_dispatcher dispatcher;
    std::vector<MessageData> loaded;
    // The receiver looks up manager when a message arrives, not when db is built. It is null until
    // SetUp has run, so no message may be delivered earlier.
    online::database db{store, dispatcher,
                        online::database_receivers{
                            nullptr, nullptr, [this](const MessageData& m) { manager->LoadSystemMessage(m); },
                            nullptr, nullptr}};
    platform::scene scene;
    platform::physics_world physics{scene};
    platform::object* planet = nullptr;
    message_manager* manager = nullptr;
    std::vector<PlanetData> planets;
    std::vector<bool> menus;
    int ids = 0;
    double now = 0;
};

TEST_F(Messages, PlacedUprightOnTheGroundBelowThePointAndUploaded) {
    // 5 units ahead of a camera 2 m up, off to the side: the ground below,
    // not the point itself.
    const vec3 at(30.0f, 2.0f, 0.0f);
    // From the centre the point is (30, 102, 0), about 106.3 long, so dir is about (0.282, 0.959,
    // 0) and the ground lies near (28.2, -4.1, 0).
    message_object* m = manager->CreateMessage(planets[0], at, "over here");
    ASSERT_NE(m, nullptr);
    const vec3 dir = glm::normalize(at - planet->position());
    EXPECT_LT(glm::distance(m->owner().position(), planet->position() + dir * 100.0f), 1e-3f);
    EXPECT_GT(glm::dot(m->owner().up(), dir), 0.9999f) << "upright along the ground normal";
    EXPECT_EQ(m->owner().parent()->name(), k_planet_messages);
    EXPECT_EQ(m->owner().parent()->parent(), planet);

    ASSERT_EQ(save.my_messages.size(), 1u);
    const MessageData& d = *save.my_messages[0];
    EXPECT_EQ(d.id, "aaaaa");
    EXPECT_EQ(d.planet, 77);
    EXPECT_EQ(d.system_seed, -4);
    EXPECT_EQ(d.user_id, "MeMeMeMe01");
    ASSERT_TRUE(d.pos);
    // The saved position is relative to the holder under the planet, unlike the world position
    // checked above.
    EXPECT_LT(glm::distance(d.pos->GetPos(), m->owner().local_position()), 1e-4f);
    // The key is asserted first because operator[] on the next line would insert an empty node for
    // a missing one.
    ASSERT_EQ(store.nodes.count("messages/-4/aaaaa"), 1u);
    EXPECT_EQ(store.nodes["messages/-4/aaaaa"], online::MessageDateDatabase_json(d));
}

TEST_F(Messages, OneObjectPerIdAndStrayMessagesGoWithTheirSystem) {
    manager->CreateMessage(planets[0], vec3(0.0f, 1.0f, 0.0f), "mine");
    MessageData mine = *save.my_messages[0];
    MessageData stray;
    stray.id = "Zz999";
    stray.message = "nowhere";
    stray.planet = 12345;  // no such planet in this system
    stray.user_id = "SomeoneEls";
    stray.pos = std::make_shared<TRS>(vec3(1.0f, 2.0f, 3.0f));
    // Read back while the write was in flight, and a repeated read.
    store.answer = "{\"" + mine.id.value_or("") + "\":" + online::MessageDateDatabase_json(mine) +
                   ",\"Zz999\":" + online::MessageDateDatabase_json(stray) + "}";
    // Both reads return both records, so with the message created above there are five arrivals
    // for two ids, and two objects must remain. At one node per 0.1 s, the four deliveries fit
    // into the one second run below.
    db.GetMessagesForSystem(-4);
    db.GetMessagesForSystem(-4);
    run(1.0);
    ASSERT_EQ(manager->shown().size(), 2u);
    message_object* at_root = manager->shown()[1];
    EXPECT_EQ(at_root->data.id, "Zz999");
    EXPECT_EQ(at_root->owner().parent(), nullptr) << "its planet is not here: the scene root";
    EXPECT_EQ(at_root->owner().position(), vec3(1.0f, 2.0f, 3.0f));

    // A weak handle does not keep the object alive and turns false once it is destroyed, where a
    // plain pointer would be left dangling.
    const platform::weak<platform::object> left(&at_root->owner());
    store.answer = "null";
    manager->GenerateNewSystem(true, {});
    run(0.1);
    EXPECT_FALSE(left) << "a message at the scene root outlived its system";
    EXPECT_TRUE(manager->shown().empty());
}

TEST_F(Messages, MenusRemovalAndReports) {
    message_object* own = manager->CreateMessage(planets[0], vec3(0.0f, 1.0f, 0.0f), "mine");
    // Has neither text nor position, yet still gets an object, the second one shown.
    MessageData theirs;
    theirs.id = "Yy888";
    theirs.user_id = "SomeoneEls";
    theirs.planet = 77;
    manager->LoadSystemMessage(theirs);
    message_object* other = manager->shown()[1];

    other->Interact();
    own->Interact();
    // The flag tells whether the message is the player's own: false for the other player's, then
    // true.
    EXPECT_EQ(menus, (std::vector<bool>{false, true}));

    // Opening the menu selects the message that the report and the removal below act on.
    manager->OpenMessageMenu(*other);
    manager->ReportToCurMessage();
    EXPECT_EQ(store.nodes.count("reports/messages/Yy888"), 1u);
    manager->RemoveCurMessage();
    EXPECT_TRUE(store.removed.empty()) << "another player's message is not removed";
    EXPECT_EQ(manager->shown().size(), 2u);

    // From the own list, while the player is in another system: removed
    // where it was written.
    save.cur_system_seed = 99;
    // A copy, because the removal drops this entry from my_messages and a reference into it would
    // not outlive that.
    const MessageData written = *save.my_messages[0];
    manager->RemoveMessage(written);
    run(0.1);
    // The path takes seed -4 from the record itself. Built from the current system, it would name
    // messages/99 and leave the real node in place.
    EXPECT_EQ(store.removed, std::vector<std::string>{"messages/-4/aaaaa"});
    EXPECT_TRUE(save.my_messages.empty());
    EXPECT_EQ(manager->shown().size(), 1u);
}

}  // namespace
