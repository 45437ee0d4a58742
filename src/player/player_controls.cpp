/*
 * Merges touch widgets, keyboard and gamepad into one movement vector, one turn vector and a few
 * button states each update, then hands them to the character's input components and the handlers.
 * Movement, turning and jump are written every frame, whereas run and shoot are reported only when
 * they change, so the last reported state is kept here. Suspending or disabling has to undo
 * whatever was still held. The input components are weak, so with no character the writes are
 * skipped while the widgets keep working.
 */
#include "player/player_controls.h"

#include <imgui.h>

#include <algorithm>

#include "platform/ui.h"
#include "player/player_input.h"

using platform::vec2;

platform::input_state& player_controls::in() const {
    return input ? *input : platform::input();
}

void player_controls::SetController(mobile_input& m) {
    m_mobile = &m;
}

void player_controls::SetCameraInput(camera_mobile_input& c) {
    m_camera = &c;
}

// Worked example at 1280x720, where u is 1: shoot covers (1106,546) to (1262,702), jump sits left
// of it at x 968 to 1088, run is above jump at y 444 to 564 and interact above shoot at y 408 to
// 528. Jump, run and interact are placed from shoot's corner, so shoot must be set first.
void player_controls::Layout(vec2 screen) {
    m_laid_out = screen;
    m_laid_out_top = top_clear;
    const float u = std::min(screen.x, screen.y) / 720.0f;  // sizes authored for a 720-pixel short side
    const float b = 120.0f * u;                             // button size
    const float gap = 18.0f * u;
    stick.region = {{0.0f, screen.y * 0.35f}, {screen.x * 0.4f, screen.y}};
    // Any deflection past the widget's noise floor walks at full speed.
    stick.normalize = true;
    stick.dead_zone = 0.0f;
    stick.floating = true;
    stick.max_range = 50.0f * u * 1.6f;
    look.region = {{screen.x * 0.4f, 0.0f}, screen};
    const vec2 br = screen - vec2(gap);
    shoot.region = {br - vec2(b * 1.3f), br};
    jump.region = {{shoot.region.min.x - gap - b, br.y - b}, {shoot.region.min.x - gap, br.y}};
    run.region = {{shoot.region.min.x - gap - b, jump.region.min.y - gap - b},
                  {shoot.region.min.x - gap, jump.region.min.y - gap}};
    interact.region = {{br.x - b * 1.3f, shoot.region.min.y - gap - b}, {br.x, shoot.region.min.y - gap}};
    // Clear of the banner band and the HUD's row of screen buttons below it.
    const float band = platform::ui::initialized() ? platform::ui::band_height() : 0.0f;
    // Takes the lower of two limits. With u at 1, no band and top_clear 200, that is max(138,
    // 218), so scan starts at y 218.
    const float below_top_row = std::max(band + gap + 120.0f * u, top_clear + gap);
    scan.region = {{br.x - b, below_top_row}, {br.x, below_top_row + b}};
}

// Also called by on_update when suspension begins. Run(false) and on_shoot(false) go out only if
// the matching press was reported, so the flags are cleared last.
void player_controls::on_disable() {
    stick.release();
    look.release();
    for (platform::hold_button* h : {&jump, &run, &shoot, &interact, &scan}) h->release();
    if (mobile_input* m = m_mobile.get()) {
        m->stick = vec2(0.0f);
        m->is_jump = false;
        if (m_running) m->Run(false);
    }
    if (m_shooting && on_shoot) on_shoot(false);
    m_running = m_shooting = false;
}

void player_controls::on_update(float dt) {
    platform::input_state& st = in();
    const vec2 screen = st.screen_size();
    // Lays out again only when the window size or top_clear has changed; any other input to Layout
    // takes effect at the next such change.
    if (screen != m_laid_out || top_clear != m_laid_out_top) Layout(screen);
    look.sensitivity = sensetivity;
    if (suspended) {
        // Lets go once, on the first suspended frame; the turn is zeroed on every one, because the
        // camera would go on using the last value.
        if (!m_suspended_now) on_disable();
        if (camera_mobile_input* c = m_camera.get()) c->delta_axies = vec2(0.0f);
        m_suspended_now = true;
        return;
    }
    m_suspended_now = false;

    // Buttons first: a finger that lands on one is its own, not the look area's.
    jump.update(st);
    run.update(st);
    shoot.update(st);
    if (interact_shown)
        interact.update(st);
    else
        interact.release();
    // A button that cannot be used is released rather than skipped, so a finger resting on it does
    // not stay held.
    if (scan_ready)
        scan.update(st);
    else
        scan.release();
    stick.update(st);
    look.update(st);

    using platform::key;
    vec2 keys(0.0f);
    if (st.key_held(key::w)) keys.y += 1.0f;
    if (st.key_held(key::s)) keys.y -= 1.0f;
    if (st.key_held(key::d)) keys.x += 1.0f;
    if (st.key_held(key::a)) keys.x -= 1.0f;
    using platform::pad_axis;
    using platform::pad_button;
    const vec2 pad_move(st.pad_value(pad_axis::left_x), st.pad_value(pad_axis::left_y));
    vec2 move = stick.axis() + keys + pad_move;
    // W and D together give (1,1), which is cut to about (0.71,0.71), so diagonals are no faster.
    // Shorter vectors keep their length, and a zero vector is never normalized.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);

    vec2 turn = look.delta();
    // Scaling by dt makes the turn independent of the frame rate: 480 at sensitivity 1 and 60
    // frames per second gives 8 pixels a frame.
    const float k = key_look_speed * dt * sensetivity;
    if (st.key_held(key::right)) turn.x += k;
    if (st.key_held(key::left)) turn.x -= k;
    if (st.key_held(key::up)) turn.y += k;
    if (st.key_held(key::down)) turn.y -= k;
    // The right stick turns like the arrow keys, in proportion to how far it is pushed.
    turn += vec2(st.pad_value(pad_axis::right_x), st.pad_value(pad_axis::right_y)) * k;

    if (mobile_input* m = m_mobile.get()) {
        m->has_joystick = true;
        m->stick = move;
        m->is_jump = jump.held() || st.key_held(key::space) || st.pad_held(pad_button::a);
        const bool want_run = run.held() || st.key_held(key::left_shift) || st.key_held(key::right_shift) ||
                              st.pad_held(pad_button::left_stick) || st.pad_held(pad_button::left_shoulder);
        if (want_run != m_running) {
            m_running = want_run;
            m->Run(want_run);
        }
    }
    if (camera_mobile_input* c = m_camera.get()) {
        c->has_look = true;
        c->delta_axies = turn;
    }
    const bool want_shoot = shoot.held() || st.key_held(key::f) ||
                            st.pad_value(pad_axis::right_trigger) > 0.5f ||
                            st.pad_held(pad_button::right_shoulder);
    if (want_shoot != m_shooting) {
        m_shooting = want_shoot;
        if (on_shoot) on_shoot(want_shoot);
    }
    // The shown flag guards the key and pad button too, which the widget's release does not cover.
    if (interact_shown && (interact.pressed() || st.key_pressed(key::e) || st.pad_pressed(pad_button::x)) &&
        on_interact)
        on_interact();
    if (scan_ready && (scan.pressed() || st.key_pressed(key::q) || st.pad_pressed(pad_button::y)) && on_scan)
        on_scan();

    if (platform::ui::initialized()) draw_widgets();
}

void player_controls::draw_widgets() const {
    namespace ui = platform::ui;
    for (const platform::hold_button* b : {&jump, &run, &shoot, &scan})
        ui::note_box("player_controls", b->region.min, b->region.max);
    if (interact_shown) ui::note_box("player_controls", interact.region.min, interact.region.max);
    platform::draw(stick);
    platform::draw(jump);
    platform::draw(run);
    platform::draw(shoot);
    if (interact_shown) platform::draw(interact);
    if (scan_ready) {
        platform::draw(scan);
    } else {
        // The reload ring fills while the scan cannot be used.
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        const vec2 c = scan.region.center();
        const float r = scan.region.size().x * 0.45f;
        dl->AddCircle({c.x, c.y}, r, IM_COL32(255, 255, 255, 60), 40, 4.0f);
        // Minus a quarter turn puts the start at the top of the ring; with y pointing down the arc
        // grows clockwise, so a reload of 0.25 ends at three o'clock.
        const float a0 = -1.5707963f;
        dl->PathArcTo({c.x, c.y}, r, a0, a0 + 6.2831853f * std::clamp(scan_reload, 0.0f, 1.0f), 40);
        dl->PathStroke(IM_COL32(120, 230, 255, 220), 0, 5.0f);
    }
}
