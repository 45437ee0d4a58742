#pragma once
// Asteroid fields: a fixed pool of tumbling rocks kept round the camera rig
// while the ship is in open space. The manager creates them one per frame
// until the pool is full, moves the ones left far behind to a place ahead of
// the viewer instead of making new ones, hides those that come too near a
// planet or the station, and hides the whole field inside a region. A rock
// broken by the ship's guns or the tool hands its raw material to the
// controller.
//
// The manager lives on the system root's "asteroid_fields" child, so the
// floating origin moves the rocks with everything else; they survive system
// changes. Every draw (places, templates, tumbles, amounts) comes from the
// engine's global generator. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "save/interaction.h"
#include "save/save_enums.h"
#include "universe/universe_records.h"

// The layer of asteroid colliders.
inline constexpr int k_layer_asteroid = 16;

// A planet body or the station, and the radius round it where no asteroid
// shows. `surface` is the planet's radius (0 for the station): the radius is
// measured from there, so a big planet's atmosphere stays clear.
struct SystemObject {
    platform::weak<platform::object> obj;
    float size = 0.0f;
    float surface = 0.0f;
};

// Whether a rock at `p` is inside any object's clear radius.
bool IsNearSystemObject(const platform::vec3& p, const std::vector<SystemObject>& objects);

// The rig's axes where RenewPos places a rock.
struct rig_frame {
    platform::vec3 position{0.0f};
    platform::vec3 forward{0.0f, 0.0f, 1.0f};
    platform::vec3 up{0.0f, 1.0f, 0.0f};
    platform::vec3 right{1.0f, 0.0f, 0.0f};
};

// A place ahead of the rig: 0.4 x max_distanse along its forward axis, turned
// by a1 about its up axis and then by a2 about its right axis, both drawn in
// [-45, 45] degrees (a1 first).
platform::vec3 RenewPos(const rig_frame& rig, float max_distanse, platform::xorshift_random& rnd);

class asteroid final : public platform::component, public IDestructable {
public:
    RawMaterialType raw_material = RawMaterialType::iron;
    std::int32_t count = 1;
    // Degrees per frame about `axis` (own space); the template's value is the
    // most a rock of it draws at creation.
    float rotate_speed = 5.0f;
    platform::vec3 axis{0.0f, 1.0f, 0.0f};
    Health health;
    bool dead = false;
    // Takes the rock's material when it breaks; false when nothing could take
    // it (every inventory full), and then the rock stays a hair from breaking.
    std::function<bool(RawMaterialType, std::int32_t)> gains;

    // Draws the tumble axis (normalised) and the speed, in that order.
    void on_create() override;
    void on_update(float dt) override;
    Health AddDamage(std::int32_t d) override;
    // Solid, or a trigger volume ships pass through (fast move).
    void SetTrigger(bool b);
};

class asteroid_manager final : public platform::component {
public:
    // Settings.
    std::vector<std::string> templates;  // object templates, each with an asteroid and a collider
    int max_asteroids = 100;
    float max_distanse = 1000.0f;
    platform::weak<platform::object> camera_rig;
    // The radius round a system object where asteroids hide (a planet's
    // atmosphere_dist, a station's dist); the controller knows both.
    std::function<float(platform::object&)> clear_radius;
    // The controller's AddRawMaterialToInventory, given to every rock.
    std::function<bool(RawMaterialType, std::int32_t)> gains;

    // State.
    std::vector<platform::weak<asteroid>> cur_asteroids;
    std::vector<SystemObject> system_objects;
    bool can_draw = false;

    // At every system entry: the station (when there is one), then the planets in order.
    void Init(const std::vector<PlanetData>& planets, platform::object* station);
    void SetCanDraw(bool c);
    void SetToTriggers(bool b);
    bool triggers() const { return m_triggers; }
    bool creating() const { return m_creation.running(); }

    void on_update(float dt) override;

private:
    platform::routine create_asteroids();
    void create_one();
    void place_ahead(asteroid& a);
    void apply_system_objects(asteroid& a) const;
    rig_frame frame() const;
    platform::routine_handle m_creation;
    bool m_triggers = false;
};
