#include "ship_editor/ship_build_terminal.h"

#include <memory>

#include "platform/physics.h"
#include "ship_editor/ship_build_cam.h"

namespace {

// The console's mesh and materials, kept with it.
class terminal_looks final : public platform::component {
public:
    std::unique_ptr<platform::mesh> cube;
    std::unique_ptr<platform::material> body, screen, pad;
};

void box(platform::scene& s, platform::object& parent, const char* name, const platform::vec3& at,
         const platform::vec3& size, terminal_looks* looks, platform::material* m) {
    platform::object& o = s.create(name, &parent);
    o.set_local_position(at);
    o.set_local_scale(size);
    if (looks && m) {
        auto& r = o.add<platform::mesh_renderer>();
        r.set_shared_mesh(looks->cube.get());
        r.set_shared_material(m);
    }
}

}  // namespace

ship_build_terminal& CreateShipBuildTerminal(platform::scene& s, platform::object& parent,
                                             const platform::vec3& local_pos, const platform::quat& local_rot,
                                             const platform::vec3& spot,
                                             const platform::shader_registry* shaders) {
    platform::object& t = s.create("ship_build_terminal", &parent);
    t.set_local_position(local_pos);
    t.set_local_rotation(local_rot);
    terminal_looks* looks = nullptr;
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    const platform::shader* unlit = shaders ? shaders->find("Velmora/Unlit") : nullptr;
    if (lit && unlit) {
        looks = &t.add<terminal_looks>();
        looks->cube = platform::mesh::make_cube(1.0f);
        looks->body = std::make_unique<platform::material>(*lit);
        looks->body->set_color("_Color", {0.32f, 0.35f, 0.4f, 1.0f});
        looks->screen = std::make_unique<platform::material>(*unlit);
        looks->screen->set_color("_Color", {0.35f, 0.85f, 1.0f, 1.0f});
        looks->pad = std::make_unique<platform::material>(*unlit);
        looks->pad->set_color("_Color", {0.32f, 0.24f, 0.12f, 1.0f});
    }
    box(s, t, "post", {0.0f, 0.75f, 0.0f}, {0.8f, 1.5f, 0.6f}, looks, looks ? looks->body.get() : nullptr);
    box(s, t, "screen", {0.0f, 1.55f, 0.25f}, {1.2f, 0.7f, 0.08f}, looks,
        looks ? looks->screen.get() : nullptr);
    // The collider the interact ray finds: the whole console.
    t.add<platform::box_collider>(platform::vec3(1.2f, 2.0f, 0.8f), platform::vec3(0.0f, 1.0f, 0.0f));
    auto& term = t.add<ship_build_terminal>();

    // The design's nose points at the terminal; the camera starts behind its
    // left wing, on the deck's side, looking down at it.
    platform::object& root = s.create("root", &t);
    root.set_local_position(spot);
    root.set_local_rotation(platform::euler(0.0f, 180.0f, 0.0f));
    // The building spot: a plate on the deck under the design.
    box(s, root, "pad", {0.0f, 0.02f, 0.0f}, {12.0f, 0.04f, 16.0f}, looks,
        looks ? looks->pad.get() : nullptr);
    platform::object& cam = s.create("cam", &t);
    cam.set_local_position(spot + platform::vec3(0.0f, 2.5f, 0.0f));
    cam.set_local_rotation(platform::euler(0.0f, 215.0f, 0.0f));
    // The orbit turns relative to that starting view.
    s.create("orbit", &cam).add<ship_build_cam>();
    return term;
}
