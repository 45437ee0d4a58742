#pragma once
// Frame time and the clocks that drive the main loop.
//
// The loop asks a clock for the delta of each frame and hands it to
// scene::step. The real clock measures steady time; the manual clock returns
// exactly 1 / target frame rate every frame, so headless and scripted runs
// replay identically. Threads: main thread only.

#include <chrono>
#include <cstdint>

namespace platform {

// What the scene exposes about the frame being stepped. Times since start
// are doubles: a float sum of 1/30 s deltas drifts by whole frames within hours.
struct frame_time {
    float delta = 0.0f;           // game delta of this frame (scaled)
    float unscaled_delta = 0.0f;  // delta before the time scale
    float fixed_delta = 0.02f;    // length of one physics step
    double time = 0.0;            // game time since start: the sum of every delta
    double unscaled_time = 0.0;   // sum of every unscaled delta
    float time_scale = 1.0f;
    uint64_t frame_count = 0;  // frames stepped so far, this one included
};

inline constexpr int k_default_frame_rate = 60;
inline constexpr int k_max_frame_rate = 1000;

// The frame rate the loop holds (the game sets 30). Values outside
// [1, k_max_frame_rate] are refused with a warning and the old value stays.
void set_target_frame_rate(int fps);
int target_frame_rate();

class clock {
public:
    virtual ~clock() = default;
    // Seconds since the previous tick (0 on the first one).
    virtual float tick() = 0;
};

// Steady time. A delta is capped at k_max_delta so a stall (debugger,
// window drag, suspended app) does not jump game time forward.
class real_clock final : public clock {
public:
    static constexpr float k_max_delta = 0.25f;
    float tick() override;

private:
    std::chrono::steady_clock::time_point m_last{};
    bool m_started = false;
};

// Every tick returns 1 / fps: the fps given, or the target frame rate at the
// time of the tick when constructed without one.
class manual_clock final : public clock {
public:
    manual_clock() = default;
    explicit manual_clock(int fps);
    float tick() override;
    uint64_t ticks() const { return m_ticks; }

private:
    int m_fps = 0;
    uint64_t m_ticks = 0;
};

// Sleeps at the end of a frame until the next frame is due at the target
// frame rate. Falls behind gracefully: a late frame starts the next at once
// and the schedule restarts from now, so there is no burst of short frames.
class frame_pacer {
public:
    void wait();

private:
    std::chrono::steady_clock::time_point m_next{};
    bool m_started = false;
};

}  // namespace platform
