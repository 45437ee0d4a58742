#pragma once
// The store's rules over one back end, in the REST dialect of hosted
// JSON-tree databases: GET, PUT and DELETE of "<path>.json", `shallow=true`
// for keys only, and `auth=<user_id>:<secret>` on every request.
//
// Who may do what:
//   - every request carries a valid auth pair; a user's first request
//     registers the secret, later ones must repeat it (else 401);
//   - systems/<seed>/<id> and messages/<seed>/<id>: written only with the
//     caller's own user_id inside, created or replaced only by their owner,
//     removed only by their owner;
//   - bases/<seed>/<id>: written only beside the caller's own
//     systems/<seed>/<id>;
//   - reports/...: create-only, one per reporter and target, never read;
//   - reads and writes are whole nodes at fixed depths, so a short path can
//     never reach (or remove) a whole system's data.
// Refusals change nothing. Safe to call from many threads at once.

#include <string>

#include "credentials.h"
#include "rate_limit.h"
#include "store_backend.h"
#include "store_rules.h"

namespace store {

struct request {
    std::string method;  // GET, PUT, DELETE
    std::string path;    // "/messages/-12/AbC12.json"
    std::string auth;    // the `auth` query parameter, "" when missing
    bool shallow = false;
    std::string body;
};

struct response {
    int status = 200;
    std::string body;  // JSON
};

class store_service {
public:
    store_service(backend& db, const limits& lim);
    response handle(const request& r);

private:
    response get(const store_path& p, bool shallow);
    response put(const store_path& p, const std::string& user, const std::string& body);
    response remove(const store_path& p, const std::string& user);

    backend& m_db;
    limits m_limits;
    credential_checker m_credentials;
    rate_limit m_rate;
};

}  // namespace store
