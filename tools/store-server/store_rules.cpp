/*
 * Turns the text of a request (path, auth value, record body) into checked values or refuses it,
 * without touching storage. parse_path settles the kind, seed and id; check_record then parses the
 * body and lets check_fields pick the schema for that path. The check helpers return false and put
 * the reason in an error string passed down to them, and the first failure ends the check. The
 * parse functions refuse with an empty optional and give no reason.
 */
#include "store_rules.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "save/save_enums.h"

namespace store {
namespace {

using json = nlohmann::ordered_json;

// Plain ASCII ranges instead of isalnum, whose answer depends on the locale. Such ids need no
// escaping as a JSON key, which store_service::get relies on when it builds its answers.
bool id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::optional<node_kind> kind_of(std::string_view s) {
    if (s == "systems") return node_kind::systems;
    if (s == "bases") return node_kind::bases;
    if (s == "messages") return node_kind::messages;
    return std::nullopt;
}

// Systems and bases share one length because a base's blocks are stored under the same seed and id
// as its systems node.
std::size_t id_length(node_kind k) {
    return k == node_kind::messages ? k_message_id_length : k_base_id_length;
}

// UTF-8 code points; the parser has already refused invalid UTF-8.
int characters(const std::string& s) {
    int n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a code point counts once, at
    // its lead byte: the two bytes C3 A9 add 1.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The parser keeps non-negative integers as unsigned. That case goes first because
// is_number_integer() is true for both kinds, and a value above the int64 range would wrap in the
// signed read. 3000000000 is refused, and so is 1.0, which parses as a float.
bool is_int32(const json& v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
    if (v.is_number_integer()) {
        std::int64_t i = v.get<std::int64_t>();
        return i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max();
    }
    return false;
}

// A number a float holds without turning infinite.
bool is_float(const json& v) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // Compared as double, before any narrowing: 1e39 is finite here but exceeds the float maximum
    // of about 3.4e38, so it is refused.
    return std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<float>::max());
}

bool check_trs(const json& v, const char* field, std::string& error) {
    if (!v.is_object()) {
        error = std::string(field) + ": not an object";
        return false;
    }
    for (const char* k : {"xp", "yp", "zp", "xa", "ya", "za", "wa", "xs", "ys", "zs"}) {
        auto it = v.find(k);
        if (it == v.end() || !is_float(*it)) {
            error = std::string(field) + "." + k + ": missing or not a finite number";
            return false;
        }
    }
    return true;
}

// The pointer refers into r and holds while r is neither changed nor destroyed. A key whose value
// is null still returns a pointer; the type check is the caller's.
const json* field(const json& r, const char* key, std::string& error) {
    auto it = r.find(key);
    if (it == r.end()) {
        error = std::string(key) + ": missing";
        return nullptr;
    }
    return &*it;
}

bool check_int(const json& r, const char* key, std::string& error) {
    const json* v = field(r, key, error);
    if (!v) return false;
    if (!is_int32(*v)) {
        error = std::string(key) + ": not an int32";
        return false;
    }
    return true;
}

// Both bounds are inclusive and count characters, not bytes: with 1..250 an empty message fails
// and 250 two-byte letters pass.
bool check_string(const json& r, const char* key, int min_chars, int max_chars, std::string& error) {
    const json* v = field(r, key, error);
    if (!v) return false;
    if (!v->is_string()) {
        error = std::string(key) + ": not a string";
        return false;
    }
    int n = characters(v->get_ref<const std::string&>());
    if (n < min_chars || n > max_chars) {
        error = std::string(key) + ": length " + std::to_string(n) + " outside " + std::to_string(min_chars) +
                ".." + std::to_string(max_chars);
        return false;
    }
    return true;
}

// With must_be null, as for reports, any well-formed user id passes; otherwise the id must also
// equal *must_be, so a record cannot carry another user's id.
bool check_user(const json& r, const char* key, const std::string* must_be, std::string& error) {
    const json* v = field(r, key, error);
    if (!v) return false;
    if (!v->is_string() || !valid_id(v->get_ref<const std::string&>(), k_user_id_length)) {
        error = std::string(key) + ": not a user id";
        return false;
    }
    if (must_be && v->get_ref<const std::string&>() != *must_be) {
        error = std::string(key) + ": not the caller's";
        return false;
    }
    return true;
}

bool check_same_id(const json& r, const char* key, const std::string& id, std::string& error) {
    const json* v = field(r, key, error);
    if (!v) return false;
    if (!v->is_string() || v->get_ref<const std::string&>() != id) {
        error = std::string(key) + ": does not name the node";
        return false;
    }
    return true;
}

// Keys outside the schema are not looked at and stay in the record. The && and || chains stop at
// the first failure, so its message is not overwritten by a later check.
bool check_fields(const store_path& p, const json& r, const std::string& caller, const limits& lim,
                  std::string& error) {
    if (p.is_report) {
        if (!check_int(r, "system_seed", error) || !check_user(r, "user_id", nullptr, error)) return false;
        return check_same_id(r, p.rkind == report_kind::bases ? "base_id" : "message_id", p.id, error);
    }
    switch (p.kind) {
        case node_kind::systems: {
            if (!check_string(r, "name", 0, lim.max_name, error)) return false;
            const json* pos = field(r, "base_pos", error);
            if (!pos || !check_trs(*pos, "base_pos", error)) return false;
            return check_int(r, "planet", error) && check_user(r, "user_id", &caller, error);
        }
        case node_kind::bases: {
            const json* blocks = field(r, "blocks", error);
            if (!blocks) return false;
            if (!blocks->is_array()) {
                error = "blocks: not an array";
                return false;
            }
            if (blocks->size() > std::size_t(lim.max_blocks)) {
                error = "blocks: more than " + std::to_string(lim.max_blocks);
                return false;
            }
            // Valid block types run from 0 to the number of names minus one, so the range follows
            // the enum's name table.
            const std::int64_t types = std::int64_t(save_enum<BaseBlockType>::names.size());
            for (std::size_t i = 0; i < blocks->size(); ++i) {
                const json& b = (*blocks)[i];
                const std::string at = "blocks[" + std::to_string(i) + "]";
                if (!b.is_object()) {
                    error = at + ": not an object";
                    return false;
                }
                auto t = b.find("block_type");
                // The order matters: is_int32 has to pass before get, which throws on a value that
                // is not a number.
                if (t == b.end() || !is_int32(*t) || t->get<std::int64_t>() < 0 ||
                    t->get<std::int64_t>() >= types) {
                    error = at + ".block_type: missing or out of range";
                    return false;
                }
                auto trs = b.find("trs");
                if (trs == b.end()) {
                    error = at + ".trs: missing";
                    return false;
                }
                if (!check_trs(*trs, (at + ".trs").c_str(), error)) return false;
            }
            return true;
        }
        case node_kind::messages: {
            if (!check_string(r, "message", 1, lim.max_message, error)) return false;
            const json* pos = field(r, "pos", error);
            if (!pos || !check_trs(*pos, "pos", error)) return false;
            return check_int(r, "planet", error) && check_user(r, "user_id", &caller, error);
        }
    }
    return false;
}

}  // namespace

bool valid_id(std::string_view s, std::size_t length) {
    if (s.size() != length || length == 0) return false;
    for (char c : s)
        if (!id_char(c)) return false;
    return true;
}

std::optional<std::int32_t> parse_seed(std::string_view s) {
    // Eleven characters is the longest int32, "-2147483648".
    if (s.empty() || s.size() > 11) return std::nullopt;
    std::string_view digits = s[0] == '-' ? s.substr(1) : s;
    // Refuses a lone "-", leading zeros and "-0", so one seed has one spelling and cannot be
    // reached through two paths.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || (s[0] == '-' && digits == "0"))
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int32_t v = 0;
    // from_chars takes the minus sign itself and reports overflow: "2147483648" passes the tests
    // above but comes back as out of range.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Raises depth with each segment accepted, so a shorter path returns early with the level it
// reached. "/systems/-12/AbC123.json" splits into systems, -12 and AbC123 and ends at level node;
// "/systems/-12.json" ends at level seed with an empty id.
std::optional<store_path> parse_path(std::string_view path) {
    constexpr std::string_view suffix = ".json";
    if (path.size() < 1 + suffix.size() || path[0] != '/' || !path.ends_with(suffix)) return std::nullopt;
    std::string_view rest = path.substr(1, path.size() - 1 - suffix.size());
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part.empty()) return std::nullopt;
        parts.push_back(part);
        if (parts.size() > 3) return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
    }
    store_path p;
    if (parts[0] == "reports") {
        p.is_report = true;
        p.depth = store_path::level::reports;
        if (parts.size() == 1) return p;
        if (parts[1] == "bases")
            p.rkind = report_kind::bases;
        else if (parts[1] == "messages")
            p.rkind = report_kind::messages;
        else
            return std::nullopt;
        p.depth = store_path::level::report_kind;
        if (parts.size() == 2) return p;
        std::size_t len = p.rkind == report_kind::bases ? k_base_id_length : k_message_id_length;
        if (!valid_id(parts[2], len)) return std::nullopt;
        p.id = std::string(parts[2]);
        p.depth = store_path::level::report;
        return p;
    }
    std::optional<node_kind> k = kind_of(parts[0]);
    if (!k) return std::nullopt;
    p.kind = *k;
    p.depth = store_path::level::kind;
    if (parts.size() == 1) return p;
    std::optional<std::int32_t> seed = parse_seed(parts[1]);
    if (!seed) return std::nullopt;
    p.seed = *seed;
    p.depth = store_path::level::seed;
    if (parts.size() == 2) return p;
    if (!valid_id(parts[2], id_length(p.kind))) return std::nullopt;
    p.id = std::string(parts[2]);
    p.depth = store_path::level::node;
    return p;
}

std::optional<auth_pair> parse_auth(std::string_view auth) {
    std::size_t colon = auth.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view user = auth.substr(0, colon);
    std::string_view secret = auth.substr(colon + 1);
    if (!valid_id(user, k_user_id_length)) return std::nullopt;
    if (secret.size() < k_secret_min || secret.size() > k_secret_max) return std::nullopt;
    for (char c : secret)
        if (!id_char(c) && c != '-' && c != '_') return std::nullopt;
    return auth_pair{std::string(user), std::string(secret)};
}

// The size is tested in bytes before parsing, so an oversized body is not parsed at all.
std::string check_record(const store_path& p, std::string_view body, const std::string& caller,
                         const limits& lim, std::string& error) {
    error.clear();
    if (body.size() > lim.max_body) {
        error = "body larger than " + std::to_string(lim.max_body) + " bytes";
        return {};
    }
    // With exceptions turned off, malformed text or invalid UTF-8 yields a discarded value instead
    // of a throw.
    json r = json::parse(body, nullptr, false);
    if (r.is_discarded()) {
        error = "body is not JSON";
        return {};
    }
    if (!r.is_object()) {
        error = "body is not an object";
        return {};
    }
    if (!check_fields(p, r, caller, lim, error)) return {};
    // What gets stored is the parsed tree written out again, not the caller's bytes, so get() can
    // splice it into a larger object as it stands.
    return r.dump();
}

}  // namespace store
