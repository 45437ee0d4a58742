#pragma once
// Real planet bodies for system entry: hands the system generator a
// planet_body_factory that builds each planet with create_planet_body, on
// the terrain shape of the preset the entry picked and the ground look of
// its atmosphere, and levels the ground under the special places once they
// stand. The terrain presets are loaded once, here, and shared by the
// factory's functions (which own them). Main thread only.

#include <string>

#include "platform/render.h"
#include "terrain/planet_body.h"
#include "universe/gen_planets.h"

// `shaders`: the renderer's registry, which must outlive the generator's
// entries; null parses the shipped shaders into a registry of the factory's
// own (no GL needed), for headless runs. `hooks` go to every planet body.
// On a preset or shader load problem returns an empty factory (plain
// spheres) and writes every problem, one a line, into `error`.
// `data` is the generator data whose look presets the entry hands the
// factory (it must outlive the factory); without it each planet takes the
// first shipped look of its atmosphere.
planet_body_factory make_planet_body_factory(const platform::shader_registry* shaders,
                                             planet_hooks hooks = {}, std::string* error = nullptr,
                                             const gen_planets_data* data = nullptr);

// Sets gen.body_factory from make_planet_body_factory; false (and the
// generator left as it was, with plain spheres) when it could not be made.
bool install_planet_bodies(gen_planets& gen, const platform::shader_registry* shaders,
                           planet_hooks hooks = {}, std::string* error = nullptr);
