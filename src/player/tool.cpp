/*
 * Turns a held button into damage: Shoot arms the tool and stores the camera, then on_update casts
 * a ray from that camera, draws the beam to where it ends and tracks the destructible it meets.
 * With a crafter tech the target is damaged once the timer allows, and its health goes to the
 * HitDestructable listeners. The scanner at the end works apart from the tool, with its own ray
 * and its own listeners. on_create has to run before Shoot, as it finds the parts the beam is
 * shown with.
 */
#include "player/tool.h"

#include "platform/log.h"

using platform::vec3;

void tool::on_create() {
    shoot_point = owner().find_child("sp");
    shoot_effect = owner().find_child("shoot_effect");
    line = owner().get<platform::line_renderer>();
    // A source assigned beforehand wins over the owner's own.
    if (!sound) sound = owner().get<platform::audio_source>();
    show_beam(false);
}

void tool::SetTechs(const std::vector<std::shared_ptr<Item>>& techs) {
    cur_tech.clear();
    for (const auto& t : techs) {
        // The kind check is what makes the static cast valid. Order is kept, so the first ToolTech
        // in the list becomes the one in use.
        if (t && t->kind() == save_kind::ToolTech) cur_tech.push_back(std::static_pointer_cast<ToolTech>(t));
    }
}

void tool::raise(const Health* h) {
    for (auto& fn : HitDestructable)
        if (fn) fn(h);
}

void tool::forget_target(bool tell) {
    // Read before the reset, so that calls made while nothing is targeted, as on each frame the
    // beam misses, stay silent.
    const bool had = temp_desructable.bound;
    temp_desructable.reset();
    temp_destructable_obj.reset();
    if (tell && had) raise(nullptr);
}

void tool::show_beam(bool on) {
    if (auto* l = line.get()) l->set_enabled(on);
    if (platform::object* e = shoot_effect.get()) e->set_active(on);
}

void tool::Shoot(bool b, platform::object* cam) {
    camera = cam;
    // Without a tech the tool is inert: no beam, no sound, no target.
    const bool usable = b && tech_in_use();
    is_shoot = usable;
    show_beam(usable);
    if (usable) {
        if (auto* s = sound.get(); s && crafter_sound.valid()) {
            s->set_clip(crafter_sound);
            s->set_loop(true);
            s->play();
        }
    } else {
        if (auto* s = sound.get()) s->stop();
        forget_target(true);
    }
}

void tool::on_update(float dt) {
    const ToolTech* tech = tech_in_use();
    platform::object* cam = camera.get();
    if (!is_shoot || !tech || !cam) return;

    // A target destroyed since the last frame (mined, gathered) is gone now.
    if (temp_desructable.lost()) forget_target(true);

    const vec3 origin = cam->position();
    const vec3 forward = cam->forward();
    const float reach = tech->shoot_lengh;
    ray_end_pos = origin + forward * reach;
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    // No physics world or a reach of 0 counts as a miss, which hides the effect and lets the
    // target go.
    const auto hit = world && reach > 0.0f
                         ? world->raycast(origin, forward, reach, ray_mask, platform::trigger_policy::ignore)
                         : std::nullopt;
    platform::object* effect = shoot_effect.get();
    if (hit) {
        ray_end_pos = hit->point;
        if (effect) {
            effect->set_position(hit->point);
            effect->set_active(true);
        }
        if (tech->tech_type == ToolTechType::crafter) {
            weak_role<IDestructable> d = find_role_in_parents<IDestructable>(hit->target);
            if (!d) {
                // Something solid that cannot be damaged is in the way: the
                // target behind it is out of the beam.
                forget_target(true);
            } else if (!(d == temp_desructable)) {
                temp_desructable = d;
                temp_destructable_obj = d.component() ? &d.component()->owner() : nullptr;
            }
        }
    } else {
        if (effect && effect->active_self()) effect->set_active(false);
        forget_target(true);
    }
    if (auto* l = line.get()) {
        const platform::object* sp = shoot_point.get();
        const vec3 from = sp ? sp->position() : owner().position();
        l->points = {from, ray_end_pos};
        // The far end widens with the distance, so the beam keeps about the
        // same width on screen wherever it lands: a few pixels on a phone.
        l->end_width = std::max(k_beam_width, glm::distance(origin, ray_end_pos) * k_beam_spread);
    }

    if (tech->tech_type != ToolTechType::crafter || !temp_desructable.get()) return;
    timer += dt;
    if (timer < time) return;
    IDestructable* target = temp_desructable.get();
    platform::object* obj = temp_destructable_obj.get();
    // Taken before AddDamage, since the hit may destroy the object.
    const vec3 where = obj ? obj->position() : ray_end_pos;
    const Health h = target->AddDamage(tech->damage);
    if (h.cur_heath <= 0) {
        // Cleared without forget_target, so listeners learn of the break from the final health
        // raised below, not from a null.
        temp_desructable.reset();
        temp_destructable_obj.reset();
        ++m_breaks;
        if (owner_scene().has_template(break_effect)) {
            platform::object& e = owner_scene().instantiate(break_effect);
            e.set_position_and_rotation(where, platform::identity_rotation());
        } else {
            platform::make_burst_effect(owner_scene(), where, {1.0f, 0.8f, 0.4f, 1.0f}, 40);
        }
    }
    // The pointer is to a local, so a listener must copy what it wants to keep.
    raise(&h);
}

void interactable_scaner::on_update(float) {
    const auto kids = owner().children();
    platform::object& from = kids.empty() ? owner() : *kids.front();
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    weak_role<Iinteractable> found;
    if (world) {
        if (const auto hit = world->raycast(from.position(), from.forward(), scaner_length, all_layers,
                                            platform::trigger_policy::ignore))
            found = find_role_in_parents<Iinteractable>(hit->target);
    }
    // The one found last was destroyed: that is a change too.
    if (found == m_last && !m_last.lost()) return;
    // Nothing found and nothing remembered is no change. A destroyed find is still bound, so it
    // gets past here and is reported as null.
    if (!found && !m_last.bound) return;
    // Stored before the callbacks, so a listener that calls last() sees the new one.
    m_last = found;
    for (auto& fn : InteractableFind)
        if (fn) fn(found.get());
}
