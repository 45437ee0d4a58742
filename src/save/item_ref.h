#pragma once
// An item type across kinds: the key of icons, names and prices, and what
// the item notices name.

#include <cstdint>

// The kind of an item record, decided by its class.
enum class item_kind : std::uint8_t {
    raw_material,
    active_item,
    player_tech,
    ship_tech,
    tool_tech,
    vehicle_tech,
    count
};

// An item type across kinds.
struct item_ref {
    item_kind kind = item_kind::raw_material;
    std::int32_t type = 0;
    bool operator==(const item_ref&) const = default;
};
