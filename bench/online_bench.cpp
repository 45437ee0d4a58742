// The local store and the message manager: a round trip through the
// embedded store (a message written, then its system read back, on the
// store's worker thread), and the main-thread time of placing one message
// object from the store (the manager places one every 0.1 s).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "fakes/recording_saves.h"
#include "online/local_store.h"
#include "online/message_manager.h"
#include "online/store_records.h"
#include "platform/physics.h"

namespace {

// Each benchmark builds its own fixture ahead of the timed loop. The first opens a local_store on
// a file named after the process id and turns its callbacks into blocking calls with a mutex, a
// flag and a condition variable. The second calls LoadSystemMessage directly on a message_manager
// in a bare scene and renews the system with the clock stopped once 200 messages are held.
void BM_LocalStoreWriteThenRead(benchmark::State& state) {
    const auto file =
        std::filesystem::temp_directory_path() / ("velmora-bench-store-" + std::to_string(getpid()) + ".db");
    std::filesystem::remove(file);
    {
        online::local_store store(file, "bench-secret-0123456789");
        store.set_user("BenchUser1");
        std::mutex m;
        std::condition_variable cv;
        bool ready = false;
        // The answer arrives through a callback, so the flag is set under the mutex that the wait
        // below takes.
        store.check_dependencies([&](online::store_readiness) {
            std::lock_guard lock(m);
            ready = true;
            cv.notify_one();
        });
        {
            std::unique_lock lock(m);
            // The predicate makes this return at once if the answer came before the wait began, so
            // an early notification is not lost.
            cv.wait(lock, [&] { return ready; });
        }
        MessageData d;
        d.message = "Fresh water behind the ridge";
        d.user_id = "BenchUser1";
        d.planet = 77;
        d.pos = std::make_shared<TRS>(platform::vec3(1.0f, 2.0f, 3.0f));
        const std::string body = online::MessageDateDatabase_json(d);
        int n = 0;
        for (auto _ : state) {
            // The key cycles from Ms100 to Ms149: n = 49 gives Ms149 and n = 50 gives Ms100 again,
            // so the set of paths read back stops growing after 50 writes.
            store.write("messages/-4/Ms" + std::to_string(100 + n++ % 50), body);
            bool done = false, complete = false;
            // Nothing waits on the write itself; the iteration ends with the answer to this read.
            // The lambda refers to locals of the iteration, so the wait must finish before they go
            // out of scope.
            store.read("messages/-4", [&](online::store_answer a) {
                std::lock_guard lock(m);
                done = true;
                complete = a.complete;
                cv.notify_one();
            });
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done; });
            // SkipWithError marks the run as failed but does not leave the loop, hence the break.
            if (!complete) {
                state.SkipWithError("the local store refused a read");
                break;
            }
        }
    }
    // The store is already destroyed when its block ends, so its files are closed to it here. A
    // missing side file is fine, as remove then just returns false.
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + ext);
}
BENCHMARK(BM_LocalStoreWriteThenRead)->Unit(benchmark::kMicrosecond);

void BM_PlaceOneMessageFromTheStore(benchmark::State& state) {
    GameSave save;
    save.user_id = "BenchUser1";
    recording_saves saves{&save};
    platform::scene scene;
    platform::physics_world physics{scene};
    register_message_template(scene, nullptr);
    platform::object& planet = scene.create("planet");
    auto& manager = scene.create("message_manager").add<message_manager>();
    manager.saves = &saves;
    PlanetData p;
    p.planet_obj = &planet;
    p.seed = 77;
    manager.GenerateNewSystem(false, {p});
    MessageData d;
    d.message = "Fresh water behind the ridge";
    d.user_id = "SomeoneEls";
    // Equal to p.seed, the seed of the only planet handed to the manager; change the two together.
    d.planet = 77;
    d.pos = std::make_shared<TRS>(platform::vec3(1.0f, 2.0f, 3.0f));
    int n = 0;
    for (auto _ : state) {
        // Ids run from M1000 to M9999 and repeat only after 9000 placements, long after the
        // renewal at 200.
        d.id = "M" + std::to_string(1000 + n++ % 9000);
        manager.LoadSystemMessage(d);
        if (manager.messages_in_system.size() >= 200) {
            state.PauseTiming();
            manager.GenerateNewSystem(false, {p});
            scene.step(1.0f / 30.0f);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PlaceOneMessageFromTheStore)->Unit(benchmark::kMicrosecond);

}  // namespace
