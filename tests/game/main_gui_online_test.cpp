// Online sharing in the running game: two headless games (two players, each
// with its own data folder, save and secret) against one store server on
// loopback, started and stopped by the test. One founds a base, shares it
// and leaves a message; the other, starting at the same place, sees the
// base appear with its blocks and walks into the message; then the first
// sees the second's message beside its own, shown once.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "game/game_fixture.h"
#include "online/database.h"
#include "online/local_store.h"
#include "online/message_manager.h"
#include "online/store_paths.h"
#include "online/store_records.h"
#include "platform/ui.h"
#include "player/character.h"
#include "save/save_dump.h"
#include "store_backend.h"
#include "store_http.h"
#include "store_service.h"
#include "universe/gen_planets.h"

namespace {

// A store server on 127.0.0.1 over a temporary SQLite file.
class store_server {
public:
    store_server() {
        std::filesystem::remove(m_file);
        m_lim.hash_iterations = 1000;
        m_backend = store::open_sqlite(m_file.string(), 2);
        m_service = std::make_unique<store::store_service>(*m_backend, m_lim);
        m_front = std::make_unique<store::http_front>(*m_service, m_lim, 4);
        m_port = m_front->bind("127.0.0.1", 0);
        if (m_port > 0) {
            m_thread = std::thread([this] { m_front->run(); });
            while (!m_front->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~store_server() {
        if (m_thread.joinable()) {
            m_front->stop();
            m_thread.join();
        }
        m_front.reset();
        m_service.reset();
        m_backend.reset();
        for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(m_file.string() + ext);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    store::backend& backend() { return *m_backend; }
    int port() const { return m_port; }

private:
    std::filesystem::path m_file =
        std::filesystem::temp_directory_path() / ("velmora-game-store-" + std::to_string(getpid()) + ".db");
    store::limits m_lim;
    std::unique_ptr<store::backend> m_backend;
    std::unique_ptr<store::store_service> m_service;
    std::unique_ptr<store::http_front> m_front;
    std::thread m_thread;
    int m_port = -1;
};

// Steps the game (1/30 s of game time a frame, a little wall time for the
// store's worker) until `done`, at most `seconds` of game time.
template <class F>
bool until(headless_game& g, F done, float seconds = 20.0f) {
    for (int i = 0; i < static_cast<int>(seconds * 30.0f) && !done(); ++i) {
        g.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

std::shared_ptr<BaseBlock> floor_at(float x) {
    auto b = std::make_shared<BaseBlock>();
    b->block_type = BaseBlockType::metal_floor_1;
    b->trs = std::make_shared<TRS>(platform::vec3(x, 0.0f, 0.0f), platform::identity_rotation(),
                                   platform::vec3(1.0f));
    return b;
}

base_object* shared_base(headless_game& g, const std::string& id) {
    for (const auto& w : g.mg->bases()->bases_in_system)
        if (base_object* b = w.get(); b && b->info() && b->info()->base_id == id) return b;
    return nullptr;
}

std::vector<message_object*> messages_with(headless_game& g, const std::string& id) {
    std::vector<message_object*> out;
    for (message_object* m : g.mg->messages()->shown())
        if (m->data.id == id) out.push_back(m);
    return out;
}

// What the local store's answers decide in one scripted game: frame by
// frame whether the place check runs or allows and how many messages
// stand, then the save. The steps never wait for an answer.
struct store_course {
    std::string frames;
    std::string save;
    std::size_t bases = 0;
    std::size_t shown = 0;
};

store_course play_on_local_store(std::chrono::milliseconds delay) {
    store_course c;
    temp_folder folder;
    headless_game g(folder.path(), false, nullptr, {}, delay);
    if (!g.start()) return c;
    base_building* editor = g.mg->bases();
    message_manager* messages = g.mg->messages();
    int made = 0;
    const auto next_id = [&made](int n) {
        std::string id = "Id" + std::to_string(made++);
        id.resize(static_cast<std::size_t>(n), 'x');
        return id;
    };
    editor->generate_id = next_id;
    messages->generate_id = next_id;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            g.frame();
            c.frames += std::to_string(int(editor->screens.wait_location)) +
                        std::to_string(int(editor->screens.create_base)) +
                        std::to_string(messages->shown().size()) + " ";
        }
    };
    c.frames += g.mg->store_client()->initialised() ? "ready " : "not ready ";

    // The store's place check; the base is founded only if it has allowed.
    g.mg->OpenBaseBuilding();
    frames(3);
    if (editor->screens.create_base) {
        editor->CreateNewBaseButton();
        editor->SetNewBaseName("Outpost");
        if (editor->CreateNewBase()) {
            base_object* outpost = editor->GetCurBase();
            g.mg->CloseBuilding();
            outpost->AddBlock(floor_at(0.0f));
            outpost->AddBlock(floor_at(4.0f));
            editor->OpenBasePoint(*outpost);
            editor->ShareBase();
            editor->CloseBasePoint();
        }
    }
    frames(3);
    g.mg->StartCreateMessage();
    g.mg->MessageInput("Water north of here");
    g.mg->MessageSend();
    frames(3);

    // Another player's message beside it, written into the same store file.
    GameSave& save = *g.mg->GetGameSave();
    if (save.my_messages.empty()) return c;
    online::local_store other(folder.path() / "store.db", std::string(32, 'S'));
    other.check_dependencies([](online::store_readiness) {});
    other.set_user("OtherUser1");
    MessageData theirs = *save.my_messages[0];
    theirs.id = "Other";
    theirs.user_id = "OtherUser1";
    theirs.message = "Hello from the next valley";
    other.write(online::message_path(save.cur_system_seed, "Other").value_or(""),
                online::MessageDateDatabase_json(theirs));
    other.finish_requests();

    // The system's messages read again: both stand, one object each.
    messages->GenerateNewSystem(false, g.mg->planet_generator()->planets_in_system);
    frames(15);
    g.mg->SaveGameData();
    c.save = save::dump_save_json(save);
    // Every new game draws its own player id; it is on the bases and messages too.
    const std::string user = save.user_id.value_or("");
    for (std::size_t at = c.save.find(user); !user.empty() && at != std::string::npos;
         at = c.save.find(user, at))
        c.save.replace(at, user.size(), std::string(user.size(), '#'));
    c.bases = save.bases.size();
    c.shown = messages->shown().size();
    return c;
}

TEST(OnlineGame, TheLocalStoresAnswersComeOnFixedFramesHoweverSlowItIs) {
    const store_course quick = play_on_local_store(std::chrono::milliseconds(0));
    const store_course slow = play_on_local_store(std::chrono::milliseconds(40));
    EXPECT_EQ(quick.bases, 1u) << "the place check never allowed:\n" << quick.frames;
    EXPECT_EQ(quick.shown, 2u) << quick.frames;
    EXPECT_EQ(quick.frames, slow.frames);
    EXPECT_EQ(quick.save, slow.save);
}

// Another player's two-block base where `g` would found one, written into
// g's local store as that player.
std::string share_other_base_here(headless_game& g, const std::filesystem::path& folder) {
    base_building* editor = g.mg->bases();
    const PlanetData* planet = editor->ViewerPlanet();
    if (!planet || !planet->planet_obj) return {};
    BaseData theirs;
    theirs.base_info = std::make_shared<BaseInfo>();
    theirs.base_info->name = "Far Camp";
    theirs.base_info->user_id = "OtherUser1";
    theirs.base_info->base_id = "Theirs";
    theirs.base_info->planet = planet->seed;
    theirs.base_info->base_pos =
        std::make_shared<TRS>(editor->FoundingPoint() - planet->planet_obj->position());
    theirs.blocks = {floor_at(0.0f), floor_at(4.0f)};
    const std::int32_t seed = g.mg->GetGameSave()->cur_system_seed;
    online::local_store other(folder / "store.db", std::string(32, 'S'));
    other.check_dependencies([](online::store_readiness) {});
    other.set_user("OtherUser1");
    other.write(online::base_info_path(seed, "Theirs").value_or(""),
                online::DatabaseBaseInfo_json(*theirs.base_info));
    other.write(online::base_blocks_path(seed, "Theirs").value_or(""), online::DatabaseBaseData_json(theirs));
    other.finish_requests();
    return "Theirs";
}

// A shared base destroyed while its blocks are being read: the answer finds
// no base and is dropped, and the next object of that base asks again and
// gets them once.
TEST(OnlineGame, BlocksOfASharedBaseGoneWhileTheyWereReadAreDropped) {
    temp_folder folder;
    headless_game g(folder.path());
    ASSERT_TRUE(g.start());
    ASSERT_TRUE(g.mg->store_client()->initialised());
    const std::string id = share_other_base_here(g, folder.path());
    ASSERT_FALSE(id.empty());
    base_building* editor = g.mg->bases();
    const std::int32_t seed = g.mg->GetGameSave()->cur_system_seed;

    int asked = 0;
    const auto fetch = editor->fetch_blocks;
    editor->fetch_blocks = [&](const BaseInfo& info) {
        fetch(info);
        // Gone in the frame its read went out.
        if (++asked == 1)
            if (base_object* b = shared_base(g, id)) g.scene->destroy(b->owner());
    };
    g.mg->store_client()->LoadBasesforSystem(seed, false);
    for (int i = 0; i < 90 && asked == 0; ++i) g.frame();
    ASSERT_EQ(asked, 1) << "the base never asked for its blocks";
    EXPECT_EQ(shared_base(g, id), nullptr);
    g.seconds(1.0f);  // the answer comes and finds nothing
    EXPECT_EQ(shared_base(g, id), nullptr);

    // The system's bases read again: a new object, its own request.
    g.mg->store_client()->LoadBasesforSystem(seed, false);
    g.seconds(3.0f);
    base_object* again = shared_base(g, id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(asked, 2) << "the dropped answer left the base marked as waiting";
    EXPECT_EQ(again->built_blocks(), 2u);
    EXPECT_EQ(again->base_data->blocks.size(), 2u);
}

TEST(OnlineGame, TwoPlayersShareABaseAndMessagesThroughOneStore) {
    store_server server;
    ASSERT_GT(server.port(), 0);
    temp_folder folder_a, folder_b;
    headless_game a(folder_a.path(), false, nullptr, server.url());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(until(a, [&] { return a.mg->store_client()->initialised(); }));

    // A founds a base where it stands; the store's place check answers.
    a.mg->OpenBaseBuilding();
    base_building* editor = a.mg->bases();
    ASSERT_TRUE(until(a, [&] { return editor->screens.create_base; })) << "the place check never answered";
    editor->CreateNewBaseButton();
    editor->SetNewBaseName("Outpost");
    ASSERT_TRUE(editor->CreateNewBase());
    base_object* outpost = editor->GetCurBase();
    ASSERT_NE(outpost, nullptr);
    a.mg->CloseBuilding();
    outpost->AddBlock(floor_at(0.0f));
    outpost->AddBlock(floor_at(4.0f));
    const std::string base_id = outpost->info()->base_id.value_or("");
    editor->OpenBasePoint(*outpost);
    editor->ShareBase();
    EXPECT_TRUE(editor->screens.share_base_complete);
    editor->CloseBasePoint();
    // Its owner still builds on it: the shared copy does not lock them out.
    a.mg->OpenBaseBuilding();
    ASSERT_TRUE(until(
        a, [&] { return editor->screens.chose_block; }, 2.0f))
        << "the owner's shared base refused";
    a.mg->CloseBuilding();

    // ... and leaves a message, text that would be a format string.
    const std::string text_a = "Water north of here %s%n";
    a.mg->StartCreateMessage();
    ASSERT_TRUE(a.mg->message_windows.send_message);
    a.mg->MessageInput(text_a);
    a.mg->MessageSend();
    ASSERT_EQ(a.mg->GetGameSave()->my_messages.size(), 1u);
    const std::string message_a = a.mg->GetGameSave()->my_messages[0]->id.value_or("");
    EXPECT_EQ(messages_with(a, message_a).size(), 1u);
    a.seconds(1.0f);  // A's writes leave its worker

    // B starts at the same place: A's base arrives with its blocks, and the
    // message stands in front of B, who reads it by walking in.
    headless_game b(folder_b.path(), false, nullptr, server.url());
    ASSERT_TRUE(b.start());
    ASSERT_NE(a.mg->GetGameSave()->user_id, b.mg->GetGameSave()->user_id);
    ASSERT_TRUE(until(b, [&] { return shared_base(b, base_id) && !messages_with(b, message_a).empty(); }))
        << "B never saw A's base and message";
    base_object* seen = shared_base(b, base_id);
    EXPECT_EQ(seen->info()->name, "Outpost");
    EXPECT_EQ(seen->info()->user_id, a.mg->GetGameSave()->user_id);
    ASSERT_TRUE(until(b, [&] { return seen->built_blocks() == 2; })) << "A's blocks never came";
    // B reports A's base at its terminal, the button pressed twice: the
    // store keeps one report. A's own terminal offers no report.
    ASSERT_TRUE(platform::ui::init_headless());
    b.with_ui = a.with_ui = true;
    const std::string report = "game/base_point/base_terminal/window/report";
    b.mg->bases()->OpenBasePoint(*seen);
    b.frame();
    EXPECT_TRUE(platform::ui::shown(report));
    for (int i = 0; i < 2; ++i) {
        platform::ui::press(report);
        b.seconds(0.2f);
    }
    EXPECT_TRUE(platform::ui::take_failed_presses().empty());
    EXPECT_TRUE(b.mg->bases()->screens.base_terminal) << "a report closes the terminal";
    b.mg->bases()->CloseBasePoint();
    editor->OpenBasePoint(*outpost);
    a.frame();
    EXPECT_FALSE(platform::ui::shown(report));
    editor->ReportBase();
    editor->CloseBasePoint();
    a.seconds(0.5f);
    b.with_ui = a.with_ui = false;
    platform::ui::shutdown();
    b.seconds(1.0f);
    EXPECT_EQ(server.backend().count_reports_of(store::report_kind::bases, base_id), 1);

    message_object* m = messages_with(b, message_a)[0];
    EXPECT_EQ(m->data.message, text_a);
    character* walker = b.mg->GetCurPlayer();
    ASSERT_NE(walker, nullptr);
    walker->owner().set_position(m->owner().position() + m->owner().up() * 0.5f);
    ASSERT_TRUE(until(
        b, [&] { return b.mg->messages()->popup_open; }, 2.0f))
        << "walking in shows nothing";
    EXPECT_EQ(b.mg->messages()->popup_text, text_a);

    // B's own menu on A's message is the visitor's: a report, no removal.
    m->Interact();
    EXPECT_TRUE(b.mg->message_windows.other_menu);
    EXPECT_FALSE(b.mg->message_windows.owner_menu);
    b.mg->ReportToMessage();
    b.mg->RemoveMessage();  // not offered to a visitor; must not remove either
    b.mg->CloseMessageMenus();

    // B answers with a message of its own.
    b.mg->StartCreateMessage();
    b.mg->MessageInput("Thanks!");
    b.mg->MessageSend();
    const std::string message_b = b.mg->GetGameSave()->my_messages.at(0)->id.value_or("");
    b.seconds(1.0f);

    // A renews its system's messages: B's arrives, A's own stays one object.
    gen_planets* g = a.mg->planet_generator();
    a.mg->messages()->GenerateNewSystem(false, g->planets_in_system);
    ASSERT_TRUE(until(a, [&] { return !messages_with(a, message_b).empty(); })) << "A never saw B's message";
    a.seconds(1.0f);
    EXPECT_EQ(messages_with(a, message_a).size(), 1u) << "A's own message was read back as a second object";
    EXPECT_EQ(messages_with(a, message_b)[0]->data.message, "Thanks!");

    // A removes its message from its own list: it is gone online too.
    a.mg->RemoveMessage(*a.mg->GetGameSave()->my_messages.at(0));
    EXPECT_TRUE(a.mg->GetGameSave()->my_messages.empty());
    EXPECT_TRUE(messages_with(a, message_a).empty());
    a.seconds(1.0f);
    b.mg->messages()->GenerateNewSystem(false, b.mg->planet_generator()->planets_in_system);
    ASSERT_TRUE(until(b, [&] { return !messages_with(b, message_b).empty(); }));
    b.seconds(1.0f);
    EXPECT_TRUE(messages_with(b, message_a).empty()) << "A's removed message is still in the store";
}

}  // namespace
