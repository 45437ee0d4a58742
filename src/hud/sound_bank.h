#pragma once
// The game's own sounds, made from small descriptions in
// data/sounds/sounds.json: interface sounds as a few synthesised tones each,
// music cues as note lines over simple waves. Nothing is recorded; the same
// file gives the same samples on every machine.
//
// Format:
//   { "sounds": [ { "type": "button_click",
//                   "tones": [ { "wave": "sine", "frequency": 1400, "end_frequency": 900,
//                                "seconds": 0.04, "amplitude": 0.35,
//                                "attack": 0.002, "decay": 0, "sustain": 1, "release": 0.03 } ] } ],
//     "music":  [ { "cue": "start_mission", "tempo": 100,
//                   "voices": [ { "wave": "triangle", "amplitude": 0.25, "release": 0.08,
//                                 "notes": "C4:1 E4:1 G4:2 R:1 C5:4" } ] } ],
//     "clips":  [ { "name": "ship/fast_move_start", "tones": [ ... ] } ] }
// Tones of a sound play one after another; the voices of a cue are mixed.
// Clips are sounds that objects of the world play on their own sources (the
// ship's engine, a gun); they are created under their names in the audio
// device, where their owners find them (a name nobody asks for is unused).
// Notes are <name><octave>:<beats> (C, C#, D ... B; octave 0..8) or R:<beats>
// for a rest. Several sounds may share a type (all play); start_mission and
// end_mission may have several cues (one is picked at random).
// Every problem of the file is reported in one pass as
// "file: sounds[2] 'button_click': what is wrong"; with any problem nothing
// is to be used.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hud/sound_types.h"
#include "platform/audio.h"

struct sound_bank_entry {
    SoundType type = SoundType::button_click;
    platform::sound_data sound;
};

struct music_bank_entry {
    MusicType cue = MusicType::first_start;
    platform::sound_data sound;
};

struct named_clip_entry {
    std::string name;
    platform::sound_data sound;
};

struct sound_bank {
    std::vector<sound_bank_entry> sounds;
    std::vector<music_bank_entry> music;
    std::vector<named_clip_entry> clips;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

sound_bank parse_sound_bank(std::string_view json_text, std::string_view file);
sound_bank load_sound_bank(const std::filesystem::path& path);
// <shipped data>/sounds/sounds.json
std::filesystem::path shipped_sound_bank_path();

// Frequency in Hz of a note name such as "A4" (440) or "C#3"; 0 when the
// name is not a note.
float note_frequency(std::string_view name);
