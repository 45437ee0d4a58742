/*
 * Checks how coroutines started on a scene, an object or a component are resumed by scene::step,
 * stopped, and reported when they fail. A test starts a routine, steps the scene with chosen
 * deltas, and then reads counters, flags or a journal that the coroutine wrote through pointers.
 * Bodies that need state take it as parameters and not as lambda captures, because parameters are
 * copied into the coroutine frame while captures stay in the lambda object. The last test covers
 * the clocks that supply the deltas.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/scene.h"

namespace platform {
namespace {

// Adds no hooks of its own; it gives a routine a component as owner, as distinct from the object.
struct holder : component {};

// Sets a flag when the coroutine frame holding it is destroyed.
struct frame_guard {
    // Points at a flag in the test, which must still exist when the coroutine frame is freed.
    bool* destroyed;
    ~frame_guard() { *destroyed = true; }
};

// A target still holding 0 means the wait has not ended, because the first step already has
// frame_count 1.
routine wait_then_mark(float seconds, uint64_t* resumed_frame, const scene* s) {
    co_await wait_seconds{seconds};
    *resumed_frame = s->time().frame_count;
}

// Frames are counted by scene::step calls: step k has frame_count k and game
// time k * delta. A routine started before the first step waits from time 0.
// Resuming needs time >= start + seconds, so the rounding of the float delta
// 1/fps decides the frame: 1/30 and 1/60 round up (30 deltas sum to
// 1.00000005 s) and resume exactly one second later, 1/25 rounds down
// (25 deltas sum to 0.99999998 s) and resumes one frame after that.
TEST(scene_routine, wait_one_second_resumes_on_the_frame_the_summed_deltas_reach_it) {
    struct row {
        int fps;
        uint64_t frame;
    };
    for (const row r : {row{30, 30}, row{60, 60}, row{25, 26}}) {
        scene s;
        manual_clock clock(r.fps);
        uint64_t resumed = 0;
        s.create("o").add<holder>().start_routine(wait_then_mark(1.0f, &resumed, &s));
        // Stops at the first mark. The limit of two seconds' worth of frames, 60 at 30 fps, keeps
        // a wait that never ends from hanging the test.
        for (int i = 0; i < 2 * r.fps && resumed == 0; ++i) s.step(clock.tick());
        EXPECT_EQ(resumed, r.frame) << r.fps << " fps";
    }
}

TEST(scene_routine, wait_started_during_a_frame_counts_from_that_frames_time) {
    scene s;
    manual_clock clock(30);
    uint64_t resumed = 0;
    s.step(clock.tick());  // frame 1, time 1/30
    s.create("o").start_routine(wait_then_mark(1.0f, &resumed, &s));
    while (resumed == 0 && s.time().frame_count < 100) s.step(clock.tick());
    // The wait starts at the time of frame 1, and thirty more deltas of 1/30 s make up the second:
    // 1 + 30 = 31.
    EXPECT_EQ(resumed, 31u);
}

TEST(scene_routine, time_scale_zero_holds_timed_waits_but_not_frames) {
    scene s;
    uint64_t timed = 0;
    int frames = 0;
    auto counter = [](int* n) -> routine {
        for (;;) {
            // Waits before counting, so the count equals the number of steps and starting the
            // routine adds nothing.
            co_await next_frame{};
            ++*n;
        }
    };
    object& o = s.create("o");
    o.start_routine(wait_then_mark(0.1f, &timed, &s));
    o.start_routine(counter(&frames));
    s.set_time_scale(0.0f);
    // At scale 0 these steps advance the frame count to 10 but leave game time at 0, so the 0.1 s
    // wait makes no progress.
    for (int i = 0; i < 10; ++i) s.step(0.1f);
    EXPECT_EQ(timed, 0u);
    EXPECT_EQ(frames, 10);
    s.set_time_scale(1.0f);
    s.step(0.1f);
    // A single step at normal scale supplies the whole 0.1 s, and it is the eleventh frame.
    EXPECT_EQ(timed, 11u);
}

TEST(scene_routine, order_within_a_frame_and_next_frame) {
    std::vector<std::string> j;
    scene s;
    struct late_note : component {
        std::vector<std::string>* j;
        explicit late_note(std::vector<std::string>& j) : j(&j) {}
        void on_update(float) override { j->push_back("update"); }
        void on_late(float) override { j->push_back("late"); }
    };
    auto body = [](std::vector<std::string>* j) -> routine {
        j->push_back("start");
        co_await next_frame{};
        j->push_back("next_frame");
        co_await end_of_frame{};
        j->push_back("end_of_frame");
        co_await end_of_frame{};  // from an end-of-frame routine: the next frame's
        j->push_back("end_of_frame 2");
    };
    object& o = s.create("o");
    // The two hooks mark the phases of each frame, which places the routine's own entries between
    // them.
    o.add<late_note>(j);
    o.start_routine(body(&j));
    EXPECT_EQ(j, (std::vector<std::string>{"start"}));  // ran up to its first co_await
    // The first step resumes the routine twice, between update and late and again at the end of
    // the frame. The second reaches its last end-of-frame wait, and in the third it is finished,
    // leaving just the two hook entries.
    s.step(0.0f);
    s.step(0.0f);
    s.step(0.0f);
    // Started before the first frame, so that frame is its "next" one.
    EXPECT_EQ(j, (std::vector<std::string>{"start", "update", "next_frame", "late", "end_of_frame", "update",
                                           "late", "end_of_frame 2", "update", "late"}));
}

TEST(scene_routine, destroyed_owner_ends_the_routine_without_resuming) {
    scene s;
    bool resumed = false;
    bool frame_freed = false;
    auto body = [](bool* resumed, bool* freed) -> routine {
        // Lives in the coroutine frame, so its flag tells a freed frame from one that merely stays
        // suspended.
        frame_guard guard{freed};
        co_await next_frame{};
        *resumed = true;
    };
    object& parent = s.create("parent");
    object& child = s.create("child", &parent);
    auto& h = child.add<holder>();
    // Both routines share the two flags, so resumed stays false only if neither of them runs on.
    const routine_handle on_component = h.start_routine(body(&resumed, &frame_freed));
    const routine_handle on_object = child.start_routine(body(&resumed, &frame_freed));
    EXPECT_TRUE(on_component.running());
    s.destroy(parent);  // the subtree takes both routines with it
    EXPECT_FALSE(on_component.running());
    EXPECT_FALSE(on_object.running());
    // The handles report the end at once; the freed frame and the empty routine count are checked
    // after one more step.
    s.step(0.1f);
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(frame_freed);
    EXPECT_EQ(s.routines().count(), 0u);

    // Removing just the component ends its routine too.
    bool resumed2 = false, freed2 = false;
    object& o = s.create("o");
    o.add<holder>().start_routine(body(&resumed2, &freed2));
    // The object itself stays alive here, so it is the component's removal that ends the routine.
    o.remove(*o.get<holder>());
    s.step(0.1f);
    EXPECT_FALSE(resumed2);
    EXPECT_TRUE(freed2);
}

TEST(scene_routine, routine_destroying_its_own_object_is_safe) {
    scene s;
    int after = 0;
    auto body = [](scene* s, object* o, int* after) -> routine {
        co_await next_frame{};
        // Destroys the routine's owner while the routine is executing, so its frame must not be
        // freed under the running code.
        s->destroy(*o);
        ++*after;  // runs on: memory lives until the end of the frame
        co_await next_frame{};
        ++*after;
    };
    object& o = s.create("o");
    o.start_routine(body(&s, &o, &after));
    for (int i = 0; i < 3; ++i) s.step(0.1f);
    // The first increment follows the destroy directly. The second sits behind another wait, which
    // is not resumed once the owner is gone.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(s.routines().count(), 0u);
}

routine child_steps(std::vector<int>* out) {
    out->push_back(1);
    co_await next_frame{};
    out->push_back(2);
}

routine child_throws() {
    // Suspends first, so the exception is thrown when a step resumes the routine and not during
    // the call that starts it.
    co_await next_frame{};
    throw std::runtime_error("bad data");
}

TEST(scene_routine, nested_routines_run_to_their_end_and_pass_exceptions_up) {
    scene s;
    std::vector<int> out;
    bool caught = false;
    auto parent = [](std::vector<int>* out, bool* caught) -> routine {
        co_await child_steps(out);
        out->push_back(3);
        try {
            co_await child_throws();
        } catch (const std::runtime_error&) {
            *caught = true;
        }
        // Awaiting another child after the catch shows that a handled exception leaves the parent
        // able to suspend and continue.
        co_await child_steps(out);
        out->push_back(4);
    };
    s.routines().start(parent(&out, &caught), "parent");
    // The children contain three next_frame waits in total, so five steps are enough to finish.
    for (int i = 0; i < 5; ++i) s.step(0.1f);
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 1, 2, 4}));
    EXPECT_TRUE(caught);
}

TEST(scene_routine, uncaught_exception_is_logged_and_ends_only_that_routine) {
    scene s;
    log_capture logs;
    int ticks = 0;
    auto ticker = [](int* n) -> routine {
        for (;;) {
            ++*n;
            co_await next_frame{};
        }
    };
    auto failing = []() -> routine { co_await child_throws(); };
    object& o = s.create("miner");
    // No name is passed, and the log message below identifies the routine by its owner's name,
    // "miner".
    const routine_handle bad = o.start_routine(failing());
    o.start_routine(ticker(&ticks));
    s.step(0.1f);
    s.step(0.1f);
    EXPECT_FALSE(bad.running());
    EXPECT_EQ(logs.count(log_level::error, "routine 'miner' failed: bad data"), 1);
    // One count during the start call and one in each of the two steps.
    EXPECT_EQ(ticks, 3);
}

TEST(scene_routine, stop_from_outside_and_from_inside) {
    scene s;
    int runs = 0;
    routine_handle self;
    auto body = [](int* runs, routine_handle* self) -> routine {
        for (;;) {
            ++*runs;
            // The first pass runs inside start, before the handle is assigned, so stopping waits
            // for the second. stop does not cut the body short: it runs on to its co_await and is
            // not resumed from there.
            if (*runs == 2 && self) self->stop();
            co_await next_frame{};
        }
    };
    self = s.routines().start(body(&runs, &self));
    for (int i = 0; i < 4; ++i) s.step(0.1f);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(self.running());

    int other = 0;
    // With a null handle the body does not stop itself, so the stop has to come from outside.
    const routine_handle h = s.routines().start(body(&other, nullptr));
    s.step(0.1f);
    // Stops through a temporary copy, since h is const; a copy refers to the same routine.
    routine_handle(h).stop();
    s.step(0.1f);
    EXPECT_EQ(other, 2);
    EXPECT_EQ(s.routines().count(), 0u);
}

TEST(frame_clock, manual_clock_is_exact_and_follows_the_target_rate) {
    manual_clock fixed(30);
    EXPECT_EQ(fixed.tick(), 1.0f / 30.0f);
    // The target rate is shared beyond this test, so the old value is kept and put back at the
    // end.
    const int before = target_frame_rate();
    set_target_frame_rate(30);
    // Built without a rate, this clock takes the current target.
    manual_clock follow;
    EXPECT_EQ(follow.tick(), 1.0f / 30.0f);
    {
        log_capture logs;
        // Both values are out of range: each gives one warning and leaves the target at 30.
        set_target_frame_rate(0);
        set_target_frame_rate(100000);
        EXPECT_EQ(logs.count(log_level::warning, "target frame rate"), 2);
    }
    EXPECT_EQ(target_frame_rate(), 30);
    set_target_frame_rate(before);

    real_clock real;
    // The first tick has no earlier one to measure from, so it returns zero.
    EXPECT_EQ(real.tick(), 0.0f);
    const float d = real.tick();
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, real_clock::k_max_delta);
}

}  // namespace
}  // namespace platform
