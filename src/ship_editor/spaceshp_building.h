#pragma once
// spaceshp_building: the ship editor, one in the scene. At a ship-building
// terminal the player starts a new design (a name, then a cabin) or loads a
// saved one, adds bodies, wings and tracers paid from the inventories (with
// a mirrored twin when mirroring is on), deletes parts, moves and turns
// groups of parts with the manipulator, and flies the design. A design is a
// SpaceshipData record in the save's `spaceships`; every edit changes that
// record in place and the controller writes the file.
//
// The editor ship stands at the terminal's "root" on its own layer; its
// parts are the flying ship's parts (CreateShipPart), so what is built is
// what flies. Taps on the ship place, mark or select parts: a tap is a
// finger that begins and ends without travelling, never over the UI and
// never on a handle. The editor's windows are the controller's screens;
// `window` says which one is up. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/save_records.h"
#include "services/alert_service.h"
#include "services/save_service.h"
#include "services/sound_service.h"
#include "ship/ship_builder.h"
#include "ship/ship_parts.h"
#include "ship_editor/manipulator.h"
#include "ship_editor/part_pose.h"
#include "ship_editor/ship_build_cam.h"
#include "ship_editor/ship_build_terminal.h"

class inventory;
class camera_mover;

enum class ShipEditorState : std::int32_t { wait, creation, deletion, edition };

// The window shown; one at a time.
enum class ship_editor_window : std::int32_t {
    none,
    create_load,
    create_name,
    load,
    cabin_select,
    cabin_info,
    part_select,
    block_building,
    block_selection,
    block_editing,
    block_deleting,
};

// The layer of the editor ship's parts (taps hit them and nothing else).
inline constexpr int k_layer_ship_editor = 16;
// How far a finger may travel, in millimetres, and still be a tap.
inline constexpr float k_tap_travel_mm = 3.0f;

// One part selected for moving: where it stood when selected (world).
struct EditionObjSelection {
    platform::weak<ship_part_info> obj;
    platform::vec3 start_pos{0.0f};
    platform::quat start_rot{1.0f, 0.0f, 0.0f, 0.0f};
    void Reset() const;
};

// A highlighted part and the materials it had.
struct PaintedObject {
    platform::weak<ship_part_info> ship_info;
    std::vector<platform::weak<platform::mesh_renderer>> rend;
    std::vector<platform::material*> orig_mat;
};

// An ingredient line: what one copy (or two, with the mirror) needs, and
// what the inventories hold.
struct need_row {
    RawMaterialType material = RawMaterialType::iron;
    std::int32_t need = 0;
    std::int32_t held = 0;
    bool enough() const { return held >= need; }
};

class spaceshp_building final : public platform::component {
public:
    spaceshp_building();
    ~spaceshp_building() override;

    // --- services, set before use ---------------------------------------------------------
    const ship_data_set* parts = nullptr;
    const platform::shader_registry* shaders = nullptr;  // null headless
    save_service* saves = nullptr;
    alert_service* alerts = nullptr;
    sound_service* sounds = nullptr;
    inventory* inv = nullptr;  // changes with each new or loaded game
    platform::input_state* input = nullptr;
    std::function<bool(int finger)> over_ui;
    float px_per_mm = 160.0f / 25.4f;
    // The proposal for a new ship's name.
    std::function<std::string()> gen_name;
    // The localised name of a part, for the blueprint notice.
    std::function<std::string(ShipBlockType)> part_name;
    // The controller: leaving the editor, making a design the current ship
    // (LoadSpaceship with state stay), and the current ship's record.
    std::function<void()> on_close;
    std::function<void(const std::shared_ptr<SpaceshipData>&)> on_fly;
    std::function<const SpaceshipData*()> cur_ship_data;

    // --- state ------------------------------------------------------------------------------
    ShipEditorState state = ShipEditorState::wait;
    ship_editor_window window = ship_editor_window::none;
    bool is_gizmo_move = false;
    std::string temp_ship_name;
    platform::weak<ship_build_terminal> terminal;
    platform::weak<platform::object> root;  // the building spot
    platform::weak<ship_build_cam> cam;
    platform::weak<platform::camera> main_camera;
    platform::weak<manipulator> temp_manipulator;
    platform::weak<platform::object> temp_block_obj;         // the preview
    platform::weak<platform::object> temp_mirror_block_obj;  // its mirrored twin
    platform::vec3 mirror_axies{1.0f, 0.0f, 0.0f};
    std::vector<platform::weak<ship_part_info>> temp_selected_objs;
    std::vector<EditionObjSelection> edit_selected_objs;
    std::vector<PaintedObject> painted_objects;
    platform::weak<platform::object> temp_ship;
    std::shared_ptr<SpaceshipData> temp_ship_data;
    const ship_part_template* temp_ship_block = nullptr;  // the chosen cabin
    const ship_part_template* temp_part = nullptr;        // the part being placed
    ShipBlockCategory tab = ShipBlockCategory::body;      // the part list shown
    bool snaping = true;

    // --- operations -------------------------------------------------------------------------
    void AddSpaceshipBlockBlueprint(ShipBlockType t, bool message);
    void OpenBuilder(ship_build_terminal& t, camera_mover* c, platform::camera* main);
    void CloseCreateLoadBuilder();

    void CreateNewShipButton();
    void SetShipName(std::string n) { temp_ship_name = std::move(n); }
    void ShipNameInputOk();
    void CancelShipNameInput();
    // The cabins the player may build, in unlock order.
    std::vector<const ship_part_template*> CabinList() const;
    void SelectCabinForNewShip(ShipBlockType t);
    void CancelCabinSelect();
    void CencelCreateCabin();
    bool CreateCabinForNewShip();

    void OpenShipForEdit();
    void CloseLoadShipList();
    void LoadShipForBuilding(const std::shared_ptr<SpaceshipData>& data);

    // The parts of a list tab (cabins never), in unlock order.
    std::vector<const ship_part_template*> PartList(ShipBlockCategory c) const;
    void SelectBlockForBuilding(ShipBlockType t);
    void CreateMirrorObject();
    void ClearMirrorObj();
    void SetMirrorAxies(const platform::vec3& a) { mirror_axies = a; }
    void FlipObject(int axis);  // 0 x, 1 y, 2 z
    void SetManipulatorRotationMode();
    void SetManipulatoMoveMode();
    void SetSnapping(bool b);
    // Places the preview (and its twin) as parts; false, nothing placed or
    // paid, without the ingredients for every copy.
    bool CreateObj();
    void CancelCreateObject();
    // A tap on the ship while placing: the preview goes to the tapped
    // surface (its side facing the tap touching it), then is placed. A tap
    // on the preview itself places it where it stands.
    bool PlaceAt(const platform::vec3& ship_point, const platform::vec3& ship_normal);

    void OpenDeletion();
    void DeleteSelectedObjects();
    void CloseDeletion();
    void OpenEditSelection();
    bool EditBlocks();
    void EditBlocksEnd(bool apply);
    void CancelEditionSelection();
    // A tap on a part in deletion or edition: marks it, or unmarks it.
    void TogglePart(ship_part_info& part);

    void UseCurShipForFly();
    void CloseBuilding();

    // What the windows show: the ingredient lines of a template for `copies`.
    std::vector<need_row> NeedRows(const ship_part_template& t, std::int32_t copies) const;
    // The copies one placement makes: 2 with a mirror, else 1.
    std::int32_t Copies() const { return temp_mirror_block_obj ? 2 : 1; }
    // The designs the load list shows, in save order.
    std::vector<std::shared_ptr<SpaceshipData>> SavedShips() const;
    bool IsOpen() const { return window != ship_editor_window::none; }
    // A part's pose in the edited ship's frame.
    part_pose ShipPose(const platform::object& o) const;
    platform::object* ShipMesh() const;

    void on_update(float dt) override;

private:
    // One frame's taps, after the manipulator has taken its fingers.
    void Taps();
    void Tap(const platform::vec2& pixel);
    void UpdateMirror();
    void PaintObjsToColor(ship_part_info& part, platform::material* m, bool back);
    void RestoreAllPainted();
    platform::object* MakeShipBase();
    platform::object* MakePart(const std::shared_ptr<SpaceshipBlock>& block);
    platform::object* MakePreview(const ship_part_template& t, platform::object& parent);
    void DestroyTempShip();
    void DestroyPlacing();
    bool HasIngredients(const ship_part_template& t, std::int32_t times) const;
    ship_build_context context() const { return {parts, shaders, nullptr}; }
    GameSave* save() const { return saves ? saves->GetGameSave() : nullptr; }
    void click();

    struct tap_track {
        int finger = -1;
        platform::vec2 start{0.0f};
        bool spoilt = false;  // over the UI, on a handle, or travelled
    };
    std::vector<tap_track> m_taps;
    std::unique_ptr<platform::material> m_preview_material, m_delete_material;
};
