#pragma once
// Ship guns and their bullets. Every installed ship tech that the catalogue
// marks as a weapon becomes a gun on the ship's "weapon_pos" mount; the
// selected gun fires while the trigger is held, aiming where the camera rig
// looks: at the nearest thing its ray meets that is not the firing ship, or
// shoot_dist ahead. Bullets fly straight, sweep the way they cover each
// frame (a fast bolt would pass through a small rock between frames), and
// wear down what they hit through IDestructable; they never hit the ship
// that fired them.
//
// The rules (selection, the shot clock, the aim) are plain functions that
// tests run with explicit time steps; the components are thin over them.
// Gun and bullet looks are authored in data/ship/weapons.json and
// registered as object templates named by their ids. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/save_items.h"

class spaceship;
struct item_catalogue;

// The layer of bullets (rays of other bullets leave it out).
inline constexpr int k_layer_bullet = 17;

enum class WaponType : std::int32_t { autoshot, ray };

// --- rules ---------------------------------------------------------------------------

// The gun the trigger works: cur_weapon, which becomes 0 first when it is no
// index of `count` guns; none without guns (and cur_weapon is left alone).
std::optional<int> TriggerWeapon(std::int32_t& cur_weapon, int count);
// The next gun, 0 past the last; none without guns.
std::optional<int> NextWeapon(std::int32_t& cur_weapon, int count);

// A gun's shot clock, one frame at a time.
struct shot_clock {
    float shoot_time = 0.2f;  // seconds between shots
    float timer = 0.0f;
    bool is_shooting = false;  // a shot is cooling down
    bool shoot = false;        // the trigger is held

    // True when a bullet leaves now: held, an autoshot gun, nothing cooling down.
    bool Step(float dt, WaponType type);
};

// Where a shot aims: the nearest hit that `passes` does not let through
// (the firing ship's parts, plain trigger volumes), else `fallback`
// (shoot_dist ahead).
platform::vec3 AimPoint(std::span<const platform::raycast_hit> hits,
                        const std::function<bool(const platform::raycast_hit&)>& passes,
                        const platform::vec3& fallback);

// --- components ----------------------------------------------------------------------

// Marks the mount guns are created under (the ship's "weapon_pos").
class weapon_pos final : public platform::component {};

class bullet final : public platform::component {
public:
    float speed = 20.0f;
    std::int32_t damage = 20;
    float life = 3.0f;  // seconds before it goes by itself
    float trail_length = 4.0f;
    platform::vec4 impact_color{1.0f, 0.6f, 0.3f, 1.0f};
    platform::weak<platform::object> shooter;  // the firing ship: never hit
    platform::layer_mask mask = ~platform::layer_bit(k_layer_bullet);
    // What it hit last (for tests and effects); none while flying.
    platform::weak<platform::object> hit_object;

    void on_start() override;
    void on_update(float dt) override;
    void on_trigger_enter(platform::object& other) override;

private:
    void hit(platform::object& other, const platform::vec3& at);
    bool m_done = false;
};

class spaceship_weapon final : public platform::component {
public:
    std::shared_ptr<SpaceshipTech> cur_tech;
    WaponType weapon_type = WaponType::autoshot;
    std::string bullet_template;
    float shoot_dist = 200.0f;
    shot_clock clock;
    platform::clip_handle shoot_sound;
    platform::weak<spaceship> ship;
    // Where the view looks from (the camera rig) and where bullets fly (the
    // system root, so the floating origin moves them with the world).
    platform::weak<platform::object> aim, bullet_root;
    int shots = 0;  // bullets fired in its life

    void on_update(float dt) override;
    void on_disable() override;
    // The point the next shot aims at.
    platform::vec3 AimAt() const;

private:
    void fire();
    void show_ray(bool on);
};

// --- looks ---------------------------------------------------------------------------

struct gun_look {
    std::string id;  // the catalogue's weapon_obj
    WaponType weapon_type = WaponType::autoshot;
    std::string bullet;  // a bullet look's id (autoshot guns)
    float shoot_dist = 200.0f;
    float shoot_time = 0.2f;
    std::string shoot_sound;  // a clip of the sound bank; missing stays silent
    float length = 2.0f;
    platform::vec4 color{0.55f, 0.58f, 0.62f, 1.0f};
    platform::vec4 accent{1.0f, 0.35f, 0.24f, 1.0f};
};

struct bullet_look {
    std::string id;
    float speed = 20.0f;
    std::int32_t damage = 20;
    float life = 3.0f;
    float radius = 0.3f;
    float trail = 4.0f;
    platform::vec4 color{1.0f, 0.5f, 0.3f, 1.0f};
    platform::vec4 impact_color{1.0f, 0.7f, 0.4f, 1.0f};
};

struct weapon_looks {
    std::vector<gun_look> guns;
    std::vector<bullet_look> bullets;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
    const gun_look* gun(std::string_view id) const;
};

weapon_looks parse_weapon_looks(std::string_view text, std::string_view file);
weapon_looks load_weapon_looks(const std::filesystem::path& file);
// data/ship/weapons.json, loaded on first use (errors are logged once).
const weapon_looks& shipped_weapon_looks();

// Every weapon tech of the catalogue names a gun of `looks`; one line per
// tech that does not, naming both files' records.
std::vector<std::string> check_weapon_objs(const item_catalogue& catalogue, const weapon_looks& looks,
                                           std::string_view catalogue_file);

// Registers the guns and bullets as object templates. Without shaders they
// work but draw nothing.
void register_weapon_templates(platform::scene& s, const weapon_looks& looks, platform::audio_device* audio,
                               const platform::shader_registry* shaders);
