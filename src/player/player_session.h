#pragma once
// The on-foot side of the game controller: it makes and removes the player
// character, wires the controls, the scanners and the tool to the HUD, and
// hears the character's events. The HUD it keeps (`player_hud`)
// holds what the screen shows: the mineral name panel with its warnings,
// the interact button, the target health follower, the health and
// atmosphere bars, the damage screen, the run and oxygen indicators and the
// scan trackers.
//
// The controller (main_gui) owns one session and calls SpawnCharacter from
// OutFromShip and RemoveCharacter from GoToShip. Voices and clicks go to the
// sound service, data points to the currencies, item banners through the
// inventory's alerts; death and the base editor's shoot button are told to
// the two events below. Everything it is handed must outlive it. Main
// thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "player/character_events.h"
#include "save/interaction.h"
#include "services/currency_service.h"
#include "services/save_service.h"
#include "services/sound_service.h"
#include "universe/scan_objects.h"

class inventory;
class localizator;
struct gen_planets_data;
struct item_catalogue;
class character;
class camera_mover;
class planet_ground;
class player_controls;
class planet;
struct player_assets;
struct planet_hooks;

struct health_bar {
    AtmosphereType bar_type = AtmosphereType::none;  // none: the player's health
    PlayerTechType tech_type = PlayerTechType::atmosphere_protection;
    bool shown = false;
    std::string count;  // the atmosphere's strength
    float fill = 0.0f;
};

struct scan_tracker {
    platform::weak<platform::object> target;
    std::string text;
    platform::vec4 color{1.0f};
};

struct player_hud {
    // Mineral name panel.
    bool mineral_name_shown = false;
    std::string mineral_name;
    bool himical_shown = false, radiation_shown = false;
    platform::weak<platform::component> mineral_shown_for;
    // The thing in front that the interact button uses.
    weak_role<Iinteractable> temp_interactable_obj;
    bool interact_shown = false;
    // The target health follower.
    bool follower_shown = false;
    platform::weak<platform::object> follower_target;
    float follower_fill = 0.0f;
    // Bars.
    bool health_root_shown = false;
    std::vector<health_bar> bars;
    // Damage screen: the "hit" flash (seconds left) and the low-health overlay.
    float hit_flash = 0.0f;
    int hit_plays = 0;
    float overlay_alpha = 0.0f;
    // Indicators.
    bool run_ind_shown = false, oxygen_ind_shown = false;
    float run_ind = 1.0f, oxygen_ind = 1.0f;
    // Scan.
    std::vector<scan_tracker> scan_trackers;
};

class player_session final : public platform::component, public character_events {
public:
    player_session();
    ~player_session() override;
    player_session(const player_session&) = delete;

    // Services, set before Init. `inv` changes with each new or loaded game.
    save_service* saves = nullptr;
    inventory* inv = nullptr;
    sound_service* sounds = nullptr;
    currency_service* money = nullptr;
    const localizator* texts = nullptr;
    const item_catalogue* catalogue = nullptr;
    const gen_planets_data* generator = nullptr;  // the mineral kinds resources are made from
    const platform::shader_registry* shaders = nullptr;
    platform::audio_device* audio = nullptr;
    platform::input_state* input = nullptr;  // none: the engine's
    platform::weak<camera_mover> rig;
    std::string tool_template = "crafter_tool";

    // The character died; the shoot button went down or up while it builds.
    std::function<void()> on_dead;
    std::function<void(bool)> on_build_shoot;

    player_hud hud;
    scan_button scan;

    // --- the character ------------------------------------------------------------
    // Creates the character at a pose under `parent`, gives it the tool and
    // the techs of the tool inventory, puts it on `ground` (none: a station),
    // points the camera rig at it and hands it the controls.
    character* SpawnCharacter(const platform::vec3& p, const platform::quat& rot, planet_ground* ground,
                              platform::object* parent = nullptr);
    // Destroys the character (boarding): controls released, panels hidden.
    void RemoveCharacter();
    character* cur_player() const { return m_character.get(); }
    // The right edge of the health bars, in pixels before ui::scale().
    static constexpr float k_bars_right = 276.0f;
    player_controls* controls() const { return m_controls.get(); }
    player_assets* assets() const { return m_assets.get(); }

    // Planet hooks: minerals and resources made by the session, and the
    // atmosphere's harm going to the character.
    void HookPlanet(planet& p);

    // --- handlers (Parts of the controller) -------------------------------------------
    void PlayerFindInteractable(Iinteractable* ii);
    void InteractWithInteractable();
    void PlayerShoot();
    void PlayerShootEnd();
    void HitDestryctable(const Health* h);
    void InitHealthBar(planet_ground* p);
    void ScanForObjects();
    void ClearScanedObjects();
    void CreateScanTraker(platform::object& t, std::string text, const platform::vec4& color);

    void FindScanObject(ScanedObject& found);

    // --- character_events ---------------------------------------------------------------
    void CharacterRun(bool running, float energy) override;
    void SetPlayerOxygen(bool in_water, float oxygen) override;
    void PlayerGetHit() override;
    void PlayerLowHealth(bool low) override;
    void PlayerDead() override;
    void ShootButtonPress(bool down) override;

    // Makes the controls and the templates from the services above; call
    // once after setting them.
    void Init();
    void on_update(float dt) override;
    void on_destroy() override;
    // The HUD, inside a UI frame; `cam` projects the follower and trackers.
    void Draw(const platform::camera* cam) const;

private:
    void label_controls();
    void frame_character();
    void update_bars();
    // An installed suit module of the inventory, or null (none without one).
    PlayerTech* suit_module(PlayerTechType type) const;
    std::unique_ptr<player_assets> m_assets;
    platform::weak<character> m_character;
    platform::weak<player_controls> m_controls;
    platform::weak<planet_ground> m_ground;
    std::vector<RawMaterialType> m_missing_minerals;  // logged once each
};
