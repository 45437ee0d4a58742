/*
 * Joins the flight rules held in `flight` to a ship's scene object: its body, sounds, flames,
 * dust, legs and guns. Each fixed step copies the object's pose into flight, steps it, hands the
 * new pose back and turns the returned event bits into effects and callbacks in handle. StartToFly
 * and StartLanding ask flight first and change the scene only when it agrees. cur_planet and
 * temp_station decide whether taking off and leaving the ship work against a planet or a station.
 * Init comes first, since it finds the children the other methods use.
 */
#include "ship/spaceship.h"

#include <algorithm>

#include "items/item_catalogue.h"
#include "platform/log.h"
#include "player/planet_ground.h"
#include "ship/fast_move_effect.h"
#include "ship/space_station.h"
#include "terrain/planet_body.h"

using platform::object;
using platform::quat;
using platform::vec3;

namespace {

// A generated planet body as the flight sees it.
class body_probe final : public flight_planet {
public:
    explicit body_probe(planet& p) : m_p(p) {}
    vec3 center() const override { return m_p.center(); }
    float planet_dist(const vec3& ship) const override {
        // The result is the height above surface_heigh as a fraction of the atmosphere's depth: 0
        // at that height, 1 at the upper edge, negative below. With a surface of 1000 and an
        // atmosphere of 200, a ship 1140 from the centre gives 0.7. The lower bound of 1 prevents
        // a division by zero.
        const float region = std::max(m_p.atmosphere_dist, 1.0f);
        return (glm::length(ship - center()) - m_p.planet_data.surface_heigh) / region;
    }
    surface_hit surface(const vec3& dir, bool water_filter) const override {
        const RayHitPos h = m_p.GetPosOnPlanet(dir, water_filter);
        // A usable normal has length 1, so 0.5 tells it from a zero one, for which the direction
        // away from the centre is taken instead.
        const vec3 n = glm::length(h.normal) > 0.5f ? h.normal : platform::normalized(h.point - center());
        return {h.point, n};
    }
    float water_level() const override {
        return m_p.planet_data.has_water ? m_p.planet_data.water_level : 0.0f;
    }

private:
    planet& m_p;
};

// A plain ball (a planet without a generated body).
class ground_probe final : public flight_planet {
public:
    explicit ground_probe(planet_ground& g) : m_g(g) {}
    vec3 center() const override { return m_g.center(); }
    float planet_dist(const vec3& ship) const override {
        // GetPosOnSphere gives an offset from the centre, so its length is the ground's radius
        // under the ship. The region is 5 percent of that radius: at 1000 it is 50 deep, and a
        // ship 1035 from the centre gives 0.7.
        const float r = glm::length(m_g.GetPosOnSphere(ship - center()));
        return (glm::length(ship - center()) - r) / std::max(r * 0.05f, 1.0f);
    }
    surface_hit surface(const vec3& dir, bool water_filter) const override {
        vec3 p = m_g.GetPosOnSphere(dir);
        // Where the ground lies below the water level, the point is raised to the water's surface
        // along the same direction; without the filter the ground under the water is returned.
        if (water_filter && m_g.water_level() > glm::length(p))
            p = platform::normalized(dir) * m_g.water_level();
        return {center() + p, platform::normalized(dir)};
    }
    float water_level() const override { return m_g.water_level(); }

private:
    planet_ground& m_g;
};

// Ray casts that never meet the ship itself or trigger volumes.
class physics_rays final : public flight_world {
public:
    physics_rays(platform::physics_world* w, platform::layer_mask mask) : m_w(w), m_mask(mask) {}
    std::optional<surface_hit> ray(const vec3& o, const vec3& d, float length) override {
        // Without a physics world every ray counts as a miss. Keeping clear of the ship rests on
        // the mask alone, so whoever builds this must leave the ship's layer out of it.
        if (!m_w) return std::nullopt;
        const auto hit = m_w->raycast(o, d, length, m_mask, platform::trigger_policy::ignore);
        if (!hit) return std::nullopt;
        return surface_hit{hit->point, hit->normal};
    }

private:
    platform::physics_world* m_w;
    platform::layer_mask m_mask;
};

bool is_planet(const object& o) {
    return o.get<planet>() || o.get<planet_ground>();
}

std::vector<flight_pose> poses_of(const std::vector<platform::weak<object>>& ws) {
    // Waypoints that no longer exist are skipped, so the result can be shorter than the input, or
    // empty.
    std::vector<flight_pose> out;
    for (const auto& w : ws)
        if (const object* o = w.get()) out.push_back({o->position(), o->rotation()});
    return out;
}

// Returns the clip already stored under the name, so ships after the first share one set;
// otherwise the tones are synthesised and mixed into a single clip. The list must not be empty,
// because the mix starts from its first part.
platform::clip_handle clip(platform::audio_device& d, const char* name,
                           std::initializer_list<platform::synth_params> tones) {
    if (platform::clip_handle c = d.find_clip(name); d.clip_valid(c)) return c;
    std::vector<platform::sound_data> parts;
    for (const auto& t : tones) parts.push_back(platform::synthesize(t));
    platform::sound_data s = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) s = platform::mix(s, parts[i]);
    return d.create_clip(std::move(s), name);
}

platform::synth_params tone(platform::synth_wave w, float f, float to, float seconds, float amp, float attack,
                            float release, std::uint32_t seed = 1) {
    platform::synth_params p;
    p.wave = w;
    p.frequency = f;
    p.end_frequency = to;
    p.seconds = seconds;
    p.amplitude = amp;
    p.envelope.attack = attack;
    p.envelope.release = release;
    p.seed = seed;
    return p;
}

}  // namespace

// --- flames and gear -------------------------------------------------------------

void ship_tracer::OnOffTracer(bool b) {
    on = b;
    if (object* fire = owner().find_child("fire")) fire->set_active(b);
}

void ship_chassis::Open() {
    open = true;
}

void ship_chassis::Close() {
    open = false;
}

void ship_chassis::on_update(float dt) {
    const float target = open ? 1.0f : 0.0f;
    // The exact comparison works because the movement ends on the target itself, so a settled
    // chassis does nothing each frame. At 1.5 per second a full swing takes two thirds of a
    // second.
    if (m_extend == target) return;
    m_extend = platform::move_towards(m_extend, target, dt * 1.5f);
    // The legs fold up into the hull from the feet.
    float bottom = 0.0f;
    for (const object* c : owner().children())
        if (c->name() == "leg") bottom = std::max(bottom, c->local_scale().y);
    // The lift makes up for the length lost by scaling: legs 2 long at half extension get scale
    // 0.5 and y = 1, so a leg standing on the chassis origin keeps its top at 2 while its foot
    // rises to 1. The lower bound of 0.02 avoids a zero scale, which cannot be inverted. Both
    // calls replace the whole local scale and position, so any other authored values are lost.
    owner().set_local_scale({1.0f, std::max(m_extend, 0.02f), 1.0f});
    owner().set_local_position({0.0f, bottom * (1.0f - m_extend), 0.0f});
    // Folded away, the legs are not drawn at all.
    for (object* c : owner().children()) c->set_active(m_extend > 0.0f);
}

ship_sounds ship_sounds::make(platform::audio_device& d) {
    using w = platform::synth_wave;
    ship_sounds s;
    s.start_fly_sound = clip(
        d, "ship/start_fly",
        {tone(w::saw, 90, 260, 1.2f, 0.3f, 0.2f, 0.4f), tone(w::noise, 400, 0, 1.2f, 0.15f, 0.3f, 0.5f, 3)});
    // Zero attack and release keep the level even at both ends, so the clip repeats without a dip.
    s.fly_loop_sound = clip(
        d, "ship/fly_loop",
        {tone(w::saw, 110, 0, 2.0f, 0.18f, 0.0f, 0.0f), tone(w::noise, 300, 0, 2.0f, 0.08f, 0.0f, 0.0f, 5)});
    s.stop_fly_loop_sound = clip(d, "ship/stop_fly_loop", {tone(w::saw, 200, 80, 0.8f, 0.25f, 0.01f, 0.4f)});
    s.stop_fly_sound = clip(d, "ship/stop_fly",
                            {tone(w::noise, 120, 0, 0.4f, 0.3f, 0.005f, 0.3f, 9),
                             tone(w::sine, 70, 40, 0.4f, 0.3f, 0.005f, 0.3f)});
    s.player_in_sound = clip(d, "ship/player_in", {tone(w::triangle, 440, 660, 0.25f, 0.25f, 0.01f, 0.1f)});
    s.player_out_sound = clip(d, "ship/player_out", {tone(w::triangle, 660, 440, 0.25f, 0.25f, 0.01f, 0.1f)});
    s.enter_to_atmosphere_sound =
        clip(d, "ship/atmosphere", {tone(w::noise, 800, 0, 1.6f, 0.25f, 0.3f, 1.0f, 11)});
    // These three are only looked up, not synthesised, so they have to be in the device before
    // make runs.
    s.fast_move_start = d.find_clip("ship/fast_move_start");
    s.fast_move_loop = d.find_clip("ship/fast_move_loop");
    s.fast_move_end = d.find_clip("ship/fast_move_end");
    return s;
}

// --- the ship ------------------------------------------------------------------------

void spaceship::Init(ShipState cur_state) {
    // The children are found first because handle, further down, already uses the legs, dust and
    // engine for the events flight.Init returns. A missing child leaves its reference empty, which
    // the later methods check for.
    object& o = owner();
    out_pos = o.find_child("out_pos");
    weapon_pos = o.find_child("weapon_pos");
    camera_target = o.find_child("camera_target");
    landing_effect = o.find_child("landing_effect");
    amoshere_effect = o.find_child("amoshere_effect");
    if (object* s = o.find_child("engine_sound")) engine = s->get<platform::audio_source>();
    fast_move_fx = o.get_in_children<fast_move_effect>(true);
    chassis = o.get_in_children<ship_chassis>(true);
    // Emptied first so that a second Init does not list the same tracers twice.
    tracers.clear();
    for (ship_tracer* t : o.get_all_in_children<ship_tracer>(true)) tracers.emplace_back(t);
    flight.body = {o.position(), o.rotation()};
    handle(flight.Init(cur_state));
    if (flight.state == ShipState::fly) set_flames(true);
}

void spaceship::SetRotation(const quat& q) {
    // Both copies must change: on_fixed reads the pose back from the object, so a rotation set in
    // flight alone would be lost at the next step.
    flight.SetRotation(q);
    owner().set_rotation(q);
}

void spaceship::SetInOrbit(bool b, object& region) {
    flight.near_orbit = b;
    if (is_planet(region)) {
        cur_planet = b ? &region : nullptr;
        // The entry effect and sound are for a ship that flies in; one that is already standing in
        // the region when it is told of it gets neither.
        if (b && flight.state == ShipState::fly) {
            if (object* e = amoshere_effect.get())
                if (auto* p = e->get<platform::particle_emitter>()) p->emitting = true;
            if (platform::audio_source* a = engine.get()) a->play_one_shot(sounds.enter_to_atmosphere_sound);
        }
    } else if (!b) {
        cur_planet.reset();
    }
    // At a station the planet is cleared, so probe() returns null and OutFromShip looks for a deck
    // instead of the ground. The lane call makes a ship that rests on a waypoint the holder of
    // that lane.
    if (space_station* st = region.get<space_station>()) {
        temp_station = st;
        st->GetLandingPathForShip(*this, owner().position());
        cur_planet.reset();
    }
}

bool spaceship::StartToFly() {
    if (flight.state != ShipState::stay) return false;
    // temp_station decides the kind of take-off: with a station the ship must hold a lane and
    // flies its poses, without one it rises with no path.
    if (space_station* st = temp_station.get()) {
        StationLandingPath* lane = st->GetStartFlyPath(*this);
        // Docked with no lane marked (a lane lost in a rebuild, a save from
        // elsewhere): leave by a free one, or stay.
        if (!lane && (lane = st->GetFreePath())) lane->ship = this;
        if (!lane) return false;
        const std::vector<flight_pose> poses = poses_of(lane->poses);
        if (!flight.StartToFly(&poses)) return false;
    } else if (!flight.StartToFly(nullptr)) {
        return false;
    }
    apply_kind();
    set_flames(true);
    if (platform::audio_source* a = engine.get()) a->play_one_shot(sounds.start_fly_sound);
    return true;
}

bool spaceship::StartLanding(bool force) {
    physics_rays rays(platform::physics_world::of(owner_scene()), planet_layer);
    const auto pr = probe();
    if (!flight.StartLanding(force, rays, pr.get())) return false;
    // Forgetting the station here makes the next StartToFly a plain take-off instead of a search
    // for a lane at a station left behind.
    temp_station.reset();
    apply_kind();
    dust(true);
    if (ship_chassis* c = chassis.get()) c->Open();
    if (platform::audio_source* a = engine.get()) {
        a->stop();
        // on_update changes the pitch during flight, so it goes back to 1 before the closing sound
        // plays.
        a->set_pitch(1.0f);
        a->play_one_shot(sounds.stop_fly_loop_sound);
    }
    return true;
}

void spaceship::GoToLanding(std::vector<platform::weak<object>> poses, space_station* station) {
    // flight keeps its own copy of the pose, last refreshed in a fixed step, so it is brought up
    // to date before the path begins. The waypoints are turned into world poses once, at this
    // call.
    flight.body = {owner().position(), owner().rotation()};
    flight.GoToLanding(poses_of(poses), station != nullptr);
    temp_station = station;
    apply_kind();
    if (ship_chassis* c = chassis.get()) c->Open();
}

bool spaceship::OutFromShip() {
    if (flight.state != ShipState::stay) return false;
    const object* op = out_pos.get();
    const vec3 from = op ? op->position() : owner().position();
    ship_exit exit;
    exit.planet = cur_planet.get();
    space_station* st = temp_station.get();
    exit.station = st ? &st->owner() : nullptr;
    const auto pr = probe();
    if (pr) {
        // On a planet the exit is the ground point on the line from the centre through out_pos,
        // and the rotation turns up onto the normal there. The water filter is off, so with a
        // plain ball the point is on the ground even where water covers it.
        const vec3 d = platform::normalized(from - pr->center());
        const surface_hit h = pr->surface(d, false);
        exit.position = h.point;
        exit.rotation = platform::from_to_rotation(platform::k_up, h.normal);
    } else {
        // Docked: down onto the deck, never onto the ship itself.
        platform::physics_world* w = platform::physics_world::of(owner_scene());
        const vec3 down = op ? -op->up() : -owner().up();
        // The reach is at least 40: a collision_dist of 5 gives 40, one of 20 gives 80. When no
        // deck is met the method returns false before on_get_out is called, so nobody is put out
        // into empty space.
        const auto hit = w ? w->raycast(from, down, 4.0f * std::max(flight.collision_dist, 10.0f),
                                        ~platform::layer_bit(k_layer_ship), platform::trigger_policy::ignore)
                           : std::nullopt;
        if (!hit) return false;
        exit.position = hit->point;
        exit.rotation = platform::identity_rotation();
    }
    if (on_get_out) on_get_out(exit);
    return true;
}

void spaceship::Interact() {
    if (on_interact) on_interact();
}

void spaceship::ResetPosiion() {
    flight.ResetPosiion();
    if (auto* rb = owner().get<platform::rigid_body>()) {
        // The body is kinematic while it is put at the origin, and its velocity is cleared so that
        // it does not carry the old motion along.
        rb->set_kinematic(true);
        rb->set_velocity(vec3(0.0f));
        owner().set_position_and_rotation(vec3(0.0f), platform::identity_rotation());
        rb->set_kinematic(false);
    }
}

void spaceship::GetReadyForFastMove(object* target, bool cancel) {
    // The object is kept, not just its position, because on_fixed reads the position again at
    // every step and so follows a target that moves. cancel wins over a target passed with it.
    fast_move_target = cancel ? nullptr : target;
    flight.GetReadyForFastMove(target && !cancel ? std::optional<vec3>(target->position()) : std::nullopt,
                               cancel);
}

void spaceship::StartFastMove() {
    flight.StartFastMove();
    set_flames(true);
    if (platform::audio_source* a = engine.get()) {
        a->set_clip(sounds.fast_move_loop);
        a->set_loop(true);
        a->set_pitch(1.0f);
        a->play();
        // The one-shot plays over the loop started just above, so the start sound and the loop are
        // heard together.
        a->play_one_shot(sounds.fast_move_start);
    }
    if (fast_move_effect* fx = fast_move_fx.get()) fx->Play();
}

void spaceship::StopFastMove() {
    fast_move_target = nullptr;
    // Read before flight.StopFastMove changes the state. When no fast move was running, only the
    // target is cleared and the engine's sound is not restarted.
    const bool was = flight.IsFastMove();
    flight.StopFastMove();
    if (!was) return;
    if (platform::audio_source* a = engine.get()) {
        a->set_clip(sounds.fly_loop_sound);
        a->set_loop(true);
        a->play();
        a->play_one_shot(sounds.fast_move_end);
    }
    if (fast_move_effect* fx = fast_move_fx.get()) fx->Stop();
}

// --- guns --------------------------------------------------------------------------------

void spaceship::CreateWeapons(std::span<const std::shared_ptr<Item>> techs, const item_catalogue& catalogue) {
    // Old guns are destroyed before the mount is checked, so a ship without a mount ends up with
    // none. The new ones follow the order of techs, and that order is what cur_weapon counts in.
    for (const auto& w : all_weapons)
        if (spaceship_weapon* g = w.get()) owner_scene().destroy(g->owner());
    all_weapons.clear();
    object* mount = weapon_pos.get();
    if (!mount) return;
    for (const std::shared_ptr<Item>& item : techs) {
        auto tech = std::dynamic_pointer_cast<SpaceshipTech>(item);
        // Items that are no SpaceshipTech, types the catalogue does not know and techs that are
        // not weapons are passed over silently; a template that turns out to have no gun is
        // logged.
        const SpaceshipTechData* d = tech ? catalogue.GetSpacehipTechData(tech->tech_type) : nullptr;
        if (!d || !d->is_weapon) continue;
        object& o = owner_scene().instantiate(d->weapon_obj, mount);
        spaceship_weapon* gun = o.get<spaceship_weapon>();
        if (!gun) {
            platform::log_error(
                platform::cat("ship: weapon template '", d->weapon_obj, "' has no gun; skipped"));
            owner_scene().destroy(o);
            continue;
        }
        o.set_local_position(vec3(0.0f));
        o.set_local_rotation(platform::identity_rotation());
        // The ship's layer is the one that the deck ray in OutFromShip leaves out, so a gun under
        // the hull is not taken for the deck. The loop reaches direct children only.
        for (object* c : o.children()) c->set_layer(k_layer_ship);
        o.set_layer(k_layer_ship);
        gun->cur_tech = tech;
        gun->ship = this;
        gun->aim = aim;
        gun->bullet_root = bullet_root;
        all_weapons.emplace_back(gun);
    }
}

spaceship_weapon* spaceship::Weapon(int i) const {
    // A gun destroyed since CreateWeapons still counts in WeaponCount but comes back as null here,
    // so callers test the result even for an index in range.
    return i >= 0 && i < WeaponCount() ? all_weapons[static_cast<size_t>(i)].get() : nullptr;
}

const SpaceshipTech* spaceship::SetWeaponShoot(bool b, std::int32_t& cur_weapon) {
    // cur_weapon is corrected in place and the caller sees it: with two guns, an index of 5
    // becomes 0 and the first gun fires.
    const std::optional<int> i = TriggerWeapon(cur_weapon, WeaponCount());
    spaceship_weapon* gun = i ? Weapon(*i) : nullptr;
    if (!gun) return nullptr;
    // Passed on again at each call, because the ship's aim and bullet root may have been set or
    // changed after the guns were created.
    gun->aim = aim;
    gun->bullet_root = bullet_root;
    gun->clock.shoot = b;
    return gun->cur_tech.get();
}

const SpaceshipTech* spaceship::NextWeapon(std::int32_t& cur_weapon) {
    // A trigger held while the guns change moves to the new gun, or the old
    // one would fire on after the button is let go.
    bool held = false;
    for (const auto& w : all_weapons)
        if (spaceship_weapon* g = w.get()) {
            held = held || g->clock.shoot;
            g->clock.shoot = false;
        }
    // The leading :: is needed, as the member of the same name hides the rule function. With two
    // guns, index 1 goes to 0; with one gun it returns to itself, and the trigger released above
    // is set again below.
    const std::optional<int> i = ::NextWeapon(cur_weapon, WeaponCount());
    spaceship_weapon* gun = i ? Weapon(*i) : nullptr;
    if (!gun) return nullptr;
    gun->clock.shoot = held;
    return gun->cur_tech.get();
}

void spaceship::PlayerInSound() {
    if (platform::audio_source* a = engine.get()) a->play_one_shot(sounds.player_in_sound);
}

void spaceship::PlayerOutSound() {
    if (platform::audio_source* a = engine.get()) a->play_one_shot(sounds.player_out_sound);
}

void spaceship::TakeRegionFrom(spaceship& old) {
    // The lanes have to change hands along with the region. GetStartFlyPath compares addresses, so
    // without the loop it would find nothing for this ship and StartToFly would claim a second
    // lane.
    cur_planet = old.cur_planet;
    temp_station = old.temp_station;
    flight.near_orbit = old.flight.near_orbit;
    if (space_station* st = temp_station.get())
        for (StationLandingPath& p : st->paths)
            if (p.ship.get() == &old) p.ship = this;
}

std::unique_ptr<flight_planet> spaceship::probe() const {
    // Null means there is no planet to fly against, as when docked. A generated body is tried
    // before the plain ball. The probe refers to the planet's component, so callers use it within
    // one call and do not store it.
    object* p = cur_planet.get();
    if (!p) return nullptr;
    if (planet* body = p->get<planet>()) return std::make_unique<body_probe>(*body);
    if (planet_ground* g = p->get<planet_ground>()) return std::make_unique<ground_probe>(*g);
    return nullptr;
}

void spaceship::apply_kind() {
    auto* rb = owner().get<platform::rigid_body>();
    if (!rb) return;
    // flight decides whether physics may push the body, so this has to run after each change of
    // its state. A body already in the right mode is left untouched.
    const bool k = flight.kinematic();
    if (rb->is_kinematic() != k) rb->set_kinematic(k);
}

void spaceship::set_flames(bool on) {
    for (const auto& t : tracers)
        if (ship_tracer* tr = t.get()) tr->OnOffTracer(on);
}

void spaceship::dust(bool on) {
    if (object* e = landing_effect.get())
        if (auto* p = e->get<platform::particle_emitter>()) p->emitting = on;
}

void spaceship::handle(std::uint32_t events) {
    // events is a set of bits, so the two blocks are tested one after the other and several bits
    // can be handled in one call.
    if (events & flight_landed) {
        dust(false);
        if (ship_chassis* c = chassis.get()) c->Open();
        if (platform::audio_source* a = engine.get()) {
            a->stop();
            a->play_one_shot(sounds.stop_fly_sound);
        }
        // The list is copied so that a handler may add or remove handlers without upsetting the
        // loop.
        const auto handlers = IsLanding;
        for (const auto& h : handlers)
            if (h) h();
    }
    if (events & flight_took_off) {
        // The lane is given up before temp_station is reset, because the station is reached
        // through that reference. Without the station bit both stay as they are.
        if (events & flight_station_freed)
            if (space_station* st = temp_station.get()) st->ClearPath(*this);
        if (events & flight_station_freed) temp_station.reset();
        dust(false);
        if (ship_chassis* c = chassis.get()) c->Close();
        if (platform::audio_source* a = engine.get()) {
            a->set_clip(sounds.fly_loop_sound);
            a->set_loop(true);
            a->play();
        }
        const auto handlers = IsStartFly;
        for (const auto& h : handlers)
            if (h) h();
    }
    apply_kind();
}

void spaceship::on_fixed(float dt) {
    // The object holds the pose that counts: physics or a caller may have moved it since the last
    // step, so flight starts from there each time.
    flight.body = {owner().position(), owner().rotation()};
    if (const object* t = fast_move_target.get())
        flight.fast_move_target = t->position();
    else
        flight.fast_move_target.reset();
    const auto pr = probe();
    // Step can finish a landing or a start. The state from before it makes sure that the last pose
    // of such a step is still written, although the ship may already be in stay.
    const ShipState before = flight.state;
    const std::uint32_t events = flight.Step(dt, pr.get());
    if (flight.state == ShipState::fly || flight.state == ShipState::fast_move ||
        before == ShipState::landing || before == ShipState::start) {
        if (auto* rb = owner().get<platform::rigid_body>()) {
            rb->move_position(flight.body.position);
            rb->move_rotation(flight.body.rotation);
        } else {
            owner().set_position_and_rotation(flight.body.position, flight.body.rotation);
        }
    }
    if (before == ShipState::landing || before == ShipState::start) {
        // Dust where the ground is under the ship.
        if (object* e = landing_effect.get()) {
            // The ray meets planet_layer only and reaches 100 down from the new pose. Without a
            // hit the dust is switched off, so a ship still high up raises none.
            platform::physics_world* w = platform::physics_world::of(owner_scene());
            const auto hit = w ? w->raycast(flight.body.position, -flight.body.up(), 100.0f, planet_layer,
                                            platform::trigger_policy::ignore)
                               : std::nullopt;
            if (hit)
                e->set_position_and_rotation(hit->point,
                                             platform::from_to_rotation(platform::k_up, hit->normal));
            if (auto* p = e->get<platform::particle_emitter>()) p->emitting = hit.has_value();
        }
    }
    // This must come after the dust block: when a landing ends in this step, the block may just
    // have switched the dust on, and handle switches it off again.
    if (events) handle(events);
    if (flight.state == ShipState::fast_move && on_fast_move_step) on_fast_move_step(dt);
    if (flight.state == ShipState::fly) {
        // Ends the effect that SetInOrbit started once the ship is below 0.7 of the region, which
        // is 140 up in an atmosphere 200 deep. Only a generated body has this; a plain ball fails
        // the test.
        if (const planet* p = cur_planet ? cur_planet->get<planet>() : nullptr;
            p && pr && pr->planet_dist(flight.body.position) < 0.7f)
            if (object* e = amoshere_effect.get())
                if (auto* pe = e->get<platform::particle_emitter>()) pe->emitting = false;
    }
}

void spaceship::on_update(float) {
    if (fast_move_effect* fx = fast_move_fx.get(); fx && fx->playing) fx->intensity = flight.move_cur_speed;
    if (flight.state != ShipState::fly) return;
    if (rot_joystic) {
        const platform::vec2 j = rot_joystic();
        // Sideways stick turns the ship about its y axis and vertical stick about x, with the sign
        // reversed.
        flight.rotation_input.y = j.x;
        flight.rotation_input.x = -j.y;
    }
    if (platform::audio_source* a = engine.get()) a->set_pitch(flight.EnginePitch());
}

void spaceship::on_contact(const platform::contact& c) {
    if (c.points.empty()) return;
    // Only the first contact point's normal is used. flight may answer with nothing, and then
    // there is neither a push nor a speed reset.
    const auto impulse = flight.Contact(c.points.front().normal);
    if (!impulse) return;
    if (auto* rb = owner().get<platform::rigid_body>()) rb->add_impulse(*impulse);
    if (on_speed_reset) on_speed_reset();
}
