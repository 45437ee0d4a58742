#pragma once
// The scan marker (`object_tracker`): a mark on an object found by a scan,
// with its icon raised above the mark by distance, a line under the icon,
// the object's name near the screen centre and the distance read-out. The
// marker lives `hide_time` seconds or until its object is gone. Tick ages
// it; View is the frame's look, computed where the frame is drawn so the
// marker never lags the camera. Main thread only.

#include <optional>
#include <string>

#include "hud/tracker.h"
#include "platform/scene.h"

struct scan_marker_view {
    platform::vec2 pos{0.0f};      // the object's point, from the rectangle's centre, y up
    platform::vec2 ico_pos{0.0f};  // the icon's offset above `pos`, before the UI scale
    float line_scale = 1.0f;       // vertical scale of the line under the icon
    bool ico_shown = false;        // the object is in front: icon and line
    bool name_shown = false;       // ... and the icon is near the screen centre
    std::string dist;              // whole units, halves to even
};

class object_tracker {
public:
    platform::weak<platform::object> folow_target;
    float max_distanse = 1000.0f;
    float max_y_pos = 100.0f;
    float max_line_scale = 4.0f;
    float hide_time = 120.0f;
    std::string name;
    platform::vec4 color{1.0f};  // the icon's colour

    void Init(platform::object& tar, std::string object_name, const platform::vec4& icon_color);
    // Ages the marker; false once it should be removed (object gone or
    // `hide_time` passed).
    bool Tick(float dt);
    float age() const { return m_age; }

    // `scale` is the UI scale the icon offset is drawn at; the name shows
    // while the icon lies within 50 pixels of the screen centre. Nothing
    // while the object is gone.
    std::optional<scan_marker_view> View(const platform::camera& cam, const tracker_rect& rect,
                                         glm::ivec2 screen, float scale) const;

private:
    float m_age = 0.0f;
};

// The distance read-out: rounded to whole units, halves to even.
std::string distance_text(double distance);
