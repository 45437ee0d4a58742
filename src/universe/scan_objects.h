#pragma once
// Scannable objects of the planets and the surroundings scan: the base
// `ScanedObject`, the expanding scan sphere, the scan button's reload, the
// special places with their distance activators, and the text a scan
// tracker shows for each kind of object.
//
// Scannable objects sit on k_layer_scannable so that the scan sphere finds
// them with one masked overlap query per frame instead of a trigger that
// would touch every terrain collider within 1000 m. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "items/item_catalogue.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/save_enums.h"
#include "universe/terrain_feature.h"

class inventory;
class localizator;

inline constexpr int k_layer_scannable = 13;

class ScanedObject : public platform::component {
public:
    inventory* inv = nullptr;        // takes the gains and answers the suit modules; not owned
    std::optional<item_ref> ico;     // drawn on its tracker
    platform::vec4 ico_color{1.0f};  // when there is no item icon
    bool can_scan = true;
};

// The tracker text for a found object: a mineral's raw material, a special
// place's kind, a resource object's kind, else "object_name".
std::string scan_text_for(const ScanedObject& s, const localizator* texts);

// Grows from the camera rig to `max_scale` across in `scale_time` seconds
// while fading, hands every scannable object it reaches to `on_found`
// once, then removes itself.
class object_scaner_shpere final : public platform::component {
public:
    float max_scale = 2000.0f;
    float scale_time = 2.0f;
    float timer = 0.0f;
    bool inited = false;
    platform::vec4 color{0.4f, 0.9f, 1.0f, 0.35f};
    std::function<void(ScanedObject&)> on_found;

    void Init(std::function<void(ScanedObject&)> found);
    void on_update(float dt) override;
    int found() const { return int(m_found.size()); }

private:
    std::vector<platform::weak<platform::component>> m_found;
};

// Creates the sphere at `at` (a transparent ball when shaders are given).
object_scaner_shpere& make_scan_sphere(platform::scene& s, const platform::vec3& at,
                                       std::function<void(ScanedObject&)> on_found,
                                       const platform::shader_registry* shaders);

// The scan button: pressing starts a scan and locks it for `reload_time`.
struct scan_button {
    float reload_time = 3.0f;
    float timer = 0.0f;
    bool interactable = true;

    // True when the scan may go (and the reload starts).
    bool ScanForObjects();
    void Update(float dt);
    float fill() const { return interactable ? 0.0f : timer / reload_time; }
};

// Shows or hides objects with the distance from the camera rig and tells
// its listeners on each change.
class distanse_activator final : public platform::component {
public:
    float dist = 100.0f;
    platform::weak<platform::object> camera;
    bool is_active = false;
    std::vector<platform::weak<platform::object>> objs;
    std::vector<std::function<void(bool)>> LODEvent;

    void Init(platform::object* camera_rig) { camera = camera_rig; }
    void on_update(float dt) override;
};

// A special place on a planet: announces itself when the player comes near.
class planet_object final : public ScanedObject {
public:
    PlanetObjectType object_type = PlanetObjectType::bulding;
    // The ground the planet levels under the place (read when the places stand).
    TerrainFeature tarrain_feature = level_ground_feature();
    float ground_plane_radius = 15.0f;
    bool player_in_place = false;
    // Where the place's characters stand; dialogs put their partners there.
    std::vector<platform::weak<platform::object>> place_npcs;
    // The place banner (the notification service's PlayerOnPlanetPlace).
    std::function<void(PlanetObjectType)> show_place;
    // The task manager hears of every arrival (go-there tasks read
    // player_in_place and the place's identifier).
    std::function<void(planet_object&)> on_arrival;

    // Subscribes to the distance activator on the same object (once, however
    // often it is called).
    void Init();
    void PlayerOnPlace(bool in_place);

private:
    bool m_subscribed = false;
};
