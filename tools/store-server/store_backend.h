#pragma once
// Storage of the store server: the shared nodes (systems, bases, messages),
// the reports and the players' credentials. One interface, two back ends:
// SQLite in WAL mode for one machine, PostgreSQL for several server
// processes over one database.
//
// Every call is safe from any server thread; each takes a connection from
// the back end's own pool for its duration. Conditional writes (owner
// checks, create-only reports, first registration) are single statements,
// so two server processes over one database cannot both win a race.
// Database failures throw std::runtime_error; the server answers 500.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace store {

enum class node_kind : int { systems = 0, bases = 1, messages = 2 };
enum class report_kind : int { bases = 0, messages = 1 };

struct credential {
    std::string salt;  // hex
    std::string hash;  // hex, slow hash of the secret with the salt
    bool operator==(const credential&) const = default;
};

enum class remove_outcome { removed, absent, not_owner };

class backend {
public:
    virtual ~backend() = default;

    virtual std::optional<std::string> read(node_kind kind, std::int32_t seed, const std::string& id) = 0;
    // (id, body) of every node under kind/seed, ordered by id bytes.
    virtual std::vector<std::pair<std::string, std::string>> read_children(node_kind kind,
                                                                           std::int32_t seed) = 0;
    // Ids under kind/seed, ordered as read_children.
    virtual std::vector<std::string> child_ids(node_kind kind, std::int32_t seed) = 0;
    // Seeds with at least one node of kind, ascending.
    virtual std::vector<std::int32_t> seeds(node_kind kind) = 0;
    virtual std::optional<std::string> owner(node_kind kind, std::int32_t seed, const std::string& id) = 0;
    // Creates the node or replaces it when `owner` already owns it; false
    // (nothing changed) when another user owns it.
    virtual bool write(node_kind kind, std::int32_t seed, const std::string& id, const std::string& owner,
                       const std::string& body) = 0;
    virtual remove_outcome remove(node_kind kind, std::int32_t seed, const std::string& id,
                                  const std::string& owner) = 0;
    virtual std::int64_t count_owned(node_kind kind, const std::string& owner) = 0;

    // False (nothing changed) when `reporter` already reported `target`.
    virtual bool add_report(report_kind kind, const std::string& target, const std::string& reporter,
                            const std::string& body) = 0;
    virtual std::int64_t count_reports_by(const std::string& reporter) = 0;
    virtual std::int64_t count_reports_of(report_kind kind, const std::string& target) = 0;

    virtual std::optional<credential> find_credential(const std::string& user_id) = 0;
    // Registers `fresh` unless the user has a credential already; returns
    // the one that holds afterwards.
    virtual credential register_credential(const std::string& user_id, const credential& fresh) = 0;
};

// `connections` is the pool size: the most requests served at once.
std::unique_ptr<backend> open_sqlite(const std::string& file, int connections);
std::unique_ptr<backend> open_postgres(const std::string& conninfo, int connections);

}  // namespace store
