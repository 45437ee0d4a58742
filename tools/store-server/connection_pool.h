/*
 * Lends each connection to one holder at a time: take blocks until one is idle and wraps it in a
 * lease, whose destructor returns it and wakes one waiter. The mutex guards the idle list in take
 * and give_back but not in add, so add every connection before threads share the pool.
 */
#pragma once
// A fixed set of database connections lent out one request at a time.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace store {

template <class Connection>
class connection_pool {
public:
    void add(std::unique_ptr<Connection> c) { m_idle.push_back(std::move(c)); }

    class lease {
    public:
        lease(connection_pool& pool, std::unique_ptr<Connection> c) : m_pool(pool), m_conn(std::move(c)) {}
        ~lease() { m_pool.give_back(std::move(m_conn)); }
        lease(const lease&) = delete;
        lease& operator=(const lease&) = delete;
        Connection& operator*() { return *m_conn; }
        Connection* operator->() { return m_conn.get(); }

    private:
        // The pool must outlive its leases.
        connection_pool& m_pool;
        std::unique_ptr<Connection> m_conn;
    };

    // Waits while every connection is lent.
    lease take() {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return !m_idle.empty(); });
        std::unique_ptr<Connection> c = std::move(m_idle.back());
        m_idle.pop_back();
        // A lease can be neither copied nor moved; it is built directly in the caller's place, so
        // its connection returns once.
        return lease(*this, std::move(c));
    }

private:
    void give_back(std::unique_ptr<Connection> c) {
        {
            std::lock_guard lock(m_mutex);
            m_idle.push_back(std::move(c));
        }
        m_wake.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

}  // namespace store
