// The base editor and base objects on a headless scene: a round planet of
// radius 1000 whose top is at the origin, a camera 2 m up and the player's
// inventory with 20 steel and 20 beryllium.
#include "bases/base_building.h"

#include <gtest/gtest.h>

#include "bases/base_object.h"
#include "bases/base_parts.h"
#include "fakes/recording_alerts.h"
#include "fakes/recording_saves.h"
#include "fakes/recording_sounds.h"
#include "fakes/ship_at_hand.h"
#include "items/catalogue_load.h"
#include "items/inventory.h"
#include "platform/physics.h"
#include "platform/random.h"

namespace {

using platform::vec3;

// The function-local static loads the file on the first call and keeps the result for the whole
// run, so the reference stays valid and later tests do not read the file again.
const item_catalogue& catalogue() {
    static const catalogue_load_result loaded = load_catalogue(shipped_catalogue_path());
    return loaded.catalogue;
}

// Cached in the same way as catalogue(). The editor holds a pointer to this data, so it has to
// outlive each fixture.
const base_block_data& blocks() {
    static const base_block_load_result loaded = load_base_blocks(shipped_base_blocks_path());
    return loaded.data;
}

std::shared_ptr<Raw_material> raw(RawMaterialType t, int count, int cell) {
    auto r = std::make_shared<Raw_material>();
    r->raw_material_type = t;
    r->count = count;
    r->addres = cell;
    return r;
}

// The id doubles as the base's name. System seed 5 and the default planet 77 match what SetUp
// gives the editor, so the record belongs to the test planet. The position is measured from the
// planet's centre: with the centre at y = -1000, a local (0, 1000, 0) lands on the world origin.
std::shared_ptr<BaseData> base_record(const char* user, const char* id, const vec3& local,
                                      std::int32_t planet = 77) {
    auto d = std::make_shared<BaseData>();
    d->base_info = std::make_shared<BaseInfo>();
    d->base_info->name = id;
    d->base_info->user_id = user;
    d->base_info->base_id = id;
    d->base_info->planet = planet;
    d->base_info->system_seed = 5;
    d->base_info->base_pos = std::make_shared<TRS>(local, platform::identity_rotation(), vec3(1.0f));
    return d;
}

// The pose is relative to the base, so (4, 0, 0) means four units along the base's own x axis.
std::shared_ptr<BaseBlock> block_record(BaseBlockType t, const vec3& local) {
    auto b = std::make_shared<BaseBlock>();
    b->block_type = t;
    b->trs = std::make_shared<TRS>(local, platform::identity_rotation(), vec3(1.0f));
    return b;
}

class BaseEditor : public ::testing::Test {
protected:
    // Builds the player's stock and the scene first, then hands the editor its data and services
    // before Init. The save holds no bases yet, so a test that adds a record must call
    // LoadSystemBases again to have it appear.
    void SetUp() override {
        save.user_id = "me";
        save.cur_system_seed = 5;
        auto player = std::make_shared<InventoryData>();
        player->inventory_type = InventoryType::player;
        player->inventory = {raw(RawMaterialType::steel, 20, 0), raw(RawMaterialType::beryllium, 20, 1)};
        save.inventorys = {player};
        planet = &scene.create("planet");
        planet->set_position({0.0f, -1000.0f, 0.0f});
        planet->add<platform::sphere_collider>(1000.0f);
        cam = &scene.create("camera");
        character = &scene.create("character");
        editor = &scene.create("editor").add<base_building>();
        editor->data = &blocks();
        editor->saves = &saves;
        editor->alerts = &alerts;
        editor->sounds = &sounds;
        editor->inv = &inv;
        // Makes ids predictable: each call returns n copies of the next letter. The first base
        // founded in a test therefore gets "aaaaaa", which the dismantling test relies on.
        editor->generate_id = [this](int n) {
            return std::string(static_cast<std::size_t>(n), char('a' + ids++));
        };
        editor->on_base_founded = [this] { ++founded; };
        editor->on_close_building = [this] { ++closed; };
        editor->Init(cam);
        editor->character = character;
        editor->cam_trs = cam;
        PlanetData p;
        p.planet_obj = planet;
        p.seed = 77;
        // Equal to the collider's radius, so the planet data and the physics agree on where the
        // ground is.
        p.surface_heigh = 1000.0f;
        planets = {p};
        editor->LoadSystemBases(save.bases, 5, planets);
        aim({0.0f, 2.0f, -6.0f}, {0.0f, 0.0f, 4.0f});
    }

    // The two points must differ, because normalizing a zero vector gives no direction. The
    // preview and the marked block follow the new view after a frame has run.
    void aim(const vec3& from, const vec3& at) {
        cam->set_position_and_rotation(from, platform::look_rotation(glm::normalize(at - from)));
    }
    // A step is a thirtieth of a second, so 30 frames make one second. The tests on delayed
    // building depend on this.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) scene.step(1.0f / 30.0f);
    }
    // Walks through founding as the player would: open the editor, ask for a base, name it,
    // confirm. Returns null when no base came of it, so callers check the result before using it.
    base_object* found() {
        editor->StartBuilding(cam);
        editor->CreateNewBaseButton();
        editor->SetNewBaseName("Home");
        editor->CreateNewBase();
        return editor->GetCurBase();
    }
    // The extra frame lets the editor update its preview for the chosen block before a test
    // clicks.
    void choose(BaseBlockType t) {
        editor->ChoseBlueprint(t);
        frames();
    }
    // The release matters: without it the next press would count as the same held button and do
    // nothing.
    void click() {
        editor->ShootButtonPress(true);
        editor->ShootButtonPress(false);
    }
    // The last argument false only counts the stock; passing true takes the given amount out of
    // it.
    int steel() { return inv.FindRawMaterialCount(RawMaterialType::steel, 0, false); }

    // Members are constructed in this order. The save, alerts and ships must stand above inv,
    // which is built from them, and the scene above physics, which is built on it.
    GameSave save;
    recording_saves saves{&save};
    recording_alerts alerts;
    recording_sounds sounds;
    ship_at_hand ships;
    inventory inv{save, catalogue(), alerts, ships};
    int ids = 0, founded = 0, closed = 0;
    std::vector<PlanetData> planets;
    platform::scene scene;
    platform::physics_world physics{scene};
    platform::object* planet = nullptr;
    platform::object* cam = nullptr;
    platform::object* character = nullptr;
    base_building* editor = nullptr;
};

TEST_F(BaseEditor, FoundsTheBaseOnTheGroundAtTheCheckedPoint) {
    // Read before founding, while the camera is where SetUp left it, so it can be compared with
    // where the base ends up.
    const vec3 checked = editor->FoundingPoint();
    base_object* b = found();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(founded, 1);
    ASSERT_EQ(save.bases.size(), 1u);
    const BaseInfo& info = *save.bases[0]->base_info;
    EXPECT_EQ(info.name, "Home");
    EXPECT_EQ(info.user_id, "me");
    EXPECT_EQ(info.planet, 77);
    EXPECT_EQ(info.base_id->size(), 6u);
    // Straight below the point the place check used, on the ground.
    const vec3 at = b->owner().position();
    EXPECT_NEAR(at.x, checked.x, 1e-3f);
    EXPECT_NEAR(at.z, checked.z, 1e-3f);
    // Measured from the centre because the ground curves: 4 units from the top it already lies
    // about 0.008 below y = 0 (16 / 2000).
    EXPECT_NEAR(glm::length(at - planet->position()), 1000.0f, 0.05f);
    EXPECT_TRUE(editor->screens.chose_block);
}

TEST_F(BaseEditor, NoGroundUnderTheFoundingPointFoundsNothing) {
    // With radius 1000 the top is now at y = -4000, about 4000 units under the camera.
    planet->set_position({0.0f, -5000.0f, 0.0f});  // far below the ray's reach
    EXPECT_EQ(found(), nullptr);
    EXPECT_TRUE(save.bases.empty());
    EXPECT_EQ(founded, 0) << "no base, no credit";
    EXPECT_EQ(closed, 1) << "the editor closes";
    EXPECT_FALSE(editor->screens.chose_block);
    EXPECT_EQ(editor->state, BaseBuiderState::wait);
}

// The default name comes from the clock, the world's draws do not.
TEST_F(BaseEditor, NamingLeavesTheSharedGeneratorAlone) {
    platform::global_random().set_seed(1234);
    // A copy of the state, not a reference. Drawing a number advances the state, so finding it
    // equal afterwards shows that nothing was drawn.
    const platform::xorshift_state before = platform::global_random().state();
    editor->CreateNewBaseButton();
    EXPECT_FALSE(editor->temp_base_name.empty());
    EXPECT_TRUE(platform::global_random().state() == before);
}

TEST_F(BaseEditor, PlacingSnapsPaysAndNeedsARelease) {
    ASSERT_NE(found(), nullptr);
    choose(BaseBlockType::metal_floor_1);
    ASSERT_EQ(editor->state, BaseBuiderState::build);
    editor->ShootButtonPress(true);
    editor->ShootButtonPress(true);  // held: one block per press
    ASSERT_EQ(save.bases[0]->blocks.size(), 1u);
    // A floor costs one steel: 20 - 1 = 19. A second block from the held button would have left
    // 18.
    EXPECT_EQ(steel(), 19);
    editor->ShootButtonPress(false);
    frames();

    // Aim at the first floor's anchor beside it: the next floor takes its pose.
    base_object& base = *editor->GetCurBase();
    platform::object* first = base.GetBlocksRoot()->children().front();
    // Floors are 4 wide, so the neighbour's centre is 4 along the first floor's own x axis. Going
    // through transform_point keeps the point right however the base is turned.
    const vec3 beside = first->transform_point({4.0f, 0.0f, 0.0f});
    aim(beside + vec3(-3.0f, 3.0f, -3.0f), beside);
    frames();
    EXPECT_NEAR(glm::distance(editor->preview_pos, beside), 0.0f, 1e-3f);
    click();
    ASSERT_EQ(save.bases[0]->blocks.size(), 2u);
    const platform::object* second = base.GetBlocksRoot()->children().back();
    EXPECT_NEAR(glm::distance(second->position(), beside), 0.0f, 1e-3f);
    // Compares the up directions alone, leaving the turn about them open. A dot product above
    // 0.999 allows a tilt of roughly 2.5 degrees.
    EXPECT_GT(glm::dot(second->rotation() * platform::k_up, first->rotation() * platform::k_up), 0.999f);
    // The anchor the second floor took is busy now; the one across is free.
    frames();
    // active_self() adds 0 or 1, so each sum counts the free anchors within 0.1 of the point. The
    // frame above is needed first, as it lets the anchors notice the new floor.
    int free_beside = 0, free_across = 0;
    for (anhor_point* a : anchors_under(*first)) {
        if (glm::distance(a->owner().position(), beside) < 0.1f) free_beside += a->owner().active_self();
        if (glm::distance(a->owner().position(), first->transform_point({-4, 0, 0})) < 0.1f)
            free_across += a->owner().active_self();
    }
    EXPECT_EQ(free_beside, 0);
    EXPECT_EQ(free_across, 1);

    // A wall on the first floor's edge stands on it, its inside toward the floor.
    choose(BaseBlockType::metal_wall_1);
    // Leaves block building and chooses the same wall again, so the placement below also covers
    // re-entering after a close.
    editor->CloseBlockBuilding();
    choose(BaseBlockType::metal_wall_1);
    // Half the floor's depth of 4 puts the edge at z = -2; the wall's own origin sits 1.5 above
    // the floor's.
    const vec3 edge = first->transform_point({0.0f, 1.5f, -2.0f});
    aim(edge + vec3(0.5f, 1.0f, -4.0f), edge);
    frames();
    click();
    ASSERT_EQ(save.bases[0]->blocks.size(), 3u);
    const platform::object* wall = base.GetBlocksRoot()->children().back();
    EXPECT_NEAR(glm::distance(wall->position(), edge), 0.0f, 1e-3f);
    // A dot product of -1 means the wall's forward is exactly opposite to the floor's.
    EXPECT_NEAR(glm::dot(wall->forward(), first->forward()), -1.0f, 1e-3f);
}

TEST_F(BaseEditor, BlocksStandWithin500UnitsOfTheirBase) {
    base_object* b = found();
    ASSERT_NE(b, nullptr);
    choose(BaseBlockType::metal_floor_1);
    const vec3 at = b->owner().position();
    // Set by hand, with no frame before the click, because a frame would work the preview out
    // again from the camera. Exactly 500 is still accepted; 500.01 below is not.
    editor->preview_pos = at + vec3(500.0f, 0.0f, 0.0f);
    click();
    EXPECT_EQ(save.bases[0]->blocks.size(), 1u);
    editor->preview_pos = at + vec3(500.01f, 0.0f, 0.0f);
    click();
    EXPECT_EQ(save.bases[0]->blocks.size(), 1u);
    EXPECT_EQ(alerts.alerts.back(), AlertType::building_max_dist);
    // A refused try still needs a release: a held button does not retry.
    editor->preview_pos = at;
    editor->ShootButtonPress(true);
    EXPECT_EQ(save.bases[0]->blocks.size(), 2u);

    // Short of steel: refused, nothing taken.
    editor->ShootButtonPress(false);
    // Two blocks are paid for, so this takes the remaining 18 steel and leaves none for the next
    // click.
    inv.FindRawMaterialCount(RawMaterialType::steel, steel(), true);
    click();
    EXPECT_EQ(save.bases[0]->blocks.size(), 2u);
    EXPECT_EQ(alerts.alerts.back(), AlertType::dont_have_ingridients);
}

TEST_F(BaseEditor, DeletesOnlyTheCurrentBasesBlocks) {
    // A visitor's base next door with one block, built as the player passes.
    auto theirs = base_record("them", "THEIRS", {30.0f, 1000.0f, 0.0f});
    theirs->blocks.push_back(block_record(BaseBlockType::metal_floor_1, {0.0f, 0.0f, 0.0f}));
    // The preview brings in the base without its blocks; BaseLoadedFromDatabase then supplies
    // them. The 45 frames are 1.5 seconds, enough to pass the one-second wait before building.
    editor->LoadBasePrewiev(*theirs->base_info);
    base_object* other = editor->bases_in_system.back().get();
    other->BaseLoadedFromDatabase(theirs.get());
    frames(45);
    ASSERT_EQ(other->built_blocks(), 1u);

    base_object* mine = found();
    ASSERT_NE(mine, nullptr);
    choose(BaseBlockType::metal_floor_1);
    click();
    ASSERT_EQ(save.bases[0]->blocks.size(), 1u);
    editor->OpenDeleting();

    // Their block is aimed at: nothing is marked, nothing can go.
    aim({30.0f, 3.0f, -4.0f}, other->GetBlocksRoot()->children().front()->position());
    frames();
    EXPECT_FALSE(editor->painted_object.info_root);
    click();
    // Read from the other base's own data, since a visitor's base has no record in this save.
    EXPECT_EQ(other->GetBaseData()->blocks.size(), 1u);

    // Own block: marked, deleted from the save's record, no refund.
    const platform::object* own = mine->GetBlocksRoot()->children().front();
    aim(own->position() + vec3(0.0f, 3.0f, -4.0f), own->position());
    frames();
    ASSERT_TRUE(editor->painted_object.info_root);
    // Pressed without a release, so that can_delete can be seen before the frame ends.
    editor->ShootButtonPress(true);
    EXPECT_TRUE(save.bases[0]->blocks.empty());
    EXPECT_EQ(steel(), 19);
    EXPECT_FALSE(editor->can_delete) << "the next deletion waits for the end of the frame";
    frames();
    EXPECT_TRUE(editor->can_delete);
    EXPECT_EQ(sounds.sounds.back(), SoundType::base_build_delete);
}

TEST_F(BaseEditor, SavedBasesBuildInRangeOnceAndDeleteTheirRecords) {
    auto rec = base_record("me", "SAVED1", {0.0f, 1000.0f, 0.0f});  // on the planet's top
    for (int i = 0; i < 3; ++i)
        rec->blocks.push_back(block_record(BaseBlockType::metal_floor_1, {4.0f * i, 0, 0}));
    save.bases.push_back(rec);
    // SetUp loaded the system while the save was still empty, so it is loaded again now that the
    // record is there.
    editor->LoadSystemBases(save.bases, 5, planets);
    base_object* b = editor->bases_in_system.front().get();
    ASSERT_NE(b, nullptr);
    // 20 frames are about 0.67 seconds, short of the wait; the 30 after them bring the total to
    // about 1.67.
    frames(20);
    EXPECT_EQ(b->built_blocks(), 0u) << "a second passes first";
    frames(30);
    EXPECT_EQ(b->built_blocks(), 3u);
    EXPECT_EQ(editor->GetCurBase(), b);

    // Away and back: hidden, then shown again, each block once.
    cam->set_position({0.0f, 2.0f, 600.0f});
    frames();
    EXPECT_FALSE(b->GetBlocksRoot()->active_self());
    EXPECT_EQ(editor->GetCurBase(), nullptr);
    cam->set_position({0.0f, 2.0f, -6.0f});
    frames(60);
    EXPECT_TRUE(b->GetBlocksRoot()->active_self());
    // Hiding must keep the blocks. Had the return built them again beside the old ones, there
    // would be 6 children.
    EXPECT_EQ(b->GetBlocksRoot()->children().size(), 3u);

    // A loaded block deleted leaves the saved record.
    editor->StartBuilding(cam);
    choose(BaseBlockType::metal_floor_1);
    editor->OpenDeleting();
    const platform::object* target = b->GetBlocksRoot()->children()[1];
    aim(target->position() + vec3(0.0f, 3.0f, -3.0f), target->position());
    frames();
    editor->ShootButtonPress(true);
    ASSERT_EQ(rec->blocks.size(), 2u);
    // The records stood at x = 0, 4 and 8 and the second block was deleted, so 8 moves up to index
    // 1. A wrong match between object and record would leave 4 here.
    EXPECT_FLOAT_EQ(rec->blocks[1]->trs->xp, 8.0f);
}

TEST_F(BaseEditor, AnOwnBaseIsDecidedByTheSaveAlone) {
    auto rec = base_record("me", "MINE01", {0.0f, 0.0f, 0.0f});
    save.bases.push_back(rec);
    editor->LoadSystemBases(save.bases, 5, planets);
    base_object* b = editor->bases_in_system.front().get();
    // An old shared copy with blocks must not refill the base the player emptied.
    auto old_copy = base_record("me", "MINE01", {0.0f, 0.0f, 0.0f});
    old_copy->blocks.push_back(block_record(BaseBlockType::metal_floor_1, {0, 0, 0}));
    b->BaseLoadedFromDatabase(old_copy.get());
    editor->LoadBasePrewiev(*old_copy->base_info);
    // Two seconds, well past the building delay, so a count of zero means the copy was refused and
    // not merely late.
    frames(60);
    EXPECT_TRUE(rec->blocks.empty());
    EXPECT_EQ(b->built_blocks(), 0u);
    EXPECT_EQ(editor->bases_in_system.size(), 1u);
    // And it never blocks its owner's place.
    EXPECT_TRUE(editor->CheckNewBasePos({1.0f, 0.0f, 0.0f}, 77));
}

// The terminal: the owner may dismantle (record and object go) and is told
// when a base is too small to share; a visitor only sees the base.
TEST_F(BaseEditor, TerminalViewsAndDismantling) {
    base_object* mine = found();
    ASSERT_NE(mine, nullptr);
    mine->owner().find_child(k_base_terminal)->get<base_point>()->Interact();
    ASSERT_TRUE(editor->screens.base_terminal);
    EXPECT_EQ(editor->temp_base_point.get(), mine);
    // This stub would report success, so the refusal below comes from the editor's own size check.
    editor->share_base = [](const BaseData&) { return true; };
    editor->ShareBase();
    EXPECT_TRUE(editor->screens.base_is_small) << "no blocks yet";
    EXPECT_FALSE(editor->screens.share_base_complete);
    editor->CloseBaseIsSmall();
    std::vector<std::string> unshared;
    // Captures a local by reference, so the callback may run only while this test body does.
    editor->unshare_base = [&](const BaseData& b) { unshared.push_back(b.base_info->base_id.value_or("")); };
    editor->RemoveBaseButton();
    // The second step carries out the removal. mine is not used after it, because the editor has
    // dropped the base.
    editor->RemoveBaseYes();
    EXPECT_EQ(unshared, std::vector<std::string>{"aaaaaa"}) << "the online copy goes with the base";
    EXPECT_TRUE(save.bases.empty());
    EXPECT_FALSE(editor->GetCurBase());
    EXPECT_TRUE(editor->bases_in_system.empty());
    EXPECT_FALSE(editor->screens.base_terminal);
}

TEST_F(BaseEditor, UnlockingTwiceKeepsTheList) {
    editor->AddBaseBlockBlueprint(BaseBlockType::metal_wall_door, true);
    editor->AddBaseBlockBlueprint(BaseBlockType::metal_wall_door, true);
    // The two calls together leave one list entry, one new-blueprint notice from the first and one
    // alert from the second.
    EXPECT_EQ(save.awalable_base_blocks, std::vector<BaseBlockType>{BaseBlockType::metal_wall_door});
    EXPECT_EQ(alerts.alerts, std::vector<AlertType>{AlertType::blueprint_allready_have});
    EXPECT_EQ(alerts.blueprint_natifs.size(), 1u);
}

TEST_F(BaseEditor, TurnsByNinetyOrFreely) {
    ASSERT_NE(found(), nullptr);
    choose(BaseBlockType::metal_floor_1);
    aim({0.0f, 2.0f, -6.0f}, {0.0f, 0.0f, 40.0f});  // the ground, no anchor
    frames();
    const platform::quat before = editor->preview_rot;
    editor->RotateToNinety(1);
    frames();
    // A positive quarter turn carries the old forward onto the old right.
    EXPECT_NEAR(glm::dot(editor->preview_rot * platform::k_forward, before * platform::k_right), 1.0f, 1e-3f);
    editor->SetRotation(-1);
    frames(30);
    editor->SetRotation(0);
    // SetRotation keeps turning until it is given 0. One second at -1 takes off rotation_speed
    // degrees: at 60 a second, 90 would become 30. The tolerance of 1 absorbs rounding over the
    // frames.
    EXPECT_NEAR(editor->preview_y_angle, 90.0f - blocks().rotation_speed, 1.0f);
}

}  // namespace
