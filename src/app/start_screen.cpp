#include "app/start_screen.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace app {

namespace {

// A planet turning slowly in a starry sky, lit from the side so its
// terminator shows: the game's look before the world exists.
void build_backdrop(platform::scene& s, const platform::shader_registry& shaders) {
    using namespace platform;
    const shader* lit = shaders.find("Velmora/Lit");
    if (!lit) {
        log_error("start screen: the shader Velmora/Lit is missing");
        return;
    }
    object& root = s.create("start_backdrop");
    auto& settings = root.add<render_settings>();
    settings.sky.gradient_strength = 0.0f;
    settings.sky.star_density = 0.008f;
    settings.sky.sun_size = 0.0f;

    object& sun = s.create("sun", &root);
    sun.set_rotation(look_rotation(normalized(vec3(0.8f, -0.25f, 0.55f)), vec3(0.0f, 1.0f, 0.0f)));
    auto& light = sun.add<sun_light>();
    light.color = vec3(1.0f, 0.95f, 0.85f);
    light.ambient = vec3(0.03f, 0.035f, 0.05f);

    object& cam = s.create("camera", &root);
    cam.set_position(vec3(0.0f, 0.0f, -4.2f));
    auto& c = cam.add<camera>();
    c.fov = 50.0f;
    c.depth = 5.0f;  // over the game's camera until the backdrop goes

    object& planet = s.create("planet", &root);
    planet.set_position(vec3(0.0f, -0.25f, 0.0f));
    planet.set_rotation(euler(18.0f, 0.0f, 8.0f));
    auto& r = planet.add<mesh_renderer>();
    r.set_mesh(mesh::make_uv_sphere(1.0f, 64, 32));
    auto m = std::make_unique<material>(*lit);
    m->set_color("_Color", vec4(0.36f, 0.55f, 0.62f, 1.0f));
    r.set_material(std::move(m));
    planet.add<spinner>().degrees_per_second = 6.0f;
}

}  // namespace

void build_start_backdrop(platform::engine& e) {
    build_backdrop(e.world(), e.gfx().shaders());
}

}  // namespace app
