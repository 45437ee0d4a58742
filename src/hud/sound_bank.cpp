#include "hud/sound_bank.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/data_folder.h"
#include "platform/json_check.h"
#include "platform/log.h"

namespace {

using json = nlohmann::json;

constexpr std::string_view k_wave_names[] = {"sine", "square", "triangle", "saw", "noise"};

struct reader {
    std::string where;  // "file: sounds[2] 'button_click'"
    std::vector<std::string>& errors;

    void fail(std::string_view what) { errors.push_back(where + ": " + std::string(what)); }

    // A number field in [lo, hi]; missing takes `fallback`.
    float number(const json& o, const char* key, float fallback, float lo, float hi) {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_number()) {
            fail(platform::cat(key, ": not a number"));
            return fallback;
        }
        const double v = it->get<double>();
        if (!(v >= lo && v <= hi)) {
            fail(platform::cat(key, ": ", v, " is outside ", lo, "..", hi));
            return fallback;
        }
        return static_cast<float>(v);
    }

    void only_keys(const json& o, std::initializer_list<std::string_view> keys) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (std::string_view k : keys) known = known || it.key() == k;
            if (!known) fail("unknown key '" + it.key() + "'");
        }
    }

    platform::synth_wave wave(const json& o) {
        auto it = o.find("wave");
        if (it == o.end()) return platform::synth_wave::sine;
        if (it->is_string())
            for (int i = 0; i < static_cast<int>(std::size(k_wave_names)); ++i)
                if (it->get<std::string>() == k_wave_names[i]) return static_cast<platform::synth_wave>(i);
        fail("wave: expected one of sine, square, triangle, saw, noise");
        return platform::synth_wave::sine;
    }

    platform::synth_envelope envelope(const json& o, platform::synth_envelope e) {
        e.attack = number(o, "attack", e.attack, 0.0f, 10.0f);
        e.decay = number(o, "decay", e.decay, 0.0f, 10.0f);
        e.sustain = number(o, "sustain", e.sustain, 0.0f, 1.0f);
        e.release = number(o, "release", e.release, 0.0f, 10.0f);
        return e;
    }
};

platform::sound_data silence(float seconds) {
    platform::synth_params p;
    p.seconds = seconds;
    p.amplitude = 0.0f;
    return platform::synthesize(p);
}

platform::sound_data read_tones(const json& entry, reader& r) {
    auto it = entry.find("tones");
    if (it == entry.end() || !it->is_array() || it->empty()) {
        r.fail("tones: expected a non-empty array");
        return {};
    }
    std::vector<platform::sound_data> parts;
    for (const json& t : *it) {
        if (!t.is_object()) {
            r.fail("tones: every tone is an object");
            continue;
        }
        r.only_keys(t, {"wave", "frequency", "end_frequency", "seconds", "amplitude", "attack", "decay",
                        "sustain", "release", "seed"});
        platform::synth_params p;
        p.wave = r.wave(t);
        p.frequency = r.number(t, "frequency", 440.0f, 20.0f, 11000.0f);
        p.end_frequency = r.number(t, "end_frequency", 0.0f, 0.0f, 11000.0f);
        p.seconds = r.number(t, "seconds", 0.1f, 0.001f, 10.0f);
        p.amplitude = r.number(t, "amplitude", 0.5f, 0.0f, 1.0f);
        p.envelope = r.envelope(t, p.envelope);
        p.seed = static_cast<uint32_t>(r.number(t, "seed", 1.0f, 1.0f, 1e9f));
        parts.push_back(platform::synthesize(p));
    }
    return platform::concat(parts);
}

platform::sound_data read_voice(const json& v, float tempo, reader& r) {
    r.only_keys(v, {"wave", "amplitude", "attack", "decay", "sustain", "release", "notes"});
    platform::synth_params base;
    base.wave = r.wave(v);
    base.amplitude = r.number(v, "amplitude", 0.25f, 0.0f, 1.0f);
    base.envelope = r.envelope(v, platform::synth_envelope{0.01f, 0.05f, 0.8f, 0.06f});
    auto it = v.find("notes");
    if (it == v.end() || !it->is_string()) {
        r.fail("notes: expected a string of notes");
        return {};
    }
    const std::string notes = it->get<std::string>();
    const float beat = 60.0f / tempo;
    std::vector<platform::sound_data> parts;
    size_t pos = 0;
    while (pos < notes.size()) {
        while (pos < notes.size() && notes[pos] == ' ') ++pos;
        if (pos >= notes.size()) break;
        size_t end = notes.find(' ', pos);
        if (end == std::string::npos) end = notes.size();
        const std::string_view word(notes.data() + pos, end - pos);
        pos = end;
        const size_t colon = word.find(':');
        float beats = 0.0f;
        const std::string_view name = word.substr(0, colon);
        if (colon != std::string_view::npos) {
            const std::string_view b = word.substr(colon + 1);
            auto res = std::from_chars(b.data(), b.data() + b.size(), beats);
            if (res.ec != std::errc() || res.ptr != b.data() + b.size()) beats = 0.0f;
        }
        if (!(beats > 0.0f && beats <= 64.0f)) {
            r.fail("notes: '" + std::string(word) + "' needs a length in beats, e.g. C4:1");
            continue;
        }
        if (name == "R") {
            parts.push_back(silence(beats * beat));
            continue;
        }
        const float f = note_frequency(name);
        if (f <= 0.0f) {
            r.fail("notes: '" + std::string(name) + "' is not a note");
            continue;
        }
        platform::synth_params p = base;
        p.frequency = f;
        p.seconds = beats * beat;
        parts.push_back(platform::synthesize(p));
    }
    if (parts.empty()) r.fail("notes: no notes");
    return platform::concat(parts);
}

}  // namespace

float note_frequency(std::string_view name) {
    static constexpr std::string_view letters = "C D EF G A B";  // semitone offsets from C
    if (name.size() < 2 || name.size() > 3) return 0.0f;
    const size_t letter = letters.find(name[0]);
    if (letter == std::string_view::npos || name[0] == ' ') return 0.0f;
    int semitone = static_cast<int>(letter);
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0f;
    const int octave = name[i] - '0';
    const int from_a4 = (octave - 4) * 12 + semitone - 9;
    return 440.0f * static_cast<float>(std::pow(2.0, from_a4 / 12.0));
}

sound_bank parse_sound_bank(std::string_view json_text, std::string_view file) {
    sound_bank bank;
    const std::string f(file);
    if (!platform::check_data_text(json_text, file, bank.errors)) return bank;
    json root = json::parse(json_text.begin(), json_text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        bank.errors.push_back(f + ": not a JSON object");
        return bank;
    }
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "sounds" && it.key() != "music" && it.key() != "clips")
            bank.errors.push_back(f + ": unknown key '" + it.key() + "'");

    const json& sounds = root.contains("sounds") ? root["sounds"] : json::array();
    if (!sounds.is_array()) bank.errors.push_back(f + ": sounds: expected an array");
    for (size_t i = 0; sounds.is_array() && i < sounds.size(); ++i) {
        const json& e = sounds[i];
        const std::string type =
            e.is_object() && e.contains("type") && e["type"].is_string() ? e["type"].get<std::string>() : "";
        reader r{platform::cat(f, ": sounds[", i, "] '", type, "'"), bank.errors};
        if (!e.is_object()) {
            r.fail("expected an object");
            continue;
        }
        r.only_keys(e, {"type", "tones"});
        auto t = enum_from_name<SoundType>(k_sound_type_names, type);
        if (!t) r.fail("type: not a sound type");
        platform::sound_data data = read_tones(e, r);
        if (t) bank.sounds.push_back({*t, std::move(data)});
    }

    const json& music = root.contains("music") ? root["music"] : json::array();
    if (!music.is_array()) bank.errors.push_back(f + ": music: expected an array");
    for (size_t i = 0; music.is_array() && i < music.size(); ++i) {
        const json& e = music[i];
        const std::string cue =
            e.is_object() && e.contains("cue") && e["cue"].is_string() ? e["cue"].get<std::string>() : "";
        reader r{platform::cat(f, ": music[", i, "] '", cue, "'"), bank.errors};
        if (!e.is_object()) {
            r.fail("expected an object");
            continue;
        }
        r.only_keys(e, {"cue", "tempo", "voices"});
        auto c = enum_from_name<MusicType>(k_music_type_names, cue);
        if (!c) r.fail("cue: not a music cue");
        const float tempo = r.number(e, "tempo", 100.0f, 20.0f, 400.0f);
        auto v = e.find("voices");
        if (v == e.end() || !v->is_array() || v->empty()) {
            r.fail("voices: expected a non-empty array");
            continue;
        }
        platform::sound_data mixed;
        for (const json& voice : *v) {
            if (!voice.is_object()) {
                r.fail("voices: every voice is an object");
                continue;
            }
            platform::sound_data one = read_voice(voice, tempo, r);
            mixed = mixed.samples.empty() ? std::move(one) : platform::mix(mixed, one);
        }
        if (c) bank.music.push_back({*c, std::move(mixed)});
    }
    const json& clips = root.contains("clips") ? root["clips"] : json::array();
    if (!clips.is_array()) bank.errors.push_back(f + ": clips: expected an array");
    std::set<std::string> clip_names;
    for (size_t i = 0; clips.is_array() && i < clips.size(); ++i) {
        const json& e = clips[i];
        const std::string name =
            e.is_object() && e.contains("name") && e["name"].is_string() ? e["name"].get<std::string>() : "";
        reader r{platform::cat(f, ": clips[", i, "] '", name, "'"), bank.errors};
        if (!e.is_object()) {
            r.fail("expected an object");
            continue;
        }
        r.only_keys(e, {"name", "tones"});
        if (name.empty()) r.fail("name: expected a name");
        if (!name.empty() && !clip_names.insert(name).second) r.fail("name: given twice");
        platform::sound_data data = read_tones(e, r);
        if (!name.empty()) bank.clips.push_back({name, std::move(data)});
    }
    for (MusicType needed : {MusicType::first_start, MusicType::first_in_space}) {
        int n = 0;
        for (const auto& m : bank.music) n += m.cue == needed;
        if (n > 1)
            bank.errors.push_back(
                f + ": music: '" + std::string(k_music_type_names[static_cast<int>(needed)]) +
                "' is given more than once; only start_mission and end_mission pick among several");
    }
    if (!bank.ok()) {
        bank.sounds.clear();
        bank.music.clear();
        bank.clips.clear();
    }
    return bank;
}

sound_bank load_sound_bank(const std::filesystem::path& path) {
    auto text = platform::read_file(path);
    if (!text) {
        sound_bank bank;
        bank.errors.push_back(path.string() + ": cannot be read");
        return bank;
    }
    return parse_sound_bank(*text, path.string());
}

std::filesystem::path shipped_sound_bank_path() {
    return platform::shipped_data_folder() / "sounds" / "sounds.json";
}
