/*
 * Tests screen boxes against each other and finds the shortest of a set of candidate shifts that
 * frees a badge from the widgets. clear_of() builds the candidates from the widgets' edges and
 * judges them with overlap(). Neither function keeps state.
 */
#include "hud/tracker_badge.h"

#include <optional>
#include <vector>

using platform::vec2;

bool overlap(const screen_box& a, const screen_box& b) {
    // Strict comparisons: boxes that only share an edge do not overlap.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

vec2 clear_of(const screen_box& badge, std::span<const screen_box> keep_out, vec2 screen, float gap) {
    const auto clear = [&](const screen_box& b) {
        if (b.min.x < 0.0f || b.min.y < 0.0f || b.max.x > screen.x || b.max.y > screen.y) return false;
        for (const screen_box& k : keep_out)
            if (overlap(b, k)) return false;
        return true;
    };
    if (clear(badge)) return vec2(0.0f);
    // The nearest clear spot lies against the edges of the widgets round
    // it, on each axis: try every such column and row.
    const vec2 size = badge.max - badge.min;
    std::vector<float> xs{badge.min.x}, ys{badge.min.y};
    for (const screen_box& k : keep_out) {
        xs.push_back(k.max.x + gap);
        xs.push_back(k.min.x - gap - size.x);
        ys.push_back(k.max.y + gap);
        ys.push_back(k.min.y - gap - size.y);
    }
    std::optional<vec2> best;
    for (const float x : xs)
        for (const float y : ys) {
            const vec2 move = vec2(x, y) - badge.min;
            // Only a strictly shorter move replaces the best, so of equal ones the first tried
            // stays.
            if (best && glm::length(move) >= glm::length(*best)) continue;
            if (clear({badge.min + move, badge.max + move})) best = move;
        }
    return best.value_or(vec2(0.0f));
}
