/*
 * Answers questions about bases from the records passed in and keeps no state of its own.
 * Ownership is the test the others build on: IsOwnBase decides which bases can block a new one,
 * which are fetched online, which shared ones are shown and how many count towards the limit.
 */
#include "bases/base_rules.h"

#include <cmath>

namespace {

float round3(float v) {
    // Doubles keep the thousandths exact for every float a world holds, so
    // a float that is a true half (2.0625) stays one; nearbyint rounds it
    // to even in the default rounding mode.
    return static_cast<float>(std::nearbyint(static_cast<double>(v) * 1000.0) / 1000.0);
}

// A record without a position is measured as if it stood at the origin.
platform::vec3 base_position(const BaseInfo& info) {
    return info.base_pos ? info.base_pos->GetPos() : platform::vec3(0.0f);
}

}  // namespace

platform::vec3 round_to_mm(const platform::vec3& p) {
    return {round3(p.x), round3(p.y), round3(p.z)};
}

bool IsOwnBase(const BaseInfo& info, std::string_view user_id) {
    return info.user_id && *info.user_id == user_id;
}

bool CheckNewBasePos(std::span<const std::shared_ptr<BaseInfo>> bases, const platform::vec3& pos,
                     std::int32_t planet_seed, std::string_view user_id, float max_base_dist) {
    for (const auto& b : bases) {
        if (!b || b->planet != planet_seed || IsOwnBase(*b, user_id)) continue;
        // Strictly less: with a limit of 500, another player's base at 499.9 refuses the place and
        // one at exactly 500 allows it.
        if (glm::distance(base_position(*b), pos) < max_base_dist) return false;
    }
    return true;
}

bool InBuildRange(const platform::vec3& base_pos, const platform::vec3& p, float max_base_dist) {
    return glm::distance(base_pos, p) <= max_base_dist;
}

bool FetchBlocksOnline(const BaseInfo& info, std::string_view user_id) {
    return !IsOwnBase(info, user_id);
}

bool ShowSharedBase(const BaseInfo& shared, std::span<const std::shared_ptr<BaseInfo>> in_system,
                    std::string_view user_id) {
    if (IsOwnBase(shared, user_id)) return false;
    // Records lacking a base_id on either side never match, so they cannot hide the shared base.
    for (const auto& b : in_system)
        if (b && b->base_id && shared.base_id && *b->base_id == *shared.base_id) return false;
    return true;
}

bool MaxBasesReached(const GameSave& save, bool in_base_range, int max_bases) {
    return !in_base_range && CountOwnBases(save) >= max_bases;
}

int CountOwnBases(const GameSave& save) {
    int n = 0;
    for (const auto& b : save.bases)
        if (b && b->base_info && IsOwnBase(*b->base_info, save.user_id ? *save.user_id : "")) ++n;
    return n;
}
