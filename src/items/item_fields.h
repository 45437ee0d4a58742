#pragma once
// The item fields shared by the catalogue, the new-game content and the
// base blocks, read through the common record reader.

#include <memory>
#include <string_view>
#include <vector>

#include "items/item_catalogue.h"
#include "platform/record_reader.h"

// {"shape": "ore", "color": "#rrggbb", "accent": "#rrggbb"}
void read_icon(platform::record_reader& r, std::string_view name, item_icon& out);
// A list of {"material", "count"}, no material twice.
void read_ingredients(platform::record_reader& r, std::string_view name,
                      std::vector<std::shared_ptr<Ingredient>>& out);
