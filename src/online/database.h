#pragma once
// `database`: the only code that talks to the shared store. It writes
// shared bases, blocks, messages and reports, reads the shared bases and
// messages of a system, and answers whether a base may be founded at a place.
//
// Threads: store completions are forwarded unchanged to the main-thread
// dispatcher; everything else, including every callback below, runs on the
// main thread inside update(). Results are delivered one node per 0.1 s.
// With a store on this device each answer is taken on the first update
// after its request, so the same steps give the same game.
//
// Staleness: every read is tagged with the system it was made for (and the
// place check with its own number); entering another system or a newer
// check drops answers that arrive late, so they never land in the wrong
// system or open building after the timer refused it.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/store_transport.h"
#include "platform/main_thread_dispatcher.h"
#include "platform/math.h"
#include "save/save_records.h"

namespace online {

struct database_receivers {
    std::function<void(const BaseInfo&)> LoadBasePrewiev;
    // Base id and its blocks; none when the node was empty or unreadable.
    std::function<void(const std::string&, std::optional<std::vector<std::shared_ptr<BaseBlock>>>)>
        BaseLoadedFromDatabase;
    std::function<void(const MessageData&)> LoadSystemMessage;
    std::function<void(bool)> CreateBaseAllow;
    // The client has just become initialised (main thread).
    std::function<void()> Ready;
};

class database {
public:
    database(store_transport& store, platform::main_thread_dispatcher& dispatcher,
             database_receivers receivers);

    // Asks the store to check its dependencies; the answer comes back
    // through the dispatcher to Init.
    void CheckDependencies();
    // The dependency check's answer: only a ready store initialises the
    // client; until then every operation does nothing.
    void Init(bool ready);
    bool initialised() const { return m_initialised; }

    float max_base_dist = 500.0f;
    float place_check_seconds = 20.0f;

    void ShareBase(const BaseData& b);
    void RemoveBase(const BaseData& b);
    void ReportBase(const BaseData& b);
    void LoadBasesforSystem(std::int32_t seed, bool check_base_pos);
    void LoadBase(const std::string& base_id, std::int32_t system_seed);
    void CheckBuildNewBase(std::int32_t system_seed, std::int32_t planet_seed,
                           const platform::vec3& pos_on_planet);
    void SendNewMessage(std::int32_t system_seed, const MessageData& data);
    void RemoveMessage(std::int32_t system_seed, const MessageData& data);
    void ReportOnMessage(std::int32_t system_seed, const MessageData& data);
    void GetMessagesForSystem(std::int32_t system_seed);

    // The player entered another system: answers for the old one are dropped.
    void EnterSystem();

    // Main thread, once per frame with the game time: takes what the
    // dispatcher holds, runs the paced deliveries and the place-check timer.
    void update(double now);

private:
    void deliver(std::function<void()> step);
    void place_test(const std::vector<BaseInfo>& bases, int check);

    store_transport& m_store;
    platform::main_thread_dispatcher& m_dispatcher;
    database_receivers m_receivers;
    bool m_initialised = false;
    int m_system_tag = 0;  // bumped on every system entry

    // Pending place check.
    int m_check = 0;  // number of the running check, 0 for none
    int m_checks_made = 0;
    std::int32_t m_check_planet = 0;
    platform::vec3 m_check_pos{};
    double m_check_deadline = -1.0;  // set on the first update after the check started
    bool m_check_timer_armed = false;

    double m_now = 0.0;
    double m_next_step = 0.0;
    std::deque<std::function<void()>> m_steps;
};

}  // namespace online
