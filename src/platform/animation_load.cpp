// Clip files, read as records named by the clip ("record 'open':
// tracks[0].keys[2]: ..."). Parsing collects every problem of the file before
// giving up, so an author fixes a file in one round.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/animation.h"
#include "platform/record_reader.h"

namespace platform {
namespace {

using json::kind;
using json::value;

// Key values and tangents: any finite number.
constexpr float k_any = 1.0e9f;

// Compares against the names anim_property_name gives, so files and code share one spelling, and a
// property added before `count` can be read as soon as it has a name there.
std::optional<anim_property> property_from_name(std::string_view name) {
    for (int i = 0; i < static_cast<int>(anim_property::count); ++i)
        if (anim_property_name(static_cast<anim_property>(i)) == name) return static_cast<anim_property>(i);
    return std::nullopt;
}

// Unlike the properties, the modes are spelled out by hand: a new anim_wrap value cannot be read
// from a file until it gets a line here.
std::optional<anim_wrap> wrap_from_name(std::string_view name) {
    if (name == "once") return anim_wrap::once;
    if (name == "loop") return anim_wrap::loop;
    if (name == "clamp_forever") return anim_wrap::clamp_forever;
    return std::nullopt;
}

// Exists only while loading. fill_tangents turns it into key tangents, and the track keeps no
// other trace of it.
enum class interpolation { linear, flat, step };

std::optional<interpolation> interpolation_from_name(std::string_view name) {
    if (name == "linear") return interpolation::linear;
    if (name == "flat") return interpolation::flat;
    if (name == "step") return interpolation::step;
    return std::nullopt;
}

// Tangents not given in the file follow from the interpolation.
void fill_tangents(std::vector<curve_key>& keys, const std::vector<std::pair<bool, bool>>& given,
                   interpolation how) {
    // Slopes come from the neighbouring keys. For linear keys [0, 0] and [0.5, 1], the first key's
    // out and the second key's in are both 1 / 0.5 = 2, while the outer sides stay 0. Two keys at
    // the same time also leave 0, which avoids a division by zero. With flat both slopes stay 0.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        float slope_in = 0.0f;
        float slope_out = 0.0f;
        if (how == interpolation::linear) {
            if (k > 0 && keys[k].time > keys[k - 1].time)
                slope_in = (keys[k].value - keys[k - 1].value) / (keys[k].time - keys[k - 1].time);
            if (k + 1 < keys.size() && keys[k + 1].time > keys[k].time)
                slope_out = (keys[k + 1].value - keys[k].value) / (keys[k + 1].time - keys[k].time);
        } else if (how == interpolation::step) {
            // Step is carried as an infinite out tangent, since the track has no field for it; the
            // in side stays 0.
            slope_out = std::numeric_limits<float>::infinity();
        }
        // Decided for each side alone: a key that sets only "out" keeps it and still gets its "in"
        // from the interpolation.
        if (!given[k].first) keys[k].in_tangent = slope_in;
        if (!given[k].second) keys[k].out_tangent = slope_out;
    }
}

// Reports problems through the reader and carries on where it can, so a track may be appended even
// after some of its keys were refused. That is harmless because parse_animation_clips hands out no
// clips once an error is recorded.
void read_track(record_reader& t, const animation_clip& clip, std::vector<animation_track>& out) {
    animation_track track;
    t.text("path", track.path, false);
    t.enumeration("property", track.property, property_from_name,
                  "property (position.x/y/z, euler.x/y/z, rotation.x/y/z/w, scale.x/y/z, active, float)");
    if (track.property == anim_property::float_channel) {
        t.text("channel", track.channel, true, true);
    } else if (const value* c = t.take("channel", false)) {
        t.fail(*c, "channel", "belongs only to float tracks");
    }
    interpolation how = interpolation::linear;
    t.enumeration("interpolation", how, interpolation_from_name, "interpolation (linear, flat or step)",
                  false);
    const value* list = t.list("keys", true);
    // Comes before the early return below, so a track without a key list is finished like the
    // others.
    t.finish();
    if (list && list->items.empty()) t.fail(*list, "keys", "expected at least one key");
    if (!list) return;

    std::vector<curve_key> keys;
    std::vector<std::pair<bool, bool>> given;  // tangents set in the file: in, out
    // A refused key is reported and skipped, and the later ones are still judged. Both vectors
    // grow only at the end of the loop body, which keeps given[k] describing keys[k] for
    // fill_tangents.
    for (std::size_t k = 0; k < list->items.size(); ++k) {
        const value& v = list->items[k];
        const std::string field = cat("keys[", k, "]");
        curve_key ck;
        bool in = false;
        bool out_given = false;
        if (v.type == kind::array) {
            const auto finite = [](const value& x) {
                return x.type == kind::number && std::isfinite(x.number);
            };
            if (v.items.size() != 2 || !finite(v.items[0]) || !finite(v.items[1])) {
                t.fail(v, field, "expected [time, value]");
                continue;
            }
            ck.time = static_cast<float>(v.items[0].number);
            ck.value = static_cast<float>(v.items[1].number);
        } else if (v.type == kind::object) {
            // The nested reader carries the key's field name, so a message can point at the key
            // inside its track. "in" and "out" are optional, and the returned flags remember which
            // were present.
            record_reader kr(t, v, field);
            kr.number("time", ck.time, true, -k_any, k_any);
            kr.number("value", ck.value, true, -k_any, k_any);
            in = kr.number("in", ck.in_tangent, false, -k_any, k_any);
            out_given = kr.number("out", ck.out_tangent, false, -k_any, k_any);
            kr.finish();
            if (!kr.good()) continue;
        } else {
            t.fail(v, field, "expected [time, value] or an object");
            continue;
        }
        // Both ends are inclusive: in a clip of length 0.5, keys at 0 and 0.5 pass and 0.6 is
        // refused. When read_clip found no usable length the limit is infinity, and only negative
        // times fail.
        if (ck.time < 0.0f || ck.time > clip.length) {
            t.fail(v, field, cat("time ", ck.time, " lies outside the clip (0 to ", clip.length, ")"));
            continue;
        }
        // Equal times are allowed. The comparison is with the last accepted key, so in 0, 0.4,
        // 0.3, 0.35 both 0.3 and 0.35 are refused against 0.4.
        if (!keys.empty() && ck.time < keys.back().time) {
            t.fail(v, field, cat("time ", ck.time, " comes before the previous key"));
            continue;
        }
        keys.push_back(ck);
        given.emplace_back(in, out_given);
    }
    fill_tangents(keys, given, how);
    track.values = curve(std::move(keys));
    out.push_back(std::move(track));
}

// An event is kept only when all its fields were good. Events are not checked for order, unlike
// keys, and are appended as the file lists them.
void read_event(record_reader& e, const animation_clip& clip, std::vector<animation_event>& out) {
    animation_event ev;
    // Judged as a float against the float length: 4.2 in the file is 4.2f in both.
    if (e.number("time", ev.time, true, -k_any, k_any) && (ev.time < 0.0f || ev.time > clip.length))
        e.fail(*e.take("time", true), "time",
               cat(ev.time, " lies outside the clip (0 to ", clip.length, ")"));
    e.text("name", ev.name, true, true);
    e.finish();
    if (e.good()) out.push_back(std::move(ev));
}

// Reads the length before tracks and events because their times are checked against it through
// `clip`. Any problem the reader knows of drops the clip.
std::optional<animation_clip> read_clip(record_reader& r) {
    animation_clip clip;
    clip.name = r.id();
    // Without a usable length, key and event times are not judged against it.
    if (r.number("length", clip.length, true, 0.0f) && clip.length <= 0.0f)
        r.fail(*r.take("length", true), "length", "must be above 0");
    // Has to stay ahead of the other fields: here good() speaks only for the name and length.
    // Placed after "speed", a bad speed would also lift the time limit and hide misplaced keys.
    if (!r.good()) clip.length = std::numeric_limits<float>::infinity();
    r.number("speed", clip.speed, false, 0.0f);
    r.enumeration("wrap", clip.wrap, wrap_from_name, "wrap mode (once, loop or clamp_forever)", false);
    r.sub_records("tracks", false, [&](record_reader& t) { read_track(t, clip, clip.tracks); });
    r.sub_records("events", false, [&](record_reader& e) { read_event(e, clip, clip.events); });
    r.finish();
    if (!r.good()) return std::nullopt;
    return clip;
}

}  // namespace

// Clips gather in a local vector while problems go straight into result.errors, which `errors`
// writes to. The reading thus goes on past a bad clip to the next.
animation_load_result parse_animation_clips(std::string_view text, std::string_view source) {
    animation_load_result result;
    const auto root = parse_data_object(text, source, result.errors);
    if (!root) return result;
    record_errors errors(source, result.errors);
    record_reader top(errors, *root, "clips");
    std::vector<animation_clip> clips;
    std::vector<std::string> names;
    top.records("clips", true, "name", names, [&](record_reader& r) {
        if (auto clip = read_clip(r)) clips.push_back(std::move(*clip));
    });
    top.finish();
    // Judged by the whole error list, not by how many clips were read: one error among three clips
    // returns none of them.
    if (result.errors.empty()) result.clips = std::move(clips);
    return result;
}

animation_load_result load_animation_clips(const std::filesystem::path& path) {
    return load_data_file<animation_load_result>(path, parse_animation_clips);
}

}  // namespace platform
