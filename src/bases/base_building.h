#pragma once
// base_building: the base editor, one in the scene. It owns the editing
// rules: where a new base may stand, which blocks the player may use, how
// the block preview follows the aim and snaps to the anchors of blocks
// already built, what a block costs, how blocks are deleted, and the base
// terminal. The controller opens it, switches the character into its
// building state and forwards the action button; the editor's windows are
// drawn by Draw inside the UI frame.
//
// Rules that hold beyond this editor (the place check, the build range,
// the rounding, whose record decides a base's blocks) are in base_rules.h.
// Everything handed in must outlive the editor. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bases/block_templates.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/save_records.h"
#include "services/alert_service.h"
#include "services/save_service.h"
#include "services/sound_service.h"
#include "universe/universe_records.h"

class base_object;
class base_block_info;
class inventory;
class localizator;

enum class BaseBuiderState : std::int32_t { wait = 0, build = 1, deleting = 2 };

// How a block marked for deletion looked, to give it back.
struct PaintedObject {
    platform::weak<base_block_info> info_root;
    std::vector<platform::weak<platform::mesh_renderer>> rend;
    std::vector<platform::material*> orig_mat;
};

// The editor's windows; each is drawn while its flag is up.
struct base_building_screens {
    bool create_base = false;     // found a new base here?
    bool base_name = false;       // name the new base
    bool chose_block = false;     // the block chooser
    bool wait_location = false;   // the place is being checked
    bool block_building = false;  // the chosen block's panel
    bool max_base_count = false;  // the most bases there may be
    bool bases_list = false;      // own bases, to remove one
    int max_count = 0;
    // The base terminal and its windows.
    bool base_terminal = false;
    bool remove_base = false;
    bool base_is_small = false;
    bool share_base_complete = false;
};

class base_building final : public platform::component {
public:
    base_building();
    ~base_building() override;

    // --- services, set before Init ---------------------------------------------------
    const base_block_data* data = nullptr;
    save_service* saves = nullptr;
    alert_service* alerts = nullptr;
    sound_service* sounds = nullptr;
    inventory* inv = nullptr;  // changes with each new or loaded game
    const localizator* texts = nullptr;
    const platform::shader_registry* shaders = nullptr;  // null headless
    // New 6-character base identifiers (the online store's GenerateID).
    std::function<std::string(int)> generate_id;
    // The player founded a base (the task manager's PlayerBuildBase).
    std::function<void()> on_base_founded;
    // The place banner of a base coming into range.
    std::function<void(const std::string&)> on_enter_base;
    // Building ends (the controller's CloseBuilding) and the player
    // controls come back after the bases windows (BaseBuildingMaxCountClose).
    std::function<void()> on_close_building;
    std::function<void()> on_controls_back;
    // Uploads a base to the online store; false when it cannot (the store
    // is not ready). None: the build has no store, no share button.
    std::function<bool(const BaseData&)> share_base;
    // Deletes an own base's online copy (it may never have been shared).
    std::function<void(const BaseData&)> unshare_base;
    // Asks the online store for the blocks of a shared base; they come back
    // through the base object's BaseLoadedFromDatabase.
    std::function<void(const BaseInfo&)> fetch_blocks;
    // Files a complaint about another player's shared base. None: the
    // build has no store, no report button.
    std::function<void(const BaseData&)> report_base;

    // --- settings and state ------------------------------------------------------------
    float rotation_speed = 60.0f;
    float max_base_dist = 500.0f;
    BaseBuiderState state = BaseBuiderState::wait;
    platform::weak<base_object> cur_base;
    std::vector<platform::weak<base_object>> bases_in_system;
    std::vector<PlanetData> system_planets;
    std::int32_t cur_system_seed = 0;
    std::string temp_base_name;
    platform::weak<platform::object> cam_trs;
    platform::weak<platform::object> character;  // the preview takes its turn
    const base_block_template* temp_base_block = nullptr;
    platform::weak<platform::object> block_preview;
    platform::vec3 preview_pos{0.0f};
    platform::quat preview_rot{1.0f, 0.0f, 0.0f, 0.0f};
    platform::quat preview_rot_correct{1.0f, 0.0f, 0.0f, 0.0f};
    float preview_y_angle = 0.0f;
    int rotation_dir = 0;
    bool hold_turned = false;  // a turn button was held to turn freely: its release is no 90-degree step
    bool can_build = true;
    bool can_delete = true;
    PaintedObject painted_object;
    platform::weak<platform::object> player;  // the viewer
    base_building_screens screens;
    platform::weak<base_object> temp_base_point;  // the base whose terminal is open

    // --- operations ---------------------------------------------------------------------
    // Stores the viewer and registers the base and block templates.
    void Init(platform::object* pl);
    void AddBaseBlockBlueprint(BaseBlockType t, bool message);
    void MaxBuildingCountIncease(int m);
    void OpentBaseList();
    void CloseBaseList();
    void CloseMaxBases();
    void RemoveBase(const BaseInfo& info);

    void StartBuilding(platform::object* cam);
    void CreateNewBaseButton();
    void SetNewBaseName(std::string n);
    // Founds the base below the founding point. Refused (false, editor
    // closed, nothing credited) when no planet ground is under it.
    bool CreateNewBase();
    void CencelBuilding();
    void ShowWaitLocationShade(bool b) { screens.wait_location = b; }

    void OpenBaseBlocksBlueprints();
    void ChoseBlueprint(BaseBlockType t);
    void StartBuildBlock();
    void CloseBlockBuilding();
    void RotateToNinety(int i) { preview_y_angle += 90.0f * float(i); }
    void SetRotation(int i) { rotation_dir = i; }
    void OpenDeleting();
    void CloseDeleting();
    void ShootButtonPress(bool b);
    // Every window and the preview away, state wait (building closed).
    void CloseAll();

    void LoadSystemBases(const std::vector<std::shared_ptr<BaseData>>& bases, std::int32_t seed,
                         const std::vector<PlanetData>& planets);
    void LoadBasePrewiev(const BaseInfo& info);
    bool CheckNewBasePos(const platform::vec3& pos, std::int32_t planet_seed) const;
    void SetCurBase(base_object* bd);
    base_object* GetCurBase() const { return cur_base.get(); }

    // Where a new base is founded: the camera position + forward x 10,
    // rounded; world space. The place check and the founding both use it.
    platform::vec3 FoundingPoint() const;
    // The planet the viewer is on (nearest), or null.
    const PlanetData* ViewerPlanet() const;

    // Makes the object of a record's block under a base (placing and loading).
    platform::object* CreateBlockObject(const std::shared_ptr<BaseBlock>& record, base_object& base);

    // The base terminal (the controller's operations).
    void OpenBasePoint(base_object& base);
    void ShareBase();
    // A visitor's report of the base whose terminal is open; the terminal
    // stays open. Never for own bases.
    void ReportBase();
    void CloseBaseIsSmall() { screens.base_is_small = false; }
    void ShareBaseComplete() { screens.share_base_complete = false; }
    void RemoveBaseButton() { screens.remove_base = true; }
    void RemoveBaseYes();
    void RemoveBaseNo() { screens.remove_base = false; }
    void CloseBasePoint();

    // The panel of the chosen block and the building buttons are the
    // controller's; these are the editor's own windows, inside a UI frame.
    void Draw();
    // The chosen block's panel (icon, name, ingredients), inside a UI frame.
    void DrawBlockPanel();
    bool AnyWindowOpen() const;

    void on_update(float dt) override;

private:
    void ShowAnchors(bool b);
    void CheckForAnchors();
    void Building(float dt);
    void Deleting();
    void RestorePainted();
    void click();
    platform::routine DeleteCooldown();
    base_object* MakeBaseObject(const std::shared_ptr<BaseData>& data);
    platform::object* BasesChildOf(std::int32_t planet_seed);
    GameSave* save() const { return saves ? saves->GetGameSave() : nullptr; }
    std::unique_ptr<platform::material> m_preview_material, m_deleting_material;
};
