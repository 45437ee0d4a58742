// The notification queues: alerts without duplicates, item banners, blueprint
// windows and the place banner, ended by the service's own clock.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/natification_service.h"
#include "hud/sound_manager.h"
#include "platform/audio.h"
#include "platform/data_folder.h"
#include "texts/text_tables.h"

namespace {

// Builds a small scene with a sound manager and the notification service, raises notices through
// the service's calls and reads back its queues and banner fields. An alert or item banner on show
// stays at the front of its queue until scene steps run out its time, and then the next one takes
// over. A blueprint window gives way when the close call is made. The place banner does not wait
// its turn: a new place replaces the old one at once.
class Natifications : public ::testing::Test {
protected:
    // The members below are built before this body runs, in the order they are declared, so the
    // texts, the audio device and the scene are ready here. The service and the sound manager
    // belong to the scene; the fixture keeps plain pointers to them.
    Natifications() {
        scene->add_system(audio);
        platform::object& so = scene->create("sound_manager");
        so.add<platform::audio_source>(audio);
        sounds = &so.add<sound_manager>();
        // The click is the one sound with a clip, so the one-shot counts in the blueprint test
        // count clicks.
        sounds->sounds = {{SoundType::button_click, audio.create_clip(platform::synth_click(), "click")}};
        n = &scene->create("natifications").add<natification_service>();
        n->texts = texts.texts.get();
        n->sounds = sounds;
    }
    // The scene goes first because its components point at the audio device and the texts. After
    // this, n and sounds must not be used.
    ~Natifications() override { scene.reset(); }
    // Steps the service's clock in frames of 1/30 s.
    void wait(float seconds) {
        // Rounding to whole frames keeps a product just under a whole number from losing a step:
        // 0.1 s gives 3 steps. A wait of 0 runs none, so the state is checked in the very frame of
        // the call.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 30.0f)); ++i) scene->step(1.0f / 30.0f);
    }

    localizator_start texts =
        start_localizator(platform::shipped_data_folder(), language_setting{false, "en"});
    platform::audio_device audio{platform::audio_device_options{true, 32}};
    std::unique_ptr<platform::scene> scene = std::make_unique<platform::scene>();
    sound_manager* sounds = nullptr;
    natification_service* n = nullptr;
};

TEST_F(Natifications, AlertQueue) {
    using A = AlertType;
    struct step {
        const char* what;
        std::vector<A> raise;  // raised in this step, then the clock runs `wait`
        float wait;
        std::vector<A> queue;  // afterwards
        bool shown;
    };
    // The steps share one service, so each row starts from the queue the row before it left, and
    // moving a row changes the expected queues after it. The waits are built from alert_time plus
    // a few frames, so they still hold if that time is retuned.
    const std::vector<step> steps = {
        {"three times while shown: once",
         {A::varp_empty, A::varp_empty, A::varp_empty},
         0.0f,
         {A::varp_empty},
         true},
        {"its time ends it", {}, n->alert_time + 0.1f, {}, false},
        {"raised again after: shown again", {A::varp_empty}, 0.0f, {A::varp_empty}, true},
        {"two in a frame: the second waits",
         {A::inventory_if_full, A::dont_have_ingridients},
         0.0f,
         {A::varp_empty, A::inventory_if_full, A::dont_have_ingridients},
         true},
        {"a waiting alert is not added twice",
         {A::dont_have_ingridients},
         0.0f,
         {A::varp_empty, A::inventory_if_full, A::dont_have_ingridients},
         true},
        {"one ends, the next shows",
         {},
         n->alert_time + 0.1f,
         {A::inventory_if_full, A::dont_have_ingridients},
         true},
        {"all end", {}, 2.0f * n->alert_time + 0.2f, {}, false},
    };
    for (const step& s : steps) {
        for (A a : s.raise) n->ShowAlert(a);
        wait(s.wait);
        EXPECT_EQ(n->alerts_stack, s.queue) << s.what;
        EXPECT_EQ(n->alert.shown, s.shown) << s.what;
        // Calling front() on an empty vector is undefined, so the text is compared only while an
        // alert is expected.
        if (!s.queue.empty()) {
            EXPECT_EQ(n->alert.text, texts.texts->GetAllert(s.queue.front())) << s.what;
        }
    }
    n->AlertEnd();  // on an empty queue: only hides
    EXPECT_FALSE(n->alert.shown);
}

TEST_F(Natifications, AHiddenPanelDoesNotStallTheQueue) {
    // The HUD that draws the banner may be hidden; the service's clock still runs.
    n->ShowAlert(AlertType::dont_have_money);
    n->ShowAlert(AlertType::dont_have_datas);
    // The fixture makes no panel at all, so nothing but these steps can end the two alerts: one
    // alert_time for each and 6 frames to spare.
    wait(2.0f * n->alert_time + 0.2f);
    EXPECT_TRUE(n->alerts_stack.empty());
}

TEST_F(Natifications, ItemBannersShowOneAfterAnother) {
    n->AddItemToInventoryNatif({"Iron", "12", std::nullopt});
    n->AddItemToInventoryNatif({"Carbon", "3", std::nullopt});
    n->AddItemToInventoryNatif({"Iron", "12", std::nullopt});  // the same gain twice: two banners
    ASSERT_EQ(n->add_items_stack.size(), 3u);
    EXPECT_TRUE(n->item.shown);
    EXPECT_EQ(n->item.data.item_name, "Iron");
    EXPECT_EQ(n->item.data.count, "12");
    wait(n->item_time + 0.1f);
    EXPECT_EQ(n->item.data.item_name, "Carbon");
    // Two banners are left, Carbon and the second Iron, so two full times must pass.
    wait(2.0f * n->item_time + 0.2f);
    EXPECT_TRUE(n->add_items_stack.empty());
    EXPECT_FALSE(n->item.shown);
}

TEST_F(Natifications, BlueprintWindowsWaitForTheCloseButton) {
    n->AddBlueprintNatif({"Oxygen tank", std::nullopt});
    n->AddBlueprintNatif({"Shield", std::nullopt});
    // 900 steps go by without ending the first window or letting the second one in.
    wait(30.0f);
    EXPECT_TRUE(n->blueprint.shown);
    EXPECT_EQ(n->blueprint.data.b_name, "Oxygen tank");
    n->CloseAddBlueprintNatif();
    EXPECT_EQ(n->blueprint.data.b_name, "Shield");
    // No step runs between the three closes, so their clicks add up: 1 here and 3 at the end.
    EXPECT_EQ(sounds->source()->one_shots_playing(), 1);
    n->CloseAddBlueprintNatif();
    EXPECT_FALSE(n->blueprint.shown);
    n->CloseAddBlueprintNatif();  // nothing left: hides and still clicks
    EXPECT_EQ(sounds->source()->one_shots_playing(), 3);
}

TEST_F(Natifications, PlaceBanner) {
    const localizator& t = *texts.texts;
    struct row {
        PlaceInfoType type;
        AtmosphereType atm;
        bool atmosphere_line;
    };
    for (const row r : {row{PlaceInfoType::planet, AtmosphereType::toxic, true},
                        row{PlaceInfoType::space_station, AtmosphereType::none, false},
                        row{PlaceInfoType::player_base, AtmosphereType::none, false},
                        row{PlaceInfoType::space_system, AtmosphereType::none, false}}) {
        // Each row calls again while the last banner is still up, which checks that the new place
        // takes over without a wait.
        n->ShowPlaceInfo(r.type, "Somewhere", r.atm);
        EXPECT_TRUE(n->place.shown);
        EXPECT_EQ(n->place.atmosphere_shown, r.atmosphere_line);
        EXPECT_EQ(n->place.place_name, t.GetPlaceInfoTexts(r.type));
        EXPECT_EQ(n->place.name, "Somewhere");
        // The atmosphere's name is filled in even for the rows whose atmosphere line is hidden.
        EXPECT_EQ(n->place.atmosphere, t.GetAtmosphereName(r.atm));
    }
    n->PlayerOnPlanetPlace(PlanetObjectType::obelisk);
    EXPECT_FALSE(n->place.atmosphere_shown);
    EXPECT_EQ(n->place.place_name, t.GetPlaceInfoTexts(PlaceInfoType::area));
    EXPECT_EQ(n->place.name, t.GetPlanetObjectText(PlanetObjectType::obelisk));
    // Five places were shown in one frame, yet a single place_time ends the banner: the times do
    // not add up.
    wait(n->place_time + 0.1f);
    EXPECT_FALSE(n->place.shown);
}

}  // namespace
