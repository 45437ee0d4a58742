#include "postgres_instance.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace store_test {
namespace {

namespace fs = std::filesystem;

std::string find_bin_dir() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (fs::exists(e.path() / "bin" / "initdb")) return (e.path() / "bin").string();
    }
    return {};
}

}  // namespace

postgres_instance::postgres_instance() {
    const std::string bin = find_bin_dir();
    if (bin.empty()) {
        m_failure = "no PostgreSQL under /usr/lib/postgresql (scripts/install-deps installs it)";
        return;
    }
    char tmpl[] = "/tmp/velmora-pg-XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_failure = "mkdtemp failed";
        return;
    }
    m_dir = tmpl;
    std::string as_user;
    if (geteuid() == 0) {
        passwd* pw = getpwnam("postgres");
        if (!pw) {
            m_failure = "running as root and no 'postgres' user";
            return;
        }
        if (chown(m_dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            m_failure = "chown of the temporary folder failed";
            return;
        }
        as_user = "runuser -u postgres -- ";
    }
    const std::string data = m_dir + "/data";
    const std::string init = as_user + bin + "/initdb -D " + data +
                             " -A trust -U velmora --no-sync --no-instructions >" + m_dir +
                             "/initdb.log 2>&1";
    if (std::system(init.c_str()) != 0) {
        m_failure = "initdb failed (" + m_dir + "/initdb.log)";
        return;
    }
    const std::string start = as_user + bin + "/pg_ctl -D " + data + " -w -t 30 -l " + m_dir +
                              "/server.log -o \"-k " + m_dir +
                              " -c listen_addresses='' -F -c max_connections=60\" start >/dev/null 2>&1";
    if (std::system(start.c_str()) != 0) {
        m_failure = "pg_ctl start failed (" + m_dir + "/server.log)";
        return;
    }
    std::ifstream pidfile(data + "/postmaster.pid");
    pidfile >> m_pid;
    if (m_pid <= 0) m_failure = "no postmaster.pid";
}

postgres_instance::~postgres_instance() {
    if (m_pid > 0) {
        // Fast shutdown; wait for the postmaster to be gone before removing its folder.
        kill(static_cast<pid_t>(m_pid), SIGINT);
        for (int i = 0; i < 300 && kill(static_cast<pid_t>(m_pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

std::string postgres_instance::conninfo() const {
    return "host=" + m_dir + " dbname=postgres user=velmora";
}

void postgres_instance::clear() const {
    PGconn* c = PQconnectdb(conninfo().c_str());
    if (PQstatus(c) == CONNECTION_OK) {
        PQclear(PQexec(c, "TRUNCATE store_nodes, store_reports, store_users"));
    }
    PQfinish(c);
}

}  // namespace store_test
