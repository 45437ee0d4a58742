#include "postgres_instance.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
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

// Starts a process, detached from the test's process group and parentage
// (a timeout kills the test's whole tree), that waits on a pipe. A line
// "stopped" means the destructor stopped the server itself; end of file
// without it means the test process is gone, so the watchdog stops the
// server (fast, then by force after 10 s) and removes the folder. Returns
// the pipe's write end, or -1.
int start_watchdog(long postmaster, const std::string& dir) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const std::string pid = std::to_string(postmaster);
    const std::string script = "read -r line; [ \"$line\" = stopped ] && exit 0; kill -INT " + pid +
                               " 2>/dev/null; i=0; while kill -0 " + pid +
                               " 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; kill -KILL " +
                               pid + " 2>/dev/null; sleep 0.2; rm -rf '" + dir + "'";
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        // The middle process exits at once, so the watchdog belongs to no one.
        if (fork() == 0) {
            setsid();
            dup2(fds[0], 0);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    close(fds[0]);
    return fds[1];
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
    if (m_pid <= 0) {
        m_failure = "no postmaster.pid";
        return;
    }
    m_watchdog = start_watchdog(m_pid, m_dir);
    if (m_watchdog < 0) m_failure = "the watchdog could not be started";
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
    if (m_watchdog >= 0) {
        const char stopped[] = "stopped\n";
        [[maybe_unused]] const ssize_t n = write(m_watchdog, stopped, sizeof stopped - 1);
        close(m_watchdog);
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
