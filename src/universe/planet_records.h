#pragma once
// The scene-free half of the system generator: a system's planet records
// from its seed alone. Every function that draws uses the shared engine
// generator in a fixed order; one draw more or less changes every planet
// after it. Main thread only: nothing else may draw in between.

#include <cstdint>
#include <vector>

#include "universe/system_data.h"
#include "universe/universe_records.h"

// Reseeds the global generator with info.seed, sets info.space_station_index
// and returns the planets in draw order. Search records: no scene objects,
// entry-only fields keep their defaults.
std::vector<PlanetData> GenSystemPlanetsData(SpaceSystemInfo& info, const gen_planets_data& data);

// The station index a system's seed gives: the first draw after seeding,
// made on a private generator so the shared sequence is not disturbed.
std::int32_t StationIndexForSeed(std::int32_t seed, const gen_planets_data& data);

// One integer draw for the type, then one float per effect (five).
void GenPlanetAtmosphere(PlanetData& planet);

// The first forced preset without a draw, else one draw among the presets
// that fit `atm`. Null (after the draw) when none fits, which the loader
// refuses for shipped data.
const PlanetContent* GetPlanetContent(const gen_planets_data& data, AtmosphereType atm);

// Required minerals first, in order, then those of `atm` without repeats. No draws.
std::vector<RawMaterialType> GetPlanetRawMatsPlants(const gen_planets_data& data, AtmosphereType atm);

// Index of the first character of type t in station template st, or -1
// (also for an index outside the list).
int CheckNPCInStation(const gen_planets_data& data, int st, NPCType t);

const mineral_template* GetMineralByType(const gen_planets_data& data, RawMaterialType t);
const planet_object_template* GetPlanetObjectByType(const gen_planets_data& data, PlanetObjectType t);
// One draw among the templates of type t; null (after the draw) when there is none.
const recourse_object_template* GetResourceObjectByType(const gen_planets_data& data, ResourseObjectType t);

// Value rounded to two decimals, halves to even, identically on every device.
float RoundEffect(float value);
