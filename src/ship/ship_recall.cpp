/*
 * Works out where the ghost of a called ship stands and builds that ghost from the real ship.
 * Placement is plain geometry on the planet and touches no scene object. The builder clones the
 * ship's object, makes it harmless to physics and hands its renderers to the call_ship_cube that
 * colours it.
 */
#include "ship/ship_recall.h"

#include <typeindex>

#include "platform/audio.h"
#include "platform/physics.h"
#include "ship/call_ship_cube.h"
#include "ship/ship_builder.h"
#include "ship/spaceship.h"

using platform::vec3;

call_ship_place PlaceCallShipGhost(const flight_planet& planet, const std::optional<surface_hit>& hit,
                                   const vec3& ahead) {
    const vec3 c = planet.center();
    const vec3 d = platform::normalized((hit ? hit->point : ahead) - c);
    surface_hit s = planet.surface(d, true);
    // The hit gives direction and tilt, but the position stays on the planet's surface, not at the
    // hit point.
    if (hit) s.normal = hit->normal;
    call_ship_place out;
    const float water = planet.water_level();
    // Heights are distances from the planet's centre: with water at 200 and ground at 195 the spot
    // is under water.
    out.underwater = water > 0.0f && glm::length(planet.surface(d, false).point - c) < water;
    out.position = s.point + s.normal * k_call_ship_lift;
    out.rotation = platform::from_to_rotation(platform::k_up, s.normal);
    return out;
}

call_ship_cube& MakeCallShipGhost(platform::scene& s, const spaceship& ship,
                                  platform::material* ghost_material) {
    static const std::type_index k_skip[] = {
        typeid(spaceship),      typeid(ship_chassis),           typeid(ship_tracer),
        typeid(ship_part_info), typeid(platform::audio_source), typeid(platform::particle_emitter),
    };
    const platform::object& source = ship.owner();
    platform::object& ghost = s.clone(source, source.parent(), k_skip);
    ghost.set_name("call_ship_ghost");
    auto& cube = ghost.add<call_ship_cube>();
    if (auto* body = ghost.get<platform::rigid_body>()) body->set_kinematic(true);
    for (platform::collider* c : ghost.get_all_in_children<platform::collider>(true)) c->set_trigger(true);
    for (platform::mesh_renderer* r : ghost.get_all_in_children<platform::mesh_renderer>(true)) {
        for (size_t i = 0; i < r->material_count(); ++i) r->set_shared_material(ghost_material, i);
        cube.rends.emplace_back(r);
    }
    // Painting comes last, once rends is filled.
    cube.PaintToColor(k_call_ship_green);
    return cube;
}
