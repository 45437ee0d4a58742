#pragma once
// Interface sounds and spoken warnings, played by the controller's sound
// manager at the player's volume.

#include "save/planet_enums.h"
#include "save/sound_enums.h"

class sound_service {
public:
    virtual ~sound_service() = default;
    virtual void PlaySound(SoundType sound) = 0;
    virtual void PlayVoice(VoiceType voice) = 0;
    // The warning of an atmosphere the suit no longer holds off.
    virtual void PlayAtmosphereVoice(AtmosphereType atmosphere) = 0;
};
