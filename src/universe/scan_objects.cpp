/*
 * Finds scannable objects around a point, names them, and notices when the player reaches a
 * special place. A scan button grants a scan, and a sphere made by make_scan_sphere then grows
 * frame by frame and passes what it overlaps to a callback. Separately, a distance activator
 * watches the camera and calls its listeners when the near state flips. A special place becomes
 * one of those listeners through its Init and passes arrivals on to its own callbacks.
 */
#include "universe/scan_objects.h"

#include <algorithm>

#include "texts/localizator.h"
#include "universe/mineral_objects.h"
#include "universe/resource_objects.h"

using platform::vec3;

std::string scan_text_for(const ScanedObject& s, const localizator* texts) {
    if (const auto* m = dynamic_cast<const mineral*>(&s)) {
        // Without texts, or when they hold no entry for this material, the enum's own name is
        // shown.
        const RawMaterialTexts* t = texts ? texts->GetRawMaterialTexts(m->raw_material) : nullptr;
        return t ? std::string(t->item_name) : std::string(save_enum_name(m->raw_material));
    }
    if (const auto* p = dynamic_cast<const planet_object*>(&s))
        return texts ? std::string(texts->GetPlanetObjectText(p->object_type)) : "PlanetObject";
    if (const auto* r = dynamic_cast<const recourse_object*>(&s))
        return texts ? std::string(texts->GetResourceObjectText(r->obj_type)) : "ResourceObject";
    return "object_name";
}

void object_scaner_shpere::Init(std::function<void(ScanedObject&)> found) {
    on_found = std::move(found);
    inited = true;
}

void object_scaner_shpere::on_update(float dt) {
    timer += dt;
    // Clamped so that a long last frame cannot overshoot max_scale. With the defaults, a timer of
    // 0.5 gives t = 0.25, a scale of 500 and a query radius of 250.
    const float t = std::min(timer / scale_time, 1.0f);
    const float scale = max_scale * t;
    owner().set_local_scale(vec3(scale));
    if (auto* r = owner().get<platform::mesh_renderer>())
        if (platform::material* m = r->get_material())
            m->set_color("_Color", {color.r, color.g, color.b, color.a * (1.0f - t)});
    if (inited && on_found) {
        if (auto* world = platform::physics_world::of(owner_scene())) {
            // The ball's mesh has radius 0.5: the scale is its diameter.
            for (platform::object* o : world->overlap_sphere(owner().position(), scale * 0.5f,
                                                             platform::layer_bit(k_layer_scannable))) {
                ScanedObject* s = o->get_in_parent<ScanedObject>();
                // An object skipped here is not remembered, so it can still be reported if
                // can_scan turns true while the sphere grows.
                if (!s || !s->can_scan) continue;
                // The overlap returns the same objects again on later frames, and several
                // colliders may lead to one ScanedObject, so m_found keeps each to a single
                // report.
                const bool seen =
                    std::any_of(m_found.begin(), m_found.end(), [s](const auto& w) { return w.get() == s; });
                if (seen) continue;
                m_found.emplace_back(s);
                on_found(*s);
            }
        }
    }
    // Comes after the query, so the last frame still searches at full size.
    if (timer >= scale_time) owner_scene().destroy(owner());
}

object_scaner_shpere& make_scan_sphere(platform::scene& s, const vec3& at,
                                       std::function<void(ScanedObject&)> on_found,
                                       const platform::shader_registry* shaders) {
    platform::object& o = s.create("object_scaner_shpere");
    o.set_position_and_rotation(at, platform::identity_rotation());
    o.set_local_scale(vec3(0.0f));
    auto& sphere = o.add<object_scaner_shpere>();
    if (const platform::shader* sh = shaders ? shaders->find("Velmora/Transparent") : nullptr) {
        auto& r = o.add<platform::mesh_renderer>();
        r.set_mesh(platform::mesh::make_uv_sphere(0.5f, 32, 16));
        auto m = std::make_unique<platform::material>(*sh);
        m->set_color("_Color", sphere.color);
        m->set_cull(platform::cull_mode::off);  // seen from inside
        r.set_material(std::move(m));
    }
    sphere.Init(std::move(on_found));
    return sphere;
}

bool scan_button::ScanForObjects() {
    if (!interactable) return false;
    interactable = false;
    timer = 0.0f;
    return true;
}

void scan_button::Update(float dt) {
    if (interactable) return;
    timer += dt;
    if (timer >= reload_time) {
        timer = 0.0f;
        interactable = true;
    }
}

void distanse_activator::on_update(float) {
    platform::object* c = camera.get();
    if (!c) return;
    // Exactly `dist` away counts as far. Because is_active starts false, nothing is called until
    // the camera first comes near, and objs keep the state they were given until then.
    const bool near = glm::length(owner().position() - c->position()) < dist;
    if (near == is_active) return;
    is_active = near;
    for (auto& o : objs)
        if (platform::object* obj = o.get()) obj->set_active(near);
    // A listener must not add to LODEvent while it is being called, as growing the vector would
    // invalidate this loop.
    for (auto& fn : LODEvent)
        if (fn) fn(near);
}

void planet_object::Init() {
    if (m_subscribed) return;
    if (auto* a = owner().get<distanse_activator>()) {
        // Set only once an activator is found, so an Init that came before the activator was added
        // can be repeated.
        m_subscribed = true;
        platform::weak<planet_object> self(this);
        a->LODEvent.push_back([self](bool b) {
            if (planet_object* p = self.get()) p->PlayerOnPlace(b);
        });
    }
}

void planet_object::PlayerOnPlace(bool in_place) {
    // Stored before the callbacks run because arrival handlers read it. Leaving only clears the
    // flag and announces nothing.
    player_in_place = in_place;
    if (!in_place) return;
    if (show_place) show_place(object_type);
    if (on_arrival) on_arrival(*this);
}
