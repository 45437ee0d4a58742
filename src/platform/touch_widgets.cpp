/*
 * Tracks fingers for a stick, buttons and a look pad, and draws the first two. Each widget asks
 * its capture for its touch once per update and derives its outputs from that, so a lost finger
 * resets them in the same update. Captures compete through the claims kept in the input state:
 * where regions overlap, the widget updated first gets the finger. Drawing changes no widget and
 * shows what the last update or release left.
 */
#include "platform/touch_widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace platform {

const touch* finger_capture::update(input_state& in, const rect& region, const void* owner) {
    m_just_taken = m_just_lost = false;
    if (m_finger >= 0) {
        const touch* t = in.find_touch(m_finger);
        // The slot may hold another touch if updates were skipped for a while.
        if (t && t->source == m_source && t->id == m_id && t->active()) return t;
        // A lost finger is not replaced in the same call, so just_taken and just_lost are never
        // both set.
        m_finger = -1;
        m_just_lost = true;
        return nullptr;
    }
    for (const touch& t : in.touches()) {
        if (t.phase != touch_phase::began || !region.contains(t.position)) continue;
        if (!in.claim(t.finger, owner)) continue;
        m_finger = t.finger;
        m_source = t.source;
        m_id = t.id;
        m_just_taken = true;
        return &t;
    }
    return nullptr;
}

void joystick::update(input_state& in) {
    const touch* t = m_capture.update(in, region, this);
    if (!t) {
        release();
        return;
    }
    if (m_capture.just_taken()) m_base = floating ? t->position : region.center();
    const float range = std::max(max_range, 1.0f);
    vec2 moved = t->position - m_base;
    const float length = glm::length(moved);
    // With range 80 and a finger 160 pixels away the factor is 0.5, so the knob stops on the rim
    // while the finger travels on.
    m_knob = m_base + (length > range ? moved * (range / length) : moved);

    const float dz = std::clamp(dead_zone, 0.0f, 0.99f);
    const vec2 dir = length > 0.0f ? vec2(moved.x, -moved.y) / length : vec2(0.0f);
    const float deflection = std::min(length / range, 1.0f);
    if (deflection <= dz || length <= 1e-5f) {
        m_axis = vec2(0.0f);
    } else if (normalize) {
        m_axis = dir;
    } else {
        // Rescaled so that the output grows from 0 at the edge of the dead zone: with dz 0.1, a
        // deflection of 0.55 gives 0.45 / 0.9 = 0.5. The 0.99 cap on dz keeps the divisor above
        // zero.
        m_axis = dir * ((deflection - dz) / (1.0f - dz));
    }
}

void joystick::release() {
    m_capture.release();
    m_axis = vec2(0.0f);
    if (!floating) m_base = region.center();
    m_knob = m_base;
}

void hold_button::update(input_state& in) {
    const bool was_held = held();
    m_capture.update(in, region, this);
    m_pressed = !was_held && held();
    m_released = was_held && !held();
}

void hold_button::release() {
    // Read before the capture lets go, since held() asks the capture. The flag lasts until the
    // next update or release.
    m_released = held();
    m_pressed = false;
    m_capture.release();
}

void look_pad::update(input_state& in) {
    const touch* t = m_capture.update(in, region, this);
    // The frame a finger is taken it has not moved yet (delta is zero then).
    m_delta = t ? vec2(t->delta.x, -t->delta.y) * sensitivity : vec2(0.0f);
}

void look_pad::release() {
    m_capture.release();
    m_delta = vec2(0.0f);
}

namespace {

ImDrawList* background_list() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context || !context->WithinFrameScope) return nullptr;
    return ImGui::GetBackgroundDrawList();
}

ImVec2 im(vec2 v) {
    return ImVec2(v.x, v.y);
}

}  // namespace

void draw(const joystick& stick) {
    ImDrawList* list = background_list();
    // A floating stick has no place of its own until a finger lands, so it is drawn only while
    // held.
    if (!list || (stick.floating && !stick.held())) return;
    const float range = std::max(stick.max_range, 1.0f);
    const ImU32 alpha = stick.held() ? 150 : 70;
    list->AddCircleFilled(im(stick.base()), range, IM_COL32(20, 30, 40, alpha / 2), 48);
    list->AddCircle(im(stick.base()), range, IM_COL32(220, 235, 255, alpha), 48,
                    std::max(2.0f, range * 0.04f));
    list->AddCircleFilled(im(stick.knob()), range * 0.4f, IM_COL32(220, 235, 255, alpha), 32);
}

void draw(const hold_button& button) {
    ImDrawList* list = background_list();
    if (!list) return;
    const vec2 size = button.region.size();
    // The circle fits the shorter side, while touches count in the whole rectangle.
    const float radius = std::max(1.0f, std::min(size.x, size.y) * 0.5f);
    const vec2 c = button.region.center();
    const ImU32 fill = button.held() ? IM_COL32(230, 240, 255, 170) : IM_COL32(20, 30, 40, 90);
    list->AddCircleFilled(im(c), radius, fill, 40);
    list->AddCircle(im(c), radius, IM_COL32(220, 235, 255, 160), 40, std::max(2.0f, radius * 0.05f));
    if (!button.label.empty()) {
        const char* text = button.label.c_str();
        const ImVec2 text_size = ImGui::CalcTextSize(text);
        const ImU32 ink = button.held() ? IM_COL32(20, 30, 40, 255) : IM_COL32(230, 240, 255, 255);
        list->AddText(ImVec2(c.x - text_size.x * 0.5f, c.y - text_size.y * 0.5f), ink, text);
        ui::note_text(button.label);
    }
}

}  // namespace platform
