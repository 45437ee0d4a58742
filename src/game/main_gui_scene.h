#pragma once
// Builds the game's scene around the controller: the UI canvas with its
// panels, the sound and music managers, the camera rig, the three roots, the
// star map, the system generator, the floating origin and the sun, then runs
// the controller's start-up. The app and the headless tests build the game
// the same way through here.

#include "game/main_gui.h"

namespace platform {
class scene;
}
struct sound_bank;

// `sounds` may be null (a silent game). Returns the controller on "canvas".
main_gui& build_game_scene(platform::scene& s, const main_gui_services& services, const sound_bank* sounds);
