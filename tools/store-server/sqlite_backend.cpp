// SQLite back end: one database file in WAL mode, a pool of connections so
// readers do not wait for each other; writers wait on the busy timeout.

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

#include "connection_pool.h"
#include "store_backend.h"

namespace store {
namespace {

// IF NOT EXISTS lets this run at every start against an existing file. The primary keys are also
// what the ON CONFLICT clauses below act on, so changing a key changes which writes count as
// duplicates.
const char* const k_schema = R"(
CREATE TABLE IF NOT EXISTS store_nodes (
  kind INTEGER NOT NULL, seed INTEGER NOT NULL, id TEXT NOT NULL,
  owner TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (kind, seed, id));
CREATE INDEX IF NOT EXISTS store_nodes_owner ON store_nodes (owner, kind);
CREATE TABLE IF NOT EXISTS store_reports (
  kind INTEGER NOT NULL, target TEXT NOT NULL, reporter TEXT NOT NULL,
  body TEXT NOT NULL, PRIMARY KEY (kind, target, reporter));
CREATE INDEX IF NOT EXISTS store_reports_reporter ON store_reports (reporter);
CREATE TABLE IF NOT EXISTS store_users (
  user_id TEXT PRIMARY KEY, salt TEXT NOT NULL, hash TEXT NOT NULL);
)";

// Call it straight after the failing call: sqlite3_errmsg describes the connection's most recent
// error, and another call on it may replace the text.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db));
}

// One SQLite handle. It is opened with NOMUTEX, so SQLite does no locking on it and only one
// thread may use it at a time; taking connections from the pool is how the back end shares them
// out.
class connection {
public:
    explicit connection(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually sets a handle even when opening fails, and it holds the error text.
            // It is null only when memory ran out. The message is copied before the close below
            // frees it.
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw std::runtime_error("sqlite: cannot open " + file + ": " + msg);
        }
        sqlite3_busy_timeout(m_db, 10000);
        // WAL mode is recorded in the file, but synchronous applies to each connection and must be
        // set on every one. With NORMAL in WAL mode a power loss may undo the latest commits
        // without corrupting the database.
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    }
    // sqlite3_close refuses to close while prepared statements remain, so each statement must be
    // finalised before its connection goes.
    ~connection() { sqlite3_close(m_db); }
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Runs every statement in the string and discards rows. The error text is allocated by SQLite,
    // so it is copied and then released with sqlite3_free before throwing.
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(std::string("sqlite: ") + msg);
        }
    }
    sqlite3* db() { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared statement, finalised on scope exit.
class statement {
public:
    statement(connection& c, const char* sql) : m_db(c.db()) {
        // A failed prepare leaves m_stmt null, so there is nothing to finalise when this throws
        // from the constructor.
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) fail(m_db, "prepare");
    }
    ~statement() { sqlite3_finalize(m_stmt); }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    // Parameters count from 1, while the columns in text() and integer() count from 0. Returning
    // the statement allows binds to be chained.
    statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the
        // call.
        sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there.
    bool step() {
        // Writes need a step too: binding alone runs nothing. Anything other than a row or
        // completion, including a busy timeout, throws.
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(m_db, "step");
    }
    std::string text(int col) {
        // The text is fetched before its length, because sqlite3_column_bytes then reports the
        // size of that same UTF-8 form. NULL becomes an empty string.
        const unsigned char* t = sqlite3_column_text(m_stmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(m_stmt, col))
                 : std::string();
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(m_stmt, col); }
    // Counts rows of the connection's latest finished INSERT, UPDATE or DELETE, so read it after
    // step() and before another write on that connection. An insert skipped by ON CONFLICT gives
    // 0.
    int changes() { return sqlite3_changes(m_db); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Reads go straight to a pooled connection, while writes first queue on m_write. In each method
// the statement is declared after the connection, so it is finalised first.
class sqlite_backend final : public backend {
public:
    sqlite_backend(const std::string& file, int connections) {
        // At least one connection is opened, whatever the count. The first creates the tables, so
        // they exist before any query is prepared.
        for (int i = 0; i < std::max(1, connections); ++i) {
            auto c = std::make_unique<connection>(file);
            if (i == 0) c->exec(k_schema);
            m_pool.add(std::move(c));
        }
    }

    std::optional<std::string> read(node_kind kind, std::int32_t seed, const std::string& id) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT body FROM store_nodes WHERE kind=? AND seed=? AND id=?");
        s.bind(1, int(kind)).bind(2, seed).bind(3, id);
        // A missing row gives nullopt, while an empty body gives an empty string.
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }
    std::vector<std::pair<std::string, std::string>> read_children(node_kind kind,
                                                                   std::int32_t seed) override {
        auto c = m_pool.take();
        // With SQLite's default collation ids sort by byte value, so "B" comes before "a".
        statement s(*c, "SELECT id, body FROM store_nodes WHERE kind=? AND seed=? ORDER BY id");
        s.bind(1, int(kind)).bind(2, seed);
        std::vector<std::pair<std::string, std::string>> out;
        while (s.step()) out.emplace_back(s.text(0), s.text(1));
        return out;
    }
    std::vector<std::string> child_ids(node_kind kind, std::int32_t seed) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT id FROM store_nodes WHERE kind=? AND seed=? ORDER BY id");
        s.bind(1, int(kind)).bind(2, seed);
        std::vector<std::string> out;
        while (s.step()) out.push_back(s.text(0));
        return out;
    }
    std::vector<std::int32_t> seeds(node_kind kind) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT DISTINCT seed FROM store_nodes WHERE kind=? ORDER BY seed");
        s.bind(1, int(kind));
        std::vector<std::int32_t> out;
        while (s.step()) out.push_back(static_cast<std::int32_t>(s.integer(0)));
        return out;
    }
    std::optional<std::string> owner(node_kind kind, std::int32_t seed, const std::string& id) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT owner FROM store_nodes WHERE kind=? AND seed=? AND id=?");
        s.bind(1, int(kind)).bind(2, seed).bind(3, id);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }
    bool write(node_kind kind, std::int32_t seed, const std::string& id, const std::string& owner,
               const std::string& body) override {
        // The mutex is taken before the connection, so writers waiting their turn do not hold
        // connections that readers could use. Keep this order in every write method.
        std::lock_guard writing(m_write);
        auto c = m_pool.take();
        statement s(*c,
                    "INSERT INTO store_nodes (kind, seed, id, owner, body) VALUES (?, ?, ?, ?, ?) "
                    "ON CONFLICT (kind, seed, id) DO UPDATE SET body = excluded.body "
                    "WHERE store_nodes.owner = excluded.owner");
        s.bind(1, int(kind)).bind(2, seed).bind(3, id).bind(4, owner).bind(5, body);
        s.step();
        // True for a new node or for a new body from the same owner. If A holds the id and B
        // writes, the WHERE fails, no row changes and the result is false with A's body intact.
        return s.changes() > 0;
    }
    remove_outcome remove(node_kind kind, std::int32_t seed, const std::string& id,
                          const std::string& owner) override {
        // Held across both statements, so no other writer in this process can change the node
        // between the DELETE and the lookup that explains a miss.
        std::lock_guard writing(m_write);
        auto c = m_pool.take();
        {
            // The inner scope finalises the DELETE before the lookup is prepared on the same
            // connection.
            statement s(*c, "DELETE FROM store_nodes WHERE kind=? AND seed=? AND id=? AND owner=?");
            s.bind(1, int(kind)).bind(2, seed).bind(3, id).bind(4, owner);
            s.step();
            if (s.changes() > 0) return remove_outcome::removed;
        }
        statement s(*c, "SELECT 1 FROM store_nodes WHERE kind=? AND seed=? AND id=?");
        s.bind(1, int(kind)).bind(2, seed).bind(3, id);
        // The DELETE matched nothing, so a row found now belongs to someone else.
        return s.step() ? remove_outcome::not_owner : remove_outcome::absent;
    }
    std::int64_t count_owned(node_kind kind, const std::string& owner) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT COUNT(*) FROM store_nodes WHERE owner=? AND kind=?");
        s.bind(1, owner).bind(2, int(kind));
        // COUNT always produces one row, so the step result needs no check, but the step must run
        // before the column is read.
        s.step();
        return s.integer(0);
    }
    bool add_report(report_kind kind, const std::string& target, const std::string& reporter,
                    const std::string& body) override {
        std::lock_guard writing(m_write);
        auto c = m_pool.take();
        statement s(*c,
                    "INSERT INTO store_reports (kind, target, reporter, body) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT DO NOTHING");
        s.bind(1, int(kind)).bind(2, target).bind(3, reporter).bind(4, body);
        s.step();
        // False means this reporter had already reported the target under this kind; the earlier
        // body stays.
        return s.changes() > 0;
    }
    std::int64_t count_reports_by(const std::string& reporter) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT COUNT(*) FROM store_reports WHERE reporter=?");
        s.bind(1, reporter);
        s.step();
        return s.integer(0);
    }
    std::int64_t count_reports_of(report_kind kind, const std::string& target) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT COUNT(*) FROM store_reports WHERE kind=? AND target=?");
        s.bind(1, int(kind)).bind(2, target);
        s.step();
        return s.integer(0);
    }
    std::optional<credential> find_credential(const std::string& user_id) override {
        auto c = m_pool.take();
        statement s(*c, "SELECT salt, hash FROM store_users WHERE user_id=?");
        s.bind(1, user_id);
        if (!s.step()) return std::nullopt;
        return credential{s.text(0), s.text(1)};
    }
    // Stores the fresh pair only if the user has none, and otherwise returns the existing one.
    // Callers must use the returned salt and hash, since they may differ from those passed in.
    credential register_credential(const std::string& user_id, const credential& fresh) override {
        std::lock_guard writing(m_write);
        auto c = m_pool.take();
        {
            statement s(
                *c, "INSERT INTO store_users (user_id, salt, hash) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
            s.bind(1, user_id).bind(2, fresh.salt).bind(3, fresh.hash);
            s.step();
            if (s.changes() > 0) return fresh;
        }
        statement s(*c, "SELECT salt, hash FROM store_users WHERE user_id=?");
        s.bind(1, user_id);
        // Reached only if the row that blocked the insert is gone again, which no method here can
        // cause.
        if (!s.step()) throw std::runtime_error("sqlite: credential vanished");
        return credential{s.text(0), s.text(1)};
    }

private:
    connection_pool<connection> m_pool;
    // SQLite has one writer at a time; queueing writers here keeps them out
    // of the busy handler's sleeps (which starve under load). Writers of
    // other processes still meet the busy timeout.
    std::mutex m_write;
};

}  // namespace

// Opens all connections and creates the schema before returning, so an unusable file throws here.
std::unique_ptr<backend> open_sqlite(const std::string& file, int connections) {
    return std::make_unique<sqlite_backend>(file, connections);
}

}  // namespace store
