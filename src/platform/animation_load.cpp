// Clip files. Parsing collects every problem of the file before giving up,
// so an author fixes a file in one round.
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/animation.h"
#include "platform/json_check.h"
#include "platform/log.h"

namespace platform {
namespace {

using json = nlohmann::json;

// The JSON library reports no positions for values, so a clip's line is where
// its name string first appears after the previous clip's.
int line_of(std::string_view text, size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

struct clip_reader {
    std::string_view source;
    std::string_view text;
    std::vector<std::string>& errors;
    size_t search_from = 0;
    int line = 0;
    std::string id;

    void error(std::string_view what) {
        errors.push_back(cat(source, ":", line, ": clip '", id, "': ", what));
    }

    void locate(const std::string& name) {
        const std::string quoted = cat("\"", name, "\"");
        const size_t at = text.find(quoted, search_from);
        if (at != std::string_view::npos) search_from = at + quoted.size();
        line = line_of(text, at == std::string_view::npos ? search_from : at);
    }

    void check_keys(const json& o, std::initializer_list<std::string_view> allowed, std::string_view where) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                error(cat(where, ": unknown key '", it.key(), "'"));
        }
    }

    bool number(const json& o, const char* key, float& out, bool required, std::string_view where) {
        if (!o.contains(key)) {
            if (required) error(cat(where, ": missing '", key, "'"));
            return false;
        }
        const json& v = o.at(key);
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
            error(cat(where, ": '", key, "' must be a finite number"));
            return false;
        }
        out = v.get<float>();
        return true;
    }

    std::optional<anim_property> property(const std::string& name) {
        for (int i = 0; i < static_cast<int>(anim_property::count); ++i)
            if (anim_property_name(static_cast<anim_property>(i)) == name)
                return static_cast<anim_property>(i);
        return std::nullopt;
    }

    void read_track(const json& t, size_t index, animation_clip& clip) {
        const std::string where = cat("track ", index);
        if (!t.is_object()) return error(cat(where, ": must be an object"));
        check_keys(t, {"path", "property", "channel", "interpolation", "keys"}, where);
        animation_track track;
        if (t.contains("path")) {
            if (t["path"].is_string())
                track.path = t["path"].get<std::string>();
            else
                error(cat(where, ": 'path' must be a string"));
        }
        if (!t.contains("property") || !t["property"].is_string()) {
            error(cat(where,
                      ": 'property' must be one of position.x/y/z, euler.x/y/z, rotation.x/y/z/w, "
                      "scale.x/y/z, active, float"));
        } else if (auto p = property(t["property"].get<std::string>())) {
            track.property = *p;
        } else {
            error(cat(where, ": unknown property '", t["property"].get<std::string>(), "'"));
        }
        if (track.property == anim_property::float_channel) {
            if (t.contains("channel") && t["channel"].is_string() && !t["channel"].get<std::string>().empty())
                track.channel = t["channel"].get<std::string>();
            else
                error(cat(where, ": a float track needs a non-empty 'channel'"));
        } else if (t.contains("channel")) {
            error(cat(where, ": 'channel' belongs only to float tracks"));
        }
        std::string interpolation = "linear";
        if (t.contains("interpolation")) {
            const json& i = t["interpolation"];
            if (i.is_string() && (i == "linear" || i == "flat" || i == "step"))
                interpolation = i.get<std::string>();
            else
                error(cat(where, ": 'interpolation' must be linear, flat or step"));
        }
        if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
            return error(cat(where, ": 'keys' must be a non-empty array"));

        std::vector<curve_key> keys;
        std::vector<std::pair<bool, bool>> given;  // tangents set in the file: in, out
        for (size_t k = 0; k < t["keys"].size(); ++k) {
            const json& key = t["keys"][k];
            const std::string kw = cat(where, " key ", k);
            curve_key ck;
            bool in = false;
            bool out = false;
            if (key.is_array()) {
                if (key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
                    error(cat(kw, ": must be [time, value]"));
                    continue;
                }
                ck.time = key[0].get<float>();
                ck.value = key[1].get<float>();
                if (!std::isfinite(ck.time) || !std::isfinite(ck.value)) {
                    error(cat(kw, ": time and value must be finite"));
                    continue;
                }
            } else if (key.is_object()) {
                check_keys(key, {"time", "value", "in", "out"}, kw);
                const bool ok_time = number(key, "time", ck.time, true, kw);
                const bool ok_value = number(key, "value", ck.value, true, kw);
                if (!ok_time || !ok_value) continue;
                in = number(key, "in", ck.in_tangent, false, kw);
                out = number(key, "out", ck.out_tangent, false, kw);
            } else {
                error(cat(kw, ": must be [time, value] or an object"));
                continue;
            }
            if (ck.time < 0.0f || ck.time > clip.length) {
                error(cat(kw, ": time ", ck.time, " lies outside the clip (0..", clip.length, ")"));
                continue;
            }
            if (!keys.empty() && ck.time < keys.back().time) {
                error(cat(kw, ": time ", ck.time, " comes before the previous key"));
                continue;
            }
            keys.push_back(ck);
            given.emplace_back(in, out);
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            float slope_in = 0.0f;
            float slope_out = 0.0f;
            if (interpolation == "linear") {
                if (k > 0 && keys[k].time > keys[k - 1].time)
                    slope_in = (keys[k].value - keys[k - 1].value) / (keys[k].time - keys[k - 1].time);
                if (k + 1 < keys.size() && keys[k + 1].time > keys[k].time)
                    slope_out = (keys[k + 1].value - keys[k].value) / (keys[k + 1].time - keys[k].time);
            } else if (interpolation == "step") {
                slope_out = std::numeric_limits<float>::infinity();
            }
            if (!given[k].first) keys[k].in_tangent = slope_in;
            if (!given[k].second) keys[k].out_tangent = slope_out;
        }
        track.values = curve(std::move(keys));
        clip.tracks.push_back(std::move(track));
    }

    void read_event(const json& e, size_t index, animation_clip& clip) {
        const std::string where = cat("event ", index);
        if (!e.is_object()) return error(cat(where, ": must be an object"));
        check_keys(e, {"time", "name"}, where);
        animation_event ev;
        if (!number(e, "time", ev.time, true, where)) return;
        if (ev.time < 0.0f || ev.time > clip.length)
            return error(cat(where, ": time ", ev.time, " lies outside the clip (0..", clip.length, ")"));
        if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
            return error(cat(where, ": needs a non-empty 'name'"));
        ev.name = e["name"].get<std::string>();
        clip.events.push_back(std::move(ev));
    }

    std::optional<animation_clip> read_clip(const json& c, size_t index) {
        id = cat("#", index);
        line = line_of(text, search_from);
        if (!c.is_object()) {
            error("must be an object");
            return std::nullopt;
        }
        if (c.contains("name") && c["name"].is_string() && !c["name"].get<std::string>().empty()) {
            id = c["name"].get<std::string>();
            locate(id);
        } else {
            error("needs a non-empty 'name'");
        }
        const size_t before = errors.size();
        check_keys(c, {"name", "length", "wrap", "speed", "tracks", "events"}, "record");
        animation_clip clip;
        clip.name = id;
        const bool has_length = number(c, "length", clip.length, true, "record");
        if (has_length && clip.length <= 0.0f) error(cat("'length' ", clip.length, " must be positive"));
        // Without a usable length, key and event times are not judged against it.
        if (!has_length || clip.length <= 0.0f) clip.length = std::numeric_limits<float>::infinity();
        if (number(c, "speed", clip.speed, false, "record") && clip.speed < 0.0f)
            error(cat("'speed' ", clip.speed, " must not be negative"));
        if (c.contains("wrap")) {
            const json& w = c["wrap"];
            if (w == "once")
                clip.wrap = anim_wrap::once;
            else if (w == "loop")
                clip.wrap = anim_wrap::loop;
            else if (w == "clamp_forever")
                clip.wrap = anim_wrap::clamp_forever;
            else
                error("'wrap' must be once, loop or clamp_forever");
        }
        if (c.contains("tracks")) {
            if (!c["tracks"].is_array())
                error("'tracks' must be an array");
            else
                for (size_t i = 0; i < c["tracks"].size(); ++i) read_track(c["tracks"][i], i, clip);
        }
        if (c.contains("events")) {
            if (!c["events"].is_array())
                error("'events' must be an array");
            else
                for (size_t i = 0; i < c["events"].size(); ++i) read_event(c["events"][i], i, clip);
        }
        if (errors.size() != before) return std::nullopt;
        return clip;
    }
};

}  // namespace

animation_load_result parse_animation_clips(std::string_view text, std::string_view source) {
    animation_load_result result;
    if (!check_data_text(text, source, result.errors)) return result;
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        result.errors.push_back(
            cat(source, ":", line_of(text, e.byte > 0 ? e.byte - 1 : 0), ": not valid JSON"));
        return result;
    }
    if (!doc.is_object() || !doc.contains("clips") || !doc["clips"].is_array()) {
        result.errors.push_back(cat(source, ":1: expected an object with a 'clips' array"));
        return result;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "clips") result.errors.push_back(cat(source, ":1: unknown key '", it.key(), "'"));

    clip_reader reader{source, text, result.errors, 0, 0, {}};
    std::vector<animation_clip> clips;
    for (size_t i = 0; i < doc["clips"].size(); ++i) {
        if (auto clip = reader.read_clip(doc["clips"][i], i)) {
            for (const animation_clip& earlier : clips)
                if (earlier.name == clip->name)
                    result.errors.push_back(
                        cat(source, ":", reader.line, ": clip '", clip->name, "': name used twice"));
            clips.push_back(std::move(*clip));
        }
    }
    if (result.errors.empty()) result.clips = std::move(clips);
    return result;
}

animation_load_result load_animation_clips(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        animation_load_result r;
        r.errors.push_back(cat(path.string(), ": cannot open"));
        return r;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_animation_clips(text, path.string());
}

}  // namespace platform
