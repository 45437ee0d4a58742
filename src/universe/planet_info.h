#pragma once
// The planet-information panel of the flight view: the name of the planet
// or station the camera looks at, its distance, and, once the planet has
// been scanned with the ship's planet scanner, the raw materials found there
// (leaving out the system's required ones). Scanned planets stay in the save.
//
// The model steps in on_update and is drawn by Draw() inside a UI frame.
// Records and names come through `record_of` and `name_of`, so planet
// bodies and stand-ins both serve. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "save/save_records.h"
#include "universe/universe_records.h"

class localizator;

class planet_info final : public platform::component {
public:
    bool is_on = true;
    std::vector<platform::weak<platform::object>> planets;  // bodies in order, then the station
    platform::weak<platform::object> cur_planet;
    platform::vec3 dir_to_planet{0.0f};
    std::vector<RawMaterialType> required_minerals;
    float scan_timer = 0.0f;
    float scan_time = 3.0f;
    bool is_scan = false;

    platform::weak<platform::object> camera;  // the camera rig
    GameSave* save = nullptr;
    const localizator* texts = nullptr;
    // The record of a planet body, null for anything else (a station).
    std::function<const PlanetData*(platform::object&)> record_of;
    // A station's name (planets use their record's).
    std::function<std::string(platform::object&)> name_of;

    // What the panel shows.
    bool info_shown = false;
    bool minerals_shown = false;
    std::string name;
    std::string distance;  // "1234 ls"
    std::vector<std::string> mineral_lines;
    bool scaner_shown = false;
    float scan_fill = 0.0f;

    void Init(platform::object* camera_rig, GameSave* g, const localizator* t);
    void SetPlanets(std::vector<platform::object*> ps, platform::object* station,
                    std::vector<RawMaterialType> required);
    void SetIsOn(bool b);
    void StartScanPlanet();
    void StopScanPlanet();
    bool IsScanedPlanet(std::int32_t seed) const;
    void ShowPlanetInfo(platform::object& p);

    void on_update(float dt) override;
    // Centred on `at` (pixels, the panel's top edge); `right_aligned` hangs it
    // left of `at` instead.
    void Draw(platform::vec2 at, bool right_aligned) const;
};
