/*
 * Turns a JSON description into finished sound samples. parse_sound_bank walks the three lists;
 * sounds and clips go through read_tones, which joins tones end to end, and music goes through
 * read_voice, which turns a line of notes into one voice to be mixed with the others. Readers
 * report a problem and carry on, so one pass gathers as many as possible in bank.errors. If there
 * is a single error the three lists are emptied, so a caller gets either a complete bank or just
 * the errors.
 */
#include "hud/sound_bank.h"

#include <charconv>
#include <cmath>
#include <set>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/record_reader.h"

namespace {

using platform::record_reader;
using platform::json::kind;
using platform::json::value;

// The position in this list is cast straight to platform::synth_wave, so the order must match the
// enumerators. The error text in wave() repeats the names and has to change with them.
constexpr std::string_view k_wave_names[] = {"sine", "square", "triangle", "saw", "noise"};

// A number field in [lo, hi]; missing keeps `fallback`.
float number(record_reader& r, const char* key, float fallback, float lo, float hi) {
    // The by-value parameter doubles as the output, so a field that sets nothing returns the
    // caller's default.
    r.number(key, fallback, false, lo, hi);
    return fallback;
}

platform::synth_wave wave(record_reader& r) {
    auto w = platform::synth_wave::sine;
    r.enumeration(
        "wave", w,
        [](std::string_view n) -> std::optional<platform::synth_wave> {
            for (int i = 0; i < static_cast<int>(std::size(k_wave_names)); ++i)
                if (n == k_wave_names[i]) return static_cast<platform::synth_wave>(i);
            return std::nullopt;
        },
        "wave (sine, square, triangle, saw or noise)", false);
    return w;
}

// The envelope passed in supplies the default of each field, which lets voices start from other
// values than tones.
platform::synth_envelope envelope(record_reader& r, platform::synth_envelope e) {
    e.attack = number(r, "attack", e.attack, 0.0f, 10.0f);
    e.decay = number(r, "decay", e.decay, 0.0f, 10.0f);
    e.sustain = number(r, "sustain", e.sustain, 0.0f, 1.0f);
    e.release = number(r, "release", e.release, 0.0f, 10.0f);
    return e;
}

// A rest is a synthesised tone of zero amplitude, so its length comes about in the same way as a
// note's and the voices stay in step.
platform::sound_data silence(float seconds) {
    platform::synth_params p;
    p.seconds = seconds;
    p.amplitude = 0.0f;
    return platform::synthesize(p);
}

platform::sound_data read_tones(record_reader& r) {
    const value* list = r.take("tones", true);
    if (!list) return {};
    if (list->type != kind::array || list->items.empty()) {
        r.fail(*list, "tones", "expected a non-empty list");
        return {};
    }
    std::vector<platform::sound_data> parts;
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const value& t = list->items[i];
        const std::string field = platform::cat("tones[", i, "]");
        if (t.type != kind::object) {
            // Skips only this tone; the later ones are still read so that their problems are
            // reported too.
            r.fail(t, field, "expected a tone object");
            continue;
        }
        record_reader tr(r, t, field);
        platform::synth_params p;
        p.wave = wave(tr);
        p.frequency = number(tr, "frequency", 440.0f, 20.0f, 11000.0f);
        p.end_frequency = number(tr, "end_frequency", 0.0f, 0.0f, 11000.0f);
        p.seconds = number(tr, "seconds", 0.1f, 0.001f, 10.0f);
        p.amplitude = number(tr, "amplitude", 0.5f, 0.0f, 1.0f);
        p.envelope = envelope(tr, p.envelope);
        // Signed because the reader works on a signed integer; the minimum of 1 keeps the cast
        // below from wrapping.
        std::int32_t seed = 1;
        tr.integer("seed", seed, false, 1);
        p.seed = static_cast<uint32_t>(seed);
        tr.finish();
        parts.push_back(platform::synthesize(p));
    }
    return platform::concat(parts);
}

platform::sound_data read_voice(record_reader& r, float tempo) {
    // Wave, amplitude and envelope are shared by the whole voice; each note copies this and sets
    // only its pitch and length.
    platform::synth_params base;
    base.wave = wave(r);
    base.amplitude = number(r, "amplitude", 0.25f, 0.0f, 1.0f);
    base.envelope = envelope(r, platform::synth_envelope{0.01f, 0.05f, 0.8f, 0.06f});
    std::string notes;
    const bool has_notes = r.text("notes", notes, true);
    r.finish();
    if (!has_notes) return {};
    // Fetched again as a JSON value because r.fail needs one to report against. The early return
    // above guarantees that the field exists.
    const value& notes_value = *r.take("notes", true);
    // Seconds per beat: tempo 100 gives 0.6, so "G4:2" lasts 1.2 seconds.
    const float beat = 60.0f / tempo;
    std::vector<platform::sound_data> parts;
    size_t pos = 0;
    while (pos < notes.size()) {
        while (pos < notes.size() && notes[pos] == ' ') ++pos;
        if (pos >= notes.size()) break;
        size_t end = notes.find(' ', pos);
        if (end == std::string::npos) end = notes.size();
        const std::string_view word(notes.data() + pos, end - pos);
        // Moved on before any check, so that each `continue` below goes to the next word instead
        // of looping on this one.
        pos = end;
        const size_t colon = word.find(':');
        float beats = 0.0f;
        // Without a colon, substr takes the whole word and beats stays 0, which is reported below
        // as a missing length.
        const std::string_view name = word.substr(0, colon);
        if (colon != std::string_view::npos) {
            const std::string_view b = word.substr(colon + 1);
            auto res = std::from_chars(b.data(), b.data() + b.size(), beats);
            // The number must use up all the text after the colon: "C4:1x" parses 1 but leaves
            // "x", so it counts as no length.
            if (res.ec != std::errc() || res.ptr != b.data() + b.size()) beats = 0.0f;
        }
        // Written as a negated range so that a NaN, which from_chars can parse, is refused as
        // well.
        if (!(beats > 0.0f && beats <= 64.0f)) {
            r.fail(notes_value, "notes", platform::cat("'", word, "' needs a length in beats, e.g. C4:1"));
            continue;
        }
        // Has to come before note_frequency, which would turn "R" down as too short.
        if (name == "R") {
            parts.push_back(silence(beats * beat));
            continue;
        }
        const float f = note_frequency(name);
        if (f <= 0.0f) {
            r.fail(notes_value, "notes", platform::cat("'", name, "' is not a note"));
            continue;
        }
        platform::synth_params p = base;
        p.frequency = f;
        p.seconds = beats * beat;
        parts.push_back(platform::synthesize(p));
    }
    // Reached for a text of nothing but spaces, and also when each word was refused above.
    if (parts.empty()) r.fail(notes_value, "notes", "no notes");
    return platform::concat(parts);
}

}  // namespace

float note_frequency(std::string_view name) {
    // The index of a letter is its semitone: C 0, D 2, E 4, F 5, G 7, A 9, B 11. The spaces stand
    // for the black keys, which is why a space as name is refused below.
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
    // Exactly one character, the octave digit, must be left. The length test comes first and stops
    // "C#" from being read past its end.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0f;
    const int octave = name[i] - '0';
    // Semitones from A4, with octaves changing at C. "C4" gives 0 + 0 - 9 = -9, about 261.6 Hz;
    // "C#3" gives -12 + 1 - 9 = -20, about 138.6 Hz. "Cb4" gives -10, the same as "B3".
    const int from_a4 = (octave - 4) * 12 + semitone - 9;
    return 440.0f * static_cast<float>(std::pow(2.0, from_a4 / 12.0));
}

sound_bank parse_sound_bank(std::string_view json_text, std::string_view file) {
    sound_bank bank;
    const auto root = platform::parse_data_object(json_text, file, bank.errors);
    if (!root) return bank;
    platform::record_errors errors(file, bank.errors);
    record_reader top(errors, *root, "sound_bank");
    // Each entry reads under the id of its kind ("sounds[2]" until known).
    const auto each = [&](std::string_view list_name, const auto& read) {
        // Not required, so a file may leave out a whole list.
        const value* list = top.take(list_name, false);
        if (!list) return;
        if (list->type != kind::array) {
            top.fail(*list, list_name, "expected a list");
            return;
        }
        for (std::size_t i = 0; i < list->items.size(); ++i) {
            const value& e = list->items[i];
            record_reader r(errors, e, platform::cat(list_name, "[", i, "]"));
            if (e.type != kind::object) {
                r.fail(e, "", "expected an object");
                continue;
            }
            read(r);
            // Runs even when `read` returned early, as the music reader does without voices.
            r.finish();
        }
    };
    each("sounds", [&](record_reader& r) {
        SoundType t{};
        // The id is set from the raw text before the name is looked up, so an unknown type is
        // still reported under the word the file uses.
        if (const value* v = r.take("type", false); v && v->type == kind::string) r.set_id(v->text);
        const bool known = r.enumeration(
            "type", t, [](std::string_view n) { return enum_from_name<SoundType>(k_sound_type_names, n); },
            "sound type");
        // Read even if the type is unknown, so that faults in the tones show up in the same pass.
        platform::sound_data data = read_tones(r);
        if (known) bank.sounds.push_back({t, std::move(data)});
    });
    each("music", [&](record_reader& r) {
        MusicType c{};
        if (const value* v = r.take("cue", false); v && v->type == kind::string) r.set_id(v->text);
        const bool known = r.enumeration(
            "cue", c, [](std::string_view n) { return enum_from_name<MusicType>(k_music_type_names, n); },
            "music cue");
        float tempo = 100.0f;
        r.number("tempo", tempo, false, 20.0f, 400.0f);
        const value* voices = r.take("voices", true);
        if (!voices) return;
        if (voices->type != kind::array || voices->items.empty()) {
            r.fail(*voices, "voices", "expected a non-empty list");
            return;
        }
        platform::sound_data mixed;
        for (std::size_t i = 0; i < voices->items.size(); ++i) {
            const value& voice = voices->items[i];
            const std::string field = platform::cat("voices[", i, "]");
            if (voice.type != kind::object) {
                r.fail(voice, field, "expected a voice object");
                continue;
            }
            record_reader vr(r, voice, field);
            platform::sound_data one = read_voice(vr, tempo);
            // The first voice with samples is taken over as it is; later ones are mixed into it.
            mixed = mixed.samples.empty() ? std::move(one) : platform::mix(mixed, one);
        }
        if (known) bank.music.push_back({c, std::move(mixed)});
    });
    std::set<std::string> clip_names;
    each("clips", [&](record_reader& r) {
        std::string name;
        const bool named = r.text("name", name, true, true);
        if (named) r.set_id(name);
        // Names must be unique because install_sound_bank creates each clip in the device under
        // its name.
        if (named && !clip_names.insert(name).second) r.fail(*r.take("name", true), "name", "given twice");
        platform::sound_data data = read_tones(r);
        if (named) bank.clips.push_back({name, std::move(data)});
    });
    top.finish();
    // These two cues have a single slot in music_manager, where a second clip would replace the
    // first, so duplicates are an error. The other two are lists.
    for (MusicType needed : {MusicType::first_start, MusicType::first_in_space}) {
        int n = 0;
        for (const auto& m : bank.music) n += m.cue == needed;
        if (n > 1)
            errors.error(root->line, k_music_type_names[static_cast<int>(needed)], "cue",
                         "given more than once; only start_mission and end_mission pick among several");
    }
    // Must stay after the last check, since any error found up to here empties the bank.
    if (!bank.ok()) {
        bank.sounds.clear();
        bank.music.clear();
        bank.clips.clear();
    }
    return bank;
}

sound_bank load_sound_bank(const std::filesystem::path& path) {
    return platform::load_data_file<sound_bank>(path, parse_sound_bank);
}

std::filesystem::path shipped_sound_bank_path() {
    return platform::shipped_data_folder() / "sounds" / "sounds.json";
}
