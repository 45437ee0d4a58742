/*
 * Turns a system's seed and the generator data into planet records, and answers lookups in that
 * data. GenSystemPlanetsData seeds the shared generator, draws the station, then fills the planets
 * one by one; the atmosphere comes first because it decides both the content preset and the
 * minerals. The lookups hand out pointers into the generator data, so that data must stay in place
 * while they are used.
 */
#include "universe/planet_records.h"

#include <algorithm>

#include "platform/math.h"
#include "platform/random.h"
#include "universe/name_generator.h"

namespace {

int count_of(size_t n) {
    return static_cast<int>(n);
}

// A planet draws from lo..hi for the effect that matches its atmosphere and from the mild range
// for the others. A type with no rule here therefore gets mild values throughout. The threshold
// and max are copied into the record as they are.
struct effect_rule {
    AtmosphereType type;
    float threshold, max;
    float lo, hi;            // when the planet has this atmosphere
    float mild_lo, mild_hi;  // otherwise
};

// Order is the draw order.
constexpr effect_rule k_effects[] = {
    {AtmosphereType::hot, 50.0f, 150.0f, 50.0f, 150.0f, -30.0f, 30.0f},
    {AtmosphereType::cold, -50.0f, -155.0f, 50.0f, 155.0f, -30.0f, 30.0f},
    {AtmosphereType::radiation, 10.0f, 30.0f, 10.0f, 30.0f, 0.01f, 1.0f},
    {AtmosphereType::electromagnetic, 20.0f, 50.0f, 20.1f, 50.0f, 0.1f, 5.0f},
    {AtmosphereType::toxic, 20.0f, 50.0f, 20.0f, 50.0f, 1.0f, 11.0f},
};

}  // namespace

float RoundEffect(float value) {
    // Scaling and dividing are done in double, and the result is narrowed only at the end. 0.125
    // becomes 12.5, rounds to the even 12 and gives 0.12, while 0.375 becomes 37.5, rounds to 38
    // and gives 0.38.
    return static_cast<float>(
        static_cast<double>(platform::round_half_even(static_cast<double>(value) * 100.0)) / 100.0);
}

std::int32_t StationIndexForSeed(std::int32_t seed, const gen_planets_data& data) {
    platform::xorshift_random rnd(seed);
    // Must stay the same call as the first draw in GenSystemPlanetsData, or the two would name
    // different stations for one seed.
    return rnd.range(0, count_of(data.station_templates.size()));
}

void GenPlanetAtmosphere(PlanetData& planet) {
    platform::xorshift_random& rnd = platform::global_random();
    const auto a = static_cast<AtmosphereType>(rnd.range(0, 7));
    planet.atmosphere_effects.clear();
    for (const effect_rule& rule : k_effects) {
        PlanetAtmosphereEffect e;
        e.effect_type = rule.type;
        e.threshold = rule.threshold;
        e.max = rule.max;
        if (a == rule.type) {
            const float v = RoundEffect(rnd.range(rule.lo, rule.hi));
            // Cold is drawn as a magnitude and negated after rounding.
            e.effect = rule.type == AtmosphereType::cold ? -v : v;
        } else {
            // Both branches draw exactly one float, so the atmosphere type does not shift the
            // draws that follow.
            e.effect = RoundEffect(rnd.range(rule.mild_lo, rule.mild_hi));
        }
        planet.atmosphere_effects.push_back(e);
    }
    planet.atmosphere_type = a;
}

const PlanetContent* GetPlanetContent(const gen_planets_data& data, AtmosphereType atm) {
    for (const PlanetContent& c : data.plants_presets) {
        // A forced preset is taken even if it does not list this atmosphere.
        if (c.forced) return &c;
    }
    // Counted, drawn, then found again: no list is built per planet.
    const int fitting = count_of(
        static_cast<size_t>(std::count_if(data.plants_presets.begin(), data.plants_presets.end(),
                                          [atm](const PlanetContent& c) { return c.HasAtmosphere(atm); })));
    int pick = platform::global_random().range(0, fitting);
    for (const PlanetContent& c : data.plants_presets) {
        // The pick counts down only on presets that fit, since the left test is made first. With
        // three fitting and pick = 1, the first lowers it to 0 and the second is returned.
        if (c.HasAtmosphere(atm) && pick-- == 0) return &c;
    }
    return nullptr;
}

std::vector<RawMaterialType> GetPlanetRawMatsPlants(const gen_planets_data& data, AtmosphereType atm) {
    std::vector<RawMaterialType> out;
    for (const mineral_template& m : data.required_minerals) out.push_back(m.raw_material);
    for (const mineral_template& m : data.minerals) {
        for (AtmosphereType a : m.atmospheres) {
            // The search in the output drops a mineral that is already required, and one that an
            // earlier entry has added.
            if (a == atm && std::find(out.begin(), out.end(), m.raw_material) == out.end()) {
                out.push_back(m.raw_material);
            }
        }
    }
    return out;
}

std::vector<PlanetData> GenSystemPlanetsData(SpaceSystemInfo& info, const gen_planets_data& data) {
    platform::xorshift_random& rnd = platform::global_random();
    rnd.set_seed(info.seed);
    info.space_station_index = rnd.range(0, count_of(data.station_templates.size()));
    std::vector<PlanetData> planets;
    // A negative count would turn into a huge size, so it is clamped to 0; the loop then does not
    // run and the list comes back empty.
    planets.reserve(static_cast<size_t>(std::max(info.planets_count, 0)));
    const int kinds = count_of(data.planet_objects.size());
    for (int p = 0; p < info.planets_count; ++p) {
        PlanetData planet;
        planet.seed = rnd.range(10000, 99999999);
        planet.size = rnd.range(100000.0f, 180100.0f);
        planet.planet_name = name_generator::GenPlanetName(planet.seed);
        GenPlanetAtmosphere(planet);
        const PlanetContent* look = GetPlanetContent(data, planet.atmosphere_type);
        // The water draw happens only when the preset allows water. Changing can_water in the data
        // therefore changes the draws for everything after it, not just this planet.
        if (look && look->can_water) planet.has_water = rnd.range(0, 100) >= 50;
        const int k = rnd.range(1, 30);
        planet.planet_objects_types.reserve(static_cast<size_t>(k));
        for (int i = 0; i < k; ++i) {
            // The draw stands outside the check, so the generator is called k times whether or not
            // there are kinds to choose from.
            const int t = rnd.range(0, kinds);
            if (kinds > 0)
                planet.planet_objects_types.push_back(
                    data.planet_objects[static_cast<size_t>(t)].object_type);
        }
        planet.minerals = GetPlanetRawMatsPlants(data, planet.atmosphere_type);
        planets.push_back(std::move(planet));
    }
    return planets;
}

int CheckNPCInStation(const gen_planets_data& data, int st, NPCType t) {
    if (st < 0 || st >= count_of(data.station_templates.size())) return -1;
    const auto& npcs = data.station_templates[static_cast<size_t>(st)].npcs;
    const auto it = std::find(npcs.begin(), npcs.end(), t);
    return it == npcs.end() ? -1 : static_cast<int>(it - npcs.begin());
}

const mineral_template* GetMineralByType(const gen_planets_data& data, RawMaterialType t) {
    // The required list is searched first, so a material present in both lists yields its required
    // entry.
    for (const auto* list : {&data.required_minerals, &data.minerals}) {
        for (const mineral_template& m : *list) {
            if (m.raw_material == t) return &m;
        }
    }
    return nullptr;
}

const planet_object_template* GetPlanetObjectByType(const gen_planets_data& data, PlanetObjectType t) {
    for (const planet_object_template& p : data.planet_objects) {
        if (p.object_type == t) return &p;
    }
    return nullptr;
}

const recourse_object_template* GetResourceObjectByType(const gen_planets_data& data, ResourseObjectType t) {
    std::vector<const recourse_object_template*> of_type;
    for (const recourse_object_template& r : data.resourse_objects) {
        // Candidates keep the order of the data, so reordering resourse_objects changes which
        // template a given draw selects.
        if (r.obj_type == t) of_type.push_back(&r);
    }
    const int i = platform::global_random().range(0, count_of(of_type.size()));
    return of_type.empty() ? nullptr : of_type[static_cast<size_t>(i)];
}
