/*
 * Flattens a look preset and the records it names by id into one self-contained ground look.
 * Missing records are logged and do not stop the build.
 */
#include "terrain/planet_look.h"

#include "platform/log.h"

terrain_ground_look ground_look_of(const PlanetContent& content, const gen_planets_data& data) {
    terrain_ground_look g;
    g.id = content.id;
    g.atmosphere_color = content.atmosphere_color;
    // Without a texture set the struct's own defaults stand, has_grass = true among them.
    if (const planet_texture_set* t = data.FindTextures(content.textures)) {
        g.sand = t->sand;
        g.grass_base = t->grass_base;
        g.grass_second = t->grass_second;
        g.rocks = t->rocks;
        g.has_grass = t->has_grass;
        g.grass = t->grass;
        g.water_color = t->water_color;
    } else {
        platform::log_error(platform::cat("look '", content.id, "': no texture set '", content.textures,
                                          "'; the ground keeps plain colours"));
    }
    const auto copy = [&](const std::vector<std::string>& ids, std::vector<plant_template>& out) {
        for (const std::string& id : ids) {
            if (const plant_template* p = data.FindPlant(id))
                out.push_back(*p);
            else
                platform::log_error(platform::cat("look '", content.id, "': no plant '", id, "'; skipped"));
        }
    };
    copy(content.plants, g.plants);
    copy(content.underwater_plants, g.underwater_plants);
    return g;
}

terrain_ground_look shipped_look_for(AtmosphereType atm) {
    // Loaded on the first call and kept for the rest of the run, so later calls only search.
    static const universe_data data = load_universe_data(universe_data_folder());
    // List order decides when several presets fit; when none does, the result is a default look
    // with an empty id and no plants.
    for (const PlanetContent& c : data.generator.plants_presets)
        if (c.HasAtmosphere(atm)) return ground_look_of(c, data.generator);
    return {};
}
