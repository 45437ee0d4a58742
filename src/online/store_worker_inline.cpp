#include "online/store_worker.h"

namespace online {

// The browser build has no threads: each request runs as it is pushed, on
// the main thread. Its answer still reaches the game through the
// dispatcher, on a later frame, as natively.
store_worker::store_worker() = default;

store_worker::~store_worker() = default;

void store_worker::push(std::function<void()> job) {
    job();
}

// Every job has run by the time push() returns.
void store_worker::finish() {}

}  // namespace online
