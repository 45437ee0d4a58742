#pragma once
// What the character tells the on-foot HUD (the player session): the run
// and oxygen indicators, hits, low health and death, and the shoot button
// while it builds.

class character_events {
public:
    virtual ~character_events() = default;
    virtual void CharacterRun(bool running, float energy) = 0;
    virtual void SetPlayerOxygen(bool in_water, float oxygen) = 0;
    virtual void PlayerGetHit() = 0;
    virtual void PlayerLowHealth(bool low) = 0;
    virtual void PlayerDead() = 0;
    // The shoot button while the character builds (base editor).
    virtual void ShootButtonPress(bool down) = 0;
};
