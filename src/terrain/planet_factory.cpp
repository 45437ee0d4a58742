#include "terrain/planet_factory.h"

#include <algorithm>
#include <memory>

#include "platform/log.h"

namespace {

struct factory_state {
    terrain_presets presets;
    platform::shader_registry own_shaders;  // used when the caller has none
    const platform::shader_registry* shaders = nullptr;
    planet_hooks hooks;
    const gen_planets_data* data = nullptr;  // the generator's; the looks name its records
};

planet* body_of(const PlanetData& record) {
    platform::object* o = record.planet_obj.get();
    return o ? o->get<planet>() : nullptr;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

}  // namespace

planet_body_factory make_planet_body_factory(const platform::shader_registry* shaders, planet_hooks hooks,
                                             std::string* error, const gen_planets_data* data) {
    auto st = std::make_shared<factory_state>();
    st->presets = load_terrain_presets(terrain_presets_file());
    std::vector<std::string> problems = st->presets.errors;
    if (st->presets.shapes.empty())
        problems.push_back(terrain_presets_file().string() + ": no terrain shapes");
    if (shaders) {
        st->shaders = shaders;
    } else {
        for (std::string& e : st->own_shaders.load_directory(platform::default_shader_dir()))
            problems.push_back(std::move(e));
        st->shaders = &st->own_shaders;
    }
    if (!problems.empty()) {
        for (const std::string& p : problems) platform::log_error(p);
        if (error) *error = joined(problems);
        return {};
    }
    st->hooks = std::move(hooks);
    st->data = data;
    prepare_planet_body_meshes();  // at start-up, not in the first entry's frames

    planet_body_factory f;
    f.create = [st](PlanetData& record, int /*index*/, const PlanetPresset* preset, const PlanetContent* look,
                    platform::object& parent) -> platform::object& {
        // Shapes are keyed by the generator's preset ids; an unknown id falls
        // back to a shape for the atmosphere chosen by the planet's seed.
        const terrain_shape_preset* shape = st->presets.shape_for(
            preset ? std::string_view(preset->id) : std::string_view(), record.atmosphere_type, record.seed);
        const terrain_ground_look ground =
            look && st->data ? ground_look_of(*look, *st->data) : shipped_look_for(record.atmosphere_type);
        planet& p = create_planet_body(parent.owner_scene(), record, *shape, ground, *st->shaders, &parent,
                                       st->hooks);
        return p.owner();
    };
    f.surface_point = [](PlanetData& record) {
        planet* p = body_of(record);
        const platform::object* o = record.planet_obj.get();
        if (!p) return o ? o->position() + platform::k_up * record.surface_heigh : platform::vec3(0.0f);
        return p->GetRandomPosOnPlanet().point;
    };
    f.places_ready = [](PlanetData& record) {
        planet* p = body_of(record);
        if (!p) return;
        // The body keeps its own copy of the record; bring it up to date
        // (places, ground kind) before the places level the ground.
        p->planet_data = record;
        if (!p->planet_data.has_water) p->planet_data.water_level = 0.0f;
        p->RefreshPlanetObjects();
    };
    return f;
}

bool install_planet_bodies(gen_planets& gen, const platform::shader_registry* shaders, planet_hooks hooks,
                           std::string* error) {
    planet_body_factory f = make_planet_body_factory(shaders, std::move(hooks), error, gen.data);
    if (!f.create) return false;
    if (gen.data) {
        // Every preset the entry can pick must shape its planet as authored,
        // not by the fallback.
        const terrain_presets presets = load_terrain_presets(terrain_presets_file());
        std::vector<std::string> missing;
        for (const PlanetPresset& p : gen.data->planet_presets) {
            const bool found = std::any_of(presets.shapes.begin(), presets.shapes.end(),
                                           [&](const terrain_shape_preset& s) { return s.id == p.id; });
            if (!found)
                missing.push_back(terrain_presets_file().string() + ": record '" + p.id +
                                  "': the system generator's preset has no terrain shape");
        }
        if (!missing.empty()) {
            for (const std::string& m : missing) platform::log_error(m);
            if (error) *error = joined(missing);
            return false;
        }
    }
    gen.body_factory = std::move(f);
    return true;
}
