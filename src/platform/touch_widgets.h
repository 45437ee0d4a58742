#pragma once
// On-screen touch controls that need a finger each, which ImGui's single
// pointer cannot give: a movement stick, hold buttons and a look pad. Any
// number work at once, each with its own finger.
//
// A widget takes a finger only when the finger *begins* inside the widget's
// region and nobody has claimed it yet (the UI claims fingers that begin over
// its windows, see ui.h); it claims it, follows it wherever it goes and lets
// it go when it ends or is canceled. Regions are in pixels, top-left origin;
// the game lays them out from the screen size and may move them any frame.
//
// Call `update` once per frame after ui::begin_frame (so that UI claims are
// known) and before reading the outputs. A widget that is hidden or disabled
// should `release()`: otherwise it keeps its finger until the finger lifts.
// Outputs use y up (finger moved up = positive y), like the game's axes.
// Drawing goes to ImGui's background list inside a UI frame; headless it is
// skipped and the widgets are pure logic.

#include <cstdint>
#include <string>

#include "platform/input.h"
#include "platform/math.h"

namespace platform {

struct rect {
    vec2 min{0.0f};
    vec2 max{0.0f};

    bool contains(vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
    vec2 center() const { return (min + max) * 0.5f; }
    vec2 size() const { return max - min; }
};

// Follows one captured finger; shared by the widgets.
class finger_capture {
public:
    // Keeps following the held finger, or takes a finger that began in
    // `region`. Returns the finger's touch this frame, or null when none is
    // held. `owner` is what the claim is made for.
    const touch* update(input_state& in, const rect& region, const void* owner);
    void release() { m_finger = -1; }
    int finger() const { return m_finger; }
    bool just_taken() const { return m_just_taken; }
    bool just_lost() const { return m_just_lost; }

private:
    int m_finger = -1;
    touch_source m_source = touch_source::injected;
    int64_t m_id = 0;
    bool m_just_taken = false;
    bool m_just_lost = false;
};

// Movement stick. Floating by default: the base appears where the finger
// began; otherwise it sits at the region's centre.
class joystick {
public:
    rect region;
    float max_range = 80.0f;  // pixels of knob travel for a full deflection
    float dead_zone = 0.1f;   // fraction of max_range that reads as zero
    bool normalize = false;   // any deflection past the dead zone gives length 1
    bool floating = true;

    void update(input_state& in);
    void release();

    vec2 axis() const { return m_axis; }  // each -1..1, length at most 1
    bool held() const { return m_capture.finger() >= 0; }
    int finger() const { return m_capture.finger(); }
    vec2 base() const { return m_base; }  // pixels, for drawing
    vec2 knob() const { return m_knob; }

private:
    finger_capture m_capture;
    vec2 m_axis{0.0f};
    vec2 m_base{0.0f};
    vec2 m_knob{0.0f};
};

// Down while its finger stays down, wherever the finger goes.
class hold_button {
public:
    rect region;
    std::string label;  // drawn in the middle; may be empty

    void update(input_state& in);
    void release();

    bool held() const { return m_capture.finger() >= 0; }
    bool pressed() const { return m_pressed; }    // went down this frame
    bool released() const { return m_released; }  // went up this frame (also by release())
    int finger() const { return m_capture.finger(); }

private:
    finger_capture m_capture;
    bool m_pressed = false;
    bool m_released = false;
};

// Camera look area: how far its finger moved this frame.
class look_pad {
public:
    rect region;
    float sensitivity = 1.0f;

    void update(input_state& in);
    void release();

    vec2 delta() const { return m_delta; }  // pixels times sensitivity, y up
    bool held() const { return m_capture.finger() >= 0; }
    int finger() const { return m_capture.finger(); }

private:
    finger_capture m_capture;
    vec2 m_delta{0.0f};
};

// Background-list drawing in the current UI frame; nothing outside one.
void draw(const joystick& stick);
void draw(const hold_button& button);

}  // namespace platform
