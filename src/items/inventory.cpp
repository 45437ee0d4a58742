/*
 * Adds, moves, consumes and removes item stacks, and installs or uninstalls techs, in the
 * inventories of the save and of the current ship and vehicle. Existing records are identified by
 * their address in memory, so callers must pass the stored object itself, not a copy. New records
 * are clones that get their own count and cell. Transfers add to the destination first and take
 * from the source only after that worked, so a refusal leaves the source as it was. The tech
 * queries at the end read the installed records together with the catalogue's values, and the text
 * lookups turn an item reference into a name or description.
 */
#include "items/inventory.h"

#include <algorithm>
#include <climits>

#include "platform/log.h"
#include "texts/localizator.h"

namespace {

using item_list = std::vector<std::shared_ptr<Item>>;

// Compares addresses, not contents: two stacks of the same material are different records, and a
// copy of a stored item is not found.
item_list::iterator find_record(item_list& list, const Item& item) {
    return std::find_if(list.begin(), list.end(),
                        [&](const std::shared_ptr<Item>& p) { return p.get() == &item; });
}

// Guards the casts to Tech: an item that passes here may be treated as one.
bool is_tech(const Item& item) {
    switch (item.kind()) {
        case save_kind::PlayerTech:
        case save_kind::SpaceshipTech:
        case save_kind::ToolTech:
        case save_kind::VehicleTech:
            return true;
        default:
            return false;
    }
}

// A null inventory counts as full, so callers can test a missing ship or vehicle and a crowded one
// with the same call.
bool is_full(const InventoryData* inv) {
    return !inv || std::int64_t(inv->inventory.size()) >= inv->max_inventory_cells;
}

// The kind is compared before the cast, so `kind` has to be the one that belongs to T. The result
// points into the inventory's own record and is null when there is no inventory or no match.
template <class T, class E>
T* first_tech(const InventoryData* inv, save_kind kind, E type) {
    if (!inv) return nullptr;
    for (const auto& rec : inv->techs) {
        if (rec && rec->kind() == kind && static_cast<T&>(*rec).tech_type == type)
            return static_cast<T*>(rec.get());
    }
    return nullptr;
}

}  // namespace

inventory::inventory(GameSave& save, const item_catalogue& catalogue, alert_service& alerts,
                     const ship_inventories& ships, const localizator* texts)
    : m_save(save), m_catalogue(catalogue), m_alerts(alerts), m_ships(ships), m_texts(texts) {}

// Without a localizator the name is empty, so notices can still be raised.
std::string inventory::name_of(item_ref ref) const {
    return m_texts ? item_name(*m_texts, ref) : std::string();
}

// The save's own list is searched first, and the first entry of the type wins. Only ship and
// vehicle fall back to the ship service; for the player and the tool a missing entry gives null.
InventoryData* inventory::GetInventory(InventoryType type) const {
    for (const auto& inv : m_save.inventorys) {
        if (inv && inv->inventory_type == type) return inv.get();
    }
    if (type == InventoryType::ship) return m_ships.CurrentShipInventory();
    if (type == InventoryType::vehicle) return m_ships.VehicleInventory();
    return nullptr;
}

// --- items -------------------------------------------------------------------

bool inventory::AddItemToInvenory(InventoryData& data, const Item& item, std::int32_t count,
                                  std::int32_t cell_addres) {
    if (count <= 0) {
        platform::log_warning(platform::cat("AddItemToInvenory: count ", count, " ignored"));
        return false;
    }
    // Stacking is tried before the room check, so a full inventory still accepts an item it
    // already has a stack of. The requested cell is ignored in that case.
    if (const auto stack = FindSimularItem(data.inventory, item)) {
        // Saturates: a stack near the top of the range stays there.
        stack->count =
            static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t(stack->count) + count, INT32_MAX));
        return true;
    }
    if (is_full(&data)) {
        m_alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    // A chosen cell must still be free and inside the grid; a stale one (the
    // list changed since the cell was tapped) falls back to the first free.
    const bool cell_ok =
        cell_addres >= 0 && cell_addres < data.max_inventory_cells &&
        std::none_of(data.inventory.begin(), data.inventory.end(),
                     [&](const std::shared_ptr<Item>& p) { return p && p->addres == cell_addres; });
    if (!cell_ok) cell_addres = FindEmptyCell(data.inventory, data.max_inventory_cells);
    if (cell_addres < 0) {
        // Records sit outside the grid (a damaged save): no cell is left.
        m_alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    // The inventory stores a clone, so the caller's item keeps its own count and address.
    auto clone = CreateCloneItem(&item);
    if (!clone) return false;
    clone->count = count;
    clone->addres = cell_addres;
    data.inventory.push_back(std::move(clone));
    return true;
}

// The inventory is chosen by free cells alone, before any stack is looked at: one that is full is
// passed over even if it holds the same material. The notice is sent only once the item is really
// stored.
bool inventory::AddRawMaterialToInventory(RawMaterialType type, std::int32_t count) {
    Raw_material material;
    material.raw_material_type = type;
    InventoryData* target = FindNotFullInventory(true);
    if (!target) {
        m_alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    if (!AddItemToInvenory(*target, material, count)) return false;
    const item_ref ref{item_kind::raw_material, static_cast<std::int32_t>(type)};
    m_alerts.SetAddItemNatif({ref, name_of(ref), platform::cat(count)});
    return true;
}

// Order of preference: the vehicle when asked for, then the current ship if it is available, then
// the player. For example, with the vehicle full and room in both ship and player, the ship is
// returned. Null means that none of them has a free cell.
InventoryData* inventory::FindNotFullInventory(bool vehicle) const {
    InventoryData* player = GetInventory(InventoryType::player);
    InventoryData* choice = is_full(player) ? nullptr : player;
    if (m_ships.CheckCurShipAwalable()) {
        InventoryData* ship = m_ships.CurrentShipInventory();
        if (!is_full(ship)) choice = ship;
    }
    if (vehicle) {
        InventoryData* v = m_ships.VehicleInventory();
        if (!is_full(v)) return v;
    }
    return choice;
}

// Takes the whole count or nothing. Using up the stack erases its record, which may destroy `item`
// itself, so a caller that needs it afterwards must hold its own shared_ptr, as InstallTech does.
bool inventory::ConsumeItem(InventoryData& inv, const Item& item, std::int32_t count) {
    const auto it = find_record(inv.inventory, item);
    if (it == inv.inventory.end() || count <= 0 || (*it)->count < count) return false;
    (*it)->count -= count;
    if ((*it)->count <= 0) inv.inventory.erase(it);
    return true;
}

bool inventory::MoveItem(InventoryData& from, InventoryData& to, const Item& item, std::int32_t count) {
    // Within one inventory the item would be merged into its own stack and then subtracted again,
    // so this is refused up front.
    if (&from == &to) return false;
    const auto it = find_record(from.inventory, item);
    if (it == from.inventory.end() || count <= 0 || count > (*it)->count) return false;
    // The destination needs a free cell even when the item could join a stack there, because this
    // test comes before the stacking in AddItemToInvenory.
    if (is_full(&to)) {
        m_alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    const std::shared_ptr<Item> record = *it;  // keeps `item` alive past the erase
    if (!AddItemToInvenory(to, *record, count)) return false;
    // Moving 10 of 10 erases the source record; moving 3 of 10 leaves it with 7.
    if (count == record->count) {
        from.inventory.erase(find_record(from.inventory, *record));
    } else {
        record->count -= count;
    }
    return true;
}

// Drops the whole record whatever its count, unlike ConsumeItem.
bool inventory::RemoveItem(InventoryData& inv, const Item& item) {
    const auto it = find_record(inv.inventory, item);
    if (it == inv.inventory.end()) return false;
    inv.inventory.erase(it);
    return true;
}

// Empties the item lists only; installed techs stay, and so do the inventories themselves.
void inventory::ClearInventory() {
    for (const auto& inv : m_save.inventorys) {
        if (inv) inv->inventory.clear();
    }
}

// --- techs -------------------------------------------------------------------

bool inventory::CanAddTech(const InventoryData& data, const Item& item) {
    if (!is_tech(item)) return false;
    // Both tests are needed: the list may be below its limit while FindEmptyCell still finds no
    // cell.
    if (std::int64_t(data.techs.size()) >= data.max_techs_cells ||
        FindEmptyCell(data.techs, data.max_techs_cells) < 0) {
        m_alerts.SetAlert(AlertType::inventory_if_full);
        return false;
    }
    if (FindSimularItem(data.techs, item)) {
        m_alerts.SetAlert(AlertType::tech_allready_instaled);
        return false;
    }
    return true;
}

bool inventory::AddTechToInventory(InventoryData& data, const Item& item) {
    if (!CanAddTech(data, item)) return false;
    auto clone = CreateCloneItem(&item);
    if (!clone) return false;
    // The cast relies on CanAddTech having turned away everything that is not a tech.
    auto& tech = static_cast<Tech&>(*clone);
    tech.count = 1;
    tech.instaled = true;
    tech.energy = 0.0f;  // the charge of the unit put in is not carried over
    // CanAddTech has already found a free cell, and the list has not changed since. The address
    // must be set before the push, while the clone is still outside the list.
    tech.addres = FindEmptyCell(data.techs, data.max_techs_cells);
    data.techs.push_back(std::move(clone));
    return true;
}

// Chooses the inventory a tech belongs in by its kind. A missing ship or vehicle raises an alert,
// while a missing player or tool inventory gives null silently.
InventoryData* inventory::TechOwner(const Item& tech) {
    switch (tech.kind()) {
        case save_kind::ToolTech:
            return GetInventory(InventoryType::tool);
        case save_kind::PlayerTech:
            return GetInventory(InventoryType::player);
        case save_kind::SpaceshipTech:
            if (InventoryData* ship = m_ships.CurrentShipInventory()) return ship;
            m_alerts.SetAlert(AlertType::ship_not_awalable);
            return nullptr;
        case save_kind::VehicleTech:
            if (InventoryData* v = m_ships.VehicleInventory()) return v;
            m_alerts.SetAlert(AlertType::vehicle_not_awalable);
            return nullptr;
        default:
            return nullptr;
    }
}

// Moves one unit from the item cells of `from` into the tech slots of the inventory that TechOwner
// picks, which may be a different one.
bool inventory::InstallTech(InventoryData& from, const Item& tech) {
    const auto it = find_record(from.inventory, tech);
    if (it == from.inventory.end() || !is_tech(tech)) return false;
    // Holds the record, since ConsumeItem may erase the last unit and with it the object `tech`
    // refers to.
    const std::shared_ptr<Item> record = *it;
    InventoryData* owner = TechOwner(*record);
    if (!owner || !AddTechToInventory(*owner, *record)) return false;
    // Paid only after the tech is in its slot: a stack of 3 becomes 2, and a single unit
    // disappears from the cells.
    ConsumeItem(from, *record, 1);
    return true;
}

// Puts the tech back as one item among the cells of the same inventory, and frees the slot only
// once that worked. With no free cell and no similar stack it stays installed.
bool inventory::UninstallTech(InventoryData& inv, const Item& tech) {
    const auto it = find_record(inv.techs, tech);
    if (it == inv.techs.end()) return false;
    const auto props = m_catalogue.tech(tech);
    // Only an explicit catalogue record can forbid this; a tech without one may be taken out.
    if (props && !props->can_uninstall) return false;
    const std::shared_ptr<Item> record = *it;
    if (!AddItemToInvenory(inv, *record, 1)) return false;
    inv.techs.erase(find_record(inv.techs, *record));
    return true;
}

SpaceshipTech* inventory::GetSpaceshipTech(SpaceshipTechType type) const {
    return first_tech<SpaceshipTech>(m_ships.CurrentShipInventory(), save_kind::SpaceshipTech, type);
}

// The base distance is the engine's catalogue value, without looking for an installed engine, and
// each installed addon adds the addon's value once. With values of 100 and 50, two addons give
// 200. Without a ship or an addon record, only the base remains.
float inventory::GetShipVarpDist() const {
    const SpaceshipTechData* engine = m_catalogue.GetSpacehipTechData(SpaceshipTechType::varp_engine);
    const SpaceshipTechData* addon = m_catalogue.GetSpacehipTechData(SpaceshipTechType::varp_addon);
    float dist = engine ? engine->count : 0.0f;
    if (const InventoryData* ship = m_ships.CurrentShipInventory(); ship && addon) {
        for (const auto& rec : ship->techs) {
            if (rec && rec->kind() == save_kind::SpaceshipTech &&
                static_cast<const SpaceshipTech&>(*rec).tech_type == SpaceshipTechType::varp_addon) {
                dist += addon->count;
            }
        }
    }
    return dist;
}

PlayerTech* inventory::GetPlayerTech(PlayerTechType type) const {
    return first_tech<PlayerTech>(GetInventory(InventoryType::player), save_kind::PlayerTech, type);
}

// Returns every installed match, where GetPlayerTech stops at the first. The pointers belong to
// the player's inventory and last only as long as those techs stay installed.
std::vector<PlayerTech*> inventory::GetPlayerTechs(PlayerTechType type) const {
    std::vector<PlayerTech*> out;
    if (const InventoryData* player = GetInventory(InventoryType::player)) {
        for (const auto& rec : player->techs) {
            if (rec && rec->kind() == save_kind::PlayerTech &&
                static_cast<PlayerTech&>(*rec).tech_type == type) {
                out.push_back(static_cast<PlayerTech*>(rec.get()));
            }
        }
    }
    return out;
}

// Copies add up in a straight line: an effect of 10 with three installed gives 30. No installed
// tech or no catalogue record gives 0.
float inventory::GetAdditionalTechCount(PlayerTechType type) const {
    const auto n = GetPlayerTechs(type).size();
    const PlayerTechData* data = m_catalogue.GetPlayerTechData(type);
    if (n == 0 || !data) return 0.0f;
    return data->effect * static_cast<float>(n);
}

// Pairs each hazard with the tech that counters it; an atmosphere not listed here gets no bonus.
float inventory::GetAdditionalAtmosphereProtetion(AtmosphereType atmosphere) const {
    switch (atmosphere) {
        case AtmosphereType::hot:
            return GetAdditionalTechCount(PlayerTechType::hot_protection);
        case AtmosphereType::cold:
            return GetAdditionalTechCount(PlayerTechType::cold_protection);
        case AtmosphereType::toxic:
            return GetAdditionalTechCount(PlayerTechType::toxic_protection);
        case AtmosphereType::radiation:
            return GetAdditionalTechCount(PlayerTechType::radiation_protection);
        case AtmosphereType::electromagnetic:
            return GetAdditionalTechCount(PlayerTechType::magnetic_protection);
        default:
            return 0.0f;
    }
}

// --- names ---------------------------------------------------------------------

namespace {
// A missing name becomes the visible placeholder, whereas a missing description below becomes an
// empty string.
template <class Rec>
std::string name_or_missing(const Rec* rec) {
    return rec ? rec->item_name : std::string(localizator::k_missing_text);
}
template <class Rec>
std::string description_or_empty(const Rec* rec) {
    return rec ? rec->item_description : std::string();
}
}  // namespace

// ref.type is a plain integer whose meaning depends on ref.kind, so each case must cast it to the
// enumeration of its own kind.
std::string item_name(const localizator& texts, item_ref ref) {
    switch (ref.kind) {
        case item_kind::raw_material:
            return name_or_missing(texts.GetRawMaterialTexts(static_cast<RawMaterialType>(ref.type)));
        case item_kind::active_item:
            return name_or_missing(texts.GetActiveItemTexts(static_cast<ActiveItemType>(ref.type)));
        case item_kind::player_tech:
            return name_or_missing(texts.GetPlayerTechText(static_cast<PlayerTechType>(ref.type)));
        case item_kind::ship_tech:
            return name_or_missing(texts.GetSaceshipTechText(static_cast<SpaceshipTechType>(ref.type)));
        case item_kind::tool_tech:
            return name_or_missing(texts.GetToolTechText(static_cast<ToolTechType>(ref.type)));
        case item_kind::vehicle_tech:
            return name_or_missing(texts.GetVehicleTechText(static_cast<VehicleTechType>(ref.type)));
        // Listed instead of a default so that compilers with switch warnings can point out a newly
        // added kind. It leaves the switch and ends in the placeholder, as does a value outside
        // the enumeration.
        case item_kind::count:
            break;
    }
    return std::string(localizator::k_missing_text);
}

// Must cover the same kinds as item_name, or an item would show a name with a blank description.
std::string item_description(const localizator& texts, item_ref ref) {
    switch (ref.kind) {
        case item_kind::raw_material:
            return description_or_empty(texts.GetRawMaterialTexts(static_cast<RawMaterialType>(ref.type)));
        case item_kind::active_item:
            return description_or_empty(texts.GetActiveItemTexts(static_cast<ActiveItemType>(ref.type)));
        case item_kind::player_tech:
            return description_or_empty(texts.GetPlayerTechText(static_cast<PlayerTechType>(ref.type)));
        case item_kind::ship_tech:
            return description_or_empty(texts.GetSaceshipTechText(static_cast<SpaceshipTechType>(ref.type)));
        case item_kind::tool_tech:
            return description_or_empty(texts.GetToolTechText(static_cast<ToolTechType>(ref.type)));
        case item_kind::vehicle_tech:
            return description_or_empty(texts.GetVehicleTechText(static_cast<VehicleTechType>(ref.type)));
        case item_kind::count:
            break;
    }
    return {};
}
