/*
 * Builds the slash-separated node paths of the store from a seed and an id. The paths that end in
 * an id check its form and length first and return nullopt on a mismatch, so callers must test the
 * result before any read, write or removal.
 */
#include "online/store_paths.h"

#include "online/generate_id.h"

namespace online {

std::string seed_key(std::int32_t seed) {
    return std::to_string(seed);
}

std::string systems_path(std::int32_t seed) {
    return "systems/" + seed_key(seed);
}

std::string messages_path(std::int32_t seed) {
    return "messages/" + seed_key(seed);
}

// For seed -12 this gives "systems/-12/" followed by the id, a child of the node systems_path
// names.
std::optional<std::string> base_info_path(std::int32_t seed, const std::string& base_id) {
    if (!is_store_id(base_id, k_base_id_length)) return std::nullopt;
    return systems_path(seed) + "/" + base_id;
}

std::optional<std::string> base_blocks_path(std::int32_t seed, const std::string& base_id) {
    if (!is_store_id(base_id, k_base_id_length)) return std::nullopt;
    return "bases/" + seed_key(seed) + "/" + base_id;
}

std::optional<std::string> message_path(std::int32_t seed, const std::string& message_id) {
    if (!is_store_id(message_id, k_message_id_length)) return std::nullopt;
    return messages_path(seed) + "/" + message_id;
}

// The path holds no seed; BaseReport_json writes the seed into the record instead.
std::optional<std::string> base_report_path(const std::string& base_id) {
    if (!is_store_id(base_id, k_base_id_length)) return std::nullopt;
    return "reports/bases/" + base_id;
}

std::optional<std::string> message_report_path(const std::string& message_id) {
    if (!is_store_id(message_id, k_message_id_length)) return std::nullopt;
    return "reports/messages/" + message_id;
}

}  // namespace online
