#pragma once
// What the store accepts: node paths, keys, the five record schemas and the
// limits. Pure functions; the service applies them before any storage call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store_backend.h"

namespace store {

struct limits {
    std::size_t max_body = 256 * 1024;  // bytes of one request body
    int max_name = 64;                  // characters of a base name
    int max_message = 250;              // characters of a message
    int max_blocks = 2000;              // blocks of one shared base
    std::int64_t quota_bases = 100;     // shared bases per user
    std::int64_t quota_messages = 100;  // messages per user
    std::int64_t quota_reports = 500;   // reports per user
    double rate = 20.0;                 // requests per second per user, sustained
    double burst = 200.0;               // requests per user at once
    int hash_iterations = 100000;       // PBKDF2 rounds for new credentials
};

constexpr std::size_t k_user_id_length = 10;
constexpr std::size_t k_base_id_length = 6;
constexpr std::size_t k_message_id_length = 5;
constexpr std::size_t k_secret_min = 16;
constexpr std::size_t k_secret_max = 128;

// Exactly `length` characters over A-Z, a-z, 0-9.
bool valid_id(std::string_view s, std::size_t length);
// Decimal int32 in its one canonical form ("-12", "0"; never "+1", "01", "-0").
std::optional<std::int32_t> parse_seed(std::string_view s);

struct store_path {
    enum class level { kind, seed, node, reports, report_kind, report };
    level depth = level::kind;
    bool is_report = false;
    node_kind kind = node_kind::systems;
    report_kind rkind = report_kind::bases;
    std::int32_t seed = 0;
    std::string id;
};
// "/systems/-12/AbC123.json" and the like; none for anything else
// (missing ".json", empty or extra segments, bad keys).
std::optional<store_path> parse_path(std::string_view path);

struct auth_pair {
    std::string user_id;
    std::string secret;
};
// "<user_id>:<secret>"; none when either part is malformed.
std::optional<auth_pair> parse_auth(std::string_view auth);

// Checks a record body for the node at `p` written by `caller`. On success
// returns the body to store (compact, key order kept, unknown keys kept)
// and leaves `error` empty; else sets `error`.
std::string check_record(const store_path& p, std::string_view body, const std::string& caller,
                         const limits& lim, std::string& error);

}  // namespace store
