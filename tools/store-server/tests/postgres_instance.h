#pragma once
// A throw-away PostgreSQL server for tests: initdb and pg_ctl from Debian's
// packages in a temporary folder, listening on a Unix socket in that folder
// only (no TCP), stopped by its postmaster's pid and removed afterwards.
// As root the server runs as the "postgres" system user, since PostgreSQL
// refuses to run as root.
//
// A watchdog process outlives the test: when the test process ends without
// its destructor running (a timeout kill, a crash), the watchdog stops the
// server and removes the folder, so no PostgreSQL is ever left behind.

#include <string>

namespace store_test {

class postgres_instance {
public:
    postgres_instance();
    ~postgres_instance();
    postgres_instance(const postgres_instance&) = delete;
    postgres_instance& operator=(const postgres_instance&) = delete;

    bool running() const { return m_pid > 0; }
    long pid() const { return m_pid; }
    const std::string& failure() const { return m_failure; }
    std::string conninfo() const;
    // Empties the store's tables (between test cases).
    void clear() const;

private:
    std::string m_dir;
    std::string m_failure;
    long m_pid = 0;
    int m_watchdog = -1;  // write end of the watchdog's pipe
};

}  // namespace store_test
