#pragma once
// The fast move seen from outside the ship: streaks of light rushing past
// the hull from ahead, thicker and longer with the ship's speed, and a glow
// at the nose. It sits on the ship's child "fast_move_effect" with one line
// child per streak in the ship's own space, so it keeps up with the ship at
// any speed. The streaks follow a fixed pattern (no generator state), so a
// run replays alike. Main thread only.

#include "platform/scene.h"

class fast_move_effect final : public platform::component {
public:
    float size = 10.0f;      // the ship's largest side: the tunnel's scale
    float intensity = 0.0f;  // 0..1, the ship's share of full speed
    bool playing = false;

    void Play();
    void Stop();
    void on_update(float dt) override;

    // The streak lines are made once, `count` of them.
    void Build(int count);

private:
    float m_phase = 0.0f;
};
