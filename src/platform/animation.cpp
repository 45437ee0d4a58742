/*
 * Plays animation clips on an object and the objects found from it by path, and fires their timed
 * events. add_clip corrects a clip and shares it as constant data; play poses it at time 0, and
 * advance then moves the time, applies the pose and fires the events passed, in that order. Poses
 * and events can run code that calls play or stop or destroys the player, so those two raise
 * m_serial and advance gives up once it has changed. apply_tracks does the writing for both the
 * player and sample_clip.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/math.h"

namespace platform {
namespace {

// Indexed by the value of anim_property, so the order must follow the enumeration; the assert
// below catches only a wrong count.
constexpr std::string_view k_property_names[] = {
    "position.x", "position.y", "position.z", "euler.x", "euler.y", "euler.z", "rotation.x", "rotation.y",
    "rotation.z", "rotation.w", "scale.x",    "scale.y", "scale.z", "active",  "float",
};
static_assert(std::size(k_property_names) == static_cast<size_t>(anim_property::count));

// A frame that jumps over more passes than this fires only the last ones;
// it protects against a tiny looping clip meeting a huge step.
constexpr int k_max_passes_per_step = 256;

// What one frame writes to one target object, gathered so that a pose is
// set once per object and Euler angles compose in the documented order.
struct pending_pose {
    object* target = nullptr;
    vec3 position{0.0f};
    vec3 euler_angles{0.0f};
    vec4 rotation{0.0f};  // x, y, z, w
    vec3 scale{1.0f};
    // Marks what the tracks wrote; unmarked values still hold what the object had.
    unsigned set = 0;  // bit per anim_property
};

bool has(const pending_pose& p, anim_property a) {
    return (p.set >> static_cast<unsigned>(a)) & 1u;
}

// Finds the entry for `target` or adds one filled from its present local pose, so a clip that
// animates only position.x keeps y and z. The reference holds only until a call adds another
// entry.
pending_pose& pose_for(std::vector<pending_pose>& poses, object& target) {
    for (pending_pose& p : poses)
        if (p.target == &target) return p;
    pending_pose p;
    p.target = &target;
    p.position = target.local_position();
    p.euler_angles = to_euler(target.local_rotation());
    const quat q = target.local_rotation();
    p.rotation = vec4(q.x, q.y, q.z, q.w);
    p.scale = target.local_scale();
    poses.push_back(p);
    return poses.back();
}

// An empty path names the root itself.
object* resolve(object& root, const std::string& path) {
    return path.empty() ? &root : root.find(path);
}

// Applies every track of `clip` at `time`. `targets`, when given, caches the
// object each track resolved to (re-resolved once it is gone).
void apply_tracks(const animation_clip& clip, object& root, float time, std::vector<weak<object>>* targets) {
    std::vector<pending_pose> poses;
    struct late_write {
        object* target;
        const animation_track* track;
        float value;
    };
    std::vector<late_write> late;  // floats and active flags, after the poses
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const animation_track& t = clip.tracks[i];
        object* target = nullptr;
        if (targets) {
            // One slot per track. play() and stop() clear the list when the clip changes, so the
            // slots belong to this clip's tracks.
            if (targets->size() != clip.tracks.size()) targets->assign(clip.tracks.size(), weak<object>{});
            target = (*targets)[i].get();
            // A track whose object is missing is looked up again on each call and takes effect
            // once the object appears.
            if (!target) {
                target = resolve(root, t.path);
                (*targets)[i] = weak<object>(target);
            }
        } else {
            target = resolve(root, t.path);
        }
        if (!target) continue;
        const float v = t.values.evaluate(time);
        const auto bit = 1u << static_cast<unsigned>(t.property);
        switch (t.property) {
            case anim_property::position_x:
                pose_for(poses, *target).position.x = v;
                break;
            case anim_property::position_y:
                pose_for(poses, *target).position.y = v;
                break;
            case anim_property::position_z:
                pose_for(poses, *target).position.z = v;
                break;
            case anim_property::euler_x:
                pose_for(poses, *target).euler_angles.x = v;
                break;
            case anim_property::euler_y:
                pose_for(poses, *target).euler_angles.y = v;
                break;
            case anim_property::euler_z:
                pose_for(poses, *target).euler_angles.z = v;
                break;
            case anim_property::rotation_x:
                pose_for(poses, *target).rotation.x = v;
                break;
            case anim_property::rotation_y:
                pose_for(poses, *target).rotation.y = v;
                break;
            case anim_property::rotation_z:
                pose_for(poses, *target).rotation.z = v;
                break;
            case anim_property::rotation_w:
                pose_for(poses, *target).rotation.w = v;
                break;
            case anim_property::scale_x:
                pose_for(poses, *target).scale.x = v;
                break;
            case anim_property::scale_y:
                pose_for(poses, *target).scale.y = v;
                break;
            case anim_property::scale_z:
                pose_for(poses, *target).scale.z = v;
                break;
            case anim_property::active:
            case anim_property::float_channel:
            case anim_property::count:
                // These need no pose entry, so `continue` skips the bit below. A `count` track
                // lands here too, and neither loop over `late` acts on it.
                late.push_back({target, &t, v});
                continue;
        }
        pose_for(poses, *target).set |= bit;
    }

    for (const pending_pose& p : poses) {
        object& o = *p.target;
        if (has(p, anim_property::position_x) || has(p, anim_property::position_y) ||
            has(p, anim_property::position_z))
            o.set_local_position(p.position);
        // Euler angles win when a clip animates both kinds of rotation on one object. Quaternion
        // components come from separate curves and need not have unit length, hence the
        // normalizing: w 0.5 and z 0.5 have length 0.707 and become 0.707 each.
        if (has(p, anim_property::euler_x) || has(p, anim_property::euler_y) ||
            has(p, anim_property::euler_z))
            o.set_local_rotation(euler(p.euler_angles));
        else if (has(p, anim_property::rotation_x) || has(p, anim_property::rotation_y) ||
                 has(p, anim_property::rotation_z) || has(p, anim_property::rotation_w))
            o.set_local_rotation(normalized(quat(p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z)));
        if (has(p, anim_property::scale_x) || has(p, anim_property::scale_y) ||
            has(p, anim_property::scale_z))
            o.set_local_scale(p.scale);
    }

    for (const late_write& w : late) {
        if (w.track->property == anim_property::float_channel) {
            // One object may carry several animatable components; each gets the value together
            // with the channel name.
            for (component* c : w.target->components())
                if (auto* a = dynamic_cast<animatable*>(c)) a->set_animated_float(w.track->channel, w.value);
        }
    }
    // Activation last: it runs other components' enable/disable code.
    for (const late_write& w : late) {
        if (w.track->property == anim_property::active) {
            weak<object> alive(w.target);
            // The curve gives a number, so the flag is on from 0.5 upwards: 0.49 switches the
            // object off.
            if (alive) w.target->set_active(w.value >= 0.5f);
        }
    }
}

// Gives the player a finite length and speed, neither below zero, and events in time order within
// the clip. It works on its own copy, so the caller's clip stays as it was.
animation_clip sanitized(animation_clip clip) {
    // Written as a negated >= so that NaN, which fails every comparison, is caught along with
    // negative values.
    if (!(clip.length >= 0.0f) || !std::isfinite(clip.length)) {
        log_warning(
            cat("animation clip '", clip.name, "': length ", clip.length, " is not a duration; using 0"));
        clip.length = 0.0f;
    }
    if (!(clip.speed >= 0.0f) || !std::isfinite(clip.speed)) {
        log_warning(cat("animation clip '", clip.name, "': speed ", clip.speed, " must be >= 0; using 0"));
        clip.speed = 0.0f;
    }
    // Comes after the length is corrected, since clamp needs an upper bound of at least 0. In a
    // clip of length 2 an event at 2.5 moves to 2 and fires at the end.
    for (animation_event& e : clip.events)
        e.time = std::isnan(e.time) ? 0.0f : std::clamp(e.time, 0.0f, clip.length);
    // Stable, so events with equal times fire in the order they were added.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const animation_event& a, const animation_event& b) { return a.time < b.time; });
    return clip;
}

}  // namespace

std::string_view anim_property_name(anim_property p) {
    const auto i = static_cast<size_t>(p);
    return i < std::size(k_property_names) ? k_property_names[i] : std::string_view("?");
}

// Returns the clip so that calls can be chained.
animation_clip& animation_clip::track(std::string path, anim_property property, curve values) {
    tracks.push_back({std::move(path), property, {}, std::move(values)});
    return *this;
}

animation_clip& animation_clip::float_track(std::string path, std::string channel, curve values) {
    tracks.push_back({std::move(path), anim_property::float_channel, std::move(channel), std::move(values)});
    return *this;
}

// The time is stored as given; it is clamped and sorted only when the clip goes through add_clip.
animation_clip& animation_clip::event(float time, std::string name, std::function<void()> callback) {
    events.push_back({time, std::move(name), std::move(callback)});
    return *this;
}

// Poses the objects once without a player: no events fire, paths are looked up anew, and `time`
// reaches the curves neither wrapped nor clamped.
void sample_clip(const animation_clip& clip, object& root, float time) {
    apply_tracks(clip, root, time, nullptr);
}

// --- animation_player ----------------------------------------------------

animation_player::animation_player(const animation_player& other)
    : component(other),
      play_on_enable(other.play_on_enable),
      speed(other.speed),
      m_clips(other.m_clips),
      m_handlers(other.m_handlers) {}

// Names are unique: a clip with a known name takes the old one's place. A player already running
// the old clip keeps it through m_current until the next play().
void animation_player::add_clip(animation_clip clip) {
    auto shared = std::make_shared<const animation_clip>(sanitized(std::move(clip)));
    for (auto& c : m_clips) {
        if (c->name == shared->name) {
            c = std::move(shared);
            return;
        }
    }
    m_clips.push_back(std::move(shared));
}

bool animation_player::has_clip(std::string_view name) const {
    return clip(name) != nullptr;
}

// The pointer belongs to the player's list, so do not keep it across an add_clip that replaces the
// clip.
const animation_clip* animation_player::clip(std::string_view name) const {
    for (const auto& c : m_clips)
        if (c->name == name) return c.get();
    return nullptr;
}

// Starts the clip from the beginning, even if it is already playing. Events at time 0 wait for the
// first advance(); only the pose is applied here. An unknown name leaves the running clip
// untouched.
bool animation_player::play(std::string_view name) {
    std::shared_ptr<const animation_clip> found;
    for (const auto& c : m_clips)
        if (c->name == name) found = c;
    if (!found) {
        log_warning(cat("animation_player on '", owner().name(), "': no clip '", name, "'"));
        return false;
    }
    ++m_serial;
    // The objects are compared, not the names, so a replaced clip of the same name gets a fresh
    // lookup for its tracks.
    if (found != m_current) m_targets.clear();
    m_current = std::move(found);
    m_time = 0.0;
    m_playing = true;
    m_first_step = true;
    m_ended = false;
    const uint64_t serial = m_serial;
    apply(0.0f);
    // False if the first pose itself led to another play() or to stop(), for example by switching
    // off the owner.
    return m_serial == serial && m_playing;
}

// Leaves the objects in their last pose. Raising m_serial makes an advance() that is still running
// return without touching the cleared state.
void animation_player::stop() {
    ++m_serial;
    m_playing = false;
    m_ended = false;
    m_current.reset();
    m_targets.clear();
    m_time = 0.0;
}

// False once a `once` clip has ended, although current_clip() still names it.
bool animation_player::is_playing(std::string_view name) const {
    return m_playing && m_current && m_current->name == name;
}

// The view points into the clip's own name; copy it if it must outlive a play() or stop().
std::string_view animation_player::current_clip() const {
    return m_current ? std::string_view(m_current->name) : std::string_view();
}

float animation_player::time() const {
    if (!m_current) return 0.0f;
    const double length = m_current->length;
    // m_time keeps growing over the passes of a loop and is folded back here: with length 2, a
    // time of 5 reads as 1.
    if (m_current->wrap == anim_wrap::loop && length > 0.0)
        return static_cast<float>(m_time - std::floor(m_time / length) * length);
    return static_cast<float>(m_time);
}

// For a loop the whole part counts finished passes: time 5 at length 2 gives 2.5. A clip of no
// length counts as fully played, which also avoids dividing by zero.
float animation_player::normalized_time() const {
    if (!m_current) return 0.0f;
    if (m_current->length <= 0.0f) return m_ended || m_playing ? 1.0f : 0.0f;
    return static_cast<float>(m_time / m_current->length);
}

// One handler per name, a later one replacing the earlier. An empty `fn` keeps its entry but does
// not count as a receiver.
void animation_player::set_event_handler(std::string name, std::function<void()> fn) {
    for (handler& h : m_handlers) {
        if (h.name == name) {
            h.fn = std::move(fn);
            return;
        }
    }
    m_handlers.push_back({std::move(name), std::move(fn)});
}

void animation_player::remove_event_handler(std::string_view name) {
    std::erase_if(m_handlers, [name](const handler& h) { return h.name == name; });
}

void animation_player::apply(float clip_time) {
    if (!m_current) return;
    const auto clip = m_current;  // a callback may replace it while we apply
    apply_tracks(*clip, owner(), clip_time, &m_targets);
}

// An event with its own callback goes there alone. Otherwise the handler registered for its name
// runs first, then the listeners on the owner, and an event nobody took is logged once per name.
void animation_player::fire(const animation_event& e) {
    if (e.callback) {
        // Copied: the callback may replace the clip that owns it.
        const auto fn = e.callback;
        fn();
        return;
    }
    bool received = false;
    for (const handler& h : m_handlers) {
        if (h.name == e.name && h.fn) {
            const auto fn = h.fn;  // may remove itself
            fn();
            received = true;
            // Leaves the loop at once, because the handler may have changed m_handlers.
            break;
        }
    }
    // Listeners see every event; they are looked up after the handler ran,
    // which may have destroyed them.
    weak<animation_player> self(this);
    if (!self) return;
    for (component* c : owner().components()) {
        if (auto* l = dynamic_cast<animation_event_listener*>(c)) {
            weak<component> alive(c);
            if (!alive) continue;
            l->on_animation_event(e.name);
            received = true;
            if (!self) return;
        }
    }
    if (!received && std::find(m_warned.begin(), m_warned.end(), e.name) == m_warned.end()) {
        log_warning(cat("animation event '", e.name, "' on '", owner().name(), "' has no receiver"));
        m_warned.push_back(e.name);
    }
}

// Moves the clip on by one frame. The pose comes before the events, so callbacks find the objects
// where the new time puts them.
void animation_player::advance(float dt) {
    if (!m_playing || !m_current) return;
    // A negative, NaN or infinite step counts as 0; the pose is still applied and a first step
    // still fires the events at time 0.
    if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;
    const auto clip = m_current;  // kept alive through callbacks
    const uint64_t serial = m_serial;
    const weak<animation_player> self(this);

    const double length = clip->length;
    // Both speeds multiply: dt 0.1 with player speed 2 and clip speed 0.5 moves the clip by 0.1. A
    // negative player speed holds it still instead of running it backwards.
    const double step = static_cast<double>(dt) * std::max(speed, 0.0f) * clip->speed;
    const double t0 = m_time;
    double t1 = t0 + step;
    const bool looping = clip->wrap == anim_wrap::loop && length > 0.0;
    if (!looping) t1 = std::min(t1, length);
    const bool first = m_first_step;
    m_first_step = false;
    // Stored before any outside code runs, so callbacks read the new time and a play() inside one
    // is not overwritten afterwards.
    m_time = t1;

    double pose_time = t1;
    if (looping) {
        // With length 2, a time of 5 shows the pose at 1; a time of 4 gives 0 and is shown as 2 by
        // the next test.
        pose_time = t1 - std::floor(t1 / length) * length;
        // Landing exactly on the end of a pass shows the end pose, not the start.
        if (pose_time == 0.0 && t1 > 0.0) pose_time = length;
    }
    apply(static_cast<float>(pose_time));
    // The player is gone or was restarted or stopped by the pose; what it holds now no longer
    // belongs to this step.
    if (!self || m_serial != serial) return;

    // Events with occurrence time in (t0, t1], or [t0, t1] on the first step.
    const auto due = [&](double at) { return (at > t0 || (first && at >= t0)) && at <= t1; };
    if (looping) {
        // Events are placed on the unfolded time line as pass * length + time. With length 2 and a
        // step from 1.5 to 2.5, passes 0 and 1 are visited: an event at 1.75 fires in pass 0, one
        // at 0.25 fires at 2.25, and one at 1 is due in neither.
        auto first_pass = static_cast<int64_t>(std::floor(t0 / length));
        const auto last_pass = static_cast<int64_t>(std::floor(t1 / length));
        if (last_pass - first_pass >= k_max_passes_per_step) {
            log_warning(cat("animation clip '", clip->name, "': a step covered ", last_pass - first_pass,
                            " passes; firing the events of the last ", k_max_passes_per_step));
            // Keeps exactly the limit: a step over passes 0 to 1000 starts at 745 and visits 256.
            first_pass = last_pass - k_max_passes_per_step + 1;
        }
        for (int64_t pass = first_pass; pass <= last_pass; ++pass) {
            for (const animation_event& e : clip->events) {
                if (!due(static_cast<double>(pass) * length + e.time)) continue;
                fire(e);
                // Tested after each event, since a callback may restart, stop or destroy the
                // player; the remaining events are then dropped.
                if (!self || m_serial != serial) return;
            }
        }
        return;
    }
    // t1 stops at the length, so a clip that stays at its end has t0 equal to t1 and repeats no
    // event.
    for (const animation_event& e : clip->events) {
        if (!due(e.time)) continue;
        fire(e);
        if (!self || m_serial != serial) return;
    }
    // Ends only after the last events have fired. m_current and m_time stay, so time() goes on
    // giving the end. Other clips that do not loop keep playing and apply their end pose each
    // frame.
    if (clip->wrap == anim_wrap::once && t1 >= length) {
        m_playing = false;
        m_ended = true;
    }
}

// Each enabling starts the named clip from the beginning; a stopped clip does not resume where it
// was.
void animation_player::on_enable() {
    if (!play_on_enable.empty()) play(play_on_enable);
}

// A clip that has already ended is left alone, so its name and end time can still be read while
// disabled.
void animation_player::on_disable() {
    if (m_playing) stop();
}

}  // namespace platform
