#pragma once
// The flying ship's component: the flight model (ship_flight.h) driven once
// per physics step against the ship's rigid body, the region it is in (a
// planet or a station, held weakly so a system change never leaves it
// dangling), contacts, the landing ray, the engine flames, the dust, the
// landing gear and the engine sound. Using it (Iinteractable) boards it.
//
// The controller subscribes to its events and hooks; the ship knows nothing
// of the controller. Built by LoadSpaceship (ship_builder.h). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/interaction.h"
#include "save/save_records.h"
#include "ship/ship_flight.h"
#include "ship/ship_weapons.h"

class space_station;
class fast_move_effect;
struct item_catalogue;

// The layer of the ship's own colliders (rays that must not hit the ship
// leave it out).
inline constexpr int k_layer_ship = 14;

// An engine flame: its child "fire" shows while the engine is on.
class ship_tracer final : public platform::component {
public:
    bool on = false;
    void OnOffTracer(bool b);
};

// The landing gear: out while standing and on paths, in during flight.
class ship_chassis final : public platform::component {
public:
    bool open = true;
    void Open();
    void Close();
    void on_update(float dt) override;  // eases the legs toward open or closed

private:
    float m_extend = 1.0f;
};

// The ship's synthesised clips (made once per audio device).
struct ship_sounds {
    platform::clip_handle start_fly_sound, fly_loop_sound, stop_fly_loop_sound, stop_fly_sound,
        player_in_sound, player_out_sound, enter_to_atmosphere_sound;
    // Authored in the sound bank (named "ship/..."); silent when missing.
    platform::clip_handle fast_move_start, fast_move_loop, fast_move_end;
    static ship_sounds make(platform::audio_device& device);
};

// Where the player gets out, and on what.
struct ship_exit {
    platform::vec3 position{0.0f};
    platform::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    platform::object* planet = nullptr;
    platform::object* station = nullptr;
};

class spaceship final : public platform::component, public Iinteractable {
public:
    ship_flight flight;
    std::shared_ptr<SpaceshipData> ship_data;
    platform::weak<platform::object> cur_planet;
    platform::weak<space_station> temp_station;
    platform::layer_mask planet_layer = ~platform::layer_bit(k_layer_ship);
    platform::weak<platform::object> out_pos, weapon_pos, camera_target, landing_effect, amoshere_effect;
    std::vector<platform::weak<ship_tracer>> tracers;
    platform::weak<ship_chassis> chassis;
    platform::weak<platform::audio_source> engine;
    ship_sounds sounds;

    // Events and hooks (the controller's).
    std::vector<std::function<void()>> IsLanding, IsStartFly;
    std::function<void()> on_interact;                 // GoToShip with this ship
    std::function<void()> on_speed_reset;              // ShipSpeedReset after a knock
    std::function<void(const ship_exit&)> on_get_out;  // the controller's OutFromShip
    // The joystick the frame's steering comes from (the ship controls').
    std::function<platform::vec2()> rot_joystic;
    // Every physics step of a fast move (the controller's fuel clock).
    std::function<void(float)> on_fast_move_step;
    platform::weak<platform::object> fast_move_target;
    platform::weak<fast_move_effect> fast_move_fx;
    // Guns on the mount in creation order; where shots aim from (the camera
    // rig) and where bullets fly (the system root). The controller sets both.
    std::vector<platform::weak<spaceship_weapon>> all_weapons;
    platform::weak<platform::object> aim, bullet_root;

    // --- operations ---------------------------------------------------------
    void Init(ShipState cur_state);
    void SetRotation(const platform::quat& q);
    void GasInput(float f) { flight.GasInput(f); }
    void RotationInput(float s) { flight.RotationInput(s); }
    void SetInOrbit(bool b, platform::object& owner);
    // False when the ship cannot take off now (not standing, or a station
    // with no lane to leave by).
    bool StartToFly();
    bool StartLanding(bool force);
    void GoToLanding(std::vector<platform::weak<platform::object>> poses, space_station* station);
    // The player leaves; false when there is nowhere to stand.
    bool OutFromShip();
    // Where the player would stand on leaving now (none: not standing, or
    // no deck under a docked ship).
    std::optional<ship_exit> ExitPoint() const;
    void Interact() override;
    void ResetPosiion();
    // The floating origin moved the ship by `delta`; see ship_flight.
    void OriginShifted(const platform::vec3& delta) { flight.OriginShifted(delta); }
    // Fast move: turn toward `target` from now on (cancel: drop it, `fly`).
    void GetReadyForFastMove(platform::object* target, bool cancel);
    void StartFastMove();
    void StopFastMove();
    bool IsFastMove() const { return flight.IsFastMove(); }
    // Guns from the installed techs of the ship inventory that the catalogue
    // marks as weapons, in list order, replacing those there were.
    void CreateWeapons(std::span<const std::shared_ptr<Item>> techs, const item_catalogue& catalogue);
    // The selected gun's trigger, and the next gun. Both return the tech of
    // the gun now selected, whose icon the controls show; null without guns.
    const SpaceshipTech* SetWeaponShoot(bool b, std::int32_t& cur_weapon);
    const SpaceshipTech* NextWeapon(std::int32_t& cur_weapon);
    spaceship_weapon* Weapon(int i) const;
    int WeaponCount() const { return static_cast<int>(all_weapons.size()); }
    void PlayerInSound();
    void PlayerOutSound();
    platform::object* GetCurPlanet() const { return cur_planet.get(); }
    space_station* GetCurStation() const { return temp_station.get(); }
    bool IsNearOrbit() const { return flight.near_orbit; }
    ShipState state() const { return flight.state; }
    // The planet of the ship's region as the flight sees it (none outside one).
    std::unique_ptr<flight_planet> probe() const;

    // Copies the region state (planet, station, lane, orbit) of the ship this
    // one replaces, so a rebuild keeps where it is.
    void TakeRegionFrom(spaceship& old);

    void on_fixed(float dt) override;
    void on_update(float dt) override;
    void on_contact(const platform::contact& c) override;

private:
    void apply_kind();
    void handle(std::uint32_t events);
    void set_flames(bool on);
    void dust(bool on);
};
