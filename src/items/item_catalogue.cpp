/*
 * Translates item records and blueprints into a kind-and-type pair (item_ref) and back, and
 * answers catalogue queries by scanning the arrays for that type. A record goes through
 * item_ref_of, and the resulting pair selects the array to search or, in make_item, the class to
 * create. Blueprints take the same route through blueprint_target. The switches on kind() come
 * before the static casts, so a record's kind() must agree with its real class. The functions at
 * the end build on this pair to clone and match records, and also find a free cell in an inventory
 * list.
 */
#include "items/item_catalogue.h"

#include "platform/log.h"

namespace {

// The key is a pointer to member, so one scan serves all the data arrays. The result points into
// the vector itself and is valid only until that vector is changed or destroyed.
template <class Record, class Key>
const Record* first_with(const std::vector<Record>& records, Key Record::*key, Key value) {
    for (const Record& r : records) {
        if (r.*key == value) return &r;
    }
    return nullptr;
}

// Works for the four tech data structs because they use the same names for these fields. The
// values are matched to tech_props by position: the last two are both floats, so swapping them
// would still compile and would mix up refuelling and consumption rates.
template <class Data>
tech_props props_of(const Data& d) {
    return {d.can_uninstall, d.fuel, d.procent_per_fuel, d.fuel_per_second};
}

// The cast of `bp` is unchecked, so the caller must pick the list by bp.kind() first. Entries are
// dereferenced without a null test and must be set. The returned pointer shares ownership with the
// catalogue entry; nothing is copied.
template <class Bp>
std::shared_ptr<const Blueprint> first_target(const std::vector<std::shared_ptr<const Bp>>& list,
                                              const Blueprint& bp) {
    const auto& wanted = static_cast<const Bp&>(bp);
    for (const auto& entry : list) {
        // Decided at compile time: raw-material blueprints name their product in target_item, the
        // tech blueprints in target_tech. The branch not taken is discarded, so it may name a
        // member that the class lacks.
        if constexpr (requires { entry->target_item; }) {
            if (entry->target_item == wanted.target_item) return entry;
        } else {
            if (entry->target_tech == wanted.target_tech) return entry;
        }
    }
    return nullptr;
}

// Needs bp's real class to be Bp, which clone_blueprint ensures through its switch.
template <class Bp>
std::shared_ptr<Blueprint> copy_blueprint(const Blueprint& bp) {
    // The copy constructor copies the pointers, so at this moment the copy still shares its target
    // and ingredients with `bp`. The steps below separate the two.
    auto copy = std::make_shared<Bp>(static_cast<const Bp&>(bp));
    copy->target.reset();
    // Taken by reference so that each slot of the copy is replaced. Without this, changing an
    // ingredient of the clone would also change the source blueprint. A null slot stays null.
    for (auto& ing : copy->ingredients) {
        if (ing) ing = std::make_shared<Ingredient>(*ing);
    }
    return copy;
}

}  // namespace

// The number alone is ambiguous, because each kind has its own enumeration; it has meaning only
// together with the kind.
std::optional<item_ref> item_ref_of(const Item& item) {
    switch (item.kind()) {
        case save_kind::Raw_material:
            return item_ref{
                item_kind::raw_material,
                static_cast<std::int32_t>(static_cast<const Raw_material&>(item).raw_material_type)};
        case save_kind::ActiveItem:
            return item_ref{item_kind::active_item,
                            static_cast<std::int32_t>(static_cast<const ActiveItem&>(item).active_item_type)};
        case save_kind::PlayerTech:
            return item_ref{item_kind::player_tech,
                            static_cast<std::int32_t>(static_cast<const PlayerTech&>(item).tech_type)};
        case save_kind::SpaceshipTech:
            return item_ref{item_kind::ship_tech,
                            static_cast<std::int32_t>(static_cast<const SpaceshipTech&>(item).tech_type)};
        case save_kind::ToolTech:
            return item_ref{item_kind::tool_tech,
                            static_cast<std::int32_t>(static_cast<const ToolTech&>(item).tech_type)};
        case save_kind::VehicleTech:
            return item_ref{item_kind::vehicle_tech,
                            static_cast<std::int32_t>(static_cast<const VehicleTech&>(item).tech_type)};
        // A new item kind needs its own case above. Until then its records have no pair, so they
        // cannot be cloned, match nothing in is_simular and have no tech properties.
        default:
            return std::nullopt;
    }
}

// The reverse of item_ref_of. The type number is cast without a range check, so a record can be
// created for a type that the catalogue does not hold.
std::shared_ptr<Item> make_item(item_ref ref) {
    switch (ref.kind) {
        case item_kind::raw_material: {
            auto r = std::make_shared<Raw_material>();
            r->raw_material_type = static_cast<RawMaterialType>(ref.type);
            return r;
        }
        case item_kind::active_item: {
            auto r = std::make_shared<ActiveItem>();
            r->active_item_type = static_cast<ActiveItemType>(ref.type);
            return r;
        }
        case item_kind::player_tech: {
            auto r = std::make_shared<PlayerTech>();
            r->tech_type = static_cast<PlayerTechType>(ref.type);
            return r;
        }
        case item_kind::ship_tech: {
            auto r = std::make_shared<SpaceshipTech>();
            r->tech_type = static_cast<SpaceshipTechType>(ref.type);
            return r;
        }
        case item_kind::tool_tech: {
            auto r = std::make_shared<ToolTech>();
            r->tech_type = static_cast<ToolTechType>(ref.type);
            return r;
        }
        case item_kind::vehicle_tech: {
            auto r = std::make_shared<VehicleTech>();
            r->tech_type = static_cast<VehicleTechType>(ref.type);
            return r;
        }
        // Listed in place of a default, so a compiler that checks enumeration switches can point
        // out a kind added later. It ends in nullptr, as does a kind value outside the
        // enumeration.
        case item_kind::count:
            break;
    }
    return nullptr;
}

const RawMaterialData* item_catalogue::GetRawMaterialData(RawMaterialType t) const {
    return first_with(raw_materials_datas, &RawMaterialData::material_type, t);
}
const PlayerTechData* item_catalogue::GetPlayerTechData(PlayerTechType t) const {
    return first_with(player_techs_datas, &PlayerTechData::tech_type, t);
}
const SpaceshipTechData* item_catalogue::GetSpacehipTechData(SpaceshipTechType t) const {
    return first_with(spaceship_techs_datas, &SpaceshipTechData::tech_type, t);
}
const ToolTechData* item_catalogue::GetToolTechData(ToolTechType t) const {
    return first_with(tool_techs_datas, &ToolTechData::tech_type, t);
}
const VehicleTechData* item_catalogue::GetVehicleTechData(VehicleTechType t) const {
    return first_with(vehicle_techs_datas, &VehicleTechData::tech_type, t);
}
const ActiveItemData* item_catalogue::GetActiveItemData(ActiveItemType t) const {
    return first_with(active_items_datas, &ActiveItemData::active_item_type, t);
}

// Points into the catalogue record, so it lasts only as long as that record stays in place. An
// unknown type breaks out of the switch and gives nullptr, just like an unknown kind.
const item_icon* item_catalogue::icon(item_ref ref) const {
    switch (ref.kind) {
        case item_kind::raw_material:
            if (auto* d = GetRawMaterialData(static_cast<RawMaterialType>(ref.type))) return &d->ico;
            break;
        case item_kind::active_item:
            if (auto* d = GetActiveItemData(static_cast<ActiveItemType>(ref.type))) return &d->ico;
            break;
        case item_kind::player_tech:
            if (auto* d = GetPlayerTechData(static_cast<PlayerTechType>(ref.type))) return &d->ico;
            break;
        case item_kind::ship_tech:
            if (auto* d = GetSpacehipTechData(static_cast<SpaceshipTechType>(ref.type))) return &d->ico;
            break;
        case item_kind::tool_tech:
            if (auto* d = GetToolTechData(static_cast<ToolTechType>(ref.type))) return &d->ico;
            break;
        case item_kind::vehicle_tech:
            if (auto* d = GetVehicleTechData(static_cast<VehicleTechType>(ref.type))) return &d->ico;
            break;
        case item_kind::count:
            break;
    }
    return nullptr;
}

// Empty means that there is no catalogue record, which is different from a record whose cost is 0.
std::optional<std::int32_t> item_catalogue::price(item_ref ref) const {
    switch (ref.kind) {
        case item_kind::raw_material:
            if (auto* d = GetRawMaterialData(static_cast<RawMaterialType>(ref.type))) return d->cost;
            break;
        case item_kind::active_item:
            if (auto* d = GetActiveItemData(static_cast<ActiveItemType>(ref.type))) return d->cost;
            break;
        case item_kind::player_tech:
            if (auto* d = GetPlayerTechData(static_cast<PlayerTechType>(ref.type))) return d->cost;
            break;
        case item_kind::ship_tech:
            if (auto* d = GetSpacehipTechData(static_cast<SpaceshipTechType>(ref.type))) return d->cost;
            break;
        case item_kind::tool_tech:
            if (auto* d = GetToolTechData(static_cast<ToolTechType>(ref.type))) return d->cost;
            break;
        case item_kind::vehicle_tech:
            if (auto* d = GetVehicleTechData(static_cast<VehicleTechType>(ref.type))) return d->cost;
            break;
        case item_kind::count:
            break;
    }
    return std::nullopt;
}

std::optional<tech_props> item_catalogue::tech(item_ref ref) const {
    switch (ref.kind) {
        case item_kind::player_tech:
            if (auto* d = GetPlayerTechData(static_cast<PlayerTechType>(ref.type))) return props_of(*d);
            break;
        case item_kind::ship_tech:
            if (auto* d = GetSpacehipTechData(static_cast<SpaceshipTechType>(ref.type))) return props_of(*d);
            break;
        case item_kind::tool_tech:
            if (auto* d = GetToolTechData(static_cast<ToolTechType>(ref.type))) return props_of(*d);
            break;
        case item_kind::vehicle_tech:
            if (auto* d = GetVehicleTechData(static_cast<VehicleTechType>(ref.type))) return props_of(*d);
            break;
        // Raw materials and active items have no tech fields, so they give an empty result even
        // when the catalogue knows them.
        default:
            break;
    }
    return std::nullopt;
}

std::optional<tech_props> item_catalogue::tech(const Item& item) const {
    const auto ref = item_ref_of(item);
    return ref ? tech(*ref) : std::nullopt;
}

// Each case pairs the kind with the array of the same class, which is what makes the cast in
// first_target valid. Only class and target are compared, so `bp` need not come from the catalogue
// and its ingredients may differ.
std::shared_ptr<const Blueprint> item_catalogue::find_blueprint(const Blueprint& bp) const {
    switch (bp.kind()) {
        case save_kind::BlueprintRawMaterial:
            return first_target(blueprints_raw_material, bp);
        case save_kind::BlueprintPlayerTech:
            return first_target(blueprints_player_tech, bp);
        case save_kind::BlueprintSpaceshipTech:
            return first_target(blueprints_spaceship_tech, bp);
        case save_kind::BlueprintToolTech:
            return first_target(blueprints_tool_tech, bp);
        case save_kind::BlueprintVehicleTech:
            return first_target(blueprints_vehicle_tech, bp);
        default:
            return nullptr;
    }
}

// Reads the target type stored in the blueprint, not its `target` record, so it also works on a
// clone whose target was dropped.
std::optional<item_ref> blueprint_target(const Blueprint& bp) {
    switch (bp.kind()) {
        case save_kind::BlueprintRawMaterial:
            return item_ref{
                item_kind::raw_material,
                static_cast<std::int32_t>(static_cast<const BlueprintRawMaterial&>(bp).target_item)};
        case save_kind::BlueprintPlayerTech:
            return item_ref{
                item_kind::player_tech,
                static_cast<std::int32_t>(static_cast<const BlueprintPlayerTech&>(bp).target_tech)};
        case save_kind::BlueprintSpaceshipTech:
            return item_ref{
                item_kind::ship_tech,
                static_cast<std::int32_t>(static_cast<const BlueprintSpaceshipTech&>(bp).target_tech)};
        case save_kind::BlueprintToolTech:
            return item_ref{item_kind::tool_tech,
                            static_cast<std::int32_t>(static_cast<const BlueprintToolTech&>(bp).target_tech)};
        case save_kind::BlueprintVehicleTech:
            return item_ref{
                item_kind::vehicle_tech,
                static_cast<std::int32_t>(static_cast<const BlueprintVehicleTech&>(bp).target_tech)};
        default:
            return std::nullopt;
    }
}

std::shared_ptr<Item> make_blueprint_target(const Blueprint& bp) {
    const auto ref = blueprint_target(bp);
    return ref ? make_item(*ref) : nullptr;
}

// The case picks the concrete class to copy, so the clone keeps the class of `bp`. The result can
// be modified even when `bp` is a const catalogue entry.
std::shared_ptr<Blueprint> clone_blueprint(const Blueprint& bp) {
    switch (bp.kind()) {
        case save_kind::BlueprintRawMaterial:
            return copy_blueprint<BlueprintRawMaterial>(bp);
        case save_kind::BlueprintPlayerTech:
            return copy_blueprint<BlueprintPlayerTech>(bp);
        case save_kind::BlueprintSpaceshipTech:
            return copy_blueprint<BlueprintSpaceshipTech>(bp);
        case save_kind::BlueprintToolTech:
            return copy_blueprint<BlueprintToolTech>(bp);
        case save_kind::BlueprintVehicleTech:
            return copy_blueprint<BlueprintVehicleTech>(bp);
        default:
            return nullptr;
    }
}

std::shared_ptr<Item> CreateCloneItem(const Item* item) {
    // A null pointer and a record without an item type both become an empty pair here and share
    // the warning below.
    const auto ref = item ? item_ref_of(*item) : std::nullopt;
    if (!ref) {
        platform::log_warning("Item type not Awalable");
        return nullptr;
    }
    return make_item(*ref);
}

bool is_simular(const Item& a, const Item& b) {
    const auto ra = item_ref_of(a);
    // The test of `ra` is needed because two empty optionals compare equal: without it, two
    // records that have no item type would count as similar.
    return ra && ra == item_ref_of(b);
}

// With several matching stacks, list order decides. If `item` is itself in the list, it can be the
// one returned. Null entries are skipped.
std::shared_ptr<Item> FindSimularItem(std::span<const std::shared_ptr<Item>> list, const Item& item) {
    for (const auto& entry : list) {
        if (entry && is_simular(*entry, item)) return entry;
    }
    return nullptr;
}

// Tries cells in rising order and scans the whole list for each. With records at cells 0, 1 and 3
// and a max of 5, cells 0 and 1 are found used and 2 is returned. Records at -1 or at max and
// beyond block no cell, and two records on one cell block just that one. A max of 0 or less gives
// -1.
std::int32_t FindEmptyCell(std::span<const std::shared_ptr<Item>> list, std::int32_t max) {
    for (std::int32_t i = 0; i < max; ++i) {
        bool used = false;
        for (const auto& entry : list) {
            if (entry && entry->addres == i) {
                used = true;
                break;
            }
        }
        if (!used) return i;
    }
    return -1;
}
