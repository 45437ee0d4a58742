#pragma once
// The tech tree and the building tree: blueprints bought with data points.
// Headless models; the screens (item_screens.h) draw their units. Both check
// ownership before taking payment, so a stale unit never costs anything.
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "items/inventory.h"
#include "services/currency_service.h"

// The tech tree's categories.
enum class TechType : std::int32_t { player = 0, ship = 1, tool = 2, vehicle = 3, raw = 4 };
inline constexpr std::array<TechType, 5> k_tech_types = {TechType::player, TechType::ship, TechType::tool,
                                                         TechType::vehicle, TechType::raw};

struct tech_tree_unit {
    TechType tech_type = TechType::player;
    std::int32_t target = 0;  // the category's type value
    // Filled by Renew.
    std::int32_t tech_cost = 0;
    bool tech_open = false;

    item_ref item() const;
};

class tech_tree {
public:
    // One unit per catalogue blueprint, in catalogue order, per category.
    tech_tree(inventory& inv, currency_service& money);

    std::span<tech_tree_unit> units() { return m_units; }
    std::span<const tech_tree_unit> units() const { return m_units; }
    TechType page() const { return m_page; }

    void OpenCotegory(TechType type) { m_page = type; }
    void Renew();
    // Does nothing for an open unit. Owned already (a gift since the last
    // Renew): blueprint_allready_have, nothing spent. Too few data points:
    // dont_have_datas. Else pays, gives the blueprint with a notice, renews.
    bool TryUnlock(tech_tree_unit& unit);

    // The catalogue blueprint behind a unit, or null.
    std::shared_ptr<const Blueprint> blueprint_of(const tech_tree_unit& unit) const;

private:
    inventory& m_inv;
    currency_service& m_money;
    std::vector<tech_tree_unit> m_units;
    TechType m_page = TechType::player;
};

// A base block offered in the building tree, priced by the base editor's
// block template.
struct base_block_offer {
    BaseBlockType block_type = BaseBlockType::metal_floor_1;
    std::int32_t cost = 0;
};

struct base_block_tree_unit {
    BaseBlockType block_type = BaseBlockType::metal_floor_1;
    std::int32_t b_cost = 0;
    bool awalable = false;
};

class building_tree {
public:
    // `give` hands a bought block to the base editor (AddBaseBlockBlueprint
    // without a notice); without one the block is appended to the save's
    // awalable_base_blocks.
    building_tree(GameSave& save, alert_service& alerts, currency_service& money,
                  std::span<const base_block_offer> offers, std::function<void(BaseBlockType)> give = {});

    std::span<base_block_tree_unit> units() { return m_units; }
    void Renew();
    // Available already: blueprint_allready_have, nothing spent. Too few data
    // points: dont_have_datas.
    bool TryBuyBaseBlock(base_block_tree_unit& unit);

private:
    GameSave& m_save;
    alert_service& m_alerts;
    currency_service& m_money;
    std::function<void(BaseBlockType)> m_give;
    std::vector<base_block_tree_unit> m_units;
};
