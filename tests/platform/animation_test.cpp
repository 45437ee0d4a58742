/*
 * Drives the animation player and the animator state machine through small scenes and checks what
 * they leave behind. Most player tests build a clip, add it, play it, and call advance with chosen
 * steps, so each expected pose or event follows from the summed time. Events record their names in
 * a shared list, which makes order and repetition visible. The animator tests set flags and
 * triggers and then step the scene, since state changes happen during a step.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/log.h"

namespace platform {
namespace {

using names = std::vector<std::string>;

// Receives float channels the way a UI panel would.
struct fader : component, animatable {
    // Starts outside the 0 to 1 range of the test curve, so a value that was not written cannot
    // pass for an animated one.
    float alpha = -1.0f;
    void set_animated_float(std::string_view channel, float value) override {
        if (channel == "alpha") alpha = value;
    }
};

// Records each event name it hears in a vector it only points to, so no event may reach it after
// that vector is gone.
struct listener : component, animation_event_listener {
    names* heard;
    explicit listener(names& h) : heard(&h) {}
    void on_animation_event(std::string_view name) override { heard->push_back(std::string(name)); }
};

// Builds a panel that holds the player and a child called window. Track paths are relative to the
// panel: "window" reaches the child and an empty path the panel itself.
struct animation_fixture : ::testing::Test {
    scene world;
    object& root = world.create("panel");
    object& window = world.create("window", &root);
    animation_player& player = root.add<animation_player>();
    names fired;

    // Events at the given times that record their names in `fired`.
    animation_clip clip_with_events(std::string name, float length, anim_wrap wrap,
                                    std::initializer_list<std::pair<float, const char*>> events) {
        animation_clip c;
        c.name = std::move(name);
        c.length = length;
        c.wrap = wrap;
        // Each callback owns a copy of its event name but reaches the list through the fixture
        // pointer, so clips made here must not fire after the fixture is gone.
        for (auto [t, n] : events) c.event(t, n, [this, n = std::string(n)] { fired.push_back(n); });
        return c;
    }
};

TEST_F(animation_fixture, transform_tracks_give_curve_values_at_times) {
    animation_clip c;
    c.name = "move";
    c.length = 2.0f;
    c.track("window", anim_property::position_x, curve::linear(0.0f, 0.0f, 2.0f, 10.0f))
        .track("window", anim_property::scale_y, curve::linear(0.0f, 1.0f, 2.0f, 3.0f))
        .track("window", anim_property::euler_y, curve::linear(0.0f, 0.0f, 2.0f, 180.0f))
        .track("", anim_property::position_z, curve::constant(0.0f, 2.0f, -4.0f));
    // Only x is animated on the window, so this y has to survive each pose the player writes.
    window.set_local_position(vec3(0.0f, 7.0f, 0.0f));
    player.add_clip(c);
    ASSERT_TRUE(player.play("move"));
    EXPECT_FLOAT_EQ(window.local_position().x, 0.0f);  // first pose applied by play

    struct at {
        float step;
        float x, scale_y, yaw;
    };
    // The steps add up: the poses are sampled at 0.5, 1.5 and then 6.5, which is held at the
    // clip's end of 2. At 1.5 the curves are three quarters through, giving x 7.5, scale 1 + 1.5 =
    // 2.5 and yaw 135.
    for (const at& a :
         {at{0.5f, 2.5f, 1.5f, 45.0f}, at{1.0f, 7.5f, 2.5f, 135.0f}, at{5.0f, 10.0f, 3.0f, 180.0f}}) {
        player.advance(a.step);
        EXPECT_NEAR(window.local_position().x, a.x, 1e-4f);
        EXPECT_FLOAT_EQ(window.local_position().y, 7.0f);  // untouched component
        EXPECT_NEAR(window.local_scale().y, a.scale_y, 1e-4f);
        EXPECT_FLOAT_EQ(window.local_scale().x, 1.0f);
        EXPECT_LT(angle(window.local_rotation(), euler(0.0f, a.yaw, 0.0f)), 0.05f) << a.yaw;
    }
    EXPECT_FLOAT_EQ(root.local_position().z, -4.0f);
    EXPECT_FALSE(player.is_playing());  // once: ended, last pose kept
    EXPECT_FLOAT_EQ(player.normalized_time(), 1.0f);
}

TEST_F(animation_fixture, quaternion_active_and_float_tracks_reach_their_targets) {
    fader& f = window.add<fader>();
    animation_clip c;
    c.name = "show";
    c.length = 1.0f;
    // A turn about the up axis has zero x and z parts, so tracks for y and w are enough to
    // describe the whole rotation.
    const quat q = normalized(angle_axis(90.0f, k_up));
    c.track("window", anim_property::rotation_y, curve::constant(0.0f, 1.0f, q.y))
        .track("window", anim_property::rotation_w, curve::constant(0.0f, 1.0f, q.w))
        .float_track("window", "alpha", curve::linear(0.0f, 0.0f, 1.0f, 1.0f))
        .track("window", anim_property::active, curve({{0.0f, 1.0f}, {0.5f, 0.0f, INFINITY, INFINITY}}));
    player.add_clip(c);
    player.play("show");
    // The infinite tangents turn the active curve into a step: at 0.25 it still holds 1, with no
    // slide towards 0. The next advance reaches 0.75, past the drop at 0.5.
    player.advance(0.25f);
    EXPECT_NEAR(f.alpha, 0.25f, 1e-5f);
    EXPECT_TRUE(window.active_self());
    EXPECT_LT(angle(window.local_rotation(), q), 0.05f);
    player.advance(0.5f);
    EXPECT_FALSE(window.active_self());
}

TEST_F(animation_fixture, events_jumped_over_fire_once_and_in_order) {
    // The events are given out of time order on purpose. The two at 0.5 must keep the order in
    // which they were added.
    player.add_clip(
        clip_with_events("splash", 2.0f, anim_wrap::once,
                         {{1.5f, "late"}, {0.0f, "start"}, {0.5f, "a"}, {0.5f, "b"}, {2.0f, "end"}}));
    player.play("splash");
    EXPECT_TRUE(fired.empty());  // nothing fires before a step
    // A step of zero length still delivers the event at time 0, which play itself left waiting.
    player.advance(0.0f);
    EXPECT_EQ(fired, (names{"start"}));
    player.advance(1.6f);  // jumps over a, b and late
    EXPECT_EQ(fired, (names{"start", "a", "b", "late"}));
    // Moves from 1.6 to 1.7, where there is no event, and then stands still; neither may repeat
    // what has already fired.
    player.advance(0.1f);
    player.advance(0.0f);
    EXPECT_EQ(fired.size(), 4u);
    // The step is far longer than the rest of the clip, but time stops at 2, where the event on
    // the very end still counts.
    player.advance(10.0f);
    EXPECT_EQ(fired, (names{"start", "a", "b", "late", "end"}));
    EXPECT_FALSE(player.is_playing());
    player.advance(1.0f);
    EXPECT_EQ(fired.size(), 5u);
}

TEST_F(animation_fixture, loop_fires_its_events_every_pass) {
    // The second event lies exactly on the loop point, where it could easily be lost or fired
    // twice; it must come once per pass.
    player.add_clip(clip_with_events("pulse", 1.0f, anim_wrap::loop, {{0.25f, "tick"}, {1.0f, "wrap"}}));
    player.play("pulse");
    for (int i = 0; i < 10; ++i) player.advance(0.2f);  // two passes exactly
    EXPECT_EQ(fired, (names{"tick", "wrap", "tick", "wrap"}));
    fired.clear();
    // Runs from 2.0 to 4.5, crossing tick at 2.25, 3.25 and 4.25 and wrap at 3 and 4. Afterwards
    // time() gives the position within the pass, 0.5, while normalized_time() keeps the finished
    // passes, 4.5.
    player.advance(2.5f);  // passes 3, 4 and half of 5 in one step
    EXPECT_EQ(fired, (names{"tick", "wrap", "tick", "wrap", "tick"}));
    EXPECT_TRUE(player.is_playing("pulse"));
    EXPECT_NEAR(player.time(), 0.5f, 1e-5f);
    EXPECT_NEAR(player.normalized_time(), 4.5f, 1e-5f);
}

// Unlike a clip that plays once, this mode still reports playing at its end. The second long step
// must not fire the end event again.
TEST_F(animation_fixture, clamp_forever_keeps_playing_at_the_end) {
    player.add_clip(clip_with_events("hold", 1.0f, anim_wrap::clamp_forever, {{1.0f, "end"}}));
    player.play("hold");
    player.advance(3.0f);
    player.advance(3.0f);
    EXPECT_TRUE(player.is_playing());
    EXPECT_FLOAT_EQ(player.time(), 1.0f);
    EXPECT_EQ(fired, (names{"end"}));
}

TEST_F(animation_fixture, named_handlers_and_listeners_receive_events_without_callbacks) {
    names heard;
    root.add<listener>(heard);
    animation_clip c;
    c.name = "banner";
    c.length = 1.0f;
    // Without a callback, an event goes by name to the handler and to listeners on the same
    // object. "Nobody" has no handler, yet the listener hears it.
    c.event(0.5f, "AlertEnd").event(0.7f, "Nobody");
    player.add_clip(c);
    int handled = 0;
    player.set_event_handler("AlertEnd", [&] { ++handled; });
    player.play("banner");
    player.advance(1.0f);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(heard, (names{"AlertEnd", "Nobody"}));
}

TEST_F(animation_fixture, unknown_receivers_and_clips_are_reported_once) {
    log_capture log;
    animation_clip c;
    c.name = "loop";
    c.length = 0.1f;
    c.wrap = anim_wrap::loop;
    c.event(0.05f, "Orphan");
    player.add_clip(c);
    EXPECT_FALSE(player.play("missing"));
    player.play("loop");
    // The step covers about ten passes, each with an event that nothing receives, and still only
    // one warning may be logged.
    player.advance(1.0f);
    EXPECT_EQ(log.count(log_level::warning, "'Orphan'"), 1);
    EXPECT_EQ(log.count(log_level::warning, "no clip 'missing'"), 1);
}

TEST_F(animation_fixture, a_callback_that_destroys_the_object_ends_the_frame_safely) {
    animation_clip killer =
        clip_with_events("die", 1.0f, anim_wrap::once, {{0.2f, "before"}, {0.6f, "after"}});
    // Added last, but its time of 0.4 puts it between the other two, so one event has run and one
    // is pending when the object goes.
    killer.event(0.4f, "destroy", [this] {
        fired.push_back("destroy");
        world.destroy(root);
    });
    player.add_clip(killer);
    player.play("die");
    // Stepping the scene, rather than the player alone, makes the destruction happen in the middle
    // of the scene's own update.
    world.step(1.0f);  // one frame jumps over all three events
    EXPECT_EQ(fired, (names{"before", "destroy"}));
    world.step(0.1f);  // memory freed; nothing touched it after the destroy
    EXPECT_EQ(world.find("panel"), nullptr);
}

TEST_F(animation_fixture, a_callback_may_stop_or_switch_clips) {
    player.add_clip(clip_with_events("next", 1.0f, anim_wrap::once, {{0.0f, "next.start"}}));
    animation_clip first =
        clip_with_events("first", 1.0f, anim_wrap::once, {{0.5f, "switch"}, {0.9f, "skipped"}});
    // The clip has not been added yet, so its events are still in the order given and index 0 is
    // "switch".
    first.events[0].callback = [this] {
        fired.push_back("switch");
        player.play("next");
    };
    player.add_clip(first);
    player.play("first");
    // Switching drops the rest of this step: the old clip's event at 0.9 is lost, and the new
    // clip's event at 0 waits for the next advance.
    player.advance(1.0f);
    EXPECT_EQ(fired, (names{"switch"}));
    EXPECT_TRUE(player.is_playing("next"));
    player.advance(0.1f);
    EXPECT_EQ(fired, (names{"switch", "next.start"}));

    // Stopping from a handler must also cut the step short, so the event at 0.2 is not reached.
    player.set_event_handler("halt", [this] { player.stop(); });
    animation_clip halting;
    halting.name = "halting";
    halting.length = 1.0f;
    halting.event(0.1f, "halt");
    halting.event(0.2f, "never", [this] { fired.push_back("never"); });
    player.add_clip(halting);
    player.play("halting");
    player.advance(1.0f);
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(fired.back(), "next.start");
}

TEST_F(animation_fixture, play_on_enable_restarts_with_each_activation) {
    player.add_clip(clip_with_events("show", 1.0f, anim_wrap::once, {{1.0f, "shown"}}));
    player.play_on_enable = "show";
    // The player was already enabled when the name was set, so the object is switched off and on
    // to start the clip.
    root.set_active(false);
    root.set_active(true);
    EXPECT_TRUE(player.is_playing("show"));
    world.step(0.5f);
    root.set_active(false);  // hidden half way: stopped without its event
    EXPECT_FALSE(player.is_playing());
    root.set_active(true);
    // Play began again from zero, so a full second is needed to reach the event, which fires once
    // in total.
    world.step(1.0f);
    EXPECT_EQ(fired, (names{"shown"}));
}

TEST_F(animation_fixture, cloned_objects_play_their_own_copy) {
    player.add_clip(clip_with_events("pulse", 1.0f, anim_wrap::loop, {{0.5f, "half"}}));
    // The copied clip keeps its callback, which still writes to this fixture's list. A single
    // "half" therefore comes from the copy, as the original was not started.
    object& copy = world.clone(root);
    auto* copied = copy.get<animation_player>();
    ASSERT_NE(copied, nullptr);
    copied->play("pulse");
    EXPECT_FALSE(player.is_playing());
    copied->advance(0.6f);
    EXPECT_EQ(fired, (names{"half"}));
}

// --- animator ------------------------------------------------------------

struct animator_fixture : animation_fixture {
    // Sits on the same object as the player and plays that player's clips; each state below has
    // the same name as its clip.
    animator& machine = root.add<animator>();

    animator_fixture() {
        for (const char* n : {"idle", "walk", "swim", "show", "hide"}) {
            animation_clip c;
            c.name = n;
            c.length = 1.0f;
            // Show and hide play once while the others loop, so that they have an end for the exit
            // time to wait for.
            c.wrap = std::string(n) == "show" || std::string(n) == "hide" ? anim_wrap::once : anim_wrap::loop;
            player.add_clip(c);
            machine.add_state({n, n});
        }
        machine.default_state = "idle";
        using k = animator_condition::kind;
        machine.add_transition({"idle", "walk", {{k::is_true, "walk"}}, {}});
        machine.add_transition({"walk", "idle", {{k::is_false, "walk"}}, {}});
        // The empty source name lets this trigger lead to swim without naming the state it leaves.
        machine.add_transition({"", "swim", {{k::trigger, "InWater"}}, {}});
        machine.add_transition({"swim", "idle", {{k::trigger, "OutWater"}}, {}});
        machine.add_transition({"idle", "show", {{k::trigger, "Show"}}, {}});
        // With no conditions, the exit time alone decides when this transition is taken.
        machine.add_transition({"show", "hide", {}, 1.0f});  // after the clip has played once
    }
};

TEST_F(animator_fixture, bool_flags_switch_states_both_ways) {
    // The default state is entered during a step, so the tests take one before they look at the
    // state or set anything.
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "idle");
    EXPECT_TRUE(player.is_playing("idle"));
    machine.set_bool("walk", true);
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "walk");
    EXPECT_TRUE(player.is_playing("walk"));
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "walk");  // a flag keeps holding, no restart
    machine.set_bool("walk", false);
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "idle");
}

TEST_F(animator_fixture, triggers_fire_one_transition_and_are_consumed) {
    world.step(0.1f);
    machine.set_trigger("InWater");
    machine.set_trigger("InWater");  // setting twice still fires once
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "swim");
    // Taking the transition clears the trigger, even though it was set twice.
    EXPECT_FALSE(machine.trigger_set("InWater"));
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "swim");

    machine.set_trigger("Show");  // no transition from swim: waits
    world.step(0.1f);
    EXPECT_TRUE(machine.trigger_set("Show"));
    // A trigger that no transition uses stays set. Without this reset, Show would still be waiting
    // when the machine returns to idle, and the second step below would move on to show.
    machine.reset_trigger("Show");
    machine.set_trigger("OutWater");
    world.step(0.1f);
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "idle");
}

TEST_F(animator_fixture, exit_time_waits_for_the_clip) {
    world.step(0.1f);
    machine.set_trigger("Show");
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "show");
    // Nine steps give 0.9 of a one second clip, so the exit time of 1.0 is not reached yet.
    for (int i = 0; i < 9; ++i) world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "show");
    // This step carries the clip past its end, and the one after it gives the animator a frame in
    // which to see that.
    world.step(0.2f);
    world.step(0.1f);
    EXPECT_EQ(machine.current_state(), "hide");
}

TEST_F(animator_fixture, unused_parameter_names_are_reported) {
    log_capture log;
    // No transition mentions this misspelled name, so it is reported, while "walk" is used by two
    // transitions and adds no warning.
    machine.set_trigger("InWatr");
    machine.set_bool("walk", true);
    EXPECT_EQ(log.count(log_level::warning, "'InWatr'"), 1);
    EXPECT_EQ(log.count(log_level::warning), 1);
}

}  // namespace
}  // namespace platform
