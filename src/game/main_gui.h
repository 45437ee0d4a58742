#pragma once
// main_gui: the game controller. It owns the live GameSave for the whole
// run, builds the world at start (a new game or the saved one), switches
// between on foot and in the ship, keeps the two currencies, writes the save
// file and implements the services the subsystems are handed (alerts,
// sounds, currencies, the live save, the roots) and the ship queries the
// items and the star map ask until the ship exists. It lives on the root of
// the UI canvas ("canvas"), whose children are the panels it finds by name:
// "saving", "start" (with "start_game", "privacy", "splash") and "game"
// (with "ship_controls", "player_controls", "settings").
//
// On foot is the player session's (player/player_session.h): the controller
// owns one and spawns and removes the character through it. The world side
// (planet bodies, the floating origin, the star map view) lives in
// main_gui_world.cpp, the item screens in main_gui_items.cpp, the ship and
// its controls in main_gui_ship.cpp, the ship editor in main_gui_editor.cpp,
// the trackers in main_gui_trackers.cpp; tasks and dialogs are reached
// through quest_bridge.h. Main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/surface_finder.h"
#include "hud/settings.h"
#include "hud/trackers_manager.h"
#include "items/ship_inventories.h"
#include "platform/animation.h"
#include "platform/main_thread_dispatcher.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "save/notification_enums.h"
#include "save/planet_enums.h"
#include "save/save_file.h"
#include "save/save_records.h"
#include "services/alert_service.h"
#include "services/currency_service.h"
#include "services/root_service.h"
#include "services/save_service.h"
#include "services/sound_service.h"
#include "ship/fast_move.h"
#include "ship/spaceship.h"
#include "universe/coordinates_shifting.h"
#include "universe/space_map.h"
#include "universe/star_map.h"
#include "universe/warp_range.h"

// Frames per second the game asks of the engine (headless: 1/30 s of game
// time per frame). The executable sets it before the first frame, the
// controller again when it starts.
inline constexpr int k_game_frame_rate = 30;

namespace platform {
class audio_device;
class input_state;
class prefs;
class shader_registry;
class audio_source;
class camera;
}  // namespace platform

namespace online {
class database;
class store_transport;
}  // namespace online

class localizator;
class message_manager;
class inventory;
class item_screens;
class item_icon_atlas;
class gen_planets;
class settings;
class sound_manager;
class music_manager;
class natification_service;
struct AddItemNatifData;
struct BlueprintNatifData;
struct item_catalogue;
struct new_game_content;
struct universe_data;
class character;
class player_session;
class planet_ground;
class planet_info;
class base_building;
struct base_block_data;
class ship_controls;
class quest_bridge;
class task_manager;
class DialogManager;
struct quest_data;
class space_station;
class call_ship_cube;
class dead_screen;
class spaceshp_building;
class ship_build_terminal;
class asteroid_manager;
struct ship_data_set;
struct station_looks;
struct weapon_looks;
struct asteroid_field_data;

enum class MainState : std::int32_t { wait, start_fast_move, call_ship };

// Marks a top-level object as one of the three roots.
class root_obj final : public platform::component {
public:
    RootType root_type = RootType::space_system;
};

// Destroys its object `time` seconds after it is created.
class time_destroy final : public platform::component {
public:
    float time = 3.0f;
    void on_start() override;
};

// The splash's fade, driven by its animation's "alpha" channel.
class splash_fade final : public platform::component, public platform::animatable {
public:
    float alpha = 0.0f;
    void set_animated_float(std::string_view channel, float value) override {
        if (channel == "alpha") alpha = value;
    }
};

// What the controller is built with; everything must outlive it.
struct main_gui_services {
    localizator* texts = nullptr;  // the language follows the player's choice in Settings
    const item_catalogue* catalogue = nullptr;
    const new_game_content* new_game = nullptr;  // what a new game starts with
    const universe_data* universe = nullptr;
    const base_block_data* base_blocks = nullptr;  // null: no base building
    platform::audio_device* audio = nullptr;
    platform::input_state* input = nullptr;
    const platform::shader_registry* shaders = nullptr;  // null headless: no meshes
    platform::prefs* prefs = nullptr;                    // null: global_prefs()
    const ship_data_set* ships = nullptr;                // null: the shipped part templates and designs
    const station_looks* stations = nullptr;             // null: the shipped station looks
    const tracker_templates* trackers = nullptr;         // null: the shipped tracker looks
    const weapon_looks* weapons = nullptr;               // null: the shipped guns and bullets
    const asteroid_field_data* asteroids = nullptr;      // null: the shipped asteroid field
    const quest_data* quests = nullptr;                  // null: the shipped tasks and dialogs
    std::filesystem::path save_folder;                   // where save.sav lives
    std::string privacy_url;                             // the privacy-policy page
    std::string store_url;                          // the store server; empty: the local store in save_folder
    std::chrono::milliseconds local_store_delay{};  // each local store request held back (tests)
};

// The message windows of the controller; each is drawn while its flag is up.
struct message_screens {
    bool send_message = false;   // the writing window
    bool max_messages = false;   // the most messages there may be
    bool messages_list = false;  // own messages, to remove one
    bool owner_menu = false;     // the own message in front of the player
    bool other_menu = false;     // another player's message
    bool any() const { return send_message || max_messages || messages_list || owner_menu || other_menu; }
};

class main_gui final : public platform::component,
                       public alert_service,
                       public sound_service,
                       public currency_service,
                       public save_service,
                       public root_service,
                       public ship_inventories,
                       public warp_range {
public:
    main_gui();
    ~main_gui() override;
    main_gui(const main_gui&) = delete;

    // --- settings (fields of the scene) ---------------------------------------
    main_gui_services services;
    float min_dist_to_ship = 50.0f;
    int message_max_length = 250;
    int max_messages_count = 10;
    int fast_move_time = 3;
    float saving_indicator_time = 1.5f;
    std::uint32_t random_seed = 0x5eed1234u;  // placement draws

    // --- state ------------------------------------------------------------------
    MainState state = MainState::wait;
    std::unique_ptr<GameSave> game_save;
    platform::weak<spaceship> cur_ship;
    // Ship recall (main_gui_recall.cpp): the ghost while `state` is
    // call_ship, its material (made from the authored ghost shader; null
    // headless) and the aim ray's layers (everything but the player, set in
    // the constructor).
    platform::weak<call_ship_cube> call_ship_temp;
    std::unique_ptr<platform::material> call_ship_material;
    platform::layer_mask all_layers;
    PlanetFindData find_data;
    std::optional<FindPlanetResylt> find_planet_resylt;
    platform::weak<platform::object> planet_for_spawn;
    std::optional<SpaceSystemInfo> temp_space_system;
    bool world_built = false;         // ActivateGameControls ran
    bool save_damaged = false;        // the last load found an unreadable file
    bool save_left_in_place = false;  // ... that could not be moved: this game saves under another name
    std::optional<save::save_result> last_save;

    // The ship editor's designs (a copy of the shipped ones per game run);
    // entry 0 is a new game's ship.
    std::vector<std::shared_ptr<SpaceshipData>> default_ships;

    // Stand-ins of parts not built yet.
    // The heads-up markers of the system, the ship and the task target.
    trackers_manager trackers;
    // Every place reported to the tasks (PlayerInPlace), in order.
    std::vector<std::string> places_reported;

    // --- start-up -----------------------------------------------------------------
    // Runs the start-up order: frame rate, settings, managers, notification
    // service, inventory, panels, star map, system generator, roots. Called by
    // build_game_scene once the whole scene exists.
    void StartUp();

    // --- world building -------------------------------------------------------------
    void StartGame();
    void GenWorld();
    void LoadGameData();
    void GetStartData();
    void ApplyGameData();
    void ChosePlanet();
    void PlaceShip(const surface_point& hit, platform::object& planet);
    void PlaceShipToPos();
    void ActivateGameControls();
    void PaintSystem(bool is_move);
    void PaintSystemReady(bool is_move, std::vector<PlanetData>& planets);
    // The system's special places: activators, banners and task reports.
    void HookPlanetPlaces(std::vector<PlanetData>& planets);

    // --- ships and modes ------------------------------------------------------------
    void CreateDefautShip();
    void LoadSpaceship(const std::shared_ptr<SpaceshipData>& data, ShipState s);
    void InitShip(spaceship& s, const std::shared_ptr<SpaceshipData>& d, ShipState sstate);
    void OutFromShip(const platform::vec3& p, const platform::quat& rot, platform::object* planet,
                     platform::object* station, bool save);
    void GoToShip(spaceship& s);

    // --- roots --------------------------------------------------------------------------
    void ActivateRoot(std::span<const RootType> rs) override;
    static bool HasRootInArray(RootType t, std::span<const RootType> rs);
    platform::object* GetRoot(RootType t) override;

    // --- save file --------------------------------------------------------------------
    void SaveGameData() override;
    void RemoveSave();
    const save::save_file& save_file() const { return *m_save_file; }

    // --- queries -------------------------------------------------------------------------
    GameSave* GetGameSave() override { return game_save.get(); }
    InventoryData* GetInventory(InventoryType t) const;
    inventory* GetInventoryObj() const { return m_inventory.get(); }
    spaceship* GetCurSpaceship() const { return cur_ship.get(); }
    // The character on foot; null in the ship.
    character* GetCurPlayer() const;
    player_session* session() const { return m_session.get(); }
    planet_info* planet_info_panel() const { return m_planet_info.get(); }
    platform::object* GetCurCamera() const { return m_camera_rig.get(); }
    platform::object* GetShipSpaceStation() const;
    int GetCurSpaceshipIndex(const SpaceshipData* d) const;
    bool PlayerHaveShipBlock(ShipBlockType t) const;
    bool PlayerHaveBaseBlock(BaseBlockType t) const;
    bool CheckNPCForTalk(std::string_view id) const;
    float GetShipMinDist() const;
    // Gains are added whatever `consume` says; a spend with consume false
    // only asks whether the balance covers it.
    bool AddMoney(std::int32_t c, bool consume);
    bool AddDatas(std::int32_t c, bool consume);
    bool AddRawMaterialToInventory(RawMaterialType t, std::int32_t count);
    void ShowPlaceInfo(PlaceInfoType t, std::string_view name, AtmosphereType atm, std::string_view id);
    void SetAlert(AlertType alert) override;
    // Trackers: one more marker (a founded base), the task target.
    void CreateTracker(TrackerType t, platform::object& target);
    void CreateTaskTracker(const platform::weak<platform::object>& target);
    void ClearMissionTracker();

    // --- tasks and dialogs (main_gui_quests.cpp) ------------------------------------------
    // The models over the live save (null before a game is in place).
    quest_bridge* quests();
    task_manager* tasks();
    DialogManager* dialogs();
    void PlayerInPlace(std::string_view id);
    void ActivateQuest(StoryTaskType t);
    // The story's start when the game controls come up.
    void StartStory();
    // Dialog starters on the loaded system's characters (after entering it).
    void HookTalkers();
    void AnswerToCall();
    void CancelCall();
    void OpenItemsShop(std::shared_ptr<InventoryData> stock);
    bool DialogOpen() const;
    void OpenTasks();

    // --- handlers -----------------------------------------------------------------------
    void OpenSettings();
    void CloseSettings();
    // Star map (main_gui_world.cpp): only the map root is active while it is open.
    void OpenSpaceMap();
    void SpaceMapCameraToCenter();
    void CloseSystemInfo();
    void CloseSpaceMap();
    bool SpaceMapIsOpen() const { return m_map_open; }
    // The system whose info window is open, or null.
    const space_system* SelectedSystem() const { return m_selected_system.get(); }
    // Item screens (main_gui_items.cpp), over the live inventory.
    void OpenInventory();
    void CloseInventory();
    // The crafting list of the player inventory's first free tech cell (the
    // suit modules a new game can make), else of its first free item cell.
    void OpenCraftingList();
    void OpenTechTree();
    // Bases (main_gui_bases.cpp): the editor, the building tree and the
    // building state of the character.
    base_building* bases() const;
    void OpenBuildingTree();
    void OpenBaseBuilding();
    void CreateBaseAllow(bool allowed);
    void StartBuildingBase();
    void CloseBuilding();
    void OpenDeleting();
    void CloseDeleting();
    void BaseBuildingMaxCountClose();
    void ShootButtonPress(bool down);
    bool BuildingOpen() const;
    item_screens* ItemScreens() const { return m_item_screens.get(); }
    // Online sharing (main_gui_online.cpp): the store client, null when the
    // build has no store.
    online::database* store_client() const { return m_database.get(); }
    // Messages (main_gui_messages.cpp).
    message_manager* messages() const { return m_messages.get(); }
    message_screens message_windows;
    void StartCreateMessage();
    void MessageInput(std::string text);
    void MessageSend();
    void CloseSendMessage();
    void CloseMaxMessageWindow();
    void OpenMessageList();
    void CloseMessageList();
    void RemoveMessage(const MessageData& d);  // an entry of the own list
    void OpenOwnerMessageMenu();
    void OpenOtherMessageMenu();
    void RemoveMessage();  // the owner's menu button
    void ReportToMessage();
    void CloseMessageMenus();
    const std::string& message_text() const { return m_message_text; }
    // The typed text fits: not empty, at most message_max_length characters.
    bool MessageSendable() const;
    void SetSenetivity(float f);
    void SetLanguage(std::string_view code);
    // Ship editor (main_gui_editor.cpp): a station's terminal opens it.
    spaceshp_building* ship_editor() const;
    void OpenSpaceshipBuilding(ship_build_terminal& t);
    void CloseSpaceshipBuilding();
    bool ShipEditorOpen() const;
    // Ship flight (main_gui_ship.cpp).
    void OnGasChange(float g);
    void RotateShipFingerDown(int s);
    void RotateShipFingerUp();
    void ShipSpeedReset();
    void ShipStartLanding();
    void StartFly();
    void ShipStartFly();
    void ShipIsLanding();
    void ShipNearSomeOrbit(bool b, platform::object& owner);
    // Fast move: the countdown, then full speed toward the planet on the
    // info panel, burning the fast-move engine each second.
    void ShipStartFastMove();
    void ShipCancelFastMove();
    void ShipStopFastMove();
    void ShipStartFastMoveTimer(float dt);  // one countdown frame
    void ShipFastMove(float dt);            // one fuel step (the ship's physics step)
    void SetAsteroidsToTriggers(bool b);
    bool AsteroidsAreTriggers() const { return m_asteroids_are_triggers; }
    // Ship weapons: the shoot button held or let go, the weapon button, and
    // the selected gun's icon beside the shoot button (none: no icon).
    void ShipShootButtonPress(bool b);
    void ShipWeaponChange();
    void ShipApplyWeapon(const SpaceshipTech* t);
    asteroid_manager* asteroids() const { return m_asteroids.get(); }
    const fast_move_countdown& countdown() const { return m_countdown; }
    void ShipStartScanPlanet();
    void ShipStopScanPlanet();
    // Ship recall (main_gui_recall.cpp): on foot, the ghost follows the
    // camera's aim over the ship's planet; confirming lands the ship there.
    // Without a planet under the ship (docked) the recall is refused.
    void StartCallShip();
    void TryCallShip();
    void CancelCallShip();
    void CallShipLoop();
    // Death and respawn (main_gui_death.cpp): the death screen covers the
    // view, the player wakes in the ship docked at the system's station (or,
    // with no free lane, landed on the day side of the planet) with every
    // item list emptied, and is let out a moment later. The respawn's saves
    // are written whatever the cooldown.
    void PlayerDead();
    void RespawmPlayerOnStation();
    void ClearInventory();
    void PlayerLowHealth(bool low);
    dead_screen* DeadScreen() const { return m_dead_screen.get(); }
    void OutFromShipButton();
    // The board button: uses the ship the player aims at (beside it only).
    void BoardShipButton();
    ship_controls* ShipControls() const { return m_ship_controls.get(); }
    // The player on foot aims at the current ship within reach.
    bool aiming_at_ship() const;
    void PrivacyAccept();
    void PrivacyRead();

    // A tap on a system of the star map.
    void OpenSystemInfo(space_system& ss);
    // The info window's warp: pays one warp's fuel and enters the selected
    // system with the ship at rest at its origin.
    void MoveToSystem();

    // --- services -----------------------------------------------------------------------
    void SetAddItemNatif(const item_natif& natif) override;
    void SetAddBlueprintNatif(const blueprint_natif& natif) override;
    void PlaySound(SoundType sound) override;
    void PlayVoice(VoiceType voice) override;
    void PlayAtmosphereVoice(AtmosphereType atmosphere) override;
    bool AddMoney(std::int32_t amount) override { return AddMoney(amount, true); }
    bool AddDatas(std::int32_t amount) override { return AddDatas(amount, true); }
    platform::object* GetCurShip() override;
    platform::object* GetPlayer() override;
    platform::object* GetCameraRig() override { return m_camera_rig.get(); }

    // --- ship queries (until the ship has its own model) ----------------------------------
    bool CheckCurShipAwalable() const override;
    InventoryData* CurrentShipInventory() const override;
    float GetCurShipVarpDist() const override;

    // --- scene hooks --------------------------------------------------------------------
    void on_update(float dt) override;
    void on_disable() override;
    // The panels (inside the UI frame): start screen, splash, HUD, banners.
    void DrawUI();
    // A screen that hides the HUD and takes every touch is up: the star map,
    // an item screen, the settings, a dialog.
    bool ModalScreenOpen() const;
    // How much of the world is built, 0..1, counted from the steps actually
    // done: the save read or a new one made, the system entered, each planet
    // body made whole, the ship placed, the player placed; 1 once the game shows.
    float LoadingProgress() const;

    // Collaborators found at start-up.
    platform::object* panel(std::string_view path) const;
    settings* settings_panel() const { return m_settings.get(); }
    sound_manager* sounds() const { return m_sounds.get(); }
    music_manager* music() const { return m_music.get(); }
    natification_service* natifications() const { return m_natif.get(); }
    space_map* star_map_view() const { return m_space_map.get(); }
    gen_planets* planet_generator() const { return m_gen_planets.get(); }

private:
    platform::routine PlacePlayer(platform::weak<platform::object> planet);
    platform::routine PlacePlayerFromSave();
    // Resumes once the system entry under way (if any) is done.
    platform::routine WaitForEntry();
    platform::routine ChosePlanetAfterEntry();
    void SplashCenter();
    void DeativateObj();
    static bool add_currency(std::int32_t& balance, std::int32_t c, bool consume);
    platform::object* planet_object(std::int32_t seed) const;
    const PlanetData* planet_record(const platform::object* planet) const;
    std::string object_id(const platform::object* o) const;
    platform::vec3 sun_direction() const;
    void register_sources(platform::object& o);
    void unregister_sources(platform::object& o);
    void set_active(std::string_view path, bool active);
    void InstallPlanetBodies(gen_planets& g);
    // The system banner; `report` also tells the task manager (a warp arrives).
    void ShowSystemPlaceInfo(bool report);
    void draw_space_map();
    void draw_reachable_list(int cur);         // the systems a warp reaches, nearest first
    void draw_map_hud_buttons(bool in_a_row);  // inside the HUD's screen-button panel
    static float text_button_width(std::string_view label);
    bool ensure_item_screens();
    const quest_data* quests_data() const;
    void UpdateQuests(float dt);
    // hud: the hint line and call panel; modal: the dialog and task windows;
    // neither: the task banners.
    void draw_quests(bool hud, bool modal);
    void draw_task_hint(platform::vec2 anchor, float width);

    void draw_start();
    void draw_splash();
    void draw_hud();
    void draw_trackers();
    void RenewTrackers(const std::vector<PlanetData>& planets);
    void draw_dialogs();
    void PadMenuButtons(const platform::input_state& in);

    // The ship (main_gui_ship.cpp).
    void StartUpShip();
    void StartUpAsteroids();
    void HookStations();
    void draw_ship();

    // The ship editor (main_gui_editor.cpp, ship_editor_screens.cpp).
    void StartUpShipEditor();
    void HookShipTerminals();
    void draw_ship_editor();

    // On foot (main_gui_player.cpp).
    void StartUpPlayer();
    void StartUpBases();
    void StartUpOnline();
    // The shared bases and messages of the current system from the store.
    void LoadSystemOnline(bool is_move, const std::vector<PlanetData>& planets);
    void BlocksFromStore(const std::string& base_id,
                         const std::optional<std::vector<std::shared_ptr<BaseBlock>>>& blocks);
    void draw_message_button(float width);
    // `clear_above`: the bottom row's top less a gap, as a fraction of the room below the band.
    void draw_message_popup(float clear_above);
    void draw_message_windows();
    void draw_building_buttons(float width);  // 0: the panel's width
    void draw_building_panel();
    void draw_building_controls(base_building* b, const localizator& t);
    void SyncSession();
    planet_ground* GroundOf(platform::object& planet);
    void DressPlanets(std::vector<PlanetData>& planets);
    void draw_player();

    // Recall and death (main_gui_recall.cpp, main_gui_death.cpp).
    void StartUpRecall();
    void draw_call_ship_buttons();
    void draw_call_ship_controls();
    void StartUpDeath();
    void draw_dead_screen();
    bool LandShipOnDaySide(platform::object& planet);
    platform::routine LetOutAfterRespawn(float delay);
    // `must_write`: past the cooldown too (the respawn's own saves).
    void save_now(bool must_write);
    const platform::camera* main_camera() const;

    std::unique_ptr<save::save_file> m_save_file;
    std::unique_ptr<inventory> m_inventory;
    std::unique_ptr<item_icon_atlas> m_icons;
    std::unique_ptr<item_screens> m_item_screens;
    std::unique_ptr<quest_bridge> m_quests;
    const inventory* m_screens_for = nullptr;  // the inventory m_item_screens was made over
    platform::weak<settings> m_settings;
    platform::weak<sound_manager> m_sounds;
    platform::weak<music_manager> m_music;
    platform::weak<natification_service> m_natif;
    platform::weak<space_map> m_space_map;
    platform::weak<gen_planets> m_gen_planets;
    platform::weak<coordinates_shifting> m_shifting;
    platform::weak<platform::object> m_camera_rig;
    platform::weak<player_session> m_session;
    platform::weak<planet_info> m_planet_info;
    platform::weak<ship_controls> m_ship_controls;
    platform::weak<asteroid_manager> m_asteroids;
    platform::weak<base_building> m_bases;
    platform::weak<dead_screen> m_dead_screen;
    platform::weak<spaceshp_building> m_ship_editor;
    // Headless the character is built from no shaders: parts without materials.
    std::unique_ptr<platform::shader_registry> m_no_shaders;
    std::vector<platform::weak<root_obj>> m_roots;
    int m_ready_key = 0;
    std::uint32_t m_rng = 0;
    float m_saving_shown = 0.0f;  // seconds left of the save indicator
    bool m_started = false;
    bool m_map_open = false;
    fast_move_countdown m_countdown;
    fast_move_fuel m_fuel;
    bool m_asteroids_are_triggers = false;
    platform::weak<space_system> m_selected_system;

    // Online sharing: the store's answers reach the main thread through the
    // dispatcher. The store is declared after the client so it goes first:
    // its worker is joined before anything its answers would reach is gone.
    platform::main_thread_dispatcher m_dispatcher;
    std::unique_ptr<online::database> m_database;
    std::unique_ptr<online::store_transport> m_store;
    double m_online_time = 0.0;  // game seconds, the client's clock
    bool m_system_entered =
        false;  // a system's shared things were asked for (maybe before the store was ready)
    std::vector<std::string> m_blocks_pending;  // bases whose blocks were asked for in this system
    platform::weak<message_manager> m_messages;
    std::string m_message_text;
};
