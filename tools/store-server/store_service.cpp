/*
 * Decides what a request may do and answers it with a status and a JSON body. handle() runs its
 * gates in order (auth form, rate, path, secret) and then passes the parsed path to get, put or
 * remove. Storage exceptions from these end in handle() as a 500. Reading something absent gives
 * 200 with null, not 404.
 */
#include "store_service.h"

#include <iostream>
#include <stdexcept>

namespace store {
namespace {

// Quotes and backslashes in the reason get a backslash so that it fits inside a JSON string.
response refuse(int status, const std::string& why) {
    std::string text;
    for (char c : why) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return {status, "{\"error\":\"" + text + "\"}"};
}

std::string seed_key(std::int32_t seed) {
    return std::to_string(seed);
}

}  // namespace

store_service::store_service(backend& db, const limits& lim)
    : m_db(db), m_limits(lim), m_credentials(db, lim.hash_iterations), m_rate(lim.rate, lim.burst) {}

response store_service::handle(const request& r) {
    std::optional<auth_pair> auth = parse_auth(r.auth);
    if (!auth) return refuse(401, "missing or malformed auth");
    // Sits ahead of the path and secret checks, so a request over the rate reaches neither the
    // credential check nor storage.
    if (!m_rate.allow(auth->user_id)) return refuse(429, "too many requests");
    std::optional<store_path> p = parse_path(r.path);
    if (!p) return refuse(400, "invalid path");
    try {
        if (!m_credentials.check(auth->user_id, auth->secret)) return refuse(401, "wrong secret");
        if (r.method == "GET") return get(*p, r.shallow);
        if (r.method == "PUT") return put(*p, auth->user_id, r.body);
        if (r.method == "DELETE") return remove(*p, auth->user_id);
        return refuse(405, "method not allowed");
    } catch (const std::exception& e) {
        std::cerr << "store: " << r.method << " " << r.path << ": " << e.what() << "\n";
        return refuse(500, "storage failure");
    }
}

response store_service::get(const store_path& p, bool shallow) {
    if (p.is_report) return refuse(403, "reports are not readable");
    switch (p.depth) {
        case store_path::level::kind: {
            if (!shallow) return refuse(400, "a whole kind is read with shallow=true only");
            std::vector<std::int32_t> seeds = m_db.seeds(p.kind);
            if (seeds.empty()) return {200, "null"};
            std::string out = "{";
            // Seeds -12 and 5 give {"-12":true,"5":true}: the comma goes before each entry but the
            // first.
            for (std::size_t i = 0; i < seeds.size(); ++i)
                out += (i ? ",\"" : "\"") + seed_key(seeds[i]) + "\":true";
            return {200, out + "}"};
        }
        case store_path::level::seed: {
            std::string out = "{";
            bool any = false;
            if (shallow) {
                for (const std::string& id : m_db.child_ids(p.kind, p.seed)) {
                    out += (any ? ",\"" : "\"") + id + "\":true";
                    any = true;
                }
            } else {
                for (const auto& [id, body] : m_db.read_children(p.kind, p.seed)) {
                    // Spliced in without escaping: ids hold letters and digits, and put() stores
                    // the body as JSON written out by check_record.
                    out += (any ? ",\"" : "\"") + id + "\":" + body;
                    any = true;
                }
            }
            return {200, any ? out + "}" : "null"};
        }
        case store_path::level::node: {
            std::optional<std::string> body = m_db.read(p.kind, p.seed, p.id);
            if (!body) return {200, "null"};
            return {200, shallow ? "true" : *body};
        }
        default:
            return refuse(400, "invalid path");
    }
}

response store_service::put(const store_path& p, const std::string& user, const std::string& body) {
    if (p.depth != store_path::level::node && p.depth != store_path::level::report)
        return refuse(400, "writes address one record");
    std::string error;
    std::string record = check_record(p, body, user, m_limits, error);
    if (!error.empty()) return refuse(400, error);

    if (p.is_report) {
        // With a quota of 500, a user who has 499 reports may add one more; at 500 the next is
        // refused.
        if (m_db.count_reports_by(user) >= m_limits.quota_reports) return refuse(403, "report quota reached");
        if (!m_db.add_report(p.rkind, p.id, user, record)) return refuse(409, "already reported");
        return {200, record};
    }
    if (p.kind == node_kind::bases) {
        // A base's blocks share seed and id with its systems node, which must already exist and
        // belong to the caller, so a client writes the systems node first.
        std::optional<std::string> info_owner = m_db.owner(node_kind::systems, p.seed, p.id);
        if (!info_owner || *info_owner != user)
            return refuse(403, "blocks only beside the caller's own base");
    }
    std::optional<std::string> owner = m_db.owner(p.kind, p.seed, p.id);
    if (owner && *owner != user) return refuse(403, "node owned by another user");
    // The quota applies to creation, so a user at the limit can still replace nodes already owned.
    // Bases are exempt because the systems node they need was itself subject to the quota.
    if (!owner && p.kind != node_kind::bases) {
        const std::int64_t quota =
            p.kind == node_kind::messages ? m_limits.quota_messages : m_limits.quota_bases;
        if (m_db.count_owned(p.kind, user) >= quota) return refuse(403, "quota reached");
    }
    // The owner read above may be out of date if another request created the node in between.
    // write() checks ownership again in a single statement, so its result is the one that decides.
    if (!m_db.write(p.kind, p.seed, p.id, user, record)) return refuse(403, "node owned by another user");
    return {200, record};
}

response store_service::remove(const store_path& p, const std::string& user) {
    if (p.is_report) return refuse(403, "reports are not removable");
    if (p.depth != store_path::level::node) return refuse(400, "removals address one record");
    switch (m_db.remove(p.kind, p.seed, p.id, user)) {
        // Removing a node that is not there counts as success, so a client can repeat the request.
        case remove_outcome::removed:
        case remove_outcome::absent:
            return {200, "null"};
        case remove_outcome::not_owner:
            return refuse(403, "node owned by another user");
    }
    return refuse(500, "unreachable");
}

}  // namespace store
