#pragma once
// A space station: docking lanes for ships, an entrance that starts the
// automatic docking, and inner objects (interior, characters) switched on
// only while the camera rig is near. Coming near counts as entering the
// station's region, exactly like a planet's atmosphere: the station tells
// `near_orbit` on every crossing.
//
// Station templates (one per `space_station_index` the map can draw) are
// authored in data/ship/stations.json and registered as object templates by
// register_station_templates; each has the children "root", "enter" (a
// trigger volume whose forward axis points into the station), "objs",
// "point" and "paths" (lanes as children, their waypoints as grandchildren
// in flight order). Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random.h"
#include "platform/render.h"
#include "platform/scene.h"

class spaceship;

struct StationLandingPath {
    std::vector<platform::weak<platform::object>> poses;  // waypoints in docking order
    platform::weak<spaceship> ship;                       // who holds the lane, or none
};

class space_station final : public platform::component {
public:
    std::string station_name;
    std::vector<StationLandingPath> paths;
    float dist = 100.0f;  // region radius around "point"
    bool is_active = false;
    platform::weak<platform::object> all_objs, root, enter, point;
    platform::weak<platform::object> viewer;  // the camera rig
    // The controller's ShipNearSomeOrbit.
    std::function<void(bool near, platform::object& station)> near_orbit;

    void on_create() override;
    void on_update(float dt) override;

    // A random free lane (from the engine's generator), or null.
    StationLandingPath* GetFreePath(platform::xorshift_random& rnd);
    StationLandingPath* GetFreePath() { return GetFreePath(platform::global_random()); }
    // The first lane `s` holds, or null.
    StationLandingPath* GetStartFlyPath(const spaceship& s);
    void ClearPath(const spaceship& s);
    // Marks as held by `s` every lane with a waypoint within 0.5 of `at`
    // (a ship restored docked finds its lane again).
    void GetLandingPathForShip(spaceship& s, const platform::vec3& at);
    void ActivateObjects(bool b);
    void LastLODVisible(bool b);
    // The entrance's test: a flying ship pointing into the entrance within
    // about 45 degrees docks on a free lane. True when docking started.
    bool TryDock(spaceship& s);
};

// Sits on "enter": hands ships inside the trigger to the station.
class station_entrance final : public platform::component {
public:
    void on_trigger_stay(platform::object& other) override;
};

// One station look, authored in data/ship/stations.json.
struct station_look {
    std::string id;                              // the template name the system generator asks for
    std::string style;                           // ring, tower, dock or outpost
    platform::vec3 hangar{90.0f, 30.0f, 90.0f};  // inner width, height, depth
    int lanes = 3;
    float dist = 700.0f;
    platform::vec4 hull{0.7f, 0.72f, 0.76f, 1.0f};
    platform::vec4 accent{0.9f, 0.5f, 0.15f, 1.0f};
    platform::vec4 light{0.6f, 0.9f, 1.0f, 1.0f};
};

struct station_looks {
    std::vector<station_look> looks;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};
station_looks load_station_looks(const std::filesystem::path& file);
station_looks parse_station_looks(std::string_view text, std::string_view file);
// data/ship/stations.json, loaded on first use (errors are logged once).
const station_looks& shipped_station_looks();

// Registers one object template per look. Without shaders the stations
// have their colliders, lanes and volumes but draw nothing.
void register_station_templates(platform::scene& s, const station_looks& looks,
                                const platform::shader_registry* shaders);

// The layer of station geometry (ray masks tell it from ships).
inline constexpr int k_layer_station = 15;
