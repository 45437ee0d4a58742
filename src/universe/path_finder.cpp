/*
 * Finds a route by repeatedly settling the nearest open node, scanning the whole list for its
 * neighbours, then walking the predecessor links back from the end. No edge list is built, so work
 * grows with the square of the node count.
 */
#include "universe/path_finder.h"

#include <algorithm>
#include <limits>

std::optional<std::vector<std::string>> GetPathIDs(std::span<const path_node> all, int start, int end,
                                                   float max) {
    const int n = static_cast<int>(all.size());
    if (end < 0 || end >= n) return std::nullopt;
    // After this fallback, an end of 0 gives the one-element route below.
    if (start < 0 || start >= n) start = 0;
    if (start == end) return std::vector<std::string>{all[static_cast<size_t>(end)].id};

    constexpr double k_inf = std::numeric_limits<double>::infinity();
    std::vector<double> dist(static_cast<size_t>(n), k_inf);
    std::vector<int> prev(static_cast<size_t>(n), -1);
    std::vector<bool> done(static_cast<size_t>(n), false);
    dist[static_cast<size_t>(start)] = 0.0;
    for (;;) {
        int u = -1;
        for (int i = 0; i < n; ++i) {
            if (!done[static_cast<size_t>(i)] && dist[static_cast<size_t>(i)] < k_inf &&
                (u < 0 || dist[static_cast<size_t>(i)] < dist[static_cast<size_t>(u)])) {
                u = i;
            }
        }
        if (u < 0 || u == end) break;
        done[static_cast<size_t>(u)] = true;
        for (int v = 0; v < n; ++v) {
            if (v == u || done[static_cast<size_t>(v)]) continue;
            const float d =
                glm::distance(all[static_cast<size_t>(u)].position, all[static_cast<size_t>(v)].position);
            // With nodes at 0, 3 and 6 on a line and max 4, the direct hop of 6 is refused and the
            // route runs through 3.
            if (!(d < max)) continue;
            const double through = dist[static_cast<size_t>(u)] + d;
            // Strict, so on a tie the predecessor found first stays.
            if (through < dist[static_cast<size_t>(v)]) {
                dist[static_cast<size_t>(v)] = through;
                prev[static_cast<size_t>(v)] = u;
            }
        }
    }
    // The start has no predecessor either, but start == end has already returned above.
    if (prev[static_cast<size_t>(end)] < 0) return std::nullopt;
    std::vector<std::string> route;
    for (int at = end; at >= 0; at = prev[static_cast<size_t>(at)])
        route.push_back(all[static_cast<size_t>(at)].id);
    std::reverse(route.begin(), route.end());
    return route;
}
