/*
 * Plays nothing: each call is appended to the vector of its kind, which keeps the order within a
 * kind but not between sounds and voices.
 */
#pragma once
// The sound service for tests: records every sound and voice.

#include <vector>

#include "services/sound_service.h"

class recording_sounds final : public sound_service {
public:
    void PlaySound(SoundType sound) override { sounds.push_back(sound); }
    void PlayVoice(VoiceType voice) override { voices.push_back(voice); }
    void PlayAtmosphereVoice(AtmosphereType atmosphere) override { atmosphere_voices.push_back(atmosphere); }

    std::vector<SoundType> sounds;
    std::vector<VoiceType> voices;
    std::vector<AtmosphereType> atmosphere_voices;
};
