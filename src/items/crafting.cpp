// Crafting, blueprint ownership and refuelling: the parts of the inventory
// model that spend raw materials across every inventory.

#include <algorithm>
#include <cmath>

#include "items/inventory.h"
#include "platform/log.h"
#include "platform/math.h"

namespace {

// Owned means that a non-null entry has the same target; ingredients and other fields are not
// compared. The cast of `bp` is unchecked, so Bp must be the class that matches bp.kind(), which
// PlayerHaveBlueprint ensures by switching on the kind first. The requires test picks target_item
// at compile time where Bp has that field, and target_tech otherwise.
template <class Bp>
bool owns(const std::vector<std::shared_ptr<Bp>>& owned, const Blueprint& bp) {
    const auto& wanted = static_cast<const Bp&>(bp);
    return std::any_of(owned.begin(), owned.end(), [&](const std::shared_ptr<Bp>& o) {
        if (!o) return false;
        if constexpr (requires { o->target_item; }) {
            return o->target_item == wanted.target_item;
        } else {
            return o->target_tech == wanted.target_tech;
        }
    });
}

// Appends a copy of every catalogue blueprint with the target of `bp`.
template <class Bp>
int give(std::vector<std::shared_ptr<Bp>>& owned, const std::vector<std::shared_ptr<const Bp>>& catalogue,
         const Blueprint& bp) {
    const auto& wanted = static_cast<const Bp&>(bp);
    int added = 0;
    for (const auto& entry : catalogue) {
        bool same = false;
        if constexpr (requires { entry->target_item; }) {
            same = entry->target_item == wanted.target_item;
        } else {
            same = entry->target_tech == wanted.target_tech;
        }
        if (same) {
            // The clone is a separate object, so a target written into the owned copy later does
            // not reach the catalogue's entry.
            owned.push_back(std::static_pointer_cast<Bp>(clone_blueprint(*entry)));
            ++added;
        }
    }
    // Above 1 when the catalogue holds several blueprints for one target, and 0 when it holds
    // none, which AddBluprint treats as a failure.
    return added;
}

// Each call replaces the target of every owned blueprint in the list and stamps it with the tapped
// cell, so targets from an earlier call are gone. `out` shares the save's own blueprint objects
// rather than copies; the create buttons later read the chosen cell back from bp.target.
template <class Bp>
void list_with_targets(const std::vector<std::shared_ptr<Bp>>& owned, std::int32_t cell,
                       std::vector<std::shared_ptr<Blueprint>>& out) {
    for (const auto& bp : owned) {
        if (!bp) continue;
        bp->target = make_blueprint_target(*bp);
        if (bp->target) bp->target->addres = cell;
        out.push_back(bp);
    }
}

// Keeps raw material blueprints out of CreateTechButton, just as CreateItemButton refuses
// everything but those.
bool is_tech_blueprint(const Blueprint& bp) {
    switch (bp.kind()) {
        case save_kind::BlueprintPlayerTech:
        case save_kind::BlueprintSpaceshipTech:
        case save_kind::BlueprintToolTech:
        case save_kind::BlueprintVehicleTech:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The kind selects both the list to search and the type `bp` is cast to inside owns(), so each
// case must pair a kind with its own list. An unknown kind counts as not owned.
bool inventory::PlayerHaveBlueprint(const Blueprint& bp) const {
    switch (bp.kind()) {
        case save_kind::BlueprintRawMaterial:
            return owns(m_save.blueprints_raw_materials, bp);
        case save_kind::BlueprintPlayerTech:
            return owns(m_save.blueprints_player_tech, bp);
        case save_kind::BlueprintSpaceshipTech:
            return owns(m_save.blueprints_spaceship_tech, bp);
        case save_kind::BlueprintToolTech:
            return owns(m_save.blueprints_tool_tech, bp);
        case save_kind::BlueprintVehicleTech:
            return owns(m_save.blueprints_vehicle_tech, bp);
        default:
            return false;
    }
}

bool inventory::AddBluprint(const Blueprint& bp, bool message) {
    // This alert is shown even when `message` is false; that flag silences only the success
    // notice.
    if (PlayerHaveBlueprint(bp)) {
        m_alerts.SetAlert(AlertType::blueprint_allready_have);
        return false;
    }
    // Owned blueprints are copies: the crafting list writes its scratch target
    // into them, and the catalogue stays read-only.
    int added = 0;
    switch (bp.kind()) {
        case save_kind::BlueprintRawMaterial:
            added = give(m_save.blueprints_raw_materials, m_catalogue.blueprints_raw_material, bp);
            break;
        case save_kind::BlueprintPlayerTech:
            added = give(m_save.blueprints_player_tech, m_catalogue.blueprints_player_tech, bp);
            break;
        case save_kind::BlueprintSpaceshipTech:
            added = give(m_save.blueprints_spaceship_tech, m_catalogue.blueprints_spaceship_tech, bp);
            break;
        case save_kind::BlueprintToolTech:
            added = give(m_save.blueprints_tool_tech, m_catalogue.blueprints_tool_tech, bp);
            break;
        case save_kind::BlueprintVehicleTech:
            added = give(m_save.blueprints_vehicle_tech, m_catalogue.blueprints_vehicle_tech, bp);
            break;
        default:
            break;
    }
    const auto target = blueprint_target(bp);
    if (added == 0 || !target) {
        // A gift the catalogue has no blueprint for: announce nothing.
        platform::log_warning("AddBluprint: no catalogue blueprint for that target");
        return false;
    }
    if (message) m_alerts.SetAddBlueprintNatif({*target, name_of(*target)});
    return true;
}

// Returns a pointer to the save's own record, still owned by the save: it is valid only while that
// blueprint stays in the list, and writes through it change the owned copy.
BlueprintRawMaterial* inventory::CheckForBlueprint(RawMaterialType type) const {
    for (const auto& bp : m_save.blueprints_raw_materials) {
        if (bp && bp->target_item == type) return bp.get();
    }
    return nullptr;
}

// Counts one material over all of the save's inventories and, with `consume`, takes `c` units of
// it. Without `consume`, `c` is ignored and the total is returned. With it, the result is the
// total held before the taking, or -1 with nothing taken when there is too little. Example: stacks
// of 5 and 3 in one inventory with c = 4 empty the later stack, leave 4 in the first and return 8.
std::int32_t inventory::FindRawMaterialCount(RawMaterialType type, std::int32_t c, bool consume) {
    auto matches = [type](const std::shared_ptr<Item>& rec) {
        return rec && rec->kind() == save_kind::Raw_material &&
               static_cast<const Raw_material&>(*rec).raw_material_type == type;
    };
    // Summed in 64 bits because several large stacks can pass the 32-bit range; only the returned
    // figure is capped. Negative counts add nothing.
    std::int64_t sum = 0;
    for (const auto& inv : m_save.inventorys) {
        if (!inv) continue;
        for (const auto& rec : inv->inventory) {
            if (matches(rec)) sum += std::max(rec->count, 0);
        }
    }
    const auto held = static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
    if (!consume) return held;
    // Tested before any stack is touched, so a shortage never leaves a partial payment.
    if (sum < c) return -1;

    std::int64_t needed = std::max(c, 0);
    // Inventories are drained in list order; once nothing more is needed, the rest are left
    // untouched.
    for (const auto& inv : m_save.inventorys) {
        if (!inv || needed == 0) continue;
        // Last record first: the newest stacks are used up before the old ones.
        for (auto it = inv->inventory.rbegin(); it != inv->inventory.rend() && needed > 0; ++it) {
            if (!matches(*it)) continue;
            Item& stack = **it;
            // A stack equal to the need takes the other branch and ends at exactly 0, which the
            // clean-up below then removes.
            if (stack.count < needed) {
                needed -= std::max(stack.count, 0);
                stack.count = 0;
            } else {
                stack.count -= static_cast<std::int32_t>(needed);
                needed = 0;
            }
        }
        // Emptied records are erased only after the reverse walk, since erasing during it would
        // invalidate the iterators. Other items and null entries stay.
        std::erase_if(inv->inventory,
                      [&](const std::shared_ptr<Item>& rec) { return matches(rec) && rec->count <= 0; });
    }
    return held;
}

// All or nothing: the first loop checks every ingredient, and only then does the second take them.
// Each ingredient is compared with the full stock on its own, so the check relies on no material
// appearing twice in the list. Null entries are skipped, and an empty list succeeds.
bool inventory::FindIngridients(std::span<const std::shared_ptr<Ingredient>> ings, std::int32_t multily,
                                bool consume) {
    // Multiplied in 64 bits and clamped, so a huge product cannot wrap to a small or negative
    // need: 3 times 50 asks for 150, and a negative product asks for 0.
    auto need = [multily](const Ingredient& ing) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t(multily) * ing.count, 0, INT32_MAX));
    };
    for (const auto& ing : ings) {
        if (ing && FindRawMaterialCount(ing->material, 0, false) < need(*ing)) return false;
    }
    if (consume) {
        for (const auto& ing : ings) {
            if (ing) FindRawMaterialCount(ing->material, need(*ing), true);
        }
    }
    return true;
}

// Spends fuel and returns the energy gained; the caller must add it to the tech. With energy 40
// and 10 per unit, 60 is missing and 6 units are needed: holding 10 takes 6 and returns 60, while
// holding 4 takes all 4 and returns 40.
float inventory::CalcFuelForTech(RawMaterialType fuel, float procent_per_fuel, float energy) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values,
    // before the division below.
    if (!(procent_per_fuel > 0)) {
        platform::log_error(platform::cat("CalcFuelForTech: procent_per_fuel ", procent_per_fuel,
                                          " for fuel ", save_enum_name(fuel)));
        return 0.0f;
    }
    // A full tank takes nothing (a save may hold more than 100 from older
    // builds; it is left as it is).
    if (!(energy < 100.0f)) return 0.0f;
    const std::int32_t held = FindRawMaterialCount(fuel, 0, false);
    if (held <= 0) {
        m_alerts.SetAlert(AlertType::dont_have_raw_mats);
        return 0.0f;
    }
    const float missing = std::abs(100.0f - energy);
    // At least one unit is spent even for a small gap: at energy 95 with 10 per unit the quotient
    // is 0.5, raised to 1.
    const float needed = std::max(missing / procent_per_fuel, 1.0f);
    if (static_cast<float>(held) - needed > 0) {
        FindRawMaterialCount(fuel, platform::round_half_even(needed), true);
        return missing;
    }
    // Reached when the stock is no more than the need, so everything held is used.
    FindRawMaterialCount(fuel, held, true);
    const float gained =
        static_cast<float>(platform::round_half_even(static_cast<float>(held) * procent_per_fuel));
    // The last unit may hold more than the tank has room for; the rest is lost.
    return std::min(gained, missing);
}

// Techs without a catalogue record or without energy are left alone and cost nothing. The fuel is
// already spent when CalcFuelForTech returns, so its result has to be stored here.
void inventory::FullTechFuel(Item& tech) {
    const auto props = m_catalogue.tech(tech);
    if (!props || !props->has_energy()) return;
    auto& t = static_cast<Tech&>(tech);
    t.energy = std::min(100.0f, t.energy + CalcFuelForTech(props->fuel, props->procent_per_fuel, t.energy));
}

// An item cell offers the raw material blueprints whatever the inventory type; for other cells the
// inventory type decides which tech list is offered.
std::vector<std::shared_ptr<Blueprint>> inventory::OpenEmptyInventoryCell(std::int32_t cell,
                                                                          CellType cell_type,
                                                                          InventoryType inventory_type) {
    std::vector<std::shared_ptr<Blueprint>> out;
    if (cell_type == CellType::item) {
        list_with_targets(m_save.blueprints_raw_materials, cell, out);
        return out;
    }
    switch (inventory_type) {
        case InventoryType::player:
            list_with_targets(m_save.blueprints_player_tech, cell, out);
            break;
        case InventoryType::ship:
            list_with_targets(m_save.blueprints_spaceship_tech, cell, out);
            break;
        case InventoryType::tool:
            list_with_targets(m_save.blueprints_tool_tech, cell, out);
            break;
        case InventoryType::vehicle:
            list_with_targets(m_save.blueprints_vehicle_tech, cell, out);
            break;
    }
    return out;
}

// Readies the owned blueprint of this stack's material, with the stack's cell as the target
// address, for crafting more of it. Null when no such blueprint is owned.
BlueprintRawMaterial* inventory::PrepareCreateFor(const Raw_material& stack) {
    BlueprintRawMaterial* bp = CheckForBlueprint(stack.raw_material_type);
    if (!bp) return nullptr;
    bp->target = make_blueprint_target(*bp);
    bp->target->addres = stack.addres;
    return bp;
}

// Crafts one unit. The order matters: ingredients are checked, then room, and only then is
// anything taken. A matching stack counts as room even when all cells are used.
bool inventory::CreateItemButton(InventoryData& inv, const Blueprint& bp) {
    if (bp.kind() != save_kind::BlueprintRawMaterial) return false;
    if (!FindIngridients(bp.ingredients, 1, false)) {
        m_alerts.SetAlert(AlertType::dont_have_ingridients);
        return false;
    }
    const std::shared_ptr<Item> target = bp.target ? bp.target : make_blueprint_target(bp);
    // Room first, so a full inventory never eats the ingredients.
    if (!FindSimularItem(inv.inventory, *target) &&
        std::int64_t(inv.inventory.size()) >= inv.max_inventory_cells) {
        m_alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    FindIngridients(bp.ingredients, 1, true);
    // The target's address is only a wish: it is ignored when the unit joins a stack, and replaced
    // by a free cell when taken or outside the grid.
    return AddItemToInvenory(inv, *target, 1, target->addres);
}

// Mirrors CreateItemButton, but the result goes straight into the tech slots of `inv`. CanAddTech
// raises its own alert on refusal.
bool inventory::CreateTechButton(InventoryData& inv, const Blueprint& bp) {
    if (!is_tech_blueprint(bp)) return false;
    if (!FindIngridients(bp.ingredients, 1, false)) {
        m_alerts.SetAlert(AlertType::dont_have_ingridients);
        return false;
    }
    const std::shared_ptr<Item> target = bp.target ? bp.target : make_blueprint_target(bp);
    // The slots are asked before anything is taken: a refused tech costs nothing.
    if (!CanAddTech(inv, *target)) return false;
    // Taking ingredients changes item lists only, never the tech slots, so the answer from
    // CanAddTech still holds for the call below.
    FindIngridients(bp.ingredients, 1, true);
    return AddTechToInventory(inv, *target);
}
