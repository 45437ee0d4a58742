/*
 * Keeps two lists of things to buy with data points and carries out the purchases. Each tree fills
 * its units once in the constructor, and Renew then refreshes their ownership flags in place from
 * the inventory or the save. Since the lists do not grow afterwards, references taken from units()
 * stay valid, and the purchase methods expect such a reference: a copy would miss what Renew
 * updates. A purchase checks ownership, takes the payment and only then gives the goods.
 */
#include "items/trees.h"

#include <algorithm>

namespace {

// The member pointer names the field that holds the target, which lets one function serve all five
// blueprint classes although their enumerations differ. Null entries are skipped, and the
// ownership flag stays false until Renew runs.
template <class Bp, class E>
void add_units(std::vector<tech_tree_unit>& out, TechType type,
               const std::vector<std::shared_ptr<const Bp>>& list, E Bp::*target) {
    for (const auto& bp : list) {
        if (bp) out.push_back({type, static_cast<std::int32_t>((*bp).*target), bp->cost, false});
    }
}

// A probe blueprint of the category's class with the unit's target.
std::shared_ptr<Blueprint> probe(const tech_tree_unit& unit) {
    // Only the target is filled in. The result serves as a search key for the catalogue and the
    // inventory, so it must not be handed to the player as a real blueprint.
    switch (unit.tech_type) {
        case TechType::player: {
            auto bp = std::make_shared<BlueprintPlayerTech>();
            bp->target_tech = static_cast<PlayerTechType>(unit.target);
            return bp;
        }
        case TechType::ship: {
            auto bp = std::make_shared<BlueprintSpaceshipTech>();
            bp->target_tech = static_cast<SpaceshipTechType>(unit.target);
            return bp;
        }
        case TechType::tool: {
            auto bp = std::make_shared<BlueprintToolTech>();
            bp->target_tech = static_cast<ToolTechType>(unit.target);
            return bp;
        }
        case TechType::vehicle: {
            auto bp = std::make_shared<BlueprintVehicleTech>();
            bp->target_tech = static_cast<VehicleTechType>(unit.target);
            return bp;
        }
        case TechType::raw: {
            auto bp = std::make_shared<BlueprintRawMaterial>();
            bp->target_item = static_cast<RawMaterialType>(unit.target);
            return bp;
        }
    }
    return nullptr;
}

}  // namespace

item_ref tech_tree_unit::item() const {
    switch (tech_type) {
        case TechType::player:
            return {item_kind::player_tech, target};
        case TechType::ship:
            return {item_kind::ship_tech, target};
        case TechType::tool:
            return {item_kind::tool_tech, target};
        case TechType::vehicle:
            return {item_kind::vehicle_tech, target};
        case TechType::raw:
            return {item_kind::raw_material, target};
    }
    return {};
}

tech_tree::tech_tree(inventory& inv, currency_service& money) : m_inv(inv), m_money(money) {
    const item_catalogue& c = inv.catalogue();
    add_units(m_units, TechType::player, c.blueprints_player_tech, &BlueprintPlayerTech::target_tech);
    add_units(m_units, TechType::ship, c.blueprints_spaceship_tech, &BlueprintSpaceshipTech::target_tech);
    add_units(m_units, TechType::tool, c.blueprints_tool_tech, &BlueprintToolTech::target_tech);
    add_units(m_units, TechType::vehicle, c.blueprints_vehicle_tech, &BlueprintVehicleTech::target_tech);
    add_units(m_units, TechType::raw, c.blueprints_raw_material, &BlueprintRawMaterial::target_item);
    Renew();
}

std::shared_ptr<const Blueprint> tech_tree::blueprint_of(const tech_tree_unit& unit) const {
    const auto p = probe(unit);
    return p ? m_inv.catalogue().find_blueprint(*p) : nullptr;
}

void tech_tree::Renew() {
    for (tech_tree_unit& unit : m_units) {
        const auto bp = blueprint_of(unit);
        // A unit without a catalogue blueprint shows a cost of 0, but TryUnlock refuses it before
        // any payment.
        unit.tech_cost = bp ? bp->cost : 0;
        const auto p = probe(unit);
        unit.tech_open = p && m_inv.PlayerHaveBlueprint(*p);
    }
}

bool tech_tree::TryUnlock(tech_tree_unit& unit) {
    if (unit.tech_open) return false;
    const auto bp = blueprint_of(unit);
    if (!bp) return false;
    // The flag tested above dates from the last Renew, so the inventory is asked again before
    // paying. Renew then brings the stale flag up to date.
    if (m_inv.PlayerHaveBlueprint(*bp)) {
        m_inv.alerts().SetAlert(AlertType::blueprint_allready_have);
        Renew();
        return false;
    }
    // The cost goes in as a negative amount, and a false result means that it was not paid. Giving
    // the blueprint has to wait for this answer.
    if (!m_money.AddDatas(-unit.tech_cost)) {
        m_inv.alerts().SetAlert(AlertType::dont_have_datas);
        return false;
    }
    m_inv.AddBluprint(*bp, true);
    Renew();
    return true;
}

building_tree::building_tree(GameSave& save, alert_service& alerts, currency_service& money,
                             std::span<const base_block_offer> offers,
                             std::function<void(BaseBlockType)> give)
    : m_save(save), m_alerts(alerts), m_money(money), m_give(std::move(give)) {
    // The offers are copied, so the caller's span need not outlive the constructor; the save and
    // the services are kept by reference and must.
    for (const base_block_offer& o : offers) m_units.push_back({o.block_type, o.cost, false});
    Renew();
}

void building_tree::Renew() {
    for (base_block_tree_unit& unit : m_units) {
        unit.awalable = std::find(m_save.awalable_base_blocks.begin(), m_save.awalable_base_blocks.end(),
                                  unit.block_type) != m_save.awalable_base_blocks.end();
    }
}

bool building_tree::TryBuyBaseBlock(base_block_tree_unit& unit) {
    // Refreshing first makes the flag tested below current, provided that the unit is an element
    // of this tree's list.
    Renew();
    if (unit.awalable) {
        m_alerts.SetAlert(AlertType::blueprint_allready_have);
        return false;
    }
    if (!m_money.AddDatas(-unit.b_cost)) {
        m_alerts.SetAlert(AlertType::dont_have_datas);
        return false;
    }
    if (m_give) {
        m_give(unit.block_type);
    } else {
        m_save.awalable_base_blocks.push_back(unit.block_type);
    }
    // The next Renew reads the flag from the save again, so the block stays available only if the
    // callback has entered it there.
    unit.awalable = true;
    return true;
}
