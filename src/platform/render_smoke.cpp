// The smoke scene: enough of everything to prove a frame is right by eye.

#include "platform/log.h"
#include "platform/render.h"

namespace platform {

// Both shaders are looked up before anything is created, so a missing one leaves the scene
// untouched and returns a default smoke_scene. The pointers in the result refer to objects owned
// by `s` and are valid only while those objects live.
smoke_scene build_smoke_scene(scene& s, const shader_registry& shaders) {
    smoke_scene out;
    const shader* lit = shaders.find("Velmora/Lit");
    const shader* unlit = shaders.find("Velmora/Unlit");
    if (!lit || !unlit) {
        log_error("build_smoke_scene: needs the shaders Velmora/Lit and Velmora/Unlit");
        return out;
    }

    object& settings = s.create("render_settings");
    auto& rs = settings.add<render_settings>();
    rs.sky.sun_size = 0.0f;

    // Light from the upper left, behind the camera.
    object& sun = s.create("sun");
    // The direction (0.6, -0.5, 0.6) is where the light travels: right, down and away from the
    // camera, which stands at z = -3.
    sun.set_rotation(glm::quatLookAtLH(glm::normalize(vec3(0.6f, -0.5f, 0.6f)), vec3(0, 1, 0)));
    auto& light = sun.add<sun_light>();
    light.color = vec3(1.0f, 0.97f, 0.9f);
    light.ambient = vec3(0.08f, 0.09f, 0.12f);
    out.sun = &sun;

    object& cam = s.create("camera");
    cam.set_position(vec3(0.0f, 0.0f, -3.0f));
    auto& c = cam.add<camera>();
    c.fov = 50.0f;
    out.camera_object = &cam;

    object& sphere = s.create("sphere");
    auto& r = sphere.add<mesh_renderer>();
    r.set_mesh(mesh::make_uv_sphere(1.0f, 48, 24));
    auto m = std::make_unique<material>(*lit);
    m->set_color("_Color", vec4(0.85f, 0.8f, 0.75f, 1.0f));
    r.set_material(std::move(m));
    sphere.add<spinner>();
    out.sphere = &sphere;

    // Markers stay put while the sphere turns, so they mark world axes.
    const auto marker = [&](std::string name, vec3 pos, vec4 color) {
        object& o = s.create(std::move(name));
        o.set_position(pos);
        auto& mr = o.add<mesh_renderer>();
        mr.set_mesh(mesh::make_cube(0.25f));
        // A separate material per marker keeps one marker's colour from changing the others.
        auto mm = std::make_unique<material>(*unlit);
        mm->set_color("_Color", color);
        mr.set_material(std::move(mm));
    };
    marker("marker_x", vec3(1.3f, 0.0f, 0.0f), vec4(1, 0, 0, 1));
    marker("marker_y", vec3(0.0f, 1.3f, 0.0f), vec4(0, 1, 0, 1));
    // Lies on the line from the camera through the sphere's centre, so with correct depth testing
    // the sphere hides it.
    marker("marker_z", vec3(0.0f, 0.0f, 1.6f), vec4(0, 0, 1, 1));
    return out;
}

}  // namespace platform
