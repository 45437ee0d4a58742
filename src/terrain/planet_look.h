#pragma once
// What a planet body draws with, taken from its look preset (PlanetContent)
// and the records it names: the ground colours its textures are made from,
// the grass tufts, the ocean and sky colours, and the plant kinds it grows
// on land and under water. A copy, so the body needs no generator data.

#include <vector>

#include "platform/math.h"
#include "universe/system_data.h"

struct terrain_ground_look {
    std::string id;  // the look preset's
    platform::vec3 sand{0.76f, 0.7f, 0.5f};
    platform::vec3 grass_base{0.25f, 0.45f, 0.18f};
    platform::vec3 grass_second{0.35f, 0.5f, 0.2f};
    platform::vec3 rocks{0.45f, 0.43f, 0.4f};
    bool has_grass = true;
    platform::vec3 grass{0.35f, 0.5f, 0.2f};
    platform::vec4 water_color{0.1f, 0.3f, 0.6f, 1.0f};
    platform::vec4 atmosphere_color{0.45f, 0.7f, 1.0f, 1.0f};
    std::vector<plant_template> plants, underwater_plants;
};

// The body's look for a preset. A plant or texture id the data does not
// hold (only records made in code can have one; the loader refuses them)
// is left out with one log line.
terrain_ground_look ground_look_of(const PlanetContent& content, const gen_planets_data& data);

// The look of the first shipped preset fitting `atm`, for tools and tests
// that build a body without entering a system.
terrain_ground_look shipped_look_for(AtmosphereType atm);
