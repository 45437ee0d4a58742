// The controller's on-foot side: it owns the player session, leaves and
// boards the ship through it, gives the planets what the character stands on
// and draws the on-foot HUD and the planet-information panel.
#include <algorithm>
#include <cmath>

#include "game/main_gui.h"
#include "hud/settings.h"
#include "hud/sound_manager.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "terrain/planet_body.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"
#include "universe/planet_info.h"
#include "universe/system_data.h"

namespace {

// The settings slider runs 0.01..1 around a default of 0.1; the look area
// was tuned at 1, so the default slider position keeps that feel.
constexpr float k_look_sens_scale = 10.0f;

// A saved or stand-in pose is not always upright: the character starts
// standing on the planet (its up away from the centre), facing `face` where
// one is given, else keeping as much of its heading as the tilt leaves.
platform::quat upright(const platform::quat& rot, const platform::vec3& up, const platform::vec3* face) {
    platform::vec3 fwd = face ? *face : rot * platform::k_forward;
    fwd -= up * glm::dot(fwd, up);
    if (glm::length(fwd) < 1e-3f) {
        fwd = rot * platform::k_up;  // the pose looked straight up: its top is a heading
        fwd -= up * glm::dot(fwd, up);
    }
    if (glm::length(fwd) < 1e-3f)
        fwd = glm::cross(up, std::abs(up.y) < 0.9f ? platform::k_up : platform::k_right);
    return platform::look_rotation(glm::normalize(fwd), up);
}

}  // namespace

void main_gui::StartUpPlayer() {
    platform::scene& s = owner_scene();
    const platform::shader_registry* shaders = services.shaders;
    if (!shaders) {
        m_no_shaders = std::make_unique<platform::shader_registry>();
        shaders = m_no_shaders.get();
    }
    // A top-level object: the roots and panels switch on and off, the
    // session and its controls must stay for the whole run.
    auto& session = s.create("on_foot").add<player_session>();
    session.texts = services.texts;
    session.catalogue = services.catalogue;
    session.generator = services.universe ? &services.universe->generator : nullptr;
    session.shaders = shaders;
    session.audio = services.audio;
    session.input = services.input;
    session.rig = m_camera_rig ? m_camera_rig->get<camera_mover>() : nullptr;
    session.saves = this;
    session.sounds = this;
    session.money = this;
    session.on_dead = [this] { PlayerDead(); };
    session.Init();
    m_session = &session;

    // The planet-information panel, shown with the game's HUD.
    platform::object* game = panel("game");
    auto& info = s.create("planet_info", game ? game : &owner()).add<planet_info>();
    info.record_of = [this](platform::object& o) { return planet_record(&o); };
    info.name_of = [](platform::object& o) {
        const auto* st = o.get<station_placeholder>();
        return st ? st->station_name : o.name();
    };
    info.Init(m_camera_rig.get(), nullptr, services.texts);
    m_planet_info = &info;
    if (gen_planets* g = m_gen_planets.get()) {
        g->on_set_planets = [this](const std::vector<PlanetData>& planets, platform::object* station) {
            planet_info* pi = m_planet_info.get();
            if (!pi) return;
            std::vector<platform::object*> bodies;
            for (const PlanetData& p : planets)
                if (p.planet_obj) bodies.push_back(p.planet_obj.get());
            std::vector<RawMaterialType> required;
            if (const gen_planets* gp = m_gen_planets.get(); gp && gp->data)
                for (const mineral_template& m : gp->data->required_minerals)
                    required.push_back(m.raw_material);
            pi->required_minerals.clear();  // SetPlanets adds to them: one system's worth
            pi->SetPlanets(std::move(bodies), station, std::move(required));
        };
    }
}

// The live save and inventory change with every new or loaded game.
void main_gui::SyncSession() {
    if (player_session* s = m_session.get()) {
        s->inv = m_inventory.get();
    }
    if (planet_info* pi = m_planet_info.get()) pi->save = game_save.get();
}

character* main_gui::GetCurPlayer() const {
    const player_session* s = m_session.get();
    return s ? s->cur_player() : nullptr;
}

planet_ground* main_gui::GroundOf(platform::object& o) {
    if (o.get<planet>()) {
        if (terrain_ground* g = o.get<terrain_ground>()) return g;
        return &o.add<terrain_ground>();
    }
    return o.get<sphere_ground>();  // a plain sphere, dressed by DressPlanets
}

// Plain spheres (no generated body) get a collider and a ground of their
// base radius, or the character would fall through them for ever. Bodies
// bring their own terrain colliders.
void main_gui::DressPlanets(std::vector<PlanetData>& planets) {
    for (const PlanetData& rec : planets) {
        platform::object* o = rec.planet_obj.get();
        if (!o || o->get<planet>() || o->get<sphere_ground>()) continue;
        const float radius = std::max(rec.surface_heigh, 1.0f);
        o->add<platform::sphere_collider>(radius);
        auto& g = o->add<sphere_ground>();
        g.radius = radius;
        g.record = rec;
        if (!rec.has_water) g.record.water_level = 0.0f;
    }
    if (platform::physics_world* w = platform::physics_world::of(owner_scene())) w->sync_transforms();
}

// --- modes ------------------------------------------------------------------------------------

void main_gui::OutFromShip(const platform::vec3& p, const platform::quat& rot, platform::object* planet,
                           platform::object* station, bool save) {
    player_session* session = m_session.get();
    if (character* old = GetCurPlayer()) unregister_sources(old->owner());
    SyncSession();
    planet_ground* ground = planet ? GroundOf(*planet) : nullptr;
    platform::quat pose = rot;
    if (ground && glm::length(p - ground->center()) > 1e-3f) {
        const platform::vec3 up = glm::normalize(p - ground->center());
        // Facing the ship, so the camera behind the player frames it.
        platform::vec3 to_ship(0.0f);
        if (spaceship* ship = cur_ship.get()) to_ship = ship->owner().position() - p;
        const bool face = glm::length(to_ship - up * glm::dot(to_ship, up)) > 1e-2f;
        pose = upright(rot, up, face ? &to_ship : nullptr);
    }
    character* c =
        session ? session->SpawnCharacter(p, pose, ground, GetRoot(RootType::character_root)) : nullptr;
    if (!c) {
        // Nothing to walk with: the player stays in the ship rather than
        // on foot with no body (a save with player data and no character).
        platform::log_error("OutFromShip: the character could not be made; the player stays in the ship");
        return;
    }
    game_save->player_data = std::make_shared<PlayerOutData>();
    register_sources(c->owner());
    game_save->player_data->position =
        std::make_shared<TRS>(c->owner().position(), c->owner().rotation(), c->owner().lossy_scale());
    if (const settings* st = m_settings.get()) SetSenetivity(st->GetSettings().sens);

    const PlanetData* rec = planet_record(planet);
    if (planet && rec) {
        if (class planet* body = planet->get<class planet>()) session->HookPlanet(*body);
        ShowPlaceInfo(PlaceInfoType::planet, rec->planet_name, rec->atmosphere_type, object_id(planet));
    } else if (station) {
        const auto* st = station->get<station_placeholder>();
        ShowPlaceInfo(PlaceInfoType::space_station, st ? st->station_name : station->name(),
                      AtmosphereType::none, object_id(station));
    }
    set_active("game/ship_controls", false);
    set_active("game/player_controls", true);
    trackers.ActiveTrackers(TrackerType::ship);
    if (spaceship* ship = cur_ship.get()) ship->PlayerOutSound();
    if (save) SaveGameData();
}

void main_gui::GoToShip(spaceship& s) {
    if (state == MainState::call_ship) CancelCallShip();  // the ghost follows an aim on foot
    if (character* c = GetCurPlayer()) unregister_sources(c->owner());
    if (player_session* session = m_session.get()) session->RemoveCharacter();
    set_active("game/ship_controls", true);
    set_active("game/player_controls", false);
    InitShip(s, s.ship_data, ShipState::stay);
    game_save->player_data.reset();
    if (auto* rig = m_camera_rig.get() ? m_camera_rig->get<camera_mover>() : nullptr)
        rig->SetTarget(s.camera_target.get(), false, true);
    trackers.DisableTrackers(TrackerType::ship);
    PlayerInPlace("ship");
    s.PlayerInSound();
    SaveGameData();
}

void main_gui::SetSenetivity(float f) {
    if (player_session* s = m_session.get())
        if (player_controls* pc = s->controls()) pc->sensetivity = f * k_look_sens_scale;
}

float main_gui::LoadingProgress() const {
    // Bodies far from the player may still be finishing when the game shows.
    if (world_built) return 1.0f;
    // The save, every step of the system entry, every planet's body made
    // whole, the ship and the player.
    int done = 0, total = 3;
    if (game_save) ++done;
    if (const gen_planets* g = m_gen_planets.get()) {
        done += g->EntryStepsDone();
        total += g->EntryStepsTotal() + g->EntryPlanets();
        for (const PlanetData& p : g->planets_in_system) {
            const platform::object* o = p.planet_obj.get();
            const class planet* body = o ? o->get<class planet>() : nullptr;
            // A plain sphere is whole from the start.
            if (!body || body->body_whole()) ++done;
        }
    }
    if (cur_ship) ++done;
    if (GetCurPlayer()) ++done;
    return static_cast<float>(done) / static_cast<float>(total);
}

void main_gui::SetLanguage(std::string_view code) {
    if (!services.texts) return;
    language_setting l;
    l.auto_lang = code == "auto";
    if (!l.auto_lang) {
        const auto sets = services.texts->localisations();
        if (std::ranges::none_of(sets, [code](const Localisation& set) { return set.lang == code; })) {
            platform::log_warning(
                platform::cat("settings: no texts in language '", code, "'; kept as it was"));
            return;
        }
        l.forse_lang = std::string(code);
    }
    services.texts->SetLanguage(l);
}

// --- drawing ----------------------------------------------------------------------------------

const platform::camera* main_gui::main_camera() const {
    const platform::object* rig = m_camera_rig.get();
    return rig ? rig->get<platform::camera>() : nullptr;
}

void main_gui::draw_player() {
    const platform::object* controls = panel("game/player_controls");
    if (player_session* s = m_session.get(); s && controls && controls->active_in_hierarchy())
        s->Draw(main_camera());
}
