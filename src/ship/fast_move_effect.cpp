/*
 * Animates a fixed set of line children from one growing phase. Build makes the lines once and
 * leaves the object inactive; Play and Stop then switch it on and off. While playing, on_update
 * places each line from its index, the phase, size and intensity.
 */
#include "ship/fast_move_effect.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

using platform::object;
using platform::vec3;
using platform::vec4;

void fast_move_effect::Build(int count) {
    platform::scene& s = owner_scene();
    for (int i = 0; i < count; ++i) {
        object& o = s.create("streak", &owner());
        auto& line = o.add<platform::line_renderer>();
        line.world_space = false;
        line.start_color = {0.75f, 0.9f, 1.0f, 0.0f};
        line.end_color = {0.75f, 0.9f, 1.0f, 0.0f};
    }
    owner().set_active(false);
}

void fast_move_effect::Play() {
    playing = true;
    owner().set_active(true);
}

void fast_move_effect::Stop() {
    playing = false;
    intensity = 0.0f;
    owner().set_active(false);
}

void fast_move_effect::on_update(float dt) {
    if (!playing) return;
    // The phase is left unwrapped because each line multiplies it by its own rate; wrapping it at
    // 1 would make the lines jump.
    m_phase += dt * (0.6f + 2.4f * intensity);
    int i = 0;
    for (object* o : owner().children()) {
        auto* line = o->get<platform::line_renderer>();
        if (!line) continue;
        // Round the hull on a widening tunnel, each streak coming from far
        // ahead and passing behind, then starting again.
        const float a = static_cast<float>(i) * 2.399963f;  // golden angle: evenly spread
        const float ring = 0.9f + 1.6f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
        const float rate = 0.7f + 0.6f * std::fmod(static_cast<float>(i) * 0.414214f, 1.0f);
        const float t = std::fmod(m_phase * rate + static_cast<float>(i) * 0.173f, 1.0f);
        // t from 0 to 1 carries z from 6 sizes ahead to 3 behind; at size 10 that is 60 to -30.
        const float z = size * (6.0f - 9.0f * t);
        const float r = size * ring;
        const vec3 at(std::cos(a) * r, std::sin(a) * r, z);
        const float len = size * (0.6f + 3.4f * intensity);
        line->points = {at, at + vec3(0.0f, 0.0f, len)};
        // Zero at both ends of the run, so the jump back to the front is not seen.
        const float fade = std::sin(t * 3.1415927f) * intensity;
        line->start_width = size * 0.05f * (0.5f + intensity);
        line->end_width = size * 0.01f;
        line->start_color = vec4(0.8f, 0.93f, 1.0f, std::min(1.0f, 1.4f * fade));
        line->end_color = vec4(0.55f, 0.75f, 1.0f, 0.0f);
        ++i;
    }
}
