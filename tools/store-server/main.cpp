// velmora-store: the game's store server.
//   velmora-store [--listen HOST:PORT] [--sqlite FILE | --postgres CONNINFO]
//                 [--threads N] [--connections N] [--rate PER_SECOND] [--burst N]
// Prints "listening on HOST:PORT" once it accepts requests; stops on
// SIGINT or SIGTERM.

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

#include "store_backend.h"
#include "store_http.h"

namespace {

int usage(const std::string& why) {
    std::cerr << "velmora-store: " << why << "\n"
              << "usage: velmora-store [--listen HOST:PORT] [--sqlite FILE | --postgres CONNINFO]\n"
                 "                     [--threads N] [--connections N] [--rate PER_SECOND] [--burst N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8787";
    std::string sqlite_file = "velmora-store.db";
    std::string postgres;
    int threads = 64;
    int connections = 8;
    store::limits lim;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--listen")
                listen = value();
            else if (a == "--sqlite")
                sqlite_file = value();
            else if (a == "--postgres")
                postgres = value();
            else if (a == "--threads")
                threads = std::stoi(value());
            else if (a == "--connections")
                connections = std::stoi(value());
            else if (a == "--rate")
                lim.rate = std::stod(value());
            else if (a == "--burst")
                lim.burst = std::stod(value());
            else
                return usage("unknown argument " + a);
        }
    } catch (const std::exception& e) {
        return usage(e.what());
    }
    size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return usage("--listen wants HOST:PORT");
    const std::string host = listen.substr(0, colon);
    int port = 0;
    try {
        port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
        return usage("bad port in --listen");
    }
    if (threads < 1 || connections < 1) return usage("--threads and --connections must be positive");

    // Signals are taken by one thread, which stops the server cleanly.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::unique_ptr<store::backend> db;
    try {
        db = postgres.empty() ? store::open_sqlite(sqlite_file, connections)
                              : store::open_postgres(postgres, connections);
    } catch (const std::exception& e) {
        std::cerr << "velmora-store: " << e.what() << "\n";
        return 1;
    }
    store::store_service service(*db, lim);
    store::http_front front(service, lim, threads);
    int bound = front.bind(host, port);
    if (bound < 0) {
        std::cerr << "velmora-store: cannot listen on " << listen << "\n";
        return 1;
    }
    std::atomic<bool> served{false};
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        // A stop before the server listens would be lost.
        while (!served && !front.running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        front.stop();
    });
    std::cout << "listening on " << host << ":" << bound << std::endl;
    front.run();
    served = true;
    // run() also returns on failure; wake the waiter so it can be joined.
    // The waiter sits in sigwait for SIGINT/SIGTERM; this signal only wakes it.
    pthread_kill(waiter.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    waiter.join();
    return 0;
}
