#pragma once
// The rules of bases that hold whatever shows them: where a new base may
// stand, how far from its base a block may go, how aimed positions are
// rounded, and whose record decides a base's blocks. Plain functions over
// the save's records, shared by the editor, the base objects and the online
// store's place check.

#include <memory>
#include <span>
#include <string_view>

#include "platform/math.h"
#include "save/save_records.h"

// Each coordinate rounded to 3 decimals, halves to even (2.0625 -> 2.062).
platform::vec3 round_to_mm(const platform::vec3& p);

// A base is founded at `pos` (planet-local) on planet `planet_seed` unless
// another player's base stands on that planet less than `max_base_dist`
// away. The player's own bases never block the place, wherever their copy
// comes from (the save or the online store).
bool CheckNewBasePos(std::span<const std::shared_ptr<BaseInfo>> bases, const platform::vec3& pos,
                     std::int32_t planet_seed, std::string_view user_id, float max_base_dist);

// A block at `p` belongs to the base at `base_pos` when it is no farther
// than `max_base_dist` (exactly that far is still in).
bool InBuildRange(const platform::vec3& base_pos, const platform::vec3& p, float max_base_dist);

bool IsOwnBase(const BaseInfo& info, std::string_view user_id);

// Whether the blocks of a base with no blocks should come from the online
// store. Never for the player's own base: its record in the save is the
// whole truth, so a base the player emptied stays empty rather than
// refilling from an old shared copy.
bool FetchBlocksOnline(const BaseInfo& info, std::string_view user_id);

// Whether a shared base delivered by the store is shown: not when the same
// base (by base_id) is already in the system, and never one of the
// player's own (those come from the save alone).
bool ShowSharedBase(const BaseInfo& shared, std::span<const std::shared_ptr<BaseInfo>> in_system,
                    std::string_view user_id);

// Own bases in the save, over all systems.
int CountOwnBases(const GameSave& save);

// Starting to build away from every base shows the most-bases window once
// the player owns `max_bases` bases anywhere; within a base's range the
// limit does not apply (that base is edited, none is founded).
bool MaxBasesReached(const GameSave& save, bool in_base_range, int max_bases);
