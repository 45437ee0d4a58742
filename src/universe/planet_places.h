#pragma once
// Object templates of the special places, one per kind the generator data
// lists: a procedural model that reads as its kind from 20 m off (a block
// of flats, a domed lab, a house, an obelisk, a columned library, a
// lighthouse, a relay mast, a landing pad), a solid collider on the
// scannable layer, lamps and signs under "objs" that its distanse_activator
// switches on as the player comes near, empty "npcs" slots for the
// characters dialogs will put there, and the planet_object that greets the
// player. Registered under each template's id, which the system entry
// instantiates.

#include "platform/render.h"
#include "platform/scene.h"
#include "universe/system_data.h"

// Registers every place template of `data` with `s`. Without shaders the
// places are built the same but draw nothing (headless runs). `data` must
// outlive the scene's templates.
void register_place_templates(platform::scene& s, const gen_planets_data& data,
                              const platform::shader_registry* shaders);

// Names of the children a place template carries.
inline constexpr const char* k_place_model = "model";
inline constexpr const char* k_place_lights = "objs";
inline constexpr const char* k_place_npcs = "npcs";
