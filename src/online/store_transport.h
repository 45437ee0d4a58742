#pragma once
// The store as the client sees it: asynchronous reads, writes and removals
// of JSON nodes by path ("systems/-12"). The completion of a read may run on
// any thread; `database` only forwards it to the main thread.

#include <functional>
#include <string>

namespace online {

struct store_answer {
    bool complete = false;  // false: the read failed or was cut short
    std::string json;       // the node with its children; "null" when empty
};

class store_transport {
public:
    virtual ~store_transport() = default;
    virtual void read(const std::string& path, std::function<void(store_answer)> done) = 0;
    // Unconfirmed: a failed write or removal is lost.
    virtual void write(const std::string& path, const std::string& json) = 0;
    virtual void remove(const std::string& path) = 0;
};

}  // namespace online
