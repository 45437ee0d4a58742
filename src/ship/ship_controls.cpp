/*
 * Turns touch, keyboard and gamepad input into steering, throttle, roll, scan and fire signals,
 * and draws the flight controls. on_update lays out the regions when the screen changes, reads the
 * devices, reports through the on_ callbacks and draws the stick, roll buttons and throttle.
 * DrawPanel is a separate call for the action buttons; it reads regions set by Layout, so an
 * update should come first. Fire is shared between the two: keys are read in on_update, the button
 * in draw_shoot, and set_shoot reports the joined state.
 */
#include "ship/ship_controls.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui.h"
#include "platform/ui_skin.h"

namespace skin = platform::skin;

using platform::vec2;

platform::input_state& ship_controls::in() const {
    return input ? *input : platform::input();
}

// Calls on_gas_change on each call, even if the clamped value is the same as before.
void ship_controls::SetThrottle(float t) {
    m_throttle = std::clamp(t, 0.0f, 1.0f);
    if (on_gas_change) on_gas_change(m_throttle);
}

void ship_controls::Layout(vec2 screen) {
    m_laid_out = screen;
    m_laid_out_top = top_clear;
    // Sizes follow the short side, with 720 as 1. On 1280 by 720, br is (1262, 603) and the
    // throttle runs from x 1185 to 1262 and y 251 to 603 when top_clear is small.
    const float u = std::min(screen.x, screen.y) / 720.0f;
    const float b = 110.0f * u;
    const float gap = 18.0f * u;
    const bool portrait = screen.x < screen.y;
    const vec2 br = screen - vec2(gap, gap + b * 0.9f);
    // The throttle's top keeps below a row of screen buttons along the top.
    throttle_region = {{br.x - b * 0.7f, std::max(br.y - b * 3.2f, top_clear + gap)}, {br.x, br.y}};
    if (portrait) {
        // Upright, the bottom belongs to the panel: the roll buttons sit
        // above the throttle, the stick over the middle left.
        rot_stick.region = {{0.0f, screen.y * 0.3f}, {screen.x * 0.62f, screen.y * 0.8f}};
        const float top = throttle_region.min.y - gap;
        roll_right.region = {{br.x - b, top - b}, {br.x, top}};
        roll_left.region = {{roll_right.region.min.x - gap - b, top - b},
                            {roll_right.region.min.x - gap, top}};
    } else {
        rot_stick.region = {{0.0f, screen.y * 0.35f}, {screen.x * 0.36f, screen.y * 0.86f}};
        // Measured from the throttle, and roll_left from roll_right, so this order must hold: on
        // 1280 by 720 they cover x 1057 to 1167 and 929 to 1039.
        roll_right.region = {{throttle_region.min.x - gap - b, br.y - b},
                             {throttle_region.min.x - gap, br.y}};
        roll_left.region = {{roll_right.region.min.x - gap - b, br.y - b},
                            {roll_right.region.min.x - gap, br.y}};
    }
    rot_stick.normalize = false;
    rot_stick.floating = true;
    rot_stick.max_range = 80.0f * u;
    roll_left.label = "<";
    roll_right.label = ">";
}

void ship_controls::on_disable() {
    rot_stick.release();
    roll_left.release();
    roll_right.release();
    m_throttle_finger.release();
    // The releases are reported before the flags are cleared, so listeners do not stay in a roll
    // or scan. The throttle keeps its value.
    if (m_roll != 0 && on_roll_up) on_roll_up();
    if (m_scan_held && on_scan_up) on_scan_up();
    m_roll = 0;
    m_scan_held = false;
    m_steer = vec2(0.0f);
    m_key_held = false;
    m_button_held = false;
    set_shoot(false);
}

void ship_controls::set_shoot(bool held) {
    // Hiding the button counts as letting go. Only changes get past the next test, so on_shoot
    // hears one true and one false per hold.
    held = held && shoot_shown;
    if (held == m_shoot_held) return;
    m_shoot_held = held;
    if (on_shoot) on_shoot(held);
}

void ship_controls::on_update(float dt) {
    platform::input_state& st = in();
    const vec2 screen = st.screen_size();
    // Done before any touch is read, so that a rotated screen is tested against its new regions.
    if (screen != m_laid_out || top_clear != m_laid_out_top) Layout(screen);

    roll_left.update(st);
    roll_right.update(st);
    if (const platform::touch* t = m_throttle_finger.update(st, throttle_region, this)) {
        // The floor of 1 avoids dividing by zero when top_clear squeezes the region. A finger at y
        // 339 in a region of 251 to 603 gives 1 - 88 / 352 = 0.75; results outside 0 to 1 are
        // clamped.
        const float h = std::max(throttle_region.size().y, 1.0f);
        SetThrottle(1.0f - (t->position.y - throttle_region.min.y) / h);
    }
    rot_stick.update(st);

    using platform::key;
    vec2 keys(0.0f);
    if (st.key_held(key::right)) keys.x += 1.0f;
    if (st.key_held(key::left)) keys.x -= 1.0f;
    if (st.key_held(key::up)) keys.y += 1.0f;
    if (st.key_held(key::down)) keys.y -= 1.0f;
    // A gamepad: the left stick steers, the triggers move the throttle,
    // the shoulders roll.
    if (st.pad_connected())
        keys += vec2(st.pad_value(platform::pad_axis::left_x), st.pad_value(platform::pad_axis::left_y));
    m_steer = rot_stick.axis() + keys;
    // Two keys give (1, 1), length 1.41, which would steer harder on the diagonal; this caps it at
    // about (0.71, 0.71). Shorter vectors pass unchanged, so a half-pushed stick keeps its
    // measure.
    if (glm::length(m_steer) > 1.0f) m_steer = glm::normalize(m_steer);

    float gas = 0.0f;
    if (st.key_held(key::w)) gas += 1.0f;
    if (st.key_held(key::s)) gas -= 1.0f;
    if (st.pad_connected())
        gas +=
            st.pad_value(platform::pad_axis::right_trigger) - st.pad_value(platform::pad_axis::left_trigger);
    // Keys and triggers move the throttle at a rate, so it stays where it is left. The zero test
    // keeps on_gas_change from firing on idle frames.
    if (gas != 0.0f) SetThrottle(m_throttle + gas * key_throttle_speed * dt);

    // Left rolls the left wing down: a positive turn about the nose.
    const bool pad_left = st.pad_connected() && st.pad_held(platform::pad_button::left_shoulder);
    const bool pad_right = st.pad_connected() && st.pad_held(platform::pad_button::right_shoulder);
    const int roll = (roll_left.held() || st.key_held(key::q) || pad_left ? 1 : 0) -
                     (roll_right.held() || st.key_held(key::e) || pad_right ? 1 : 0);
    // Both sides held give 0, which counts as a release. A direct change from 1 to -1 calls
    // on_roll_down(-1) with no on_roll_up between.
    if (roll != m_roll) {
        m_roll = roll;
        if (roll != 0 && on_roll_down) on_roll_down(roll);
        if (roll == 0 && on_roll_up) on_roll_up();
    }

    m_key_held = st.key_held(key::f) || (st.pad_connected() && st.pad_held(platform::pad_button::x));
    // m_button_held is left from the last DrawPanel; joining the two keeps an idle key from
    // cutting off a held button.
    set_shoot(m_key_held || m_button_held);

    m_streak_phase += dt * (0.5f + 2.5f * streak);
    if (platform::ui::initialized()) {
        if (streak > 0.0f) draw_streak();
        draw_widgets();
    }
}

void ship_controls::draw_streak() const {
    // Drawn behind the widgets; a fixed set of rays (no generator state),
    // each sliding outward at its own rate and wrapping.
    const vec2 screen = platform::ui::screen_size();
    const ImVec2 c(screen.x * 0.5f, screen.y * 0.45f);
    const float reach = glm::length(screen) * 0.6f;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    constexpr int k_rays = 90;
    for (int i = 0; i < k_rays; ++i) {
        const float a = static_cast<float>(i) * 2.399963f;  // golden angle: evenly spread
        const float rate = 0.6f + 0.4f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
        const float t = std::fmod(m_streak_phase * rate + static_cast<float>(i) * 0.137f, 1.0f);
        // The square makes a ray speed up as it goes out. Near t = 1 it starts 1.08 reach from c,
        // about 951 pixels on 1280 by 720, beyond the farthest corner at about 753, so the wrap is
        // not seen; at t = 0 its length and alpha are 0.
        const float r0 = reach * (0.08f + t * t);
        const float len = reach * (0.05f + 0.25f * streak) * t;
        const ImVec2 d(std::cos(a), std::sin(a));
        const auto alpha = static_cast<int>(200.0f * streak * t);
        dl->AddLine({c.x + d.x * r0, c.y + d.y * r0}, {c.x + d.x * (r0 + len), c.y + d.y * (r0 + len)},
                    IM_COL32(190, 225, 255, alpha), 1.0f + 2.0f * t);
    }
}

void ship_controls::draw_widgets() const {
    platform::draw(rot_stick);
    platform::draw(roll_left);
    platform::draw(roll_right);
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const platform::rect& r = throttle_region;
    for (const platform::rect* w : {&roll_left.region, &roll_right.region, &throttle_region})
        platform::ui::note_box("ship_controls", w->min, w->max);
    dl->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y}, IM_COL32(20, 28, 40, 120), 10.0f);
    // The inverse of the finger mapping in on_update: 0.75 in a region of 251 to 603 puts the
    // level at y 339, under the finger.
    const float y = r.max.y - r.size().y * m_throttle;
    dl->AddRectFilled({r.min.x, y}, {r.max.x, r.max.y}, IM_COL32(255, 150, 60, 170), 10.0f);
    dl->AddRect({r.min.x, r.min.y}, {r.max.x, r.max.y}, IM_COL32(255, 255, 255, 90), 10.0f, 0, 2.0f);
    dl->AddRectFilled({r.min.x - 6.0f, y - 4.0f}, {r.max.x + 6.0f, y + 4.0f}, IM_COL32(255, 255, 255, 230),
                      3.0f);
}

void ship_controls::DrawPanel(const ship_panel_labels& t) {
    // One row along the bottom, under the ship rather than over it; a phone
    // held upright stacks it in two columns.
    const vec2 screen = platform::ui::screen_size();
    const bool portrait = screen.x < screen.y;
    float bw = 0.0f;
    // Measures the labels of hidden buttons too, so the width does not jump as buttons come and
    // go.
    for (std::string_view l :
         {t.take_off, t.landing, t.leave, t.scan, t.space_map, t.fast_move, t.stop_fast_move})
        bw = std::max(bw, ImGui::CalcTextSize(l.data(), l.data() + l.size()).x);
    bw += ImGui::GetStyle().FramePadding.x * 2.5f;
    // Held sideways the row keeps left of the roll buttons: long labels
    // (Russian ones) take fewer buttons a row.
    const float left = screen.x * 0.02f, right = roll_left.region.min.x - ImGui::GetStyle().ItemSpacing.x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float room = right - left - 2.0f * ImGui::GetStyle().WindowPadding.x;
    // n buttons need n * bw + (n - 1) * spacing, which solves to this quotient. Room 800, spacing
    // 8 and bw 260 give 808 / 268, so 3; a room too narrow for one still gives 1.
    const int per_row = portrait ? 2 : std::clamp(static_cast<int>((room + spacing) / (bw + spacing)), 1, 4);
    int in_row = 0;
    // Called after a button: it keeps the next one on the same line until per_row are placed, then
    // lets the line end.
    auto next = [&] {
        if (++in_row < per_row)
            ImGui::SameLine();
        else
            in_row = 0;
    };
    const float mid = (left + right) * 0.5f / std::max(screen.x, 1.0f);
    if (skin::begin_panel("game/ship_controls/panel", portrait ? vec2(0.02f, 0.985f) : vec2(mid, 0.975f),
                          portrait ? vec2(0.0f, 1.0f) : vec2(0.5f, 1.0f), 0.0f, skin::panel_style::clear)) {
        panel_top = ImGui::GetWindowPos().y;
        panel_right = ImGui::GetWindowPos().x + ImGui::GetWindowSize().x;
        if (start_shown) {
            if (skin::button("game/ship_controls/panel/start", t.take_off, bw, skin::tone::accent) &&
                on_start)
                on_start();
            next();
        }
        if (landing_shown) {
            if (skin::button("game/ship_controls/panel/landing", t.landing, bw, skin::tone::accent) &&
                on_landing)
                on_landing();
            next();
        }
        if (!out_interactable) ImGui::BeginDisabled();
        if (skin::button("game/ship_controls/panel/out", t.leave, bw) && on_out) on_out();
        if (!out_interactable) ImGui::EndDisabled();
        next();
        if (scan_shown) {
            // Held by a finger the scan runs while it is down; a scripted
            // press starts it and lets it run to the end.
            const bool clicked = skin::button("game/ship_controls/panel/scan_planet", t.scan, bw);
            const bool down = ImGui::IsItemActivated();
            const bool up = ImGui::IsItemDeactivated();
            // A click that arrives with the finger's release finds m_scan_held still true, so the
            // scan is not started twice. The flag must be cleared only after this test.
            if ((down || (clicked && !m_scan_held)) && on_scan_down) on_scan_down();
            if (down) m_scan_held = true;
            if (up && m_scan_held) {
                m_scan_held = false;
                if (on_scan_up) on_scan_up();
            }
            next();
        }
        if (!space_map_interactable) ImGui::BeginDisabled();
        if (skin::button("game/ship_controls/panel/space_map", t.space_map, bw) && on_space_map)
            on_space_map();
        if (!space_map_interactable) ImGui::EndDisabled();
        if (fast_move_shown && !countdown_shown) {
            next();
            if (skin::button("game/ship_controls/fast_move", t.fast_move, bw, skin::tone::accent) &&
                on_fast_move)
                on_fast_move();
        }
        if (stop_fast_move_shown) {
            next();
            if (skin::button("game/ship_controls/stop_fast_move", t.stop_fast_move, bw, skin::tone::accent) &&
                on_stop_fast_move)
                on_stop_fast_move();
        }
        if (scan_fill > 0.0f) {
            if (in_row != 0) ImGui::NewLine();
            ImGui::ProgressBar(std::clamp(scan_fill, 0.0f, 1.0f), ImVec2(-1.0f, 6.0f), "");
        }
    }
    skin::end_panel();
    if (shoot_shown) {
        draw_shoot(t.shoot);
    } else {
        // Without the button there is nothing to report a release, so its held state is dropped
        // here.
        m_button_held = false;
        m_shoot_pulse = false;
    }
    set_shoot(m_key_held || m_button_held);
    if (countdown_shown) draw_countdown();
}

void ship_controls::draw_shoot(std::string_view label) {
    // Left of the throttle's top, in reach of the right thumb; held upright,
    // above the roll buttons at the right edge (left of them the task hint
    // runs). The gun's icon beside it cycles the guns.
    const vec2 screen = platform::ui::screen_size();
    const float u = std::min(screen.x, screen.y) / 720.0f;
    const bool portrait = screen.x < screen.y;
    const float gap = 18.0f * u;
    const vec2 at = portrait ? vec2(throttle_region.max.x, roll_left.region.min.y - gap)
                             : vec2(throttle_region.min.x - gap, throttle_region.min.y);
    // Panel anchors are fractions of the room under the banner band.
    const float band = platform::ui::band_height();
    // With at.y 251, a band of 40 and a height of 720 the y anchor is 211 / 680, about 0.31.
    const vec2 anchor(at.x / std::max(screen.x, 1.0f), (at.y - band) / std::max(screen.y - band, 1.0f));
    if (skin::begin_panel("game/ship_controls/shoot_panel", anchor, portrait ? vec2(1.0f) : vec2(1.0f, 0.0f),
                          0.0f, skin::panel_style::clear)) {
        const float side = 88.0f * u;
        if (weapon && weapon->atlas) {
            if (platform::ui::image_button("game/ship_controls/shoot/weapon", *weapon->atlas,
                                           vec2(side * 0.7f), weapon->uv0, weapon->uv1) &&
                on_weapon_change)
                on_weapon_change();
            ImGui::SameLine();
        }
        // Held by a finger it fires while down; a scripted press fires once.
        const bool clicked = skin::button("game/ship_controls/shoot", label, side * 1.3f, skin::tone::accent);
        const bool active = ImGui::IsItemActive();
        // A click without an active item holds fire for one draw: the next draw finds
        // m_shoot_pulse set, both flags fall, and set_shoot reports the release unless a key is
        // held.
        const bool pulse = clicked && !active && !m_shoot_pulse;
        m_button_held = active || pulse;
        m_shoot_pulse = pulse;
    }
    skin::end_panel();
}

void ship_controls::draw_countdown() const {
    // Mid-screen over the ship: a dim disc, the ring filling clockwise from
    // the top, the seconds left in its middle.
    const vec2 screen = platform::ui::screen_size();
    const float r = std::min(screen.x, screen.y) * 0.09f;
    const ImVec2 c(screen.x * 0.5f, screen.y * 0.4f);
    // The foreground list puts the countdown above the panels, while the other widgets use the
    // background list.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddCircleFilled(c, r, IM_COL32(10, 16, 26, 150), 48);
    dl->AddCircle(c, r, IM_COL32(255, 255, 255, 60), 48, r * 0.12f);
    const float fill = std::clamp(countdown_fill, 0.0f, 1.0f);
    if (fill > 0.0f) {
        // Angles grow clockwise because y points down, and -pi / 2 is the top; a fill of 0.25 ends
        // at angle 0, the right-hand side.
        constexpr float k_top = -1.5707964f;
        dl->PathArcTo(c, r, k_top, k_top + fill * 6.2831853f, 48);
        dl->PathStroke(IM_COL32(127, 214, 255, 240), ImDrawFlags_None, r * 0.14f);
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", countdown_number);
    ImFont* font = ImGui::GetFont();
    const float size = r * 1.1f;
    const ImVec2 ts = font->CalcTextSizeA(size, 1e9f, 0.0f, text);
    dl->AddText(font, size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), IM_COL32(255, 255, 255, 240), text);
}
