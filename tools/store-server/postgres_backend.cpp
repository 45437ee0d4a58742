// PostgreSQL back end: the shape for several server processes over one
// database. Every conditional write is one statement, so the database
// decides races between processes.

#include <libpq-fe.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "connection_pool.h"
#include "store_backend.h"

namespace store {
namespace {

// Created under an advisory lock: two processes starting together would
// otherwise race inside CREATE TABLE IF NOT EXISTS.
const char* const k_schema = R"(
SET client_min_messages = warning;
SELECT pg_advisory_lock(7214001);
CREATE TABLE IF NOT EXISTS store_nodes (
  kind SMALLINT NOT NULL, seed INTEGER NOT NULL, id TEXT COLLATE "C" NOT NULL,
  owner TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (kind, seed, id));
CREATE INDEX IF NOT EXISTS store_nodes_owner ON store_nodes (owner, kind);
CREATE TABLE IF NOT EXISTS store_reports (
  kind SMALLINT NOT NULL, target TEXT NOT NULL, reporter TEXT NOT NULL,
  body TEXT NOT NULL, PRIMARY KEY (kind, target, reporter));
CREATE INDEX IF NOT EXISTS store_reports_reporter ON store_reports (reporter);
CREATE TABLE IF NOT EXISTS store_users (
  user_id TEXT PRIMARY KEY, salt TEXT NOT NULL, hash TEXT NOT NULL);
SELECT pg_advisory_unlock(7214001);
)";

// Owns one PGresult and clears it on scope exit. PQclear accepts null, which is what a moved-from
// object holds.
class result {
public:
    explicit result(PGresult* r) : m_r(r) {}
    ~result() { PQclear(m_r); }
    // Nulling the source leaves exactly one owner, so the PGresult is cleared once when a result
    // is handed on.
    result(result&& o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    result(const result&) = delete;
    result& operator=(const result&) = delete;

    int rows() const { return PQntuples(m_r); }
    // The length comes from PQgetlength rather than a scan for the terminator. An SQL NULL would
    // read as an empty string, but the columns read here are all NOT NULL or a primary key.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(m_r, row, col), PQgetlength(m_r, row, col));
    }
    std::int64_t integer(int row, int col) const { return std::stoll(text(row, col)); }
    // libpq reports the count as text, and as an empty string for commands that have none, which
    // becomes 0. For an INSERT with ON CONFLICT it counts rows really inserted or updated, so a
    // skipped conflict gives 0.
    int affected() const {
        const char* n = PQcmdTuples(m_r);
        return (n && *n) ? std::atoi(n) : 0;
    }

private:
    PGresult* m_r;
};

// One libpq session. Failures surface as std::runtime_error, so callers only ever see results of
// commands that succeeded.
class connection {
public:
    explicit connection(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // The message lives inside the connection object, so it is copied before PQfinish
            // frees it. The destructor does not run when a constructor throws, hence the explicit
            // PQfinish.
            std::string msg = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw std::runtime_error("postgres: cannot connect: " + msg);
        }
    }
    ~connection() { PQfinish(m_conn); }
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Uses PQexec because it accepts several statements in one string, which PQexecParams does
    // not. The script takes no parameters.
    void exec_script(const char* sql) { checked(PQexec(m_conn, sql)); }

    // Parameters as text; integers go as their decimal text.
    result exec(const char* sql, std::initializer_list<std::string> params) {
        // These pointers borrow from the strings in params, which live until the call returns.
        // That is long enough because PQexecParams is synchronous.
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        // The null type array lets the server infer each parameter's type from its place in the
        // statement, so "3" compared with kind is read as a SMALLINT. The final 0 asks for text
        // results, which text() and integer() rely on.
        return checked(PQexecParams(m_conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0));
    }

private:
    // Wraps the raw pointer before looking at the status, so a failed command's PGresult is still
    // cleared when this throws. A SELECT reports TUPLES_OK even with no rows, so an empty answer
    // is not an error.
    result checked(PGresult* raw) {
        result r(raw);
        ExecStatusType st = PQresultStatus(raw);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string("postgres: ") + PQerrorMessage(m_conn));
        return r;
    }
    PGconn* m_conn;
};

std::string num(std::int64_t v) {
    return std::to_string(v);
}

// Holds no data of its own beyond the pool: each operation takes a connection and leaves its
// result to the database, with the affected-row count telling writes apart.
class postgres_backend final : public backend {
public:
    postgres_backend(const std::string& conninfo, int connections) {
        // At least one connection is opened, even for a count of 0 or less. They are opened one
        // after another, and a failure in any of them ends construction.
        for (int i = 0; i < std::max(1, connections); ++i) {
            auto c = std::make_unique<connection>(conninfo);
            // The schema runs once, on the first connection, before any later connection is opened
            // or any query can be made.
            if (i == 0) c->exec_script(k_schema);
            m_pool.add(std::move(c));
        }
    }

    std::optional<std::string> read(node_kind kind, std::int32_t seed, const std::string& id) override {
        auto c = m_pool.take();
        result r = c->exec("SELECT body FROM store_nodes WHERE kind=$1 AND seed=$2 AND id=$3",
                           {num(int(kind)), num(seed), id});
        // No row gives nullopt, which keeps a missing node distinct from one whose body is empty.
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }
    std::vector<std::pair<std::string, std::string>> read_children(node_kind kind,
                                                                   std::int32_t seed) override {
        auto c = m_pool.take();
        // The id column uses the "C" collation, so the order is by byte value whatever the
        // database locale: "B" sorts before "a".
        result r = c->exec("SELECT id, body FROM store_nodes WHERE kind=$1 AND seed=$2 ORDER BY id",
                           {num(int(kind)), num(seed)});
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < r.rows(); ++i) out.emplace_back(r.text(i, 0), r.text(i, 1));
        return out;
    }
    std::vector<std::string> child_ids(node_kind kind, std::int32_t seed) override {
        auto c = m_pool.take();
        result r = c->exec("SELECT id FROM store_nodes WHERE kind=$1 AND seed=$2 ORDER BY id",
                           {num(int(kind)), num(seed)});
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
        return out;
    }
    std::vector<std::int32_t> seeds(node_kind kind) override {
        auto c = m_pool.take();
        result r =
            c->exec("SELECT DISTINCT seed FROM store_nodes WHERE kind=$1 ORDER BY seed", {num(int(kind))});
        std::vector<std::int32_t> out;
        // The column is a 32-bit INTEGER, so the narrowing cast loses nothing.
        for (int i = 0; i < r.rows(); ++i) out.push_back(static_cast<std::int32_t>(r.integer(i, 0)));
        return out;
    }
    std::optional<std::string> owner(node_kind kind, std::int32_t seed, const std::string& id) override {
        auto c = m_pool.take();
        result r = c->exec("SELECT owner FROM store_nodes WHERE kind=$1 AND seed=$2 AND id=$3",
                           {num(int(kind)), num(seed), id});
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }
    // Inserts the node, or replaces its body if the same owner already holds it. If A owns the id
    // and B writes to it, the conflict branch's WHERE does not match, no row is affected and the
    // result is false. The owner is never changed by a write.
    bool write(node_kind kind, std::int32_t seed, const std::string& id, const std::string& owner,
               const std::string& body) override {
        auto c = m_pool.take();
        result r = c->exec(
            "INSERT INTO store_nodes (kind, seed, id, owner, body) VALUES ($1, $2, $3, $4, $5) "
            "ON CONFLICT (kind, seed, id) DO UPDATE SET body = EXCLUDED.body "
            "WHERE store_nodes.owner = EXCLUDED.owner",
            {num(int(kind)), num(seed), id, owner, body});
        return r.affected() > 0;
    }
    // The DELETE carries the owner condition, so it alone decides whether the node goes. The
    // following SELECT only explains a miss: if A owns the node and B asks, nothing is deleted but
    // a row is found, giving not_owner.
    remove_outcome remove(node_kind kind, std::int32_t seed, const std::string& id,
                          const std::string& owner) override {
        auto c = m_pool.take();
        result r = c->exec("DELETE FROM store_nodes WHERE kind=$1 AND seed=$2 AND id=$3 AND owner=$4",
                           {num(int(kind)), num(seed), id, owner});
        if (r.affected() > 0) return remove_outcome::removed;
        result e = c->exec("SELECT 1 FROM store_nodes WHERE kind=$1 AND seed=$2 AND id=$3",
                           {num(int(kind)), num(seed), id});
        return e.rows() > 0 ? remove_outcome::not_owner : remove_outcome::absent;
    }
    std::int64_t count_owned(node_kind kind, const std::string& owner) override {
        auto c = m_pool.take();
        // COUNT yields exactly one row even when nothing matches, so reading row 0 is valid and
        // gives 0.
        return c->exec("SELECT COUNT(*) FROM store_nodes WHERE owner=$1 AND kind=$2", {owner, num(int(kind))})
            .integer(0, 0);
    }
    // The primary key allows one report per reporter and target within a kind. A repeat returns
    // false and leaves the first body in place.
    bool add_report(report_kind kind, const std::string& target, const std::string& reporter,
                    const std::string& body) override {
        auto c = m_pool.take();
        result r = c->exec(
            "INSERT INTO store_reports (kind, target, reporter, body) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT DO NOTHING",
            {num(int(kind)), target, reporter, body});
        return r.affected() > 0;
    }
    std::int64_t count_reports_by(const std::string& reporter) override {
        auto c = m_pool.take();
        return c->exec("SELECT COUNT(*) FROM store_reports WHERE reporter=$1", {reporter}).integer(0, 0);
    }
    std::int64_t count_reports_of(report_kind kind, const std::string& target) override {
        auto c = m_pool.take();
        return c
            ->exec("SELECT COUNT(*) FROM store_reports WHERE kind=$1 AND target=$2", {num(int(kind)), target})
            .integer(0, 0);
    }
    std::optional<credential> find_credential(const std::string& user_id) override {
        auto c = m_pool.take();
        result r = c->exec("SELECT salt, hash FROM store_users WHERE user_id=$1", {user_id});
        if (r.rows() == 0) return std::nullopt;
        return credential{r.text(0, 0), r.text(0, 1)};
    }
    // The first registration for a user wins and callers get back whatever is stored. Two
    // processes registering the same user at once therefore both return the same salt and hash,
    // and the loser's fresh pair is dropped.
    credential register_credential(const std::string& user_id, const credential& fresh) override {
        auto c = m_pool.take();
        result r = c->exec(
            "INSERT INTO store_users (user_id, salt, hash) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
            {user_id, fresh.salt, fresh.hash});
        if (r.affected() > 0) return fresh;
        result e = c->exec("SELECT salt, hash FROM store_users WHERE user_id=$1", {user_id});
        // The insert was skipped because a row existed, and no method here deletes users, so an
        // empty answer means the table was changed from elsewhere.
        if (e.rows() == 0) throw std::runtime_error("postgres: credential vanished");
        return credential{e.text(0, 0), e.text(0, 1)};
    }

private:
    connection_pool<connection> m_pool;
};

}  // namespace

// Connects and creates the schema before returning, so a bad conninfo throws here rather than at
// the first request.
std::unique_ptr<backend> open_postgres(const std::string& conninfo, int connections) {
    return std::make_unique<postgres_backend>(conninfo, connections);
}

}  // namespace store
