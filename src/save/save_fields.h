/*
 * Describes the save records as compile-time sequences of name and field pairs that a visitor can
 * read, write or print. For a reference to a base record, dispatch compares kind() with the kinds
 * in record_traits and hands the concrete type to a callable, which can then pass it to
 * visit_fields. That overload reports the record's own fields and calls the overload of its base,
 * so inherited fields come out flattened into the same sequence. A member that is itself a record
 * is reported as one field, and going down into it is left to the visitor. Nothing here keeps
 * state between calls.
 */
#pragma once
// Private to the save code: the member list of every record, in file order
// (own fields first, then the base record's, nearest base first), as one
// visit function per record. The writer, the reader and the JSON dump all walk
// records through these functions, so the three cannot disagree on names or
// order. A visitor is called as v(name, field) or, for the one field the file
// holds as an array rather than a list, v(name, field, as_array).

#include <string_view>
#include <type_traits>

#include "save/save_records.h"

// Gives the visit function of SpaceshipData its way to ship_inventory. The shared_ptr itself is
// returned by reference, so a visitor can put a new object into it as well as look at the one it
// holds.
struct save_record_access {
    static std::shared_ptr<InventoryData>& ship_inventory(SpaceshipData& s) { return s.ship_inventory; }
};

namespace save::detail {

// Empty tag type: passing it as a third argument lets a visitor pick its array handling by
// overload at compile time, with no flag to test at run time.
struct as_array_t {};
inline constexpr as_array_t as_array{};

// Carries a pack of types in its own type. An empty object of it is passed to dispatch_in only so
// that the compiler can deduce the pack C... from it.
template <class... T>
struct type_list {};

// Declared without a body on purpose of lookup: a type that has no specialization below stops the
// build when its name or kind is asked for.
template <class T>
struct record_traits;

// The # operator turns the argument into text, so VELMORA_RECORD(TRS) gives the name "TRS".
// Renaming a record type therefore changes this string too.
#define VELMORA_RECORD(T)                            \
    template <>                                      \
    struct record_traits<T> {                        \
        static constexpr std::string_view name = #T; \
    };
// Also needs an enumerator of save_kind spelled exactly like the type: VELMORA_KIND_RECORD(Tech)
// gives the name "Tech" and the kind save_kind::Tech.
#define VELMORA_KIND_RECORD(T)                          \
    template <>                                         \
    struct record_traits<T> {                           \
        static constexpr std::string_view name = #T;    \
        static constexpr save_kind kind = save_kind::T; \
    };

// Records that dispatch_in may have to tell apart must be in this first group, because it reads
// record_traits<C>::kind for each type in a family. The records registered with the plain macro
// have a name but no kind.
VELMORA_KIND_RECORD(Item)
VELMORA_KIND_RECORD(Raw_material)
VELMORA_KIND_RECORD(ActiveItem)
VELMORA_KIND_RECORD(Tech)
VELMORA_KIND_RECORD(PlayerTech)
VELMORA_KIND_RECORD(SpaceshipTech)
VELMORA_KIND_RECORD(ToolTech)
VELMORA_KIND_RECORD(VehicleTech)
VELMORA_KIND_RECORD(Blueprint)
VELMORA_KIND_RECORD(BlueprintRawMaterial)
VELMORA_KIND_RECORD(BlueprintSpaceshipTech)
VELMORA_KIND_RECORD(BlueprintPlayerTech)
VELMORA_KIND_RECORD(BlueprintToolTech)
VELMORA_KIND_RECORD(BlueprintVehicleTech)
VELMORA_KIND_RECORD(TaskAction)
VELMORA_KIND_RECORD(GoThereAction)
VELMORA_KIND_RECORD(CollectRawMaterial)
VELMORA_KIND_RECORD(CreatePlayerTech)
VELMORA_KIND_RECORD(CreateShipTech)
VELMORA_KIND_RECORD(CreateToolTech)
VELMORA_KIND_RECORD(CreateVehicleTech)
VELMORA_KIND_RECORD(TalkWithNPC)
VELMORA_KIND_RECORD(CreateItem)
VELMORA_KIND_RECORD(FullFuelShipTech)
VELMORA_KIND_RECORD(FullFuelPlayerTech)
VELMORA_KIND_RECORD(FullFuelToolTech)
VELMORA_KIND_RECORD(FullFuelVehicleTech)
VELMORA_KIND_RECORD(CustomAction)
VELMORA_RECORD(Ingredient)
VELMORA_RECORD(TaskReward)
VELMORA_RECORD(SavedTask)
VELMORA_RECORD(TRS)
VELMORA_RECORD(MyColor)
VELMORA_RECORD(InventoryData)
VELMORA_RECORD(SpaceshipBlock)
VELMORA_RECORD(SpaceshipData)
VELMORA_RECORD(BaseInfo)
VELMORA_RECORD(BaseBlock)
VELMORA_RECORD(BaseData)
VELMORA_RECORD(MessageData)
VELMORA_RECORD(PlayerOutData)
VELMORA_RECORD(CurSpaceshipState)
VELMORA_RECORD(GameSave)
#undef VELMORA_RECORD
#undef VELMORA_KIND_RECORD

// The concrete records a reference of static type T may hold.
template <class T>
struct family {
    using types = type_list<T>;
};
// A new record derived from Item has to be added to this list, since dispatch compares only the
// kinds named here. The list belongs to the static type Item alone: a Tech& uses the general
// template above, whose family is just Tech.
template <>
struct family<Item> {
    using types =
        type_list<Item, Raw_material, ActiveItem, Tech, PlayerTech, SpaceshipTech, ToolTech, VehicleTech>;
};
// The same rule holds for new actions: one that is missing here matches no kind, and the callable
// is not run for it.
template <>
struct family<TaskAction> {
    using types = type_list<TaskAction, GoThereAction, CollectRawMaterial, CreatePlayerTech, CreateShipTech,
                            CreateToolTech, CreateVehicleTech, TalkWithNPC, CreateItem, FullFuelShipTech,
                            FullFuelPlayerTech, FullFuelToolTech, FullFuelVehicleTech, CustomAction>;
};

// True for a class with at least one virtual function, its own or inherited. T must be a complete
// type where this is tested.
template <class T>
concept polymorphic_record = std::is_polymorphic_v<T>;

// Calls f(concrete&) with the record's dynamic type, looked up in T's family.
template <class T, class F, class... C>
void dispatch_in(T& record, F&& f, type_list<C...>) {
    // Read once, then compared with each candidate. The casts below rely on kind() naming the real
    // dynamic type of the object.
    const save_kind k = record.kind();
    // Folds the candidates with ||, which stops at the first match; the comma expression turns the
    // call of f into true. For a Tech in the Item family, Item, Raw_material and ActiveItem
    // compare false, the fourth test calls f with a Tech&, and the last four are not evaluated.
    // With no match f is not called and done stays false.
    [[maybe_unused]] bool done =
        ((k == record_traits<C>::kind ? (f(static_cast<C&>(record)), true) : false) || ...);
}
// Entry point for both sorts of record. The callable must accept every type in the family, because
// a call is compiled for each of them even though at most one runs.
template <class T, class F>
void dispatch(T& record, F&& f) {
    // Has to be if constexpr: a plain record need not have a kind() function, and the branch not
    // taken is not instantiated for it.
    if constexpr (polymorphic_record<T>) {
        dispatch_in(record, f, typename family<T>::types{});
    } else {
        // Without virtual functions the static type is taken as the whole truth, so the record
        // goes straight to the callable.
        f(record);
    }
}

// --- member lists -----------------------------------------------------------------
// Taken by non-const reference; the writer and the dump only read.

template <class V>
void visit_fields(V& v, Item& r) {
    // The strings are what the visitors receive as field names, so their spelling, odd or not,
    // must stay as it is for existing files to match. The C++ members can be renamed apart from
    // them.
    v("count", r.count);
    v("addres", r.addres);
}
template <class V>
void visit_fields(V& v, Raw_material& r) {
    v("raw_material_type", r.raw_material_type);
    // The cast selects the overload for Item. Passing r unchanged would choose this same function
    // again and recurse without end.
    visit_fields(v, static_cast<Item&>(r));
}
template <class V>
void visit_fields(V& v, ActiveItem& r) {
    v("active_item_type", r.active_item_type);
    visit_fields(v, static_cast<Item&>(r));
}
template <class V>
void visit_fields(V& v, Tech& r) {
    v("instaled", r.instaled);
    v("energy", r.energy);
    // Steps up one level only. A PlayerTech thus comes out as tech_type, instaled, energy, count,
    // addres, with each overload adding its own part.
    visit_fields(v, static_cast<Item&>(r));
}
template <class V>
void visit_fields(V& v, PlayerTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<Tech&>(r));
}
template <class V>
void visit_fields(V& v, SpaceshipTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<Tech&>(r));
}
template <class V>
void visit_fields(V& v, ToolTech& r) {
    v("tech_type", r.tech_type);
    v("shoot_lengh", r.shoot_lengh);
    v("damage", r.damage);
    // Calls the nearest base, not Item directly; skipping Tech here would drop instaled and energy
    // from the sequence.
    visit_fields(v, static_cast<Tech&>(r));
}
template <class V>
void visit_fields(V& v, VehicleTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<Tech&>(r));
}

template <class V>
void visit_fields(V& v, Ingredient& r) {
    v("material", r.material);
    v("count", r.count);
}
template <class V>
void visit_fields(V& v, Blueprint& r) {
    v("cost", r.cost);
    v("target", r.target);
    // The tag is what makes a visitor treat this field as an array; leaving it out would still be
    // an ordinary two-argument call, but with the list form.
    v("ingredients", r.ingredients, as_array);
}
template <class V>
void visit_fields(V& v, BlueprintRawMaterial& r) {
    v("target_item", r.target_item);
    // Base fields follow the derived one, so the order is target_item, cost, target, ingredients.
    visit_fields(v, static_cast<Blueprint&>(r));
}
template <class V>
void visit_fields(V& v, BlueprintSpaceshipTech& r) {
    v("target_tech", r.target_tech);
    visit_fields(v, static_cast<Blueprint&>(r));
}
template <class V>
void visit_fields(V& v, BlueprintPlayerTech& r) {
    v("target_tech", r.target_tech);
    visit_fields(v, static_cast<Blueprint&>(r));
}
template <class V>
void visit_fields(V& v, BlueprintToolTech& r) {
    v("target_tech", r.target_tech);
    visit_fields(v, static_cast<Blueprint&>(r));
}
template <class V>
void visit_fields(V& v, BlueprintVehicleTech& r) {
    v("target_tech", r.target_tech);
    visit_fields(v, static_cast<Blueprint&>(r));
}

template <class V>
void visit_fields(V& v, TaskAction& r) {
    // An ordinary stored field, separate from the kind() that dispatch uses to find the concrete
    // action.
    v("action_type", r.action_type);
    v("is_ready", r.is_ready);
    v("count", r.count);
    v("need_track", r.need_track);
}
template <class V>
void visit_fields(V& v, GoThereAction& r) {
    v("place_id", r.place_id);
    v("place_type", r.place_type);
    v("planet_object", r.planet_object);
    v("space_path", r.space_path);
    // The count reported after these four fields is the one of TaskAction, since GoThereAction
    // adds none of its own here.
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CollectRawMaterial& r) {
    v("material_type", r.material_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CreatePlayerTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CreateShipTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CreateToolTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CreateVehicleTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, TalkWithNPC& r) {
    v("npc_id", r.npc_id);
    v("npc_type", r.npc_type);
    v("dialog_name", r.dialog_name);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CreateItem& r) {
    v("item_type", r.item_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, FullFuelShipTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, FullFuelPlayerTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, FullFuelToolTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, FullFuelVehicleTech& r) {
    v("tech_type", r.tech_type);
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, CustomAction& r) {
    // No fields of its own to report. A derived record that does have some needs its own overload:
    // without one the call would still compile by converting to the base, and its own fields would
    // be left out silently.
    visit_fields(v, static_cast<TaskAction&>(r));
}
template <class V>
void visit_fields(V& v, TaskReward& r) {
    v("reward_type", r.reward_type);
    v("count", r.count);
    // The fields from here on are reported whatever reward_type holds, so the sequence has the
    // same shape for every reward.
    v("raw_mat", r.raw_mat);
    v("ship_block", r.ship_block);
    v("base_block", r.base_block);
    v("player_tech", r.player_tech);
    v("ship_tech", r.ship_tech);
    v("tool_tech", r.tool_tech);
    v("vehicle_tech", r.vehicle_tech);
}
template <class V>
void visit_fields(V& v, SavedTask& r) {
    v("task_type", r.task_type);
    v("actions", r.actions);
    v("rewards", r.rewards);
}

template <class V>
void visit_fields(V& v, TRS& r) {
    // Each component is a separate named field, not an element of an array: three ending in p,
    // four in a, three in s.
    v("xp", r.xp);
    v("yp", r.yp);
    v("zp", r.zp);
    v("xa", r.xa);
    v("ya", r.ya);
    v("za", r.za);
    v("wa", r.wa);
    v("xs", r.xs);
    v("ys", r.ys);
    v("zs", r.zs);
}
template <class V>
void visit_fields(V& v, MyColor& r) {
    // The parameter and the first member share a name: r.r is the member r of the record r.
    v("r", r.r);
    v("g", r.g);
    v("b", r.b);
    v("a", r.a);
}
template <class V>
void visit_fields(V& v, InventoryData& r) {
    v("name", r.name);
    v("inventory_type", r.inventory_type);
    v("max_techs_cells", r.max_techs_cells);
    v("max_inventory_cells", r.max_inventory_cells);
    v("techs", r.techs);
    v("inventory", r.inventory);
}
template <class V>
void visit_fields(V& v, SpaceshipBlock& r) {
    v("block_type", r.block_type);
    v("trs", r.trs);
    v("color", r.color);
}
template <class V>
void visit_fields(V& v, SpaceshipData& r) {
    v("ship_name", r.ship_name);
    // Goes through the accessor, but keeps its place between ship_name and blocks, because the
    // order of the calls is the order of the fields.
    v("ship_inventory", save_record_access::ship_inventory(r));
    v("blocks", r.blocks);
}
template <class V>
void visit_fields(V& v, BaseInfo& r) {
    v("name", r.name);
    v("user_id", r.user_id);
    v("base_id", r.base_id);
    v("system_seed", r.system_seed);
    v("planet", r.planet);
    v("base_pos", r.base_pos);
}
template <class V>
void visit_fields(V& v, BaseBlock& r) {
    v("block_type", r.block_type);
    v("trs", r.trs);
}
template <class V>
void visit_fields(V& v, BaseData& r) {
    // A member, not a base: it is handed over whole under one name, whereas a base record's fields
    // would be merged into this list.
    v("base_info", r.base_info);
    v("blocks", r.blocks);
}
template <class V>
void visit_fields(V& v, MessageData& r) {
    v("user_id", r.user_id);
    v("id", r.id);
    v("message", r.message);
    v("pos", r.pos);
    v("system_seed", r.system_seed);
    v("planet", r.planet);
}
template <class V>
void visit_fields(V& v, PlayerOutData& r) {
    v("in_station", r.in_station);
    v("position", r.position);
}
template <class V>
void visit_fields(V& v, CurSpaceshipState& r) {
    v("cur_ship", r.cur_ship);
    v("state", r.state);
    v("position", r.position);
    v("cur_weapon", r.cur_weapon);
    v("coordinates_pos", r.coordinates_pos);
}
template <class V>
void visit_fields(V& v, GameSave& r) {
    // Root of the saved data; the other records are reached through its fields. A new member of
    // GameSave is not seen by any visitor until it has a line here, and its position decides where
    // it stands in the file.
    v("first_start", r.first_start);
    v("money", r.money);
    v("datas", r.datas);
    v("player_health", r.player_health);
    v("user_id", r.user_id);
    v("player_data", r.player_data);
    v("spaceship_state", r.spaceship_state);
    v("cur_system_seed", r.cur_system_seed);
    v("bases", r.bases);
    v("awalable_base_blocks", r.awalable_base_blocks);
    v("cur_tool_index", r.cur_tool_index);
    v("inventorys", r.inventorys);
    v("spaceships", r.spaceships);
    v("awalable_ships_blocks", r.awalable_ships_blocks);
    v("blueprints_raw_materials", r.blueprints_raw_materials);
    v("blueprints_spaceship_tech", r.blueprints_spaceship_tech);
    v("blueprints_player_tech", r.blueprints_player_tech);
    v("blueprints_tool_tech", r.blueprints_tool_tech);
    v("blueprints_vehicle_tech", r.blueprints_vehicle_tech);
    v("current_tasks", r.current_tasks);
    v("ready_tasks", r.ready_tasks);
    v("cur_task", r.cur_task);
    v("scaned_planets", r.scaned_planets);
    v("talked_npcs", r.talked_npcs);
    v("my_messages", r.my_messages);
}

}  // namespace save::detail
