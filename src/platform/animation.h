#pragma once
// Keyframed animation: clips of curves that drive an object's subtree, and
// the player component that runs them by name and fires their events.
//
// A track targets a child path below the playing object ("" is the object
// itself, "window/title" a grandchild) and one property: a component of the
// local position, rotation (Euler degrees or quaternion) or scale, the active
// flag, or a named float channel delivered to every component of the target
// that implements `animatable` (UI alpha, material floats). Properties no
// track names are left as they are.
//
// Events fire exactly once per pass when playback crosses their time, even
// when one frame jumps over several of them (then in time order, pass by
// pass). A callback may stop the player, play another clip, deactivate or
// destroy the object: the rest of that frame's work is dropped safely.
// Threads: main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/curve.h"
#include "platform/scene.h"

namespace platform {

// Implemented by components whose floats animations may drive.
class animatable {
public:
    virtual ~animatable() = default;
    virtual void set_animated_float(std::string_view channel, float value) = 0;
};

// Implemented by components that want every event of the player on their
// object by name (relays that forward an animation's end to a service).
class animation_event_listener {
public:
    virtual ~animation_event_listener() = default;
    virtual void on_animation_event(std::string_view name) = 0;
};

enum class anim_property {
    position_x,
    position_y,
    position_z,
    euler_x,
    euler_y,
    euler_z,  // degrees, composed as platform::euler
    rotation_x,
    rotation_y,
    rotation_z,
    rotation_w,  // quaternion, normalised when applied
    scale_x,
    scale_y,
    scale_z,
    active,         // >= 0.5 is active
    float_channel,  // named by the track's `channel`
    count
};

// "position.x", "euler.y", "rotation.w", "scale.z", "active", "float".
std::string_view anim_property_name(anim_property p);

enum class anim_wrap {
    once,           // stops at the end; the last pose stays
    loop,           // starts over; events fire again every pass
    clamp_forever,  // holds the last pose and keeps playing
    count
};

struct animation_track {
    std::string path;
    anim_property property = anim_property::position_x;
    std::string channel;  // float_channel only
    curve values;
};

struct animation_event {
    float time = 0.0f;
    std::string name;
    // Called instead of the player's handlers when set (clips built in code).
    std::function<void()> callback;
};

struct animation_clip {
    std::string name;
    float length = 1.0f;  // seconds at speed 1
    anim_wrap wrap = anim_wrap::once;
    float speed = 1.0f;  // >= 0
    std::vector<animation_track> tracks;
    std::vector<animation_event> events;

    animation_clip& track(std::string path, anim_property property, curve values);
    animation_clip& float_track(std::string path, std::string channel, curve values);
    animation_clip& event(float time, std::string name, std::function<void()> callback = {});
};

// Every problem of a file in one pass; `clips` is empty when any was found.
struct animation_load_result {
    std::vector<animation_clip> clips;
    std::vector<std::string> errors;  // "file:line: record 'name': field: what is wrong"
    bool ok() const { return errors.empty(); }
};

// The clip file format (JSON):
//   { "clips": [ { "name": "open", "length": 0.5, "wrap": "once", "speed": 1,
//       "tracks": [ { "path": "window", "property": "scale.x",
//                     "interpolation": "linear",   // linear | flat | step
//                     "keys": [ [0, 0], [0.5, 1] ] },
//                   { "path": "window", "property": "float", "channel": "alpha",
//                     "keys": [ { "time": 0, "value": 0, "in": 0, "out": 4 }, ... ] } ],
//       "events": [ { "time": 0.5, "name": "AlertEnd" } ] } ] }
// Keys given as objects may set their tangents ("in", "out"); the others get
// tangents from the track's interpolation. Unknown keys are errors.
animation_load_result parse_animation_clips(std::string_view json_text, std::string_view source_name);
animation_load_result load_animation_clips(const std::filesystem::path& path);

// Applies a clip's pose at `time` (clip seconds, no wrapping) to `root`'s subtree.
void sample_clip(const animation_clip& clip, object& root, float time);

class animation_player : public component {
public:
    animation_player() = default;
    // A copy takes the clips, handlers and settings, not the playback.
    animation_player(const animation_player& other);
    animation_player& operator=(const animation_player&) = delete;

    // Replaces a clip of the same name. Clips are checked here: a negative
    // length or speed becomes 0, event times are clamped into the clip.
    void add_clip(animation_clip clip);
    bool has_clip(std::string_view name) const;
    const animation_clip* clip(std::string_view name) const;

    // Played from its start each time the component is enabled, when set.
    std::string play_on_enable;
    float speed = 1.0f;  // multiplies every clip's speed; negative counts as 0

    // Starts a clip from time 0 (restarting it if it plays) and applies its
    // first pose. Unknown names log a warning and change nothing.
    bool play(std::string_view name);
    // Stops without firing events; the pose stays where it is.
    void stop();
    bool is_playing() const { return m_playing; }
    bool is_playing(std::string_view name) const;
    // The clip playing or last played; empty after stop().
    std::string_view current_clip() const;
    float time() const;  // seconds into the current pass
    // Clip time / length with passes counted: 1.5 is halfway through the
    // second pass of a loop. A clip that ended reads 1 until the next play.
    float normalized_time() const;

    // Handler for events of this name that carry no callback of their own.
    void set_event_handler(std::string name, std::function<void()> handler);
    void remove_event_handler(std::string_view name);

    // Moves playback by dt seconds of game time; on_update calls it.
    void advance(float dt);

    void on_enable() override;
    void on_disable() override;
    void on_update(float dt) override { advance(dt); }

private:
    struct handler {
        std::string name;
        std::function<void()> fn;
    };
    void fire(const animation_event& e);
    void apply(float clip_time);

    std::vector<std::shared_ptr<const animation_clip>>
        m_clips;  // shared: callbacks may replace a clip mid-pass
    std::vector<handler> m_handlers;
    std::vector<std::string> m_warned;  // event names reported without a receiver
    std::shared_ptr<const animation_clip> m_current;
    std::vector<weak<object>> m_targets;  // per track of m_current
    double m_time = 0.0;                  // unwrapped clip seconds since play
    bool m_playing = false;
    bool m_first_step = false;
    bool m_ended = false;
    uint64_t m_serial = 0;  // bumped by play and stop; callbacks are checked against it
};

}  // namespace platform
