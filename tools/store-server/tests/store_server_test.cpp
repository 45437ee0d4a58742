// The store server over real HTTP on loopback, the same cases on both back
// ends: SQLite in a temporary file and a PostgreSQL the suite starts itself.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "postgres_instance.h"
#include "store_backend.h"
#include "store_http.h"
#include "store_service.h"

namespace {

using json = nlohmann::ordered_json;

// One server shared by the environment, the fixture and the watchdog case. It is null outside
// SetUp and TearDown, and may be set without running, so callers check both the pointer and
// running().
store_test::postgres_instance* g_postgres = nullptr;

// Starts PostgreSQL once before the first case and stops it after the last, since initdb and a
// server start for each case would be slow. A failed start does not throw: the instance keeps its
// reason in failure(), and the fixture's "postgres" cases report it.
class postgres_environment : public ::testing::Environment {
public:
    void SetUp() override { g_postgres = new store_test::postgres_instance(); }
    void TearDown() override {
        // The destructor stops the server, removes its folder and releases the watchdog, so
        // leaving this out would leave all three to the watchdog.
        delete g_postgres;
        g_postgres = nullptr;
    }
};
// Registered during static initialisation, before main runs the tests. GoogleTest owns and deletes
// the environment; the pointer exists just to give the call a place to run.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new postgres_environment);

// The user ids here have ten characters; the security suite expects the shorter "Alice" to be
// refused with 401.
const std::string k_alice = "AliceUser1";
const std::string k_bob = "BobUser002";
const std::string k_alice_secret = "alice-secret-0123456789";
const std::string k_bob_secret = "bob-secret-0123456789ab";

// Mixes whole and fractional numbers on purpose, as both must be accepted as floats. The keys keep
// this order because json is ordered_json, and the round-trip cases compare dumped text, so order
// counts.
json trs(float x) {
    return {{"xp", x}, {"yp", 2.5}, {"zp", -3}, {"xa", 0}, {"ya", 0},
            {"za", 0}, {"wa", 1},   {"xs", 1},  {"ys", 1}, {"zs", 1}};
}
// The user parameter ends up as user_id in the body, which has to match the caller in the auth
// pair; the security suite passes a different one to provoke a refusal.
json base_info(const std::string& user, const std::string& name = "Home") {
    return {{"name", name}, {"base_pos", trs(10)}, {"planet", -7}, {"user_id", user}};
}
// Block types cycle through 0 to 8, so ten blocks end with type 0 again and any length stays
// valid; type 9 is what the security suite uses as the first bad value.
json base_data(int blocks) {
    // An explicit array makes base_data(0) dump as an empty list rather than null.
    json b = json::array();
    for (int i = 0; i < blocks; ++i) b.push_back({{"block_type", i % 9}, {"trs", trs(float(i))}});
    return {{"blocks", b}};
}
json message(const std::string& user, const std::string& text = "hello there") {
    return {{"message", text}, {"pos", trs(1)}, {"planet", 42}, {"user_id", user}};
}

// The server runs on another thread, so a request sent straight after starting it could come too
// early. Call this only once that thread has been started, as it returns only when running() turns
// true.
void wait_running(const store::http_front& f) {
    while (!f.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// One server on 127.0.0.1 (any free port) over a fresh back end.
class store_fixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        m_limits.hash_iterations = 1000;  // the default is slow on purpose; cases register many users
        m_limits.burst = 1e6;             // the snapshots of the security suite read a lot
        start();
    }
    void TearDown() override { stop(); }

    // Opens another back end over the same database at each call and clears nothing, which is what
    // lets the two-server case share data. It throws instead of using ASSERT because GoogleTest's
    // fatal assertions need a function returning void.
    std::unique_ptr<store::backend> open_backend() {
        if (GetParam() == "postgres") {
            if (!g_postgres || !g_postgres->running())
                throw std::runtime_error("PostgreSQL: " +
                                         (g_postgres ? g_postgres->failure() : "not started"));
            return store::open_postgres(g_postgres->conninfo(), 4);
        }
        return store::open_sqlite(m_sqlite_file.string(), 4);
    }

    // Builds the chain from the back end up to the client over an empty store. Both SetUp and
    // restart_with come here, so a restart also forgets the nodes and the registered secrets.
    void start() {
        if (GetParam() == "postgres") {
            ASSERT_TRUE(g_postgres && g_postgres->running()) << (g_postgres ? g_postgres->failure() : "");
        } else {
            // The process id keeps test processes running side by side on separate files. Cases
            // within one process reuse the name, so any leftover is removed before opening.
            m_sqlite_file = std::filesystem::temp_directory_path() /
                            ("velmora-store-test-" + std::to_string(::getpid()) + ".db");
            std::filesystem::remove(m_sqlite_file);
        }
        m_db = open_backend();
        // The PostgreSQL server outlives the case, so rows of the previous one must go. This
        // follows open_backend() because TRUNCATE fails if a table is missing, and a newly created
        // server has none of the store's tables.
        if (GetParam() == "postgres") g_postgres->clear();
        // The service keeps a reference to the back end, and the front is built on the service, so
        // each must outlive the one made after it; stop() takes them down in reverse.
        m_service = std::make_unique<store::store_service>(*m_db, m_limits);
        m_front = std::make_unique<store::http_front>(*m_service, m_limits, 8);
        // Port 0 lets the system pick a free port, and bind returns the one chosen. Binding
        // happens before the thread starts, so m_port is known by the time the client is made.
        m_port = m_front->bind("127.0.0.1", 0);
        ASSERT_GT(m_port, 0);
        // run() occupies its thread until stop() is called on the front, hence a thread of its
        // own.
        m_thread = std::thread([this] { m_front->run(); });
        wait_running(*m_front);
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
    }
    // The front is told to stop first, or the join would wait forever, and the objects go only
    // after the join, when the server thread no longer uses them. The checks make it work after a
    // start() that broke off early and when called twice, as happens with TearDown after a
    // restart.
    void stop() {
        if (m_front) m_front->stop();
        if (m_thread.joinable()) m_thread.join();
        m_client.reset();
        m_front.reset();
        m_service.reset();
        m_db.reset();
        if (!m_sqlite_file.empty()) {
            // SQLite's write-ahead log keeps two side files next to the database; they go too, so
            // that the next case cannot meet an old log. Removing a file that does not exist is no
            // error.
            for (const char* ext : {"", "-wal", "-shm"})
                std::filesystem::remove(m_sqlite_file.string() + ext);
        }
    }
    // Changing m_limits alone would not reach a running service, which holds its own limits, so
    // the whole chain is rebuilt. The new limits stay in m_limits afterwards, and a later copy of
    // it starts from them.
    void restart_with(const store::limits& lim) {
        stop();
        m_limits = lim;
        start();
    }

    // The text goes into the URL without encoding, so ids and secrets used in the cases must
    // consist of characters that are legal in a query.
    static std::string auth(const std::string& user, const std::string& secret) {
        return "auth=" + user + ":" + secret;
    }
    // Static so that get() can name it as a default argument, where a non-static member function
    // is not allowed.
    static std::string alice() { return auth(k_alice, k_alice_secret); }
    static std::string bob() { return auth(k_bob, k_bob_secret); }

    struct answer {
        int status = 0;
        std::string body;
    };
    // Sends one request through m_client and returns its status and text. Methods other than GET,
    // PUT and DELETE go out as POST, which the "push" row uses to get its 405. The body is ignored
    // for GET and DELETE.
    answer send(const std::string& method, const std::string& path, const std::string& query,
                const std::string& body = {}) {
        const std::string url = path + (query.empty() ? "" : "?" + query);
        httplib::Result r = method == "GET"      ? m_client->Get(url.c_str())
                            : method == "PUT"    ? m_client->Put(url.c_str(), body, "application/json")
                            : method == "DELETE" ? m_client->Delete(url.c_str())
                                                 : m_client->Post(url.c_str(), body, "application/json");
        // No answer at all becomes status -1 with the transport error as text, so it matches no
        // HTTP status a case expects and the reason shows in the failure message.
        if (!r) return {-1, httplib::to_string(r.error())};
        return {r->status, r->body};
    }
    answer put(const std::string& path, const std::string& who, const json& body) {
        return send("PUT", path, who, body.dump());
    }
    // For reads that must succeed: any status but 200 fails the case without ending it. Text that
    // is not JSON yields a discarded value instead of an exception. The extra part is appended to
    // the auth pair, so it starts with "&", as in "&shallow=true".
    json get(const std::string& path, const std::string& who = alice(), const std::string& extra = {}) {
        answer a = send("GET", path, who + extra);
        EXPECT_EQ(a.status, 200) << path << ": " << a.body;
        return json::parse(a.body, nullptr, false);
    }

    // Read by start(), so a change takes effect only if made before it, as SetUp and restart_with
    // do.
    store::limits m_limits;
    std::filesystem::path m_sqlite_file;
    std::unique_ptr<store::backend> m_db;
    std::unique_ptr<store::store_service> m_service;
    std::unique_ptr<store::http_front> m_front;
    std::unique_ptr<httplib::Client> m_client;
    std::thread m_thread;
    int m_port = 0;
};

TEST_P(store_fixture, RecordsRoundTripWithKeyOrderNegativeSeedsAndUnknownKeys) {
    json info = base_info(k_alice);
    info["future_field"] = {{"kept", true}};
    // The base info must come first: blocks are accepted only beside the caller's own entry under
    // systems.
    ASSERT_EQ(put("/systems/-12/AbC123.json", alice(), info).status, 200);
    ASSERT_EQ(put("/bases/-12/AbC123.json", alice(), base_data(3)).status, 200);
    ASSERT_EQ(put("/messages/-12/Msg01.json", alice(), message(k_alice)).status, 200);

    // Exactly what was written, in its key order, unknown key included.
    EXPECT_EQ(get("/systems/-12/AbC123.json").dump(), info.dump());
    EXPECT_EQ(get("/bases/-12/AbC123.json").dump(), base_data(3).dump());
    EXPECT_EQ(get("/systems/-12.json").dump(), json({{"AbC123", info}}).dump());
    // Bob reads what Alice wrote: ownership limits writing and removing, not reading.
    EXPECT_EQ(get("/messages/-12.json", bob()).dump(), json({{"Msg01", message(k_alice)}}).dump());
    EXPECT_EQ(get("/systems/-12.json", alice(), "&shallow=true").dump(), R"({"AbC123":true})");
    EXPECT_EQ(get("/systems.json", alice(), "&shallow=true").dump(), R"({"-12":true})");
    EXPECT_TRUE(get("/systems/12.json").is_null()) << "-12 and 12 are different systems";
    // An absent node answers 200 with null rather than 404; get() would fail the case on any other
    // status.
    EXPECT_TRUE(get("/bases/-12/Zzzzzz.json").is_null());

    // Sharing again replaces: one copy with the latest name and blocks.
    ASSERT_EQ(put("/systems/-12/AbC123.json", alice(), base_info(k_alice, "Renamed")).status, 200);
    ASSERT_EQ(put("/bases/-12/AbC123.json", alice(), base_data(1)).status, 200);
    json all = get("/systems/-12.json");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all["AbC123"]["name"], "Renamed");
    EXPECT_EQ(get("/bases/-12/AbC123.json")["blocks"].size(), 1u);

    // Removing what was never shared removes nothing and fails nothing.
    EXPECT_EQ(send("DELETE", "/systems/-12/Never1.json", alice()).status, 200);
    EXPECT_EQ(get("/systems/-12.json").size(), 1u);

    // The owner removes.
    EXPECT_EQ(send("DELETE", "/systems/-12/AbC123.json", alice()).status, 200);
    EXPECT_EQ(send("DELETE", "/bases/-12/AbC123.json", alice()).status, 200);
    EXPECT_EQ(send("DELETE", "/messages/-12/Msg01.json", alice()).status, 200);
    EXPECT_TRUE(get("/systems/-12.json").is_null());
    EXPECT_TRUE(get("/bases/-12/AbC123.json").is_null());
    EXPECT_TRUE(get("/messages/-12.json").is_null());
}

// The seeds are both ends of int32 and zero; the security suite tries 2147483648, one past the
// end, and expects 400.
TEST_P(store_fixture, ExtremeSeedsAndFloatsSurvive) {
    for (const char* seed : {"-2147483648", "2147483647", "0"}) {
        ASSERT_EQ(put(std::string("/messages/") + seed + "/Msg01.json", alice(), message(k_alice)).status,
                  200)
            << seed;
    }
    json m = message(k_alice);
    // These lie close to the largest finite float and the smallest normal one. Comparing the
    // dumped text shows that no digit is lost on the way in and out.
    m["pos"]["xp"] = 3.4028234e38;
    m["pos"]["yp"] = -1.17549435e-38;
    ASSERT_EQ(put("/messages/5/Msg02.json", alice(), m).status, 200);
    EXPECT_EQ(get("/messages/5/Msg02.json").dump(), m.dump());
    // Seeds are listed in numeric order; sorted as text, 2147483647 would come before 5.
    EXPECT_EQ(get("/messages.json", alice(), "&shallow=true").dump(),
              R"({"-2147483648":true,"0":true,"5":true,"2147483647":true})");
}

// Everything that must be refused, each checked to change nothing.
TEST_P(store_fixture, SecuritySuiteRefusesAndChangesNothing) {
    // Alice owns one node of each kind in system 5. These are the targets of the rows below, so
    // their ids must match the paths there.
    ASSERT_EQ(put("/systems/5/AAAAAA.json", alice(), base_info(k_alice)).status, 200);
    ASSERT_EQ(put("/bases/5/AAAAAA.json", alice(), base_data(2)).status, 200);
    ASSERT_EQ(put("/messages/5/AAAAA.json", alice(), message(k_alice)).status, 200);
    // Bob's report is in place beforehand, so that the "report twice" row meets an existing one
    // and gets 409.
    ASSERT_EQ(put("/reports/messages/AAAAA.json", bob(),
                  json{{"system_seed", 5}, {"user_id", k_alice}, {"message_id", "AAAAA"}})
                  .status,
              200);
    // Bob registers his secret.
    ASSERT_EQ(send("GET", "/systems/5.json", bob()).status, 200);

    // Collects the state a refused request might have touched: the three kinds in system 5, the
    // lists of seeds, which would reveal a node written into another system, and the report
    // counts. Those come straight from the back end, since the server refuses to read reports.
    auto snapshot = [&] {
        return get("/systems/5.json").dump() + get("/bases/5.json").dump() + get("/messages/5.json").dump() +
               get("/systems.json", alice(), "&shallow=true").dump() +
               get("/bases.json", alice(), "&shallow=true").dump() +
               get("/messages.json", alice(), "&shallow=true").dump() +
               std::to_string(m_db->count_reports_of(store::report_kind::messages, "AAAAA")) +
               std::to_string(m_db->count_reports_by(k_alice));
    };
    const std::string before = snapshot();

    std::string long_text(251, 'x');
    json bad_block = base_data(1);
    // Valid types end at 8, so 9 is the nearest wrong one; the next two bodies try a negative
    // number and a fraction.
    bad_block["blocks"][0]["block_type"] = 9;
    json negative_block = base_data(1);
    negative_block["blocks"][0]["block_type"] = -1;
    json fraction_block = base_data(1);
    fraction_block["blocks"][0]["block_type"] = 1.5;
    json string_float = message(k_bob);
    string_float["pos"]["xp"] = "1";
    json huge_planet = message(k_bob);
    // One more than the largest int32, 2147483647.
    huge_planet["planet"] = 2147483648LL;
    json float_planet = message(k_bob);
    // Dumps as 1.0, which JSON parsing keeps as a float. The planet must be an integer, so it is
    // refused even though its value is whole.
    float_planet["planet"] = 1.0;
    json no_user = message(k_bob);
    no_user.erase("user_id");
    json missing_pos = message(k_bob);
    missing_pos["pos"].erase("wa");

    // The fields are filled by position in the table below; the name appears only in failure
    // messages.
    struct row {
        const char* name;
        std::string method, path, query, body;
        int status;
    };
    // Each row expects one refusal. 401 is a bad auth pair, 403 someone else's node or a forbidden
    // report access, 400 a malformed path or body, 409 a repeated report, 405 an unsupported
    // method and 413 an oversized body. Writing with another's user_id inside is 400, as the body
    // contradicts the caller. A new row should be wrong in one respect only, or another check may
    // answer first.
    const std::vector<row> rows = {
        // Another user's nodes.
        {"replace another's base info", "PUT", "/systems/5/AAAAAA.json", bob(), base_info(k_bob).dump(), 403},
        {"write in another's name", "PUT", "/systems/5/BBBBBB.json", bob(), base_info(k_alice).dump(), 400},
        {"replace another's blocks", "PUT", "/bases/5/AAAAAA.json", bob(), base_data(1).dump(), 403},
        {"blocks without own base info", "PUT", "/bases/5/BBBBBB.json", bob(), base_data(1).dump(), 403},
        {"replace another's message", "PUT", "/messages/5/AAAAA.json", bob(), message(k_bob).dump(), 403},
        {"remove another's base info", "DELETE", "/systems/5/AAAAAA.json", bob(), "", 403},
        {"remove another's blocks", "DELETE", "/bases/5/AAAAAA.json", bob(), "", 403},
        {"remove another's message", "DELETE", "/messages/5/AAAAA.json", bob(), "", 403},
        // Reports.
        {"read a report", "GET", "/reports/messages/AAAAA.json", alice(), "", 403},
        {"list reports", "GET", "/reports.json", alice() + "&shallow=true", "", 403},
        {"list report kind", "GET", "/reports/messages.json", alice(), "", 403},
        {"remove a report", "DELETE", "/reports/messages/AAAAA.json", bob(), "", 403},
        {"report twice", "PUT", "/reports/messages/AAAAA.json", bob(),
         json{{"system_seed", 5}, {"user_id", k_alice}, {"message_id", "AAAAA"}}.dump(), 409},
        {"report naming another node", "PUT", "/reports/messages/AAAAA.json", alice(),
         json{{"system_seed", 5}, {"user_id", k_alice}, {"message_id", "BBBBB"}}.dump(), 400},
        // Secrets.
        {"wrong secret", "PUT", "/systems/5/AAAAAA.json", auth(k_alice, "not-the-secret-00000"),
         base_info(k_alice).dump(), 401},
        {"wrong secret read", "GET", "/systems/5.json", auth(k_alice, "not-the-secret-00000"), "", 401},
        {"missing auth", "DELETE", "/systems/5/AAAAAA.json", "", "", 401},
        {"auth without secret", "DELETE", "/systems/5/AAAAAA.json", "auth=" + k_alice, "", 401},
        {"empty secret", "DELETE", "/systems/5/AAAAAA.json", "auth=" + k_alice + ":", "", 401},
        {"short user id", "GET", "/systems/5.json", "auth=Alice:" + k_alice_secret, "", 401},
        // Paths that would reach more than one record.
        {"remove a whole system", "DELETE", "/systems/5.json", alice(), "", 400},
        {"remove a whole kind", "DELETE", "/systems.json", alice(), "", 400},
        {"remove the root", "DELETE", "/.json", alice(), "", 400},
        {"empty id", "DELETE", "/systems/5/.json", alice(), "", 400},
        {"empty seed", "DELETE", "/systems//AAAAAA.json", alice(), "", 400},
        {"empty id write", "PUT", "/messages/5/.json", alice(), message(k_alice).dump(), 400},
        {"write a whole system", "PUT", "/messages/5.json", alice(), message(k_alice).dump(), 400},
        {"field below a record", "PUT", "/systems/5/AAAAAA/name.json", alice(), "\"x\"", 400},
        {"short id", "DELETE", "/systems/5/AAAAA.json", alice(), "", 400},
        {"long id", "DELETE", "/messages/5/AAAAAA.json", alice(), "", 400},
        {"id outside the alphabet", "DELETE", "/systems/5/AAA-AA.json", alice(), "", 400},
        {"dot segments", "DELETE", "/systems/5/../5.json", alice(), "", 400},
        {"encoded slash", "DELETE", "/systems/5%2FAAAAAA.json", alice(), "", 400},
        {"leading zero seed", "DELETE", "/systems/05/AAAAAA.json", alice(), "", 400},
        {"minus zero seed", "GET", "/systems/-0.json", alice(), "", 400},
        {"seed past int32", "GET", "/systems/2147483648.json", alice(), "", 400},
        {"no .json", "GET", "/systems/5", alice(), "", 400},
        {"unknown kind", "GET", "/users/5.json", alice(), "", 400},
        {"whole kind without shallow", "GET", "/messages.json", alice(), "", 400},
        {"push", "POST", "/messages/5.json", alice(), message(k_alice).dump(), 405},
        // Bodies.
        {"oversized body", "PUT", "/systems/5/CCCCCC.json", alice(), std::string(m_limits.max_body + 1, ' '),
         413},
        {"not JSON", "PUT", "/messages/5/CCCCC.json", bob(), "{\"message\":", 400},
        {"array body", "PUT", "/messages/5/CCCCC.json", bob(), "[1,2]", 400},
        {"empty message", "PUT", "/messages/5/CCCCC.json", bob(), message(k_bob, "").dump(), 400},
        {"251 characters", "PUT", "/messages/5/CCCCC.json", bob(), message(k_bob, long_text).dump(), 400},
        {"long base name", "PUT", "/systems/5/CCCCCC.json", bob(),
         base_info(k_bob, std::string(65, 'n')).dump(), 400},
        {"block type past the last", "PUT", "/bases/5/AAAAAA.json", alice(), bad_block.dump(), 400},
        {"negative block type", "PUT", "/bases/5/AAAAAA.json", alice(), negative_block.dump(), 400},
        {"fractional block type", "PUT", "/bases/5/AAAAAA.json", alice(), fraction_block.dump(), 400},
        {"too many blocks", "PUT", "/bases/5/AAAAAA.json", alice(), base_data(m_limits.max_blocks + 1).dump(),
         400},
        {"float as text", "PUT", "/messages/5/CCCCC.json", bob(), string_float.dump(), 400},
        {"infinite float", "PUT", "/messages/5/CCCCC.json", bob(),
         R"({"message":"x","pos":{"xp":1e999,"yp":0,"zp":0,"xa":0,"ya":0,"za":0,"wa":1,"xs":1,"ys":1,"zs":1},"planet":1,"user_id":")" +
             k_bob + "\"}",
         400},
        {"planet past int32", "PUT", "/messages/5/CCCCC.json", bob(), huge_planet.dump(), 400},
        {"planet as float", "PUT", "/messages/5/CCCCC.json", bob(), float_planet.dump(), 400},
        {"no user id", "PUT", "/messages/5/CCCCC.json", bob(), no_user.dump(), 400},
        {"pose missing a field", "PUT", "/messages/5/CCCCC.json", bob(), missing_pos.dump(), 400},
    };
    // EXPECT lets the remaining rows run after a failure. The comparison is always with the state
    // before the first row, so once a row changes something the later ones fail too: look at the
    // first name reported.
    for (const row& r : rows) {
        answer a = send(r.method, r.path, r.query, r.body);
        EXPECT_EQ(a.status, r.status) << r.name << ": " << a.body;
        EXPECT_EQ(snapshot(), before) << r.name;
    }
    // Alice's secret still works after the wrong ones.
    EXPECT_EQ(send("GET", "/systems/5.json", alice()).status, 200);
}

// Nothing is shared in this case, so it also shows that a report does not need its target to
// exist.
TEST_P(store_fixture, ReportsAreOnePerReporterAndTarget) {
    const json report = {{"system_seed", -3}, {"user_id", k_alice}, {"base_id", "AAAAAA"}};
    EXPECT_EQ(put("/reports/bases/AAAAAA.json", bob(), report).status, 200);
    EXPECT_EQ(put("/reports/bases/AAAAAA.json", bob(), report).status, 409);
    EXPECT_EQ(put("/reports/bases/AAAAAA.json", auth("CarolUser3", "carol-secret-012345"), report).status,
              200);
    // Bob's first report and Carol's make two; Bob's refused repeat adds nothing.
    EXPECT_EQ(m_db->count_reports_of(store::report_kind::bases, "AAAAAA"), 2);
    EXPECT_EQ(m_db->count_reports_of(store::report_kind::messages, "AAAAA"), 0);
}

TEST_P(store_fixture, QuotasAndRateLimit) {
    // Copied from m_limits to keep the low hash cost and the large burst set in SetUp.
    store::limits few = m_limits;
    few.quota_messages = 3;
    restart_with(few);
    // Replacing a message is not a new one; removing one makes room.
    for (const char* id : {"Msg01", "Msg02", "Msg03"})
        ASSERT_EQ(put(std::string("/messages/1/") + id + ".json", alice(), message(k_alice)).status, 200);
    // Three messages fill the quota of 3, so a fourth is refused. Replacing Msg01 leaves the count
    // at 3, removing Msg02 brings it to 2, and then Msg04 fits.
    EXPECT_EQ(put("/messages/1/Msg04.json", alice(), message(k_alice)).status, 403);
    EXPECT_EQ(put("/messages/1/Msg01.json", alice(), message(k_alice, "edited")).status, 200);
    EXPECT_EQ(send("DELETE", "/messages/1/Msg02.json", alice()).status, 200);
    EXPECT_EQ(put("/messages/1/Msg04.json", alice(), message(k_alice)).status, 200);
    EXPECT_EQ(put("/messages/1/Msg05.json", bob(), message(k_bob)).status, 200) << "quotas are per user";

    store::limits slow = m_limits;
    // Three requests use up the burst and the fourth gets 429. The rate is tiny so that a slow
    // test machine does not earn another request in between.
    slow.burst = 3;
    slow.rate = 0.01;
    restart_with(slow);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(send("GET", "/systems/1.json", alice()).status, 200);
    EXPECT_EQ(send("GET", "/systems/1.json", alice()).status, 429);
    EXPECT_EQ(send("GET", "/systems/1.json", bob()).status, 200) << "limits are per user";
}

TEST_P(store_fixture, SecretsAreStoredSaltedAndSlowHashed) {
    // The first request of each user registers the secret sent with it. Bob deliberately uses
    // Alice's here, so that only the salt can make the two hashes differ.
    ASSERT_EQ(send("GET", "/systems/1.json", alice()).status, 200);
    ASSERT_EQ(send("GET", "/systems/1.json", auth(k_bob, k_alice_secret)).status, 200);
    std::optional<store::credential> a = m_db->find_credential(k_alice);
    std::optional<store::credential> b = m_db->find_credential(k_bob);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->salt, b->salt);
    EXPECT_NE(a->hash, b->hash) << "same secret, different salts";
    EXPECT_EQ(a->hash.find(k_alice_secret), std::string::npos);
    // rfind with position 0 tests for a prefix. The 1000 is the hash_iterations set in SetUp and
    // must be changed together with it.
    EXPECT_EQ(a->hash.rfind("1000$", 0), 0u) << "iteration count kept with the hash";
    EXPECT_TRUE(store::credential_matches(*a, k_alice_secret));
    EXPECT_FALSE(store::credential_matches(*a, k_bob_secret));
}

// The browser build's requests come from its page's address: the preflight
// of a PUT is allowed, and every answer, refusals too, may be read there.
TEST_P(store_fixture, BrowserPagesMayAskWithTheirSecret) {
    // The page's port differs from the server's, which is enough for a browser to treat the
    // request as cross-origin.
    const httplib::Headers page = {{"Origin", "http://127.0.0.1:8080"},
                                   {"Access-Control-Request-Method", "PUT"},
                                   {"Access-Control-Request-Headers", "content-type"}};
    // Sent without an auth pair, as browsers send preflights on their own; it must be answered all
    // the same.
    httplib::Result pre = m_client->Options("/messages/1/Ms001.json", page);
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 204);
    EXPECT_NE(pre->get_header_value("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
    EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Headers"), "Content-Type");
    // The order matters: the first round registers Alice's secret in the empty store, so the
    // second, with Bob's secret, is a refusal. Without the header on that answer too, a page could
    // not read why it was refused.
    for (const std::string& who : {alice(), auth(k_alice, k_bob_secret)}) {
        httplib::Result r = m_client->Get(("/systems/1.json?" + who).c_str(), page);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*") << r->status;
    }
}

// The scale-out shape: two servers over one database share nodes and
// secrets, and a first registration raced from both ends with one winner.
TEST_P(store_fixture, TwoServersOverOneDatabase) {
    // Opened on the database start() has already emptied, so both servers see the same rows.
    std::unique_ptr<store::backend> db2 = open_backend();
    store::store_service service2(*db2, m_limits);
    store::http_front front2(service2, m_limits, 8);
    int port2 = front2.bind("127.0.0.1", 0);
    ASSERT_GT(port2, 0);
    std::thread t2([&] { front2.run(); });
    wait_running(front2);
    httplib::Client client2("127.0.0.1", port2);

    ASSERT_EQ(put("/messages/9/Msg01.json", alice(), message(k_alice)).status, 200);
    auto r = client2.Get(("/messages/9.json?" + alice()).c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(json::parse(r->body)["Msg01"]["user_id"], k_alice);
    // Alice registered through the first server only, yet the second must already hold her to that
    // secret.
    auto wrong = client2.Get(("/messages/9.json?" + auth(k_alice, k_bob_secret)).c_str());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);

    const std::string carol = "CarolUser3";
    int ok1 = 0, ok2 = 0;
    // Carol is unknown to both servers, and each thread brings a different secret for her. The
    // threads use separate clients and each writes its own result, read only after the joins, so
    // no lock is needed.
    std::thread a([&] { ok1 = send("GET", "/systems/1.json", auth(carol, "carol-secret-one-0001")).status; });
    std::thread b([&] {
        httplib::Client c("127.0.0.1", port2);
        auto res = c.Get(("/systems/1.json?" + auth(carol, "carol-secret-two-0002")).c_str());
        ok2 = res ? res->status : -1;
    });
    a.join();
    b.join();
    // Exactly one registration may win: two would mean that a user has two secrets, none that the
    // race locked her out. The loser's status is left open.
    EXPECT_EQ((ok1 == 200) + (ok2 == 200), 1) << ok1 << " " << ok2;

    // Stopping comes before the join, since run() would otherwise not return, and both come before
    // front2 is destroyed at the end of the scope.
    front2.stop();
    t2.join();
}

// Gone, or only a zombie left for its new parent to reap.
bool process_gone(long pid) {
    // Signal 0 delivers nothing and only checks that the process can be signalled. A zombie still
    // passes this check, hence the look at its state below.
    if (kill(static_cast<pid_t>(pid), 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "123 (postgres) Z 1": the name may itself contain spaces and
    // parentheses, so the search is for the last one. The state letter stands two characters after
    // it. An empty line means the process vanished after the check above and counts as gone.
    const auto close = line.rfind(')');
    return close == std::string::npos || (close + 2 < line.size() && line[close + 2] == 'Z');
}

// A suite killed by its timeout runs no destructor; the instance's watchdog
// must still stop the server. The suite runs itself as the victim: that
// copy writes its postmaster's pid and waits to be killed.
TEST(PostgresWatchdog, StopsTheServerWhenTheSuiteIsKilled) {
    // Only the spawned copy has this variable set. Its own environment has started a second
    // PostgreSQL by now, separate from that of the parent.
    if (const char* pidfile = std::getenv("VELMORA_PG_VICTIM")) {
        ASSERT_TRUE(g_postgres && g_postgres->running());
        // The temporary stream is flushed and closed at the end of this statement, so the pid is
        // in the file before the endless wait begins.
        std::ofstream(pidfile) << g_postgres->pid() << "\n";
        // pause() returns after a handled signal, so it is repeated until the kill arrives.
        for (;;) pause();
    }
    if (!g_postgres || !g_postgres->running()) GTEST_SKIP() << "no PostgreSQL";
    const auto pidfile =
        std::filesystem::temp_directory_path() / ("velmora-pg-victim-" + std::to_string(getpid()) + ".pid");
    std::filesystem::remove(pidfile);
    const std::string env = "VELMORA_PG_VICTIM=" + pidfile.string();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Keeps the copy to this one case; the global environment is still set up for it, which is
    // what starts its server.
    std::string filter = "--gtest_filter=PostgresWatchdog.*";
    char* args[] = {self.data(), filter.data(), nullptr};
    // This replaces the whole environment of the copy, so PATH is passed on: the shell commands
    // that start PostgreSQL need it. The strings are named variables because the arrays hold bare
    // pointers into them, which must stay valid until posix_spawn returns.
    std::vector<char*> envp;
    std::string env_copy = env;
    envp.push_back(env_copy.data());
    std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    envp.push_back(path.data());
    envp.push_back(nullptr);
    pid_t victim = 0;
    ASSERT_EQ(posix_spawn(&victim, self.c_str(), nullptr, nullptr, args, envp.data()), 0);
    long postmaster = 0;
    // Waits up to 600 times 100 ms, a minute, which leaves room for initdb and the 30 s that
    // pg_ctl may take. While the file is missing or empty the read fails and postmaster stays 0.
    for (int i = 0; i < 600 && postmaster <= 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream(pidfile) >> postmaster;
    }
    // SIGKILL cannot be caught, so no destructor runs in the copy. It is killed and reaped before
    // the assertion below, so that a failed start does not leave it waiting forever.
    kill(victim, SIGKILL);
    waitpid(victim, nullptr, 0);
    std::filesystem::remove(pidfile);
    ASSERT_GT(postmaster, 0) << "the victim never started its server";
    bool gone = false;
    // Allows 30 s, well above the 10 s the watchdog gives a fast shutdown before it uses force.
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = process_gone(postmaster);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone) << "postmaster " << postmaster << " outlived its killed suite";
}

// Runs each TEST_P case once per back end; the value is what GetParam() returns and also the
// suffix of the test's name, so it must stay unique and free of characters GoogleTest rejects,
// such as dashes.
INSTANTIATE_TEST_SUITE_P(backends, store_fixture, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
