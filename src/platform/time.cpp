/*
 * Holds the target frame rate, makes frame deltas from a fixed rate or from the steady clock, and
 * sleeps so that frames keep to a schedule. The pacer, and a manual clock without its own rate,
 * read the target anew on each call.
 */
#include "platform/time.h"

#include <algorithm>
#include <thread>

#include "platform/log.h"

namespace platform {

namespace {
int g_target_frame_rate = k_default_frame_rate;

std::chrono::steady_clock::duration frame_period(int fps) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / fps));
}
}  // namespace

void set_target_frame_rate(int fps) {
    if (fps < 1 || fps > k_max_frame_rate) {
        log_warning(cat("target frame rate ", fps, " is outside 1..", k_max_frame_rate, "; kept ",
                        g_target_frame_rate));
        return;
    }
    g_target_frame_rate = fps;
}

int target_frame_rate() {
    return g_target_frame_rate;
}

float real_clock::tick() {
    const auto now = std::chrono::steady_clock::now();
    if (!m_started) {
        m_started = true;
        m_last = now;
        return 0.0f;
    }
    const float delta = std::chrono::duration<float>(now - m_last).count();
    m_last = now;
    return std::clamp(delta, 0.0f, k_max_delta);
}

// A given rate is raised to at least 1, since 0 makes tick follow the target rate.
manual_clock::manual_clock(int fps) : m_fps(std::clamp(fps, 1, k_max_frame_rate)) {}

float manual_clock::tick() {
    ++m_ticks;
    return 1.0f / float(m_fps > 0 ? m_fps : target_frame_rate());
}

void frame_pacer::wait() {
    const auto now = std::chrono::steady_clock::now();
    const auto period = frame_period(target_frame_rate());
    if (!m_started || now >= m_next) {
        m_started = true;
        m_next = now + period;
        return;
    }
    std::this_thread::sleep_until(m_next);
    // Stepping from m_next rather than from now keeps sleep overshoot from adding up over frames.
    m_next += period;
}

}  // namespace platform
