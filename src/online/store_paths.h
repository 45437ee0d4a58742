#pragma once
// Node paths of the shared store. A system seed is written as its decimal
// text, with a minus sign when negative. An empty or malformed id gives no
// path at all: a shortened path would address a whole system's data, and a
// removal there would delete it.

#include <cstdint>
#include <optional>
#include <string>

namespace online {

std::string seed_key(std::int32_t seed);

std::string systems_path(std::int32_t seed);   // "systems/<seed>"
std::string messages_path(std::int32_t seed);  // "messages/<seed>"
std::optional<std::string> base_info_path(std::int32_t seed, const std::string& base_id);
std::optional<std::string> base_blocks_path(std::int32_t seed, const std::string& base_id);
std::optional<std::string> message_path(std::int32_t seed, const std::string& message_id);
std::optional<std::string> base_report_path(const std::string& base_id);
std::optional<std::string> message_report_path(const std::string& message_id);

}  // namespace online
