// Player messages in a window, for a person to look at: the writing window
// with a text typed, the message standing on the ground, another player's
// message walked into, and the visitor's menu on it
// ($VELMORA_SHOT_DIR/messages_<stop>_<w>x<h>.png). Label "window"; the
// checks guard against a blank frame and a flow that did not happen.
#include <gtest/gtest.h>

#include <string>

#include "online/database.h"
#include "online/local_store.h"
#include "online/message_manager.h"
#include "online/store_paths.h"
#include "online/store_records.h"
#include "player/character.h"
#include "universe/gen_planets.h"
#include "windowed_game.h"

namespace {

message_object* shown_with(main_gui& mg, const std::string& id) {
    for (message_object* m : mg.messages()->shown())
        if (m->data.id == id) return m;
    return nullptr;
}

TEST(MessageScreenshots, LeavingOneAndReadingAnotherPlayers) {
    windowed_game g("velmora_message_shots", "VELMORA_MESSAGE_SHOT_SIZE");
    if (!g.engine) GTEST_SKIP() << g.error;
    main_gui& mg = *g.mg;
    mg.StartGame();
    for (int i = 0; i < 3000 && !mg.world_built; ++i) g.engine->step_frame();
    ASSERT_TRUE(mg.world_built);
    g.step(2.0f);
    ASSERT_TRUE(mg.store_client() && mg.store_client()->initialised());
    auto shot = [&](const std::string& name) { g.shot("messages", name, 0.05); };

    // Writing: a text long enough to wrap, the counter under it.
    mg.StartCreateMessage();
    ASSERT_TRUE(mg.message_windows.send_message);
    mg.MessageInput(
        "Fresh water in the valley to the north, and crystals along the ridge. Watch the cliffs at night.");
    g.step(0.3f);
    shot("writing");
    mg.MessageSend();
    ASSERT_EQ(mg.GetGameSave()->my_messages.size(), 1u);
    g.step(1.0f);
    shot("left");

    // Another player's message a few steps ahead, written into the local store.
    const GameSave& save = *mg.GetGameSave();
    MessageData theirs = *save.my_messages[0];
    // Four metres round the planet from the player's own.
    const platform::vec3 p = theirs.pos->GetPos();
    const platform::vec3 side = glm::normalize(glm::cross(p, glm::abs(p.y) < 0.9f * glm::length(p)
                                                                 ? platform::vec3(0.0f, 1.0f, 0.0f)
                                                                 : platform::vec3(1.0f, 0.0f, 0.0f)));
    const platform::quat turn = glm::angleAxis(4.0f / glm::length(p), side);
    theirs.pos = std::make_shared<TRS>(turn * p, turn * theirs.pos->GetRot(), theirs.pos->GetScale());
    theirs.id = "Other";
    theirs.user_id = "OtherUser1";
    theirs.message = "Hello from the next valley! The station is two hours east by ship.";
    {
        online::local_store other(g.folder / "store.db", std::string(32, 'S'));
        other.check_dependencies([](online::store_readiness) {});
        other.set_user("OtherUser1");
        other.write(online::message_path(save.cur_system_seed, "Other").value_or(""),
                    online::MessageDateDatabase_json(theirs));
        other.finish_requests();
    }
    mg.messages()->GenerateNewSystem(false, mg.planet_generator()->planets_in_system);
    g.step(1.0f);
    message_object* m = shown_with(mg, "Other");
    ASSERT_NE(m, nullptr) << "the other player's message never came";

    // Walking into it shows its text.
    character* walker = mg.GetCurPlayer();
    ASSERT_NE(walker, nullptr);
    walker->owner().set_position(m->owner().position() + m->owner().up() * 0.5f);
    g.step(1.0f);
    ASSERT_TRUE(mg.messages()->popup_open);
    EXPECT_EQ(mg.messages()->popup_text, theirs.message);
    shot("read");

    // The visitor's menu on it: the text and a report.
    mg.messages()->CloseMessage();
    m->Interact();
    ASSERT_TRUE(mg.message_windows.other_menu);
    g.step(0.3f);
    shot("other_menu");
    mg.CloseMessageMenus();
}

}  // namespace
