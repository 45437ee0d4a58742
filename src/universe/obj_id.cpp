/*
 * Makes identifiers from a seed with a generator of its own, so the shared one does not move.
 */
#include "universe/obj_id.h"

#include "platform/random.h"

namespace {
// Order matters: index 0 gives A, 26 gives a, 52 gives 0. Reordering would change generated
// identifiers.
constexpr std::string_view k_id_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int k_id_length = 15;
}  // namespace

std::string GenerateID(std::int32_t seed) {
    platform::subtractive_random rnd(seed);
    std::string out;
    out.reserve(k_id_length);
    for (int i = 0; i < k_id_length; ++i) {
        out += k_id_alphabet[static_cast<size_t>(rnd.next(static_cast<int>(k_id_alphabet.size())))];
    }
    return out;
}

void obj_id::SetID(std::string_view i, std::int32_t seed) {
    id = i.empty() ? GenerateID(seed) : std::string(i);
}
