// The controller's ship side: making a ship current from its design, the
// flight buttons and regions (planets and stations), the planet scan, and
// the ship panel. The ship itself is src/ship's; the controller subscribes
// to its events and gives it its hooks.
#include <algorithm>

#include "game/main_gui.h"
#include "hud/sound_manager.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/item_icons.h"
#include "platform/log.h"
#include "player/camera_mover.h"
#include "player/player_session.h"
#include "ship/fast_move.h"
#include "ship/ship_builder.h"
#include "ship/ship_controls.h"
#include "ship/ship_parts.h"
#include "ship/ship_weapons.h"
#include "ship/space_station.h"
#include "terrain/planet_body.h"
#include "texts/localizator.h"
#include "universe/asteroid_field.h"
#include "universe/asteroid_templates.h"
#include "universe/gen_planets.h"
#include "universe/obj_id.h"
#include "universe/planet_info.h"

namespace {

// Default designs and the ship builder both get their data through here, so they agree on whether
// the caller's set or the shipped one is in use.
const ship_data_set& ship_data_of(const main_gui_services& s) {
    return s.ships ? *s.ships : shipped_ship_data();
}

}  // namespace

// Templates and asteroids are set up before the panel check, so a scene without ship controls
// still has its stations, weapons and rocks; only the button wiring is skipped.
void main_gui::StartUpShip() {
    default_ships = ship_data_of(services).CopyDefaultShips();
    register_station_templates(
        owner_scene(), services.stations ? *services.stations : shipped_station_looks(), services.shaders);
    register_weapon_templates(owner_scene(), services.weapons ? *services.weapons : shipped_weapon_looks(),
                              services.audio, services.shaders);
    StartUpAsteroids();
    platform::object* controls = panel("game/ship_controls");
    if (!controls) return;
    ship_controls* c = controls->get<ship_controls>();
    // Reuses a component that is already there, so running this again rewires the same controls
    // and does not add a second set.
    if (!c) c = &controls->add<ship_controls>();
    c->input = services.input;
    // These callbacks hold a bare pointer to the controller, so the controls must not call them
    // once the controller is gone.
    c->on_gas_change = [this](float g) { OnGasChange(g); };
    c->on_roll_down = [this](int s) { RotateShipFingerDown(s); };
    c->on_roll_up = [this] { RotateShipFingerUp(); };
    c->on_start = [this] { StartFly(); };
    c->on_landing = [this] { ShipStartLanding(); };
    c->on_out = [this] { OutFromShipButton(); };
    c->on_scan_down = [this] { ShipStartScanPlanet(); };
    c->on_scan_up = [this] { ShipStopScanPlanet(); };
    c->on_space_map = [this] {
        PlaySound(SoundType::button_click);
        OpenSpaceMap();
    };
    c->on_fast_move = [this] { ShipStartFastMove(); };
    c->on_stop_fast_move = [this] { ShipStopFastMove(); };
    c->on_shoot = [this](bool b) { ShipShootButtonPress(b); };
    c->on_weapon_change = [this] { ShipWeaponChange(); };
    m_ship_controls = c;
}

// Fills the manager with the field's limits, template ids and hooks. A scene without a manager is
// allowed: m_asteroids then stays null, and the methods that use it check for that.
void main_gui::StartUpAsteroids() {
    asteroid_manager* am = owner_scene().find_first<asteroid_manager>(true);
    m_asteroids = am;
    if (!am) return;
    const asteroid_field_data& field = services.asteroids ? *services.asteroids : shipped_asteroid_field();
    register_asteroid_templates(owner_scene(), field, services.catalogue, services.shaders);
    // Cleared first, so a repeated start-up does not list each template twice, which would also
    // alter the mix if rocks are picked from this list.
    am->templates.clear();
    for (const asteroid_template& t : field.templates) am->templates.push_back(t.id);
    am->max_asteroids = field.max_asteroids;
    am->max_distanse = field.max_distanse;
    am->camera_rig = m_camera_rig;
    am->gains = [this](RawMaterialType t, std::int32_t n) { return AddRawMaterialToInventory(t, n); };
    // Gives the radius to keep free around an object: a station's dist, else a planet's
    // atmosphere_dist, else 0 for an object that is neither.
    am->clear_radius = [](platform::object& o) {
        if (const space_station* st = o.get<space_station>()) return st->dist;
        if (const planet* p = o.get<planet>()) return p->atmosphere_dist;
        return 0.0f;
    };
    if (gen_planets* g = m_gen_planets.get()) {
        // The generator keeps this callback, so it holds the manager weakly: if the manager has
        // been destroyed, generating a system simply places no asteroids.
        platform::weak<asteroid_manager> w(am);
        g->on_asteroids = [w](const std::vector<PlanetData>& planets, platform::object* station) {
            if (asteroid_manager* m = w.get()) m->Init(planets, station);
        };
    }
}

// Stations tell the controller when the camera comes near, like planets.
void main_gui::HookStations() {
    // Hooks only the stations that exist at the time of the call; any created later need another
    // call before they report the camera.
    for (space_station* st : owner_scene().find_all<space_station>(true)) {
        st->viewer = m_camera_rig;
        st->near_orbit = [this](bool b, platform::object& o) { ShipNearSomeOrbit(b, o); };
        if (const auto* p = st->owner().get<station_placeholder>()) st->station_name = p->station_name;
    }
}

// --- making a ship current ----------------------------------------------------------------------

void main_gui::CreateDefautShip() {
    // An empty design stands in when there are no defaults, so front() is valid below. The save
    // then shares this same object with default_ships, so a change made to the design through one
    // is seen through the other.
    if (default_ships.empty()) default_ships.push_back(std::make_shared<SpaceshipData>());
    const std::shared_ptr<SpaceshipData>& d = default_ships.front();
    game_save->spaceships.push_back(d);
    LoadSpaceship(d, ShipState::stay);
}

// Builds a ship from the design and replaces the current one where it stands. With no current
// ship, the new one starts at the origin with no rotation. It ends in InitShip, which makes the
// new ship current and updates the save.
void main_gui::LoadSpaceship(const std::shared_ptr<SpaceshipData>& data, ShipState s) {
    platform::vec3 pos(0.0f);
    platform::quat rot = platform::identity_rotation();
    spaceship* old = cur_ship.get();
    if (old) {
        pos = old->owner().position();
        rot = old->owner().rotation();
    }
    platform::object* parent = GetRoot(RootType::character_root);
    // Without a character root the ship goes under the first registered root; with no roots at all
    // the parent stays null.
    if (!parent && !m_roots.empty() && m_roots.front()) parent = &m_roots.front()->owner();
    ship_build_context ctx{&ship_data_of(services), services.shaders, services.audio};
    spaceship& ship = ::LoadSpaceship(owner_scene(), parent, pos, rot, data, ctx);
    if (old) {
        // The rebuilt ship is where the old one was: same planet, station and lane.
        ship.TakeRegionFrom(*old);
        // The old ship's sources are unregistered while the ship still exists, and its region has
        // already been copied above; both steps need the old object, so destroying it comes last.
        unregister_sources(old->owner());
        owner_scene().destroy(old->owner());
    }
    InitShip(ship, data, s);
}

// Makes a ship current, whether it was just built or is being boarded again. It rewires the hooks,
// puts the ship's inventory and index into the save, initialises the ship, and then creates its
// weapons. It needs game_save, its spaceship_state and the catalogue, which are used here without
// a check.
void main_gui::InitShip(spaceship& s, const std::shared_ptr<SpaceshipData>& d, ShipState sstate) {
    // Boarding inits the current ship again: its sources are registered
    // already, and a second registration would scale their volume twice.
    spaceship* old = cur_ship.get();
    if (old && old != &s) unregister_sources(old->owner());
    cur_ship = &s;
    if (old != &s) register_sources(s.owner());
    s.ship_data = d;
    platform::weak<spaceship> ws(&s);
    // Assigned and not appended, so boarding the same ship again leaves one handler in place and
    // each landing or take-off is handled once.
    s.IsLanding = {[this] { ShipIsLanding(); }};
    s.IsStartFly = {[this] { ShipStartFly(); }};
    s.on_interact = [this, ws] {
        // Boarding by interaction needs a player on foot; with none the call does nothing.
        if (spaceship* sp = ws.get(); sp && GetCurPlayer()) GoToShip(*sp);
    };
    s.on_speed_reset = [this] { ShipSpeedReset(); };
    s.on_get_out = [this](const ship_exit& e) {
        OutFromShip(e.position, e.rotation, e.planet, e.station, true);
    };
    s.on_fast_move_step = [this](float dt) { ShipFastMove(dt); };
    s.aim = m_camera_rig;
    s.bullet_root = GetRoot(RootType::space_system);
    // Steering reads as zero while the controls are hidden, so a stick position left over from
    // flight cannot turn a ship the player has left.
    s.rot_joystic = [this]() {
        const ship_controls* c = m_ship_controls.get();
        return c && c->owner().active_in_hierarchy() ? c->Steering() : platform::vec2(0.0f);
    };
    GameSave& g = *game_save;
    // The save lists just the current ship's inventory. Older entries of the ship type are dropped
    // first, so changing ships or boarding again does not pile up duplicates; null entries are
    // left alone.
    std::erase_if(g.inventorys, [](const std::shared_ptr<InventoryData>& i) {
        return i && i->inventory_type == InventoryType::ship;
    });
    if (d && d->GetInventory()) g.inventorys.push_back(d->GetInventory());
    g.spaceship_state->cur_ship = GetCurSpaceshipIndex(d.get());
    s.Init(sstate);
    // Read back from the ship instead of copying sstate, so the save records the state the ship
    // really has after Init.
    g.spaceship_state->state = s.state();
    // Weapons come from the techs in the ship's inventory; a design without one yields an empty
    // list.
    const InventoryData* inv = d ? d->GetInventory().get() : nullptr;
    s.CreateWeapons(
        inv ? std::span<const std::shared_ptr<Item>>(inv->techs) : std::span<const std::shared_ptr<Item>>(),
        *services.catalogue);
    // The icon of the gun the trigger would take, without touching the save.
    std::int32_t shown = g.spaceship_state->cur_weapon;
    // TriggerWeapon works on the local copy of the index. When it finds no gun, null is passed on
    // and the weapon icon is cleared.
    const std::optional<int> i = TriggerWeapon(shown, s.WeaponCount());
    const spaceship_weapon* gun = i ? s.Weapon(*i) : nullptr;
    ShipApplyWeapon(gun ? gun->cur_tech.get() : nullptr);
}

// --- flight buttons ---------------------------------------------------------------------------------

void main_gui::OnGasChange(float g) {
    if (spaceship* s = cur_ship.get()) s->GasInput(g);
}

// The turn lasts as long as the finger is held: pressing sends the direction, and
// RotateShipFingerUp sends 0 to end it.
void main_gui::RotateShipFingerDown(int s) {
    if (spaceship* sp = cur_ship.get()) sp->RotationInput(static_cast<float>(s));
}

void main_gui::RotateShipFingerUp() {
    if (spaceship* sp = cur_ship.get()) sp->RotationInput(0.0f);
}

// Puts the on-screen throttle back to zero to match the ship, which calls this through
// on_speed_reset; ShipStopFastMove uses it too.
void main_gui::ShipSpeedReset() {
    if (ship_controls* c = m_ship_controls.get()) c->SetThrottle(0.0f);
}

void main_gui::ShipStartLanding() {
    spaceship* s = cur_ship.get();
    // The landing button is hidden as soon as the descent begins. The start button comes back only
    // when the ship reports touchdown through ShipIsLanding.
    if (s && s->StartLanding(false)) {
        if (ship_controls* c = m_ship_controls.get()) c->landing_shown = false;
    } else {
        SetAlert(AlertType::to_higth_for_landing);
    }
    PlaySound(SoundType::button_click);
}

// Handles the take-off button; ShipStartFly handles the ship's later report that it is flying.
// Only a ship in the stay state may start, so a second press during the climb is ignored once the
// ship has left that state.
void main_gui::StartFly() {
    spaceship* s = cur_ship.get();
    if (!s || s->state() != ShipState::stay) return;
    // Fuel is spent only when a take-off really starts: the button is
    // hidden meanwhile, and a refused take-off costs nothing.
    SpaceshipTech* jet = m_inventory ? m_inventory->GetSpaceshipTech(SpaceshipTechType::jet_engine) : nullptr;
    const SpaceshipTechData* jd = services.catalogue->GetSpacehipTechData(SpaceshipTechType::jet_engine);
    const float fuel = jd ? jd->fuel_per_second : 0.0f;
    // Fuel is charged only to a ship with a jet engine that is not docked at a station. With a
    // cost of 5, an energy of 4 is refused, while 5 passes and leaves 0.
    const bool pays = jet && !s->GetCurStation();
    if (pays && jet->energy < fuel) {
        SetAlert(AlertType::jet_engine_empty);
        return;
    }
    if (!s->StartToFly()) {
        // Docked with every lane taken: the ship stays.
        SetAlert(AlertType::place_is_busy);
        return;
    }
    if (pays) jet->energy -= fuel;
    if (ship_controls* c = m_ship_controls.get()) {
        // Both buttons go off during the climb, so the player can neither leave nor start again;
        // ShipStartFly then shows the landing button.
        c->out_interactable = false;
        c->start_shown = false;
    }
    PlaySound(SoundType::button_click);
}

// Called by the ship through IsStartFly. The state is written to the save here and not at the
// button press, so a save made before this point still has the ship standing.
void main_gui::ShipStartFly() {
    if (ship_controls* c = m_ship_controls.get()) {
        c->landing_shown = true;
        c->start_shown = false;
        c->out_interactable = false;
    }
    if (game_save && game_save->spaceship_state) game_save->spaceship_state->state = ShipState::fly;
}

// The reverse of ShipStartFly, called through IsLanding: the player may now leave or take off
// again.
void main_gui::ShipIsLanding() {
    if (ship_controls* c = m_ship_controls.get()) {
        c->landing_shown = false;
        c->start_shown = true;
        c->out_interactable = true;
    }
    if (game_save && game_save->spaceship_state) game_save->spaceship_state->state = ShipState::stay;
}

// Planets and stations both report here, with b true on entering a region and false on leaving it.
// Inside, the map and scan buttons are off and asteroid drawing is disabled; leaving turns them
// back on.
void main_gui::ShipNearSomeOrbit(bool b, platform::object& o) {
    spaceship* s = cur_ship.get();
    if (!s) return;
    s->SetInOrbit(b, o);
    ship_controls* c = m_ship_controls.get();
    planet_info* pi = m_planet_info.get();
    if (asteroid_manager* am = m_asteroids.get()) am->SetCanDraw(!b);
    if (b) {
        // A region ends a fast move, and a countdown too: it would start
        // the fast move inside the region.
        if (state == MainState::start_fast_move) ShipCancelFastMove();
        if (s->IsFastMove()) ShipStopFastMove();
        // Only stations are reported by id on entry; for a planet nothing is reported here.
        // Leaving either one reports "space".
        if (o.get<space_station>()) PlayerInPlace(object_id(&o));
        if (c) {
            c->space_map_interactable = false;
            c->scan_shown = false;
        }
        if (pi) {
            // A running scan is stopped before the planet panel is switched off, so it does not
            // carry on unseen.
            pi->StopScanPlanet();
            pi->SetIsOn(false);
        }
    } else {
        if (c) {
            c->space_map_interactable = true;
            c->scan_shown = true;
        }
        if (pi) pi->SetIsOn(true);
        PlayerInPlace("space");
    }
}

// --- fast move -----------------------------------------------------------------------------------

void main_gui::ShipStartFastMove() {
    spaceship* s = cur_ship.get();
    // The state check makes a second press during the countdown harmless; without it the countdown
    // would start over.
    if (!s || s->state() != ShipState::fly || state == MainState::start_fast_move) return;
    const SpaceshipTech* engine =
        m_inventory ? m_inventory->GetSpaceshipTech(SpaceshipTechType::fast_move_engine) : nullptr;
    // A missing engine is passed as nullopt and not as zero energy, so the check can tell "no
    // engine" from "engine empty".
    switch (
        CheckFastMoveStart(s->IsNearOrbit(), engine ? std::optional<float>(engine->energy) : std::nullopt)) {
        case fast_move_refusal::cant_fast_move:
            SetAlert(AlertType::cant_fast_move);
            return;
        case fast_move_refusal::fuel_empty:
            SetAlert(AlertType::fast_move_engine_fuel_empty);
            return;
        case fast_move_refusal::none:
            break;
    }
    m_countdown.fast_move_time = fast_move_time;
    m_countdown.Start();
    if (ship_controls* c = m_ship_controls.get()) {
        c->countdown_shown = true;
        c->countdown_fill = m_countdown.fill();
        c->countdown_number = m_countdown.number();
    }
    state = MainState::start_fast_move;
    // The pitch is set before each timer sound, as the countdown changes it from beep to beep.
    // Both ways out of the countdown put it back to 1, or later sounds would keep the last beep's
    // pitch.
    if (sound_manager* sm = m_sounds.get()) sm->SetPith(m_countdown.pitch);
    PlaySound(SoundType::fast_move_timer);
}

// Advances the countdown and acts on the event bits it returns. One step can carry a beep and the
// start together, so the bits are tested separately and the beep is played first.
void main_gui::ShipStartFastMoveTimer(float dt) {
    spaceship* s = cur_ship.get();
    const std::uint32_t events = m_countdown.Step(dt);
    ship_controls* c = m_ship_controls.get();
    if (c) {
        c->countdown_fill = m_countdown.fill();
        c->countdown_number = m_countdown.number();
    }
    if (s)
        if (const planet_info* pi = m_planet_info.get(); pi && pi->cur_planet)
            s->GetReadyForFastMove(pi->cur_planet.get(), false);
    if (events & countdown_beep) {
        if (sound_manager* sm = m_sounds.get()) sm->SetPith(m_countdown.pitch);
        PlaySound(SoundType::fast_move_timer);
    }
    if (!(events & countdown_started)) return;
    if (sound_manager* sm = m_sounds.get()) sm->SetPith(1.0f);
    // State, pitch and display are reset before the ship is checked, so a ship that stopped flying
    // during the countdown still leaves the countdown state.
    state = MainState::wait;
    if (c) c->countdown_shown = false;
    if (!s || s->state() != ShipState::fly) return;
    // Starts the fuel timer afresh, so a part interval left from the last fast move is not counted
    // in this one.
    m_fuel.fast_move_timer = 0.0f;
    s->StartFastMove();
    SetAsteroidsToTriggers(true);
}

// Ends a countdown that has not fired yet; outside that state it does nothing. Fuel is drawn only
// in ShipFastMove, so cancelling costs none.
void main_gui::ShipCancelFastMove() {
    spaceship* s = cur_ship.get();
    if (state != MainState::start_fast_move) return;
    m_countdown.Cancel();
    if (sound_manager* sm = m_sounds.get()) sm->SetPith(1.0f);
    if (ship_controls* c = m_ship_controls.get()) c->countdown_shown = false;
    SetAsteroidsToTriggers(false);
    state = MainState::wait;
    if (s && s->state() == ShipState::fly) s->GetReadyForFastMove(nullptr, true);
}

// Shared by the stop button, entering a region and running out of fuel. The throttle goes to zero
// as well, so the gas setting from before does not carry over.
void main_gui::ShipStopFastMove() {
    spaceship* s = cur_ship.get();
    if (s) s->StopFastMove();
    SetAsteroidsToTriggers(false);
    ShipSpeedReset();
}

// Run by the ship through on_fast_move_step. The fuel step gets a pointer to the engine's own
// energy so that it can draw it down in place; a null pointer means no engine. When it returns
// true the fast move ends and the empty-fuel alert is shown.
void main_gui::ShipFastMove(float dt) {
    SpaceshipTech* engine =
        m_inventory ? m_inventory->GetSpaceshipTech(SpaceshipTechType::fast_move_engine) : nullptr;
    const SpaceshipTechData* d =
        services.catalogue ? services.catalogue->GetSpacehipTechData(SpaceshipTechType::fast_move_engine)
                           : nullptr;
    if (m_fuel.Step(dt, engine ? &engine->energy : nullptr, d ? d->fuel_per_second : 0.0f)) {
        ShipStopFastMove();
        SetAlert(AlertType::fast_move_engine_fuel_empty);
    }
}

void main_gui::SetAsteroidsToTriggers(bool b) {
    // Remembered even without a manager, so the controller still knows which mode was last asked
    // for.
    m_asteroids_are_triggers = b;
    if (asteroid_manager* am = m_asteroids.get()) am->SetToTriggers(b);
}

// --- weapons -------------------------------------------------------------------------------------

void main_gui::ShipShootButtonPress(bool b) {
    spaceship* s = cur_ship.get();
    if (!s || !game_save || !game_save->spaceship_state) return;
    const SpaceshipTech* t = s->SetWeaponShoot(b, game_save->spaceship_state->cur_weapon);
    // The icon is refreshed on press only; releasing the trigger leaves it as it is.
    if (b) ShipApplyWeapon(t);
}

void main_gui::ShipWeaponChange() {
    spaceship* s = cur_ship.get();
    if (!s || !game_save || !game_save->spaceship_state) return;
    PlaySound(SoundType::button_click);
    // The tech returned for the newly selected gun goes straight to the icon, which is cleared if
    // there is none.
    ShipApplyWeapon(s->NextWeapon(game_save->spaceship_state->cur_weapon));
}

void main_gui::ShipApplyWeapon(const SpaceshipTech* t) {
    ship_controls* c = m_ship_controls.get();
    if (!c) return;
    // Cleared before the checks, so a null tech or a missing catalogue leaves no icon of an
    // earlier weapon behind.
    c->weapon.reset();
    if (!t || !services.catalogue) return;
    // The atlas is built on first use and then kept. The icon points at its texture, so m_icons
    // must stay alive as long as the controls may draw that icon.
    if (!m_icons) m_icons = std::make_unique<item_icon_atlas>(*services.catalogue);
    const auto uv = m_icons->uv({item_kind::ship_tech, static_cast<std::int32_t>(t->tech_type)});
    weapon_icon ico;
    ico.atlas = &m_icons->texture();
    if (uv) {
        ico.uv0 = uv->min;
        ico.uv1 = uv->max;
    }
    c->weapon = ico;
}

// A scan needs a planet in view, then a scanner, then enough energy, and the first two failures
// differ: no planet is silent, no scanner raises an alert.
void main_gui::ShipStartScanPlanet() {
    planet_info* pi = m_planet_info.get();
    if (!pi || !pi->cur_planet) return;
    SpaceshipTech* t =
        m_inventory ? m_inventory->GetSpaceshipTech(SpaceshipTechType::planet_scaner) : nullptr;
    if (!t) {
        SetAlert(AlertType::planet_scaner_not_instaled);
        return;
    }
    const SpaceshipTechData* d = services.catalogue->GetSpacehipTechData(SpaceshipTechType::planet_scaner);
    const float fuel = d ? d->fuel_per_second : 0.0f;
    if (t->energy < fuel) {
        SetAlert(AlertType::no_fuel_in_planet_scaner);
        return;
    }
    // The per-second figure is charged once per press, however long the button is held. With a
    // figure of 2 and an energy of 5, two scans leave 1 and the third is refused.
    t->energy -= fuel;
    pi->StartScanPlanet();
    PlaySound(SoundType::planet_scan);
}

void main_gui::ShipStopScanPlanet() {
    if (planet_info* pi = m_planet_info.get()) pi->StopScanPlanet();
}

void main_gui::OutFromShipButton() {
    PlaySound(SoundType::button_click);
    spaceship* ship = cur_ship.get();
    // Ignored when a player is already on foot. The ship is only asked here; the controller's own
    // OutFromShip runs from the on_get_out hook with the exit position the ship reports.
    if (!ship || GetCurPlayer()) return;
    ship->OutFromShip();
}

bool main_gui::aiming_at_ship() const {
    const player_session* s = m_session.get();
    const spaceship* ship = cur_ship.get();
    // The hint must be showing and must belong to this very ship: aiming at another interactable
    // object does not count.
    return s && ship && s->hud.interact_shown && s->hud.temp_interactable_obj.component() == ship;
}

void main_gui::BoardShipButton() {
    PlaySound(SoundType::button_click);
    // The aim is tested again on the press, as this method can be called without going through the
    // button's own check in draw_hud.
    if (spaceship* ship = cur_ship.get(); ship && GetCurPlayer() && aiming_at_ship()) GoToShip(*ship);
}

// --- drawing -----------------------------------------------------------------------------------------

void main_gui::draw_ship() {
    ship_controls* c = m_ship_controls.get();
    if (!c || !c->owner().active_in_hierarchy() || !services.texts) return;
    const localizator& t = *services.texts;
    // The fill is forced to 0 when no scan is running, so a stopped scan leaves no partly filled
    // ring or bar.
    if (const planet_info* pi = m_planet_info.get()) c->scan_fill = pi->is_scan ? pi->scan_fill : 0.0f;
    const spaceship* s = cur_ship.get();
    // These flags are worked out from the ship on every draw, so they need no resetting when it
    // lands, loses its guns or is replaced; with no ship they are all off.
    c->fast_move_shown = s && s->state() == ShipState::fly;
    c->stop_fast_move_shown = s && s->IsFastMove();
    c->shoot_shown = s && s->state() == ShipState::fly && s->WeaponCount() > 0;
    c->streak = s && s->IsFastMove() ? s->flight.move_cur_speed : 0.0f;
    // The labels are passed by position, so their order must match the fields DrawPanel expects;
    // swapping two would put the wrong text on a button.
    c->DrawPanel({t.GetWorld(WorldLabel::take_off), t.GetWorld(WorldLabel::landing),
                  t.GetWorld(WorldLabel::leave_ship), t.GetWorld(WorldLabel::scan_planet),
                  t.GetWorld(WorldLabel::space_map), t.GetWorld(WorldLabel::fast_move),
                  t.GetWorld(WorldLabel::stop_fast_move), t.GetWorld(WorldLabel::shoot)});
}
