#pragma once
// Warp routes for tasks: the shortest chain of hops between systems, each
// hop strictly shorter than the ship's warp distance.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/math.h"

struct path_node {
    platform::vec3 position;
    std::string id;
};

// Dijkstra over `all` with an edge between every two systems closer than
// `max` (strict), edge length the straight-line distance. The start is
// all[start] (index 0 when start is outside the list). Returns the route's
// identifiers from start to end, both included; none when the end cannot
// be reached or is outside the list. Equal-length routes resolve to the one
// found first in list order.
std::optional<std::vector<std::string>> GetPathIDs(std::span<const path_node> all, int start, int end,
                                                   float max);
