/*
 * Builds the starting state of save records: poses from platform math types, a new ship design
 * with three installed techs, and a root save that has its ship state. The empty_record
 * constructors skip these defaults, so a reader's values are not mixed with them.
 */
#include "save/save_records.h"

TRS::TRS(const platform::vec3& position) : xp(position.x), yp(position.y), zp(position.z) {}

TRS::TRS(const platform::vec3& position, const platform::quat& rotation, const platform::vec3& scale)
    : xp(position.x),
      yp(position.y),
      zp(position.z),
      xa(rotation.x),
      ya(rotation.y),
      za(rotation.z),
      wa(rotation.w),
      xs(scale.x),
      ys(scale.y),
      zs(scale.z) {}

void TRS::SetRoot(const platform::quat& rotation) {
    xa = rotation.x;
    ya = rotation.y;
    za = rotation.z;
    wa = rotation.w;
}

SpaceshipData::SpaceshipData() : ship_inventory(std::make_shared<InventoryData>()) {
    ship_inventory->inventory_type = InventoryType::ship;
    CreateDefaultInventory();
}

// Appends without clearing: a second call would add three more techs, again at cells 0 to 2.
void SpaceshipData::CreateDefaultInventory() {
    if (!ship_inventory) ship_inventory = std::make_shared<InventoryData>();
    struct slot {
        SpaceshipTechType type;
        float energy;
    };
    const slot defaults[] = {
        {SpaceshipTechType::blaster, 0.0f},
        {SpaceshipTechType::jet_engine, 0.0f},
        {SpaceshipTechType::fast_move_engine, 100.0f},
    };
    std::int32_t cell = 0;
    for (const slot& s : defaults) {
        auto tech = std::make_shared<SpaceshipTech>();
        tech->tech_type = s.type;
        tech->count = 1;
        tech->addres = cell++;
        tech->instaled = true;
        tech->energy = s.energy;
        ship_inventory->techs.push_back(std::move(tech));
    }
}

// player_data stays null here, which means the player is in the ship.
GameSave::GameSave() : spaceship_state(std::make_shared<CurSpaceshipState>()) {}
