#pragma once
// The store as the client sees it: asynchronous reads, writes and removals
// of JSON nodes by path ("systems/-12"). The completion of a read may run on
// any thread; `database` only forwards it to the main thread, and takes
// what arrived at the start of each of its updates.

#include <functional>
#include <string>

namespace online {

// The start-up readiness test of a store: whether what it needs on this
// device works (libcurl, the local database file).
struct store_readiness {
    bool ready = false;
    std::string status;  // for the log: "ready", or what is missing
};

struct store_answer {
    bool complete = false;  // false: the read failed or was cut short
    std::string json;       // the node with its children; "null" when empty
};

class store_transport {
public:
    virtual ~store_transport() = default;
    // Main thread, before the first request of a game: the player every
    // later request is made as. Requests made before carry no user and are
    // refused.
    void set_user(const std::string& user_id) { m_auth = user_id + ":" + m_secret; }

    virtual void read(const std::string& path, std::function<void(store_answer)> done) = 0;
    // Unconfirmed: a failed write or removal is lost.
    virtual void write(const std::string& path, const std::string& json) = 0;
    virtual void remove(const std::string& path) = 0;
    // Answers once, on any thread.
    virtual void check_dependencies(std::function<void(store_readiness)> done) = 0;
    // Main thread, at the start of each client update. A store on this
    // device holds the frame here until every request made so far has
    // answered, so each answer reaches the game on the first update after
    // its request and a game's course never depends on thread timing. A
    // server's answers come when the network brings them.
    virtual void finish_requests() {}

protected:
    explicit store_transport(std::string secret) : m_secret(std::move(secret)) {}
    // "<user_id>:<secret>", taken by each request when it is made. Never logged.
    const std::string& auth() const { return m_auth; }

private:
    std::string m_secret;
    std::string m_auth;
};

}  // namespace online
