/*
 * Runs the ship's guns from data file to impact. The looks are parsed and checked, then
 * register_weapon_templates turns each into a scene template that builds a gun or bullet object.
 * Every frame a gun steps its shot_clock; when that reports a shot, the gun aims along its aim
 * object and spawns a bullet template from its muzzle. The bullet then searches the path ahead of
 * it each frame and deals damage once. Aim and bullet share stops_shot, so a gun aims at what its
 * bullet can hit.
 */
#include "ship/ship_weapons.h"

#include <algorithm>
#include <cmath>

#include "items/item_catalogue.h"
#include "platform/data_folder.h"
#include "platform/json_lines.h"
#include "platform/log.h"
#include "platform/record_reader.h"
#include "save/interaction.h"
#include "ship/spaceship.h"

using platform::object;
using platform::vec3;
using platform::vec4;

// --- rules ---------------------------------------------------------------------------

std::optional<int> TriggerWeapon(std::int32_t& cur_weapon, int count) {
    // With no weapons the stored index stays as it is. An index out of range, such as 5 with 3
    // weapons, falls back to 0 and is written back to the caller.
    if (count <= 0) return std::nullopt;
    if (cur_weapon < 0 || cur_weapon >= count) cur_weapon = 0;
    return cur_weapon;
}

// Steps round the list: with 3 weapons 0, 1, 2 is followed by 0. A negative or too large index
// also goes to 0.
std::optional<int> NextWeapon(std::int32_t& cur_weapon, int count) {
    if (count <= 0) return std::nullopt;
    cur_weapon = cur_weapon + 1 >= count || cur_weapon < 0 ? 0 : cur_weapon + 1;
    return cur_weapon;
}

// Returns true on the step that starts a shot, so a press fires at once and the wait comes after.
// With shoot_time 0.25 and steps of 0.1 it fires on step 1, reaches 0.3 on step 3 and fires again
// on step 4; the overshoot is dropped. A step yields at most one shot, however long it is. The
// wait runs on after the trigger is released, so quick tapping can't beat the rate.
bool shot_clock::Step(float dt, WaponType type) {
    bool fired = false;
    if (shoot && type == WaponType::autoshot && !is_shooting) {
        is_shooting = true;
        fired = true;
    }
    if (is_shooting) {
        timer += dt;
        if (timer >= shoot_time) {
            is_shooting = false;
            timer = 0.0f;
        }
    }
    return fired;
}

// Picks the nearest hit that isn't passed through, so the hits may come in any order. Hits without
// a target are dropped before `passes` is called, which lets it dereference the target.
vec3 AimPoint(std::span<const platform::raycast_hit> hits,
              const std::function<bool(const platform::raycast_hit&)>& passes, const vec3& fallback) {
    const platform::raycast_hit* best = nullptr;
    for (const platform::raycast_hit& h : hits) {
        if (!h.target || (passes && passes(h))) continue;
        if (!best || h.distance < best->distance) best = &h;
    }
    return best ? best->point : fallback;
}

// --- bullet --------------------------------------------------------------------------

namespace {

// Whether meeting `o` (through collider `c`, when known) ends a shot's
// flight. Never the firing ship; something to wear down even as a trigger
// (a rock during a fast move); other trigger volumes (a station's entrance,
// a base's anchors) are air.
bool stops_shot(object& o, const platform::collider* c, const object* shooter) {
    // This test has to come first: the ship's own hull has colliders that would otherwise end the
    // shot at the muzzle.
    if (shooter && (&o == shooter || o.is_descendant_of(*shooter))) return false;
    if (find_role_in_parents<IDestructable>(&o)) return true;
    if (c) return !c->is_trigger();
    // Without a known collider, one solid collider on the object itself is enough to stop the
    // shot.
    for (const platform::collider* oc : o.get_all<platform::collider>())
        if (!oc->is_trigger()) return true;
    return false;
}

}  // namespace

// Limits the flight of a bullet that meets nothing.
void bullet::on_start() {
    owner_scene().destroy_after(owner(), life);
}

// Looks along this frame's path before moving. At speed 400 and a dt of 0.02 the bullet jumps 8
// units, so testing just its new position would let it pass through a thin wall.
void bullet::on_update(float dt) {
    if (m_done) return;
    object& o = owner();
    const vec3 from = o.position();
    const vec3 dir = o.forward();
    const float step = speed * dt;
    if (platform::physics_world* w = platform::physics_world::of(owner_scene())) {
        const auto hits = w->raycast_all(from, dir, step, mask, platform::trigger_policy::collide);
        const platform::raycast_hit* first = nullptr;
        for (const platform::raycast_hit& h : hits)
            if (h.target && stops_shot(*h.target, h.hit_collider, shooter.get()) &&
                (!first || h.distance < first->distance))
                first = &h;
        // The bullet isn't moved on a hit; the impact is placed at the point the ray found.
        if (first) {
            hit(*first->target, first->point);
            return;
        }
    }
    o.set_position(from + dir * step);
    if (auto* line = o.get<platform::line_renderer>()) {
        const vec3 at = o.position();
        // The trail is four times this frame's travel, capped at trail_length: a step of 0.5 gives
        // 2.01, a step of 8 would give 32.01 and is usually cut. The extra 0.01 keeps the line
        // from having no length when the bullet stands still.
        line->points = {at, at - dir * std::min(trail_length, glm::length(at - from) * 4.0f + 0.01f)};
    }
}

// The second way to hit, for things that touch the bullet outside its own ray test. Bullets ignore
// one another, and the impact is placed at the bullet because no contact point is known.
void bullet::on_trigger_enter(object& other) {
    if (!m_done && !other.get_in_parent<bullet>() && stops_shot(other, nullptr, shooter.get()))
        hit(other, owner().position());
}

// Ends the flight: marks the bullet as spent, shows the flash, deals the damage and destroys the
// bullet. Both callers test m_done first, so the damage is dealt once even if a trigger event
// follows the ray hit.
void bullet::hit(object& other, const vec3& at) {
    m_done = true;
    hit_object = &other;
    // An impact flash where it struck, in the same frame as the world.
    platform::scene& s = owner_scene();
    // The flash hangs beside the bullet, not under it, so that it outlives the bullet destroyed
    // below.
    object& fx = s.create("bullet_impact", owner().parent());
    fx.set_position(at);
    fx.set_rotation(platform::look_rotation(-owner().forward(), owner().up()));
    auto& p = fx.add<platform::particle_emitter>();
    // No steady stream: the single emit(30) makes the whole burst. The particles live 0.5, well
    // within the 1.0 after which the object is removed.
    p.emitting = false;
    p.speed = 14.0f;
    p.spread_degrees = 100.0f;
    p.lifetime = 0.5f;
    p.start_size = 5.0f;
    p.end_size = 0.6f;
    p.start_color = impact_color;
    p.end_color = vec4(impact_color.r, impact_color.g * 0.5f, impact_color.b * 0.3f, 0.0f);
    p.max_particles = 30;
    p.emit(30);
    s.destroy_after(fx, 1.0f);
    if (IDestructable* d = find_role_in_parents<IDestructable>(&other).get()) d->AddDamage(damage);
    s.destroy(owner());
}

// --- gun -----------------------------------------------------------------------------

vec3 spaceship_weapon::AimAt() const {
    // Aims from the aim object if one is set, else from the gun itself. When nothing stops the
    // ray, or there is no physics world, the result is the point shoot_dist ahead.
    const object* from = aim.get();
    const object& gun = owner();
    const vec3 origin = from ? from->position() : gun.position();
    const vec3 dir = from ? from->forward() : gun.forward();
    const vec3 fallback = origin + dir * shoot_dist;
    platform::physics_world* w = platform::physics_world::of(owner_scene());
    if (!w) return fallback;
    // The bullet layer is masked out, so shots already in flight don't catch the aim.
    const auto hits = w->raycast_all(origin, dir, shoot_dist, ~platform::layer_bit(k_layer_bullet),
                                     platform::trigger_policy::collide);
    // The aim passes what the bullet would pass.
    const spaceship* s = ship.get();
    const object* hull = s ? &s->owner() : nullptr;
    return AimPoint(
        hits, [hull](const platform::raycast_hit& h) { return !stops_shot(*h.target, h.hit_collider, hull); },
        fallback);
}

// The ray is refreshed every frame while the trigger is held, so its end follows the aim. A ray
// gun never fires through the clock, which answers to autoshot alone.
void spaceship_weapon::on_update(float dt) {
    if (clock.Step(dt, weapon_type)) fire();
    show_ray(weapon_type == WaponType::ray && clock.shoot);
}

// Releases the trigger, so a gun that is enabled again doesn't go on shooting by itself. A wait
// already begun is kept in the clock.
void spaceship_weapon::on_disable() {
    clock.shoot = false;
    show_ray(false);
}

// Spawns one bullet from the muzzle, or from the gun's own position if it has no muzzle child. If
// the template isn't registered nothing happens, though the clock has already started its wait.
void spaceship_weapon::fire() {
    platform::scene& s = owner_scene();
    if (bullet_template.empty() || !s.has_template(bullet_template)) return;
    const object& gun = owner();
    const object* muzzle = gun.find_child("muzzle");
    const vec3 from = muzzle ? muzzle->position() : gun.position();
    // The direction runs from the muzzle to the aimed point, not along the gun, so guns mounted
    // off to the side converge on the target. If the two points nearly coincide there is no
    // direction to normalize, and the gun's forward is used.
    vec3 dir = AimAt() - from;
    dir = glm::length(dir) > 1e-3f ? glm::normalize(dir) : gun.forward();
    object& b = s.instantiate(bullet_template, bullet_root.get());
    b.set_position_and_rotation(from, platform::look_rotation(dir, gun.up()));
    if (bullet* bl = b.get<bullet>()) {
        // Without the shooter, stops_shot couldn't tell the firing ship's hull from a target.
        if (const spaceship* sp = ship.get()) bl->shooter = &sp->owner();
    }
    ++shots;
    if (muzzle)
        if (auto* flash = muzzle->get<platform::particle_emitter>()) flash->emit(8);
    if (const spaceship* sp = ship.get())
        if (platform::audio_source* a = sp->engine.get()) a->play_one_shot(shoot_sound);
}

// Does nothing on guns without a "ray" child, which the gun template adds for the ray type alone.
// The end points are worked out only while the ray is shown, which spares the aim's raycast
// otherwise.
void spaceship_weapon::show_ray(bool on) {
    object* ray = owner().find_child("ray");
    if (!ray) return;
    ray->set_active(on);
    if (!on) return;
    if (auto* line = ray->get<platform::line_renderer>()) line->points = {owner().position(), AimAt()};
}

// --- looks ---------------------------------------------------------------------------

const gun_look* weapon_looks::gun(std::string_view id) const {
    // The result points into guns, so it must not be kept past a change of that vector.
    for (const gun_look& g : guns)
        if (g.id == id) return &g;
    return nullptr;
}

namespace {

using platform::json::kind;
using platform::json::value;

std::optional<WaponType> weapon_type_from_name(std::string_view name) {
    if (name == "autoshot") return WaponType::autoshot;
    if (name == "ray") return WaponType::ray;
    return std::nullopt;
}

// `bullets`: the ids of the file's bullet records, sound or not (a broken
// bullet is reported once, not again by every gun that fires it).
void read_gun(platform::record_reader& r, weapon_looks& out, const std::vector<std::string>& bullets) {
    gun_look g;
    g.id = r.id();
    // Read before the bullet, because the type decides whether a bullet is required.
    r.enumeration("weapon_type", g.weapon_type, weapon_type_from_name, "weapon type (autoshot or ray)");
    // A ray gun fires no bullets; an autoshot gun needs one.
    if (r.text("bullet", g.bullet, g.weapon_type == WaponType::autoshot, true) &&
        std::find(bullets.begin(), bullets.end(), g.bullet) == bullets.end())
        r.fail(*r.take("bullet", true), "bullet", platform::cat("'", g.bullet, "' is no bullet of the file"));
    r.number("shoot_dist", g.shoot_dist, true, 1.0f, 5000.0f);
    r.number("shoot_time", g.shoot_time, true, 0.02f, 10.0f);
    r.text("shoot_sound", g.shoot_sound, false, true);  // none stays silent
    r.number("length", g.length, true, 0.2f, 20.0f);
    r.numbers<4>("color", g.color, true, 0.0f, 1.0f);
    r.numbers<4>("accent", g.accent, true, 0.0f, 1.0f);
    r.finish();
    if (r.good()) out.guns.push_back(std::move(g));
}

// Every field is required, and a bullet with any error is left out of the looks.
void read_bullet(platform::record_reader& r, weapon_looks& out) {
    bullet_look b;
    b.id = r.id();
    r.number("speed", b.speed, true, 1.0f, 10000.0f);
    r.integer("damage", b.damage, true, 0, 1000000);
    r.number("life", b.life, true, 0.05f, 30.0f);
    r.number("radius", b.radius, true, 0.01f, 10.0f);
    r.number("trail", b.trail, true, 0.0f, 100.0f);
    r.numbers<4>("color", b.color, true, 0.0f, 1.0f);
    r.numbers<4>("impact_color", b.impact_color, true, 0.0f, 1.0f);
    r.finish();
    if (r.good()) out.bullets.push_back(std::move(b));
}

}  // namespace

// Returns whatever could be read along with the errors, so callers must look at errors before
// relying on the lists.
weapon_looks parse_weapon_looks(std::string_view text, std::string_view file) {
    weapon_looks out;
    const auto root = platform::parse_data_object(text, file, out.errors);
    if (!root) return out;
    platform::record_errors errors(file, out.errors);
    platform::record_reader top(errors, *root, "weapons");
    // Guns and bullets are both templates: one name space. Bullets first, so
    // that each gun's bullet can be checked as it is read.
    std::vector<std::string> ids;
    top.records("bullets", true, "id", ids, [&](platform::record_reader& r) { read_bullet(r, out); });
    // Copied before the guns add their own ids to the shared list; otherwise a gun could name
    // another gun as its bullet unnoticed.
    const std::vector<std::string> bullet_ids = ids;
    top.records("guns", true, "id", ids, [&](platform::record_reader& r) { read_gun(r, out, bullet_ids); });
    top.finish();
    return out;
}

weapon_looks load_weapon_looks(const std::filesystem::path& file) {
    return platform::load_data_file<weapon_looks>(file, parse_weapon_looks);
}

const weapon_looks& shipped_weapon_looks() {
    // Loaded and logged once, on first use. The looks are returned even when there were errors,
    // without the broken records.
    static const weapon_looks looks = [] {
        weapon_looks l = load_weapon_looks(platform::shipped_data_folder() / "ship" / "weapons.json");
        for (const std::string& e : l.errors) platform::log_error(e);
        return l;
    }();
    return looks;
}

std::vector<std::string> check_weapon_objs(const item_catalogue& catalogue, const weapon_looks& looks,
                                           std::string_view catalogue_file) {
    std::vector<std::string> out;
    for (const SpaceshipTechData& d : catalogue.spaceship_techs_datas) {
        if (!d.is_weapon || looks.gun(d.weapon_obj)) continue;
        out.push_back(platform::cat(catalogue_file, ":1: record 'spaceship_techs_datas/",
                                    save_enum_name(d.tech_type), "': weapon_obj: '", d.weapon_obj,
                                    "' is no gun of data/ship/weapons.json"));
    }
    return out;
}

// --- templates -----------------------------------------------------------------------

namespace {

// What every gun or bullet of one look draws with.
struct look_assets {
    // Renderers are given raw pointers to these, so the shared pointers must live on. The template
    // functions capture a copy, which keeps them alive as long as the template is held.
    std::shared_ptr<platform::mesh> body, barrel, glow;
    std::shared_ptr<platform::material> body_mat, accent_mat, glow_mat;
};

std::shared_ptr<platform::material> lit_material(const platform::shader* sh, const vec4& c) {
    if (!sh) return nullptr;
    auto m = std::make_shared<platform::material>(*sh);
    m->set_color("_Color", c);
    return m;
}

// A missing mesh or material means no renderer, so the object is still built when there are no
// shaders.
void draw_part(object& o, const std::shared_ptr<platform::mesh>& m,
               const std::shared_ptr<platform::material>& mat) {
    if (!m || !mat) return;
    auto& r = o.add<platform::mesh_renderer>();
    r.set_shared_mesh(m.get());
    r.set_shared_material(mat.get());
}

}  // namespace

// Registers one template per gun and per bullet, under the ids that fire() and the catalogue use.
// Audio and shaders may both be null: the objects then work without sound or meshes.
void register_weapon_templates(platform::scene& s, const weapon_looks& looks, platform::audio_device* audio,
                               const platform::shader_registry* shaders) {
    const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr;
    const platform::shader* unlit = shaders ? shaders->find("Velmora/Unlit") : nullptr;
    for (const gun_look& g : looks.guns) {
        look_assets a;
        if (lit) {
            a.body = std::shared_ptr<platform::mesh>(platform::mesh::make_rounded_cube(1.0f, 0.25f, 2));
            a.barrel = std::shared_ptr<platform::mesh>(platform::mesh::make_cube(1.0f));
            a.glow = std::shared_ptr<platform::mesh>(platform::mesh::make_uv_sphere(0.5f, 12, 8));
        }
        a.body_mat = lit_material(lit, g.color);
        a.accent_mat = lit_material(lit, g.accent);
        a.glow_mat = lit_material(unlit, g.accent);
        const platform::clip_handle sound = audio ? audio->find_clip(g.shoot_sound) : platform::clip_handle{};
        // Everything is captured by value, because the function runs at each later instantiation,
        // when `looks` may be gone.
        s.register_template(g.id, [g, a, sound](object& o) {
            platform::scene& sc = o.owner_scene();
            // A housing on the mount, a barrel reaching forward, a glowing muzzle.
            object& housing = sc.create("housing", &o);
            // All measures scale with the length. For length 2 the housing is 1.0 long, the barrel
            // runs from 0.2 to 1.6 along z, and the muzzle sits at 1.7, just past its end.
            housing.set_local_scale({g.length * 0.35f, g.length * 0.25f, g.length * 0.5f});
            draw_part(housing, a.body, a.body_mat);
            object& barrel = sc.create("barrel", &o);
            barrel.set_local_position({0.0f, 0.0f, g.length * 0.45f});
            barrel.set_local_scale({g.length * 0.1f, g.length * 0.1f, g.length * 0.7f});
            draw_part(barrel, a.barrel, a.accent_mat);
            // fire() finds this child by its name, and show_ray does the same with "ray", so
            // neither name can change alone.
            object& muzzle = sc.create("muzzle", &o);
            muzzle.set_local_position({0.0f, 0.0f, g.length * 0.85f});
            object& glow = sc.create("glow", &muzzle);
            glow.set_local_scale(vec3(g.length * 0.16f));
            draw_part(glow, a.glow, a.glow_mat);
            auto& flash = muzzle.add<platform::particle_emitter>();
            flash.emitting = false;
            flash.speed = 8.0f;
            flash.spread_degrees = 25.0f;
            flash.lifetime = 0.12f;
            flash.start_size = g.length * 0.5f;
            flash.end_size = g.length * 0.1f;
            flash.start_color = g.accent;
            flash.end_color = vec4(g.accent.r, g.accent.g, g.accent.b, 0.0f);
            flash.max_particles = 16;
            if (g.weapon_type == WaponType::ray) {
                object& ray = sc.create("ray", &o);
                auto& line = ray.add<platform::line_renderer>();
                line.start_width = g.length * 0.12f;
                line.end_width = g.length * 0.06f;
                line.start_color = g.accent;
                line.end_color = vec4(g.accent.r, g.accent.g, g.accent.b, 0.3f);
                // Starts hidden; show_ray switches it on while the trigger is held.
                ray.set_active(false);
            }
            // The ship, the aim object and the bullet root aren't set here, since a template knows
            // nothing of its mount. AimAt and fire cope with their absence.
            spaceship_weapon w;
            w.weapon_type = g.weapon_type;
            w.bullet_template = g.bullet;
            w.shoot_dist = g.shoot_dist;
            w.clock.shoot_time = g.shoot_time;
            w.shoot_sound = sound;
            o.add<spaceship_weapon>(std::move(w));
        });
    }
    for (const bullet_look& b : looks.bullets) {
        look_assets a;
        if (unlit) a.glow = std::shared_ptr<platform::mesh>(platform::mesh::make_uv_sphere(0.5f, 10, 6));
        a.glow_mat = lit_material(unlit, b.color);
        s.register_template(b.id, [b, a](object& o) {
            o.set_layer(k_layer_bullet);
            object& head = o.owner_scene().create("head", &o);
            head.set_layer(k_layer_bullet);
            // The sphere mesh has radius 0.5, so a scale of twice the radius fits it to the
            // collider: for 0.3 the scale is 0.6 and the drawn radius 0.3.
            head.set_local_scale(vec3(b.radius * 2.0f));
            draw_part(head, a.glow, a.glow_mat);
            auto& line = o.add<platform::line_renderer>();
            line.start_width = b.radius * 2.2f;
            line.end_width = 0.0f;
            line.start_color = b.color;
            line.end_color = vec4(b.color.r, b.color.g, b.color.b, 0.0f);
            // Kinematic and without gravity, because on_update sets the position itself. The
            // collider is a trigger, so the bullet reports contacts without pushing what it
            // touches.
            auto& body = o.add<platform::rigid_body>(0.1f, platform::body_kind::kinematic);
            body.set_use_gravity(false);
            o.add<platform::sphere_collider>(b.radius).set_trigger(true);
            bullet bl;
            bl.speed = b.speed;
            bl.damage = b.damage;
            bl.life = b.life;
            bl.trail_length = b.trail;
            bl.impact_color = b.impact_color;
            o.add<bullet>(std::move(bl));
        });
    }
}
