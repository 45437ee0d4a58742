// The ship editor on a headless scene: a terminal whose building spot is
// turned and far from the world's origin, a camera looking at the spot, the
// shipped part templates, and a player inventory with plenty of every
// material the cabin and the parts here need.
#include "ship_editor/spaceshp_building.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fakes/recording_alerts.h"
#include "fakes/recording_saves.h"
#include "fakes/recording_sounds.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "ship_editor/mirror.h"

namespace {

using platform::object;
using platform::vec2;
using platform::vec3;

// The function-local static loads the catalogue on the first call and keeps it for the rest of the
// run. The fixture's inventory is built from this reference, so it must not point into a temporary
// load result.
const item_catalogue& catalogue() {
    static const catalogue_load_result loaded = load_catalogue(shipped_catalogue_path());
    return loaded.catalogue;
}

// Builds one stack of a material. The caller picks the cell, and stock() counts cells upwards so
// that no two stacks claim the same one.
std::shared_ptr<Raw_material> raw(RawMaterialType t, int count, int cell) {
    auto r = std::make_shared<Raw_material>();
    r->raw_material_type = t;
    r->count = count;
    r->addres = cell;
    return r;
}

// Compares element by element with an absolute tolerance. glm indexes the column first, so a
// failure printed as [3][0] is the x of the translation, not a rotation term.
void expect_near(const platform::mat4& a, const platform::mat4& b, float tolerance) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "[" << c << "][" << r << "]";
}

// Each test gets a fresh fixture whose editor is already open at the terminal. Tests call the
// editor's button handlers directly or inject touches, then read the results from the save, the
// recording fakes and the scene.
class ShipEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(shipped_ship_data().ok());
        // The inventory is filled before the editor opens. A test that needs other amounts calls
        // stock() again, which replaces everything set here.
        stock(50);
        // One unlocked type of each kind, which is why the list tests expect exactly one cabin,
        // one body, one wing and one tracer.
        save.awalable_ships_blocks = {ShipBlockType::cabin_1, ShipBlockType::body_1,
                                      ShipBlockType::wing_big_1, ShipBlockType::tracer_1};
        in.set_screen_size(1280, 720);
        object& world = scene.create("station");
        // With the station turned 37 degrees and hundreds of units out, world and ship coordinates
        // differ clearly. Code that mixes the two frames cannot pass by luck, as it could at the
        // origin.
        world.set_position_and_rotation({500.0f, 20.0f, -300.0f}, platform::euler(0.0f, 37.0f, 0.0f));
        term = &CreateShipBuildTerminal(scene, world, vec3(0.0f), platform::identity_rotation(),
                                        {0.0f, 0.0f, 12.0f}, nullptr);
        object& c = scene.create("main_camera");
        cam = &c.add<platform::camera>();
        editor = &scene.create("editor").add<spaceshp_building>();
        editor->parts = &shipped_ship_data();
        editor->saves = &saves;
        editor->alerts = &alerts;
        editor->sounds = &sounds;
        editor->inv = &inv;
        editor->input = &in;
        // The lambda reads the member at the time of the call, so a test can switch the UI on or
        // off between two taps. It ignores its argument, so the answer is the same for every
        // finger.
        editor->over_ui = [this](int) { return over_ui; };
        editor->gen_name = [] { return std::string("Vyla"); };
        editor->on_close = [this] { ++closed; };
        editor->on_fly = [this](const std::shared_ptr<SpaceshipData>& d) { flown.push_back(d); };
        // Opening comes last, so the editor starts with its data, fakes and callbacks all in
        // place.
        editor->OpenBuilder(*term, nullptr, cam);
    }
    // Replaces the save's whole inventory list instead of adding to it. The eight materials take
    // cells 0 to 7, within the limit of 20. With 0 the player still has an inventory, but it holds
    // no stacks at all, not stacks with a count of zero.
    void stock(int each) {
        auto player = std::make_shared<InventoryData>();
        player->inventory_type = InventoryType::player;
        player->max_inventory_cells = 20;
        int cell = 0;
        for (RawMaterialType t :
             {RawMaterialType::steel, RawMaterialType::steel_parts, RawMaterialType::aluminum,
              RawMaterialType::wiring, RawMaterialType::copper, RawMaterialType::glass,
              RawMaterialType::motor, RawMaterialType::signal_amplifier})
            if (each > 0) player->inventory.push_back(raw(t, each, cell++));
        save.inventorys = {player};
    }
    int held(RawMaterialType t) { return inv.FindRawMaterialCount(t, 0, false); }
    // Lists the amounts held for the cabin's ingredients, then the body's, in template order. A
    // material used by both appears twice, which does no harm because the lists are only compared
    // with each other, before and after a step.
    std::vector<int> all_held() {
        std::vector<int> out;
        for (const Ingredient& i : part(ShipBlockType::cabin_1).ingridients) out.push_back(held(i.material));
        for (const Ingredient& i : part(ShipBlockType::body_1).ingridients) out.push_back(held(i.material));
        return out;
    }
    // Dereferences the lookup directly, so it may only be asked for types that have a shipped
    // template.
    static const ship_part_template& part(ShipBlockType t) { return *shipped_ship_data().GetBlockByType(t); }
    // A new design with its cabin.
    void new_ship() {
        // Goes through the same steps as the player: new design, name, cabin choice, build. The
        // name stays the generated one. The cabin takes nothing from the inventory, so tests go on
        // with 50 of each material. The ASSERT leaves only this helper, not the calling test.
        editor->CreateNewShipButton();
        editor->ShipNameInputOk();
        editor->SelectCabinForNewShip(ShipBlockType::cabin_1);
        ASSERT_TRUE(editor->CreateCabinForNewShip());
    }
    // Null while no design is being built, which tests use to check that the ship is gone.
    object* ship() const { return editor->temp_ship.get(); }
    object* manip() const { return editor->temp_manipulator ? &editor->temp_manipulator->owner() : nullptr; }
    // Collects the children of the ship's mesh in order. The cabin is built first and so is index
    // 0; later parts follow in the order they were placed. The list is a fresh copy, so it must be
    // fetched again after parts are built or deleted.
    std::vector<object*> parts_of_ship() const {
        std::vector<object*> out;
        for (object* o : editor->ShipMesh()->children()) out.push_back(o);
        return out;
    }
    // Uses at(), so a wrong index throws instead of reading past the list.
    ship_part_info* info(size_t i) const { return parts_of_ship().at(i)->get<ship_part_info>(); }
    // One frame at 30 per second: the input frame opens first, then the scene steps and its
    // components see that input. Touches meant for a frame are injected before this call.
    void frame() {
        in.begin_frame();
        scene.step(1.0f / 30.0f);
    }
    // Places the camera 25 units behind the ship in the ship's own frame, looking along its
    // forward with its up. Going through the ship's transform keeps the view right although the
    // station is turned. The camera therefore faces the -z side of the parts.
    void aim_at_ship() {
        const object& s = *ship();
        cam->owner().set_position_and_rotation(s.transform_point({0.0f, 2.2f, -25.0f}),
                                               platform::look_rotation(s.forward(), s.up()));
    }
    // Gives a pixel position with y counted from the top, as tap() needs it. The projected point
    // counts y from the bottom, so a projected y of 500 becomes 720 - 500 = 220.
    vec2 on_screen(const vec3& world) const {
        const vec3 p = cam->world_to_screen_point(platform::dvec3(world), {1280, 720});
        return {p.x, 720.0f - p.y};
    }
    // Touches are injected as fractions of the screen, so pixel (640, 360) becomes (0.5, 0.5).
    // Press and release fall in separate frames, so the editor sees both, and one more frame then
    // runs without a new touch.
    void tap(const vec2& px) {
        in.inject_touch(0, platform::touch_phase::began, px.x / 1280.0f, px.y / 720.0f);
        frame();
        in.inject_touch(0, platform::touch_phase::ended);
        frame();
        frame();
    }

    // The order of these members matters. The fakes and the inventory hold references or pointers
    // to members above them, and the physics world refers to the scene. Members are built from top
    // to bottom and destroyed in reverse, so nothing outlives what it refers to.
    GameSave save;
    recording_saves saves{&save};
    recording_alerts alerts;
    recording_sounds sounds;
    ship_at_hand ships;
    inventory inv{save, catalogue(), alerts, ships};
    platform::scene scene;
    platform::physics_world physics{scene};
    platform::input_state in;
    ship_build_terminal* term = nullptr;
    platform::camera* cam = nullptr;
    spaceshp_building* editor = nullptr;
    bool over_ui = false;
    int closed = 0;
    // Every design handed to on_fly, in order. The size counts the calls, and the pointers show
    // which design was passed.
    std::vector<std::shared_ptr<SpaceshipData>> flown;
};

TEST_F(ShipEditor, ANewShipIsSavedWithItsCabinAndTheCabinsIngredientsStay) {
    EXPECT_EQ(editor->window, ship_editor_window::create_load);
    editor->CreateNewShipButton();
    EXPECT_EQ(editor->temp_ship_name, "Vyla");
    // Typing a name replaces the generated one that CreateNewShipButton had filled in.
    editor->SetShipName("Kite");
    editor->ShipNameInputOk();
    ASSERT_EQ(editor->CabinList().size(), 1u);
    editor->SelectCabinForNewShip(ShipBlockType::cabin_1);
    // Taken just before the cabin is built, so the comparison below covers only that step.
    const std::vector<int> before = all_held();
    ASSERT_TRUE(editor->CreateCabinForNewShip());
    EXPECT_EQ(editor->window, ship_editor_window::part_select);
    ASSERT_EQ(save.spaceships.size(), 1u);
    const SpaceshipData& d = *save.spaceships.back();
    // Compares addresses, not contents: the editor works on the very record that is in the save,
    // so later edits need no copying back.
    EXPECT_EQ(&d, editor->temp_ship_data.get());
    EXPECT_EQ(d.ship_name.value_or(""), "Kite");
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0]->block_type, ShipBlockType::cabin_1);
    EXPECT_TRUE(d.GetInventory());  // a new design's default ship inventory
    EXPECT_EQ(all_held(), before);
    // The part lists never show cabins; bodies, wings and tracers apart.
    EXPECT_EQ(editor->PartList(ShipBlockCategory::body).size(), 1u);
    EXPECT_EQ(editor->PartList(ShipBlockCategory::wing).size(), 1u);
    EXPECT_EQ(editor->PartList(ShipBlockCategory::traser).size(), 1u);
}

TEST_F(ShipEditor, ACabinWithoutItsIngredientsBuildsNothing) {
    // The inventory reads the save by reference, so emptying it after SetUp still takes effect.
    stock(0);
    editor->CreateNewShipButton();
    editor->ShipNameInputOk();
    editor->SelectCabinForNewShip(ShipBlockType::cabin_1);
    EXPECT_FALSE(editor->CreateCabinForNewShip());
    EXPECT_EQ(alerts.alerts, std::vector<AlertType>{AlertType::dont_have_ingridients});
    EXPECT_TRUE(save.spaceships.empty());
    EXPECT_FALSE(ship());
    // The refusal leaves the player on the cabin's page, with no design saved and no ship in the
    // scene.
    EXPECT_EQ(editor->window, ship_editor_window::cabin_info);
}

TEST_F(ShipEditor, AMirroredPartCostsTwiceAndShortOfTheTwinsShareNothingIsPlaced) {
    new_ship();
    const ship_part_template& body = part(ShipBlockType::body_1);
    ASSERT_FALSE(body.ingridients.empty());
    editor->SelectBlockForBuilding(ShipBlockType::body_1);
    editor->CreateMirrorObject();
    EXPECT_EQ(editor->Copies(), 2);
    // The rows are built for the number of copies, so the need shown is already doubled, while the
    // held amount is the plain stock of 50.
    const auto rows = editor->NeedRows(body, editor->Copies());
    ASSERT_EQ(rows.size(), body.ingridients.size());
    EXPECT_EQ(rows[0].need, body.ingridients[0].count * 2);
    EXPECT_EQ(rows[0].held, 50);
    ASSERT_TRUE(editor->CreateObj());
    // The cabin, the part and its twin.
    EXPECT_EQ(editor->temp_ship_data->blocks.size(), 3u);
    // Both copies are paid for: an ingredient with a count of 3 would go from 50 to 44.
    for (const Ingredient& i : body.ingridients) EXPECT_EQ(held(i.material), 50 - 2 * i.count);

    // Enough for one copy only: with the twin nothing is placed or paid.
    for (const auto& item : save.inventorys[0]->inventory)
        for (const Ingredient& i : body.ingridients)
            if (static_cast<Raw_material&>(*item).raw_material_type == i.material) item->count = i.count;
    // The price is checked for both copies together. Placing the first and refusing only the twin
    // would show up below as a fourth block or as missing material.
    EXPECT_FALSE(editor->CreateObj());
    EXPECT_EQ(alerts.alerts.back(), AlertType::dont_have_ingridients);
    EXPECT_EQ(editor->temp_ship_data->blocks.size(), 3u);
    for (const Ingredient& i : body.ingridients) EXPECT_EQ(held(i.material), i.count);
    // Without the twin the price is halved, so the stock that was too small a moment ago now pays
    // for one part and ends at exactly 0.
    editor->ClearMirrorObj();
    EXPECT_TRUE(editor->CreateObj());
    EXPECT_EQ(editor->temp_ship_data->blocks.size(), 4u);
    for (const Ingredient& i : body.ingridients) EXPECT_EQ(held(i.material), 0);
}

TEST_F(ShipEditor, TheTwinOfAnUnrotatedPartAtTwoZeroOneStandsAtMinusTwoZeroOne) {
    new_ship();
    editor->SelectBlockForBuilding(ShipBlockType::wing_big_1);
    editor->CreateMirrorObject();
    // No mirror axis has been set, so this also fixes the default: x is mirrored and the twin's x
    // changes sign.
    manip()->set_local_position({2.0f, 0.0f, 1.0f});
    ASSERT_TRUE(editor->CreateObj());
    const auto& blocks = editor->temp_ship_data->blocks;
    ASSERT_EQ(blocks.size(), 3u);
    const TRS& a = *blocks[1]->trs;
    const TRS& b = *blocks[2]->trs;
    EXPECT_EQ(a.GetPos(), vec3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(a.GetScale(), vec3(1.0f));
    EXPECT_EQ(b.GetPos(), vec3(-2.0f, 0.0f, 1.0f));
    // No rotation can produce a mirror image, so the reflection is carried by the negative x scale
    // while the rotation stays identity.
    EXPECT_EQ(b.GetScale(), vec3(-1.0f, 1.0f, 1.0f));
    EXPECT_EQ(b.GetRot(), platform::identity_rotation());
}

TEST_F(ShipEditor, TheTwinOfATurnedPartOnATurnedShipIsItsReflectionInTheShipsPlane) {
    new_ship();
    // Each row gives the mirror axis, the preview's position and turn in the ship's frame, and an
    // optional flip axis. Between them the rows mirror along x, y and z, with and without a flip.
    const struct {
        vec3 axis;
        vec3 at;
        vec3 turn;
        int flip;  // -1 none
    } table[] = {{{1, 0, 0}, {2.5f, 1.0f, -1.5f}, {15.0f, 40.0f, -25.0f}, -1},
                 {{1, 0, 0}, {1.0f, 3.0f, 2.0f}, {0.0f, 0.0f, 70.0f}, 1},
                 {{0, 1, 0}, {0.5f, 4.0f, 1.0f}, {30.0f, 0.0f, 10.0f}, 0},
                 {{0, 0, 1}, {-1.0f, 2.0f, 3.5f}, {-20.0f, 65.0f, 5.0f}, 2}};
    for (const auto& row : table) {
        editor->SelectBlockForBuilding(ShipBlockType::wing_big_1);
        editor->SetMirrorAxies(row.axis);
        editor->CreateMirrorObject();
        if (row.flip >= 0) editor->FlipObject(row.flip);
        manip()->set_local_position(row.at);
        manip()->set_local_rotation(platform::euler(row.turn));
        frame();  // the twin follows the preview every frame
        const object& preview = *editor->temp_block_obj;
        const object& twin = *editor->temp_mirror_block_obj;
        // The reflection in the plane through the origin with this normal, I - 2nn^T. For the x
        // axis it is diag(-1, 1, 1), since 1 - 2 * 1 = -1.
        const glm::mat3 h = glm::mat3(1.0f) - 2.0f * glm::outerProduct(row.axis, row.axis);
        // Read from right to left: the preview goes from world space into the ship's frame, is
        // reflected there, and returns to the world. Reflecting directly in world space would use
        // the wrong plane, since the ship is turned and moved.
        const platform::mat4 oracle = ship()->local_to_world() * platform::mat4(h) *
                                      ship()->world_to_local() * preview.local_to_world();
        // World positions are hundreds of units, where neighbouring floats lie about 0.00003
        // apart, so this tolerance is wider than the one for the records in the ship's own frame.
        expect_near(twin.local_to_world(), oracle, 2e-4f);
        ASSERT_TRUE(editor->CreateObj());
        // The built twin stands where its preview stood, and its record is
        // the reflection of the part's record in the ship's own frame.
        const auto& blocks = editor->temp_ship_data->blocks;
        // Blocks pile up from row to row, so the newest pair is found from the end: the part is
        // second to last and its twin is last.
        const TRS& a = *blocks[blocks.size() - 2]->trs;
        const TRS& b = *blocks.back()->trs;
        const part_pose pa{a.GetPos(), a.GetRot(), a.GetScale()};
        const part_pose pb{b.GetPos(), b.GetRot(), b.GetScale()};
        expect_near(pb.matrix(), platform::mat4(h) * pa.matrix(), 1e-5f);
        expect_near(parts_of_ship().back()->local_to_world(), oracle, 2e-4f);
        editor->CancelCreateObject();
    }
}

TEST_F(ShipEditor, CabinsCannotBeDeletedAndDeletedPartsReturnNothing) {
    new_ship();
    editor->SelectBlockForBuilding(ShipBlockType::body_1);
    ASSERT_TRUE(editor->CreateObj());
    editor->CancelCreateObject();
    // Taken after the body has been paid for, so a refund on deletion would show as a difference.
    const std::vector<int> before = all_held();
    editor->OpenDeletion();
    // The toggle on a cabin is ignored, so a cabin can never get into the selection that is
    // deleted.
    editor->TogglePart(*info(0));  // the cabin
    EXPECT_TRUE(editor->temp_selected_objs.empty());
    editor->TogglePart(*info(1));
    editor->TogglePart(*info(1));  // twice: unmarked again, its look given back
    EXPECT_TRUE(editor->temp_selected_objs.empty());
    EXPECT_TRUE(editor->painted_objects.empty());
    editor->TogglePart(*info(1));
    const std::shared_ptr<SpaceshipBlock> body = info(1)->block;
    editor->DeleteSelectedObjects();
    // A frame runs before the scene's parts are counted, so the check sees the ship after the
    // deletion has settled.
    frame();
    ASSERT_EQ(editor->temp_ship_data->blocks.size(), 1u);
    EXPECT_EQ(editor->temp_ship_data->blocks[0]->block_type, ShipBlockType::cabin_1);
    EXPECT_EQ(parts_of_ship().size(), 1u);
    EXPECT_EQ(all_held(), before);
    editor->CloseDeletion();
    EXPECT_EQ(editor->state, ShipEditorState::wait);
}

TEST_F(ShipEditor, AGroupMovesAndTurnsTogetherAndACancelPutsEveryPartBackUnchanged) {
    new_ship();
    editor->SelectBlockForBuilding(ShipBlockType::body_1);
    manip()->set_local_position({0.0f, 2.2f, -3.0f});
    ASSERT_TRUE(editor->CreateObj());
    manip()->set_local_position({0.0f, 2.2f, -7.0f});
    ASSERT_TRUE(editor->CreateObj());
    editor->CancelCreateObject();
    // All ten stored floats of a record, read raw. Comparing them exactly shows whether a record
    // was rewritten, even when the new values would be nearly the same.
    auto numbers = [](const TRS& t) {
        return std::vector<float>{t.xp, t.yp, t.zp, t.xa, t.ya, t.za, t.wa, t.xs, t.ys, t.zs};
    };
    const auto& blocks = editor->temp_ship_data->blocks;
    std::vector<std::vector<float>> before;
    for (const auto& b : blocks) before.push_back(numbers(*b->trs));

    // Cancelled: the records keep their very numbers, the parts their places.
    editor->OpenEditSelection();
    EXPECT_FALSE(editor->EditBlocks());  // nothing selected: nothing happens
    EXPECT_EQ(editor->window, ship_editor_window::block_selection);
    editor->TogglePart(*info(1));
    editor->TogglePart(*info(2));
    ASSERT_TRUE(editor->EditBlocks());
    EXPECT_EQ(manip()->local_position(), vec3(0.0f, 2.2f, -5.0f));  // the parts' middle
    // Moves the group by (1, 1, 0) from its middle; the next line adds a quarter turn. Both must
    // be undone by the cancel.
    manip()->set_local_position({1.0f, 3.2f, -5.0f});
    manip()->set_local_rotation(platform::euler(0.0f, 90.0f, 0.0f));
    editor->EditBlocksEnd(false);
    frame();
    // Exact equality on purpose: applying the inverse move would bring back rounding errors, while
    // a cancel must leave the numbers as they were.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(numbers(*blocks[i]->trs), before[i]) << i;
    EXPECT_EQ(parts_of_ship().size(), 3u);
    EXPECT_EQ(info(1)->owner().local_position(), vec3(0.0f, 2.2f, -3.0f));
    EXPECT_FALSE(manip());

    // Applied: both moved by the same offset and turned about their middle.
    editor->OpenEditSelection();
    editor->TogglePart(*info(1));
    editor->TogglePart(*info(2));
    ASSERT_TRUE(editor->EditBlocks());
    manip()->set_local_position({1.0f, 3.2f, -5.0f});
    manip()->set_local_rotation(platform::euler(0.0f, 90.0f, 0.0f));
    editor->EditBlocksEnd(true);
    // The parts started at z -3 and -7, which is +2 and -2 from the middle at -5. The quarter turn
    // takes +z to +x, so the offsets become (2, 0, 0) and (-2, 0, 0), added to the new middle (1,
    // 3.2, -5).
    const vec3 a = blocks[1]->trs->GetPos(), b = blocks[2]->trs->GetPos();
    // Turned a quarter about y: the -z offsets of 2 now lie along x.
    EXPECT_NEAR(a.x, 1.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(b.x, 1.0f - 2.0f, 1e-4f);
    EXPECT_NEAR(a.y, 3.2f, 1e-4f);
    EXPECT_NEAR(a.z, -5.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(blocks[1]->trs->GetRot(), platform::euler(0.0f, 90.0f, 0.0f))), 1.0f,
                1e-5f);
    EXPECT_EQ(numbers(*blocks[0]->trs), before[0]);  // the cabin stayed
    EXPECT_TRUE(editor->painted_objects.empty());
}

TEST_F(ShipEditor, ATapPlacesOnTheShipButAFingerOnTheUiNeverReachesIt) {
    new_ship();
    aim_at_ship();
    editor->SelectBlockForBuilding(ShipBlockType::body_1);
    frame();
    // The pixel is worked out once, after the camera is placed. The two taps below then differ
    // only in the UI flag.
    const vec2 cabin = on_screen(info(0)->owner().position());
    over_ui = true;
    tap(cabin);
    EXPECT_EQ(editor->temp_ship_data->blocks.size(), 1u);
    over_ui = false;
    tap(cabin);
    ASSERT_EQ(editor->temp_ship_data->blocks.size(), 2u);
    // The new part touches the cabin's face the tap hit, on the grid.
    const vec3 p = editor->temp_ship_data->blocks[1]->trs->GetPos();
    // The camera looks from the -z side, so the face that was hit points that way and the part
    // must stand in front of the cabin.
    EXPECT_LT(p.z, -1.0f);
    EXPECT_EQ(p, SnapHalf(p));
    // A finger that travels is a camera turn, not a tap.
    in.inject_touch(0, platform::touch_phase::began, cabin.x / 1280.0f, cabin.y / 720.0f);
    frame();
    // A tenth of the screen's width is 128 pixels of travel between press and release.
    in.inject_touch(0, platform::touch_phase::moved, cabin.x / 1280.0f + 0.1f, cabin.y / 720.0f);
    frame();
    in.inject_touch(0, platform::touch_phase::ended);
    frame();
    EXPECT_EQ(editor->temp_ship_data->blocks.size(), 2u);
    // Leaves placement first, so the taps below can only mark parts, not build them.
    editor->CancelCreateObject();

    // In deletion a tap marks; over the UI it marks nothing.
    editor->OpenDeletion();
    // Aims at the body because a cabin cannot be marked. The body also stands nearer to the camera
    // than the cabin does.
    const vec2 body = on_screen(info(1)->owner().position());
    over_ui = true;
    tap(body);
    EXPECT_TRUE(editor->temp_selected_objs.empty());
    over_ui = false;
    tap(body);
    EXPECT_EQ(editor->temp_selected_objs.size(), 1u);
}

TEST_F(ShipEditor, APartTypeWithoutATemplateIsSkippedWithALogLine) {
    // A copy, because the shipped set is shared by all tests and must keep its body template.
    ship_data_set fewer = shipped_ship_data();
    std::erase_if(fewer.parts,
                  [](const ship_part_template& t) { return t.block_type == ShipBlockType::body_1; });
    editor->parts = &fewer;
    auto d = std::make_shared<SpaceshipData>();
    d->ship_name = "Old";
    // The type without a template sits in the middle, so loading has to carry on past it to reach
    // the tracer.
    for (ShipBlockType t : {ShipBlockType::cabin_1, ShipBlockType::body_1, ShipBlockType::tracer_1}) {
        auto b = std::make_shared<SpaceshipBlock>();
        b->block_type = t;
        b->trs = std::make_shared<TRS>(vec3(0.0f), platform::identity_rotation(), vec3(1.0f));
        d->blocks.push_back(b);
    }
    save.spaceships.push_back(d);
    editor->OpenShipForEdit();
    ASSERT_EQ(editor->SavedShips().size(), 1u);
    // Starts capturing right before the load, so only lines logged from here on are counted.
    platform::log_capture log;
    editor->LoadShipForBuilding(d);
    EXPECT_EQ(log.count(platform::log_level::warning, "has no part; skipped"), 1);
    // Only the cabin and the tracer are built. After a skipped part, the index of a scene part no
    // longer matches the index of its block in the record.
    EXPECT_EQ(parts_of_ship().size(), 2u);
    EXPECT_EQ(d->blocks.size(), 3u);  // the record keeps it
}

TEST_F(ShipEditor, FlyingMakesTheDesignCurrentAndClosingRebuildsTheCurrentDesign) {
    new_ship();
    const std::shared_ptr<SpaceshipData> d = editor->temp_ship_data;
    editor->UseCurShipForFly();
    ASSERT_EQ(flown.size(), 1u);
    // The same shared record is passed on, not a copy, and the editor closes once as part of
    // flying.
    EXPECT_EQ(flown[0], d);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(editor->IsOpen());
    frame();
    EXPECT_FALSE(ship());

    // Editing the current design and closing shows the edit on the flying ship.
    editor->cur_ship_data = [&] { return d.get(); };
    editor->OpenBuilder(*term, nullptr, cam);
    editor->OpenShipForEdit();
    editor->LoadShipForBuilding(d);
    // Plain closing, without the fly button, must still hand the design over, because it is the
    // current one.
    editor->CloseBuilding();
    EXPECT_EQ(flown.size(), 2u);
    // Another design closes without touching the flying ship.
    editor->OpenBuilder(*term, nullptr, cam);
    // This design is a different record from d, so closing after it leaves the count at 2.
    new_ship();
    editor->CloseBuilding();
    EXPECT_EQ(flown.size(), 2u);
}

TEST_F(ShipEditor, UnlockingTwiceAlertsAndAddsOnce) {
    // SetUp does not unlock this type, so the first call really adds it, at the end of the list
    // and with one notification.
    editor->AddSpaceshipBlockBlueprint(ShipBlockType::body_2, true);
    EXPECT_EQ(save.awalable_ships_blocks.back(), ShipBlockType::body_2);
    EXPECT_EQ(alerts.blueprint_natifs.size(), 1u);
    editor->AddSpaceshipBlockBlueprint(ShipBlockType::body_2, true);
    // Comparing the whole list also shows that the first unlock raised no alert of this kind; only
    // the repeat did.
    EXPECT_EQ(alerts.alerts, std::vector<AlertType>{AlertType::blueprint_allready_have});
    EXPECT_EQ(std::ranges::count(save.awalable_ships_blocks, ShipBlockType::body_2), 1);
}

}  // namespace
