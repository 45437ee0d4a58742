/*
 * Builds complete GameSave graphs in memory for the save tests, the interop tool and the
 * benchmark. Small helpers make single records with a few fields set; the starting game is put
 * together with them, and the two bigger builders begin with that game and change it in place, so
 * they depend on the order of its lists. Values are constants or come from counters, since tests
 * compare dumps of separately built games and look for exact text. Records are held by shared
 * pointers: copying a pointer makes a shared record, calling a helper makes a separate one.
 */
#include "save_samples.h"

#include <cmath>
#include <limits>

namespace save_samples {
namespace {

// Each call makes a new record, even for equal coordinates. Two fields share a pose only where the
// same pointer is stored in both.
std::shared_ptr<TRS> pose(float x, float y, float z) {
    return std::make_shared<TRS>(platform::vec3(x, y, z), platform::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                 platform::vec3(1.0f, 1.0f, 1.0f));
}

// T is the record's real class and is kept behind the base pointer the inventories store, which is
// how one list can hold many kinds. Fields other than these two keep T's defaults.
template <class T>
std::shared_ptr<T> item(std::int32_t count, std::int32_t addres) {
    auto i = std::make_shared<T>();
    i->count = count;
    i->addres = addres;
    return i;
}

std::shared_ptr<InventoryData> inventory(InventoryType type) {
    auto inv = std::make_shared<InventoryData>();
    inv->inventory_type = type;
    return inv;
}

}  // namespace

std::unique_ptr<GameSave> new_game() {
    auto g = std::make_unique<GameSave>();
    g->user_id = "AbCdEf0123";
    g->cur_system_seed = 123456;
    g->spaceship_state->position = pose(10.0f, 20.5f, -3.25f);
    g->spaceship_state->coordinates_pos = std::make_shared<TRS>(platform::vec3(1000.0f, 0.0f, -500.0f));
    g->player_data = std::make_shared<PlayerOutData>();
    g->player_data->position = pose(11.0f, 20.0f, -3.0f);

    auto tool = inventory(InventoryType::tool);
    auto laser = item<ToolTech>(0, 0);
    laser->tech_type = ToolTechType::laser;
    laser->instaled = true;
    laser->shoot_lengh = 100.0f;
    laser->damage = 1;
    tool->techs.push_back(laser);
    auto player = inventory(InventoryType::player);
    auto shield = item<PlayerTech>(0, 0);
    shield->tech_type = PlayerTechType::shield;
    shield->instaled = true;
    shield->energy = 100.0f;
    player->techs.push_back(shield);
    auto iron = item<Raw_material>(25, 0);
    player->inventory.push_back(iron);

    auto ship = std::make_shared<SpaceshipData>();
    ship->ship_name = "Starter";
    auto block = std::make_shared<SpaceshipBlock>();
    block->block_type = ShipBlockType::cabin_1;
    block->trs = pose(0, 0, 0);
    block->color = std::make_shared<MyColor>(platform::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    ship->blocks.push_back(block);
    g->spaceships.push_back(ship);
    // The order is relied on elsewhere: rich_game() takes slot 0 as the tool and slot 1 as the
    // player inventory, and large_game() and the load test expect the ship's in slot 2. The last
    // entry is the ship's own record, not a copy, so a save has to keep both references pointing
    // at one object.
    g->inventorys = {tool, player, ship->GetInventory()};

    g->awalable_base_blocks = {BaseBlockType::metal_floor_1, BaseBlockType::metal_wall_1};
    g->awalable_ships_blocks = {ShipBlockType::cabin_1, ShipBlockType::body_1, ShipBlockType::turbine_1};
    auto steel = std::make_shared<BlueprintRawMaterial>();
    steel->target_item = RawMaterialType::steel;
    auto ing = std::make_shared<Ingredient>();
    ing->material = RawMaterialType::iron;
    ing->count = 2;
    steel->ingredients.push_back(ing);
    g->blueprints_raw_materials.push_back(steel);
    return g;
}

// Adds the unusual values to a new game. The dump test looks for exact text from it and for ids up
// to 4, one for each record referenced twice: the ship inventory, the oxygen item, the blueprint
// target and the first base's pose. Sharing one more record would bring in id 5 and fail that
// test.
std::unique_ptr<GameSave> rich_game() {
    auto g = new_game();
    g->first_start = true;
    // Both ends of the 32-bit range, where a wrong width or a lost sign would show.
    g->money = std::numeric_limits<std::int32_t>::max();
    g->datas = std::numeric_limits<std::int32_t>::min();
    // 0.1 has no exact binary form; the dump must still print 0.1 and not the digits of the
    // nearest float.
    g->player_health = 0.1f;
    g->cur_task = -1;
    g->cur_tool_index = 7;
    g->spaceship_state->state = ShipState::start_fast_move;
    g->spaceship_state->cur_ship = -1;
    g->spaceship_state->cur_weapon = 2;

    // Every item kind, in the player inventory; one null entry.
    InventoryData& player = *g->inventorys[1];
    auto map = item<ActiveItem>(3, 4);
    map->active_item_type = ActiveItemType::message;
    player.inventory.push_back(map);
    player.inventory.push_back(nullptr);
    auto tech = item<Tech>(1, 5);
    // -0.0f compares equal to 0.0f, so comparing values would not notice a lost sign; the dump
    // test looks for the text -0.
    tech->energy = -0.0f;
    player.inventory.push_back(tech);
    auto ship_tech = item<SpaceshipTech>(2, 6);
    ship_tech->tech_type = SpaceshipTechType::inventory_teleport;
    ship_tech->energy = 1e-7f;
    player.inventory.push_back(ship_tech);
    auto vehicle = item<VehicleTech>(1, 7);
    // The largest finite float; the dump writes it as 3.4028235e+38, with enough digits to read
    // the same value back.
    vehicle->energy = 3.4028235e38f;
    player.inventory.push_back(vehicle);
    player.inventory.push_back(std::make_shared<Item>());
    auto plain_raw = std::make_shared<Raw_material>();  // iron by default
    player.inventory.push_back(plain_raw);
    auto oxygen = item<PlayerTech>(1, 8);
    oxygen->tech_type = PlayerTechType::oxygen_addiional;
    oxygen->energy = 66.66666f;
    player.inventory.push_back(oxygen);
    // A record shared between two lists.
    g->inventorys[0]->inventory.push_back(oxygen);
    // UTF-8 sequences of two, three and four bytes. The last is a character beyond U+FFFF, which
    // takes two units in UTF-16, so lengths counted in bytes, characters and UTF-16 units all
    // differ.
    g->inventorys[1]->name = "Rucksack \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9A\x80";  // "été — rocket"
    g->inventorys[0]->name = "";
    g->inventorys[0]->max_inventory_cells = 0;

    // A second ship design, not current, and an empty one.
    auto second = std::make_shared<SpaceshipData>();
    second->ship_name = std::nullopt;
    g->spaceships.push_back(second);
    auto bare = std::make_shared<SpaceshipData>(empty_record);
    g->spaceships.push_back(bare);

    // Every blueprint kind; one shared target, one null.
    auto shared_target = item<Raw_material>(1, -1);
    shared_target->raw_material_type = RawMaterialType::phosphorus;
    // Index 0 is the steel recipe new_game() added. bp_ship below gets the same pointer, which
    // makes the target a shared record.
    g->blueprints_raw_materials[0]->target = shared_target;
    auto bp_ship = std::make_shared<BlueprintSpaceshipTech>();
    bp_ship->target_tech = SpaceshipTechType::varp_engine;
    bp_ship->cost = 40;
    bp_ship->target = shared_target;
    for (auto m : {RawMaterialType::beryllium, RawMaterialType::antimatter, RawMaterialType::warp_fuel}) {
        auto i = std::make_shared<Ingredient>();
        i->material = m;
        i->count = 3;
        bp_ship->ingredients.push_back(i);
    }
    bp_ship->ingredients.push_back(nullptr);
    g->blueprints_spaceship_tech.push_back(bp_ship);
    auto bp_player = std::make_shared<BlueprintPlayerTech>();
    bp_player->target_tech = PlayerTechType::cold_protection;
    bp_player->target = std::make_shared<PlayerTech>();
    g->blueprints_player_tech.push_back(bp_player);
    auto bp_tool = std::make_shared<BlueprintToolTech>();
    bp_tool->target_tech = ToolTechType::laser;
    g->blueprints_tool_tech.push_back(bp_tool);
    auto bp_vehicle = std::make_shared<BlueprintVehicleTech>();
    bp_vehicle->cost = 0;
    g->blueprints_vehicle_tech.push_back(bp_vehicle);
    g->blueprints_vehicle_tech.push_back(nullptr);

    // Bases: one with a shared pose between info and a block.
    auto base = std::make_shared<BaseData>();
    base->base_info = std::make_shared<BaseInfo>();
    base->base_info->name = "Base \"Alpha\"\n\tline\\two \x01";
    base->base_info->user_id = g->user_id;
    base->base_info->base_id = "Qw12Er";
    base->base_info->system_seed = -5;
    base->base_info->planet = 99;
    base->base_info->base_pos = pose(1.5f, -2.5f, 1e10f);
    // One block for each value from 0 to 8. The cast is not checked, so the bound has to stay
    // within the values of BaseBlockType.
    for (int i = 0; i < 9; ++i) {
        auto b = std::make_shared<BaseBlock>();
        b->block_type = static_cast<BaseBlockType>(i);
        // Block 0 points at the base's own pose (1.5, -2.5, 1e10); the others get one of their
        // own, such as (3, 0, 0) for i = 3.
        b->trs = i == 0 ? base->base_info->base_pos : pose(static_cast<float>(i), 0.0f, 0.0f);
        base->blocks.push_back(b);
    }
    base->blocks.push_back(std::make_shared<BaseBlock>());  // no pose
    g->bases.push_back(base);
    g->bases.push_back(std::make_shared<BaseData>());  // no info, no blocks

    // Every task-action kind.
    auto task = std::make_shared<SavedTask>();
    task->task_type = StoryTaskType::ifinity_space;
    auto go = std::make_shared<GoThereAction>();
    go->action_type = ActionType::go_there;
    go->place_id = "XyZ0123456789ab";
    go->place_type = GoThereActionType::another_system;
    go->planet_object = PlanetObjectType::empty_plane;
    // The same text twice, a null and an empty string: a reader has to keep all four entries in
    // order, and null apart from empty.
    go->space_path = {"sys\xD0\x90", std::nullopt, "", "sys\xD0\x90"};
    task->actions.push_back(go);
    auto collect = std::make_shared<CollectRawMaterial>();
    collect->action_type = ActionType::collect;
    collect->count = 12;
    collect->material_type = RawMaterialType::gold;
    collect->is_ready = true;
    collect->need_track = true;
    task->actions.push_back(collect);
    auto cpt = std::make_shared<CreatePlayerTech>();
    cpt->action_type = ActionType::create_player_tech;
    cpt->tech_type = PlayerTechType::moution_module;
    task->actions.push_back(cpt);
    auto cst = std::make_shared<CreateShipTech>();
    cst->action_type = ActionType::create_ship_tech;
    cst->tech_type = SpaceshipTechType::planet_scaner;
    task->actions.push_back(cst);
    auto ctt = std::make_shared<CreateToolTech>();
    ctt->action_type = ActionType::create_tool_tech;
    ctt->tech_type = ToolTechType::laser;
    task->actions.push_back(ctt);
    auto cvt = std::make_shared<CreateVehicleTech>();
    cvt->action_type = ActionType::create_vehicle_tech;
    task->actions.push_back(cvt);
    auto talk = std::make_shared<TalkWithNPC>();
    // The same class carries ActionType::talk in large_game(), so the action type alone does not
    // tell which class a record has.
    talk->action_type = ActionType::activate_terminal;
    talk->npc_type = NPCType::building_enginer;
    talk->dialog_name = "dialog_\xE6\x97\xA5\xE6\x9C\xAC";
    task->actions.push_back(talk);
    auto ci = std::make_shared<CreateItem>();
    ci->action_type = ActionType::create_item;
    ci->item_type = RawMaterialType::microchip;
    task->actions.push_back(ci);
    auto ffs = std::make_shared<FullFuelShipTech>();
    ffs->action_type = ActionType::full_fuel_ship_tech;
    ffs->tech_type = SpaceshipTechType::varp_addon;
    task->actions.push_back(ffs);
    auto ffp = std::make_shared<FullFuelPlayerTech>();
    ffp->action_type = ActionType::full_fuel_player_tech;
    ffp->tech_type = PlayerTechType::atmosphere_protection;
    task->actions.push_back(ffp);
    auto fft = std::make_shared<FullFuelToolTech>();
    fft->action_type = ActionType::full_fuel_tool_tech;
    fft->tech_type = ToolTechType::crafter;
    task->actions.push_back(fft);
    auto ffv = std::make_shared<FullFuelVehicleTech>();
    ffv->action_type = ActionType::full_fuel_vehicle_tech;
    task->actions.push_back(ffv);
    auto custom = std::make_shared<CustomAction>();
    custom->action_type = ActionType::infinity_space;
    task->actions.push_back(custom);
    // A plain TaskAction, then a null entry, so code walking the list cannot count on a derived
    // class or on a pointer being set.
    task->actions.push_back(std::make_shared<TaskAction>());
    task->actions.push_back(nullptr);
    auto reward = std::make_shared<TaskReward>();
    reward->reward_type = TaskRewardType::ship_block_blueprint;
    reward->ship_block = ShipBlockType::wing_small_4;
    reward->base_block = BaseBlockType::metal_balka;
    reward->vehicle_tech = VehicleTechType::scaner;
    task->rewards.push_back(reward);
    g->current_tasks.push_back(task);
    g->current_tasks.push_back(std::make_shared<SavedTask>());

    g->ready_tasks = {StoryTaskType::none, StoryTaskType::go_to_space, StoryTaskType::ifinity_space};
    g->scaned_planets = {0, -1, 2147483647, 42};
    // The dump must print the missing entry as a bare null, not as a string, and the last one as
    // raw UTF-8 bytes.
    g->talked_npcs = {"npc_1", std::nullopt, "\xC3\xBC"};
    auto msg = std::make_shared<MessageData>();
    msg->user_id = g->user_id;
    msg->id = "m1234";
    msg->message = std::string(250, 'x');
    msg->pos = pose(0.5f, 0.25f, 0.125f);
    msg->system_seed = 77;
    msg->planet = -77;
    g->my_messages.push_back(msg);
    g->my_messages.push_back(std::make_shared<MessageData>());
    return g;
}

std::unique_ptr<GameSave> large_game() {
    auto g = new_game();
    std::int32_t n = 0;
    // The counter runs on over the whole graph, giving 0, 0.37, 0.74 and so on, so the floats vary
    // instead of repeating one value.
    auto next = [&n] { return static_cast<float>(n++) * 0.37f; };
    for (auto& inv : g->inventorys) {
        // Empties only the items; the laser and shield that new_game() put into techs stay.
        inv->inventory.clear();
        for (int i = 0; i < 200; ++i) {
            std::shared_ptr<Item> it;
            switch (i % 4) {
                case 0: {
                    auto r = item<Raw_material>(i, i);
                    // i is a multiple of 4 here. As 4 and 39 share no factor, the 50 items reach
                    // every value from 0 to 38: i = 36 gives 36, i = 40 gives 1.
                    r->raw_material_type = static_cast<RawMaterialType>(i % 39);
                    it = r;
                    break;
                }
                case 1: {
                    auto t = item<SpaceshipTech>(1, i);
                    t->tech_type = static_cast<SpaceshipTechType>(i % 7);
                    t->energy = next();
                    it = t;
                    break;
                }
                case 2: {
                    auto t = item<PlayerTech>(1, i);
                    t->tech_type = static_cast<PlayerTechType>(i % 13);
                    it = t;
                    break;
                }
                default: {
                    auto a = item<ActiveItem>(i, i);
                    it = a;
                }
            }
            inv->inventory.push_back(it);
        }
    }
    for (int b = 0; b < 50; ++b) {
        auto base = std::make_shared<BaseData>();
        base->base_info = std::make_shared<BaseInfo>();
        base->base_info->name = "Base " + std::to_string(b);
        base->base_info->user_id = g->user_id;
        base->base_info->base_id = "B" + std::to_string(10000 + b);
        base->base_info->planet = b * 7;
        base->base_info->system_seed = b * 13;
        base->base_info->base_pos = pose(next(), next(), next());
        for (int i = 0; i < 200; ++i) {
            auto block = std::make_shared<BaseBlock>();
            block->block_type = static_cast<BaseBlockType>(i % 9);
            block->trs = pose(next(), next(), next());
            base->blocks.push_back(block);
        }
        g->bases.push_back(base);
    }
    g->spaceships.clear();
    for (int s = 0; s < 20; ++s) {
        auto ship = std::make_shared<SpaceshipData>();
        ship->ship_name = "Ship " + std::to_string(s);
        for (int i = 0; i < 60; ++i) {
            auto part = std::make_shared<SpaceshipBlock>();
            // Runs through 0 to 44, then 0 to 14 for the last 15 of the 60 parts.
            part->block_type = static_cast<ShipBlockType>(i % 45);
            part->trs = pose(next(), next(), next());
            part->color = std::make_shared<MyColor>(platform::vec4(0.1f, 0.2f, 0.3f, 1.0f));
            ship->blocks.push_back(part);
        }
        g->spaceships.push_back(ship);
    }
    // Restores the link new_game() set up: slot 2 and the first ship hold the same inventory
    // record. It has to come after the ships are rebuilt.
    g->inventorys[2] = g->spaceships[0]->GetInventory();
    for (int t = 0; t < 30; ++t) {
        auto task = std::make_shared<SavedTask>();
        // 30 tasks over 8 values: t = 7 gives 7, t = 8 starts again at 0, and t = 29 gives 5.
        task->task_type = static_cast<StoryTaskType>(t % 8);
        auto go = std::make_shared<GoThereAction>();
        go->action_type = ActionType::go_there;
        go->place_id = "place" + std::to_string(t);
        go->space_path = {"a", "b", "c"};
        task->actions.push_back(go);
        auto collect = std::make_shared<CollectRawMaterial>();
        collect->action_type = ActionType::collect;
        collect->count = t;
        task->actions.push_back(collect);
        auto talk = std::make_shared<TalkWithNPC>();
        talk->action_type = ActionType::talk;
        talk->dialog_name = "dialog" + std::to_string(t);
        task->actions.push_back(talk);
        g->current_tasks.push_back(task);
    }
    return g;
}

}  // namespace save_samples
