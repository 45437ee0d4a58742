/*
 * Writes, removes and reads shared bases and messages in a store of JSON nodes, and passes what it
 * reads to the receivers. A read answer travels from the store's callback through the dispatcher
 * into a queue of steps, from which update runs one at a time. Nothing is sent or read until Init
 * has seen a ready store. Each read remembers the system tag of its request, so answers for a
 * system the player has left are dropped. A check for a new base uses the same path, with a timer
 * in update as its fallback.
 */
#include "online/database.h"

#include <nlohmann/json.hpp>

#include "online/generate_id.h"
#include "online/store_paths.h"
#include "online/store_records.h"
#include "platform/log.h"

namespace online {
namespace {

// The shortest pause between two delivered steps. A system with 30 bases queues 31 steps, the last
// being the closing one, so at least 3 seconds pass between the first and the last.
constexpr double k_step_seconds = 0.1;

// The children of a node in the order the store sent them; none when the
// answer is not an object ("null" is an empty node).
std::optional<std::vector<std::pair<std::string, std::string>>> children_of(const std::string& text) {
    // The ordered type keeps the store's order, where the plain json type would sort the keys.
    // With exceptions turned off, a syntax error gives a discarded value, which is neither null
    // nor an object and so ends as nullopt below.
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    std::vector<std::pair<std::string, std::string>> out;
    if (j.is_null()) return out;
    if (!j.is_object()) return std::nullopt;
    // Each child is turned back into text because the record readers take text; a damaged child
    // can then be skipped without losing the others.
    for (auto it = j.begin(); it != j.end(); ++it) out.emplace_back(it.key(), it.value().dump());
    return out;
}

}  // namespace

database::database(store_transport& store, platform::main_thread_dispatcher& dispatcher,
                   database_receivers receivers)
    : m_store(store), m_dispatcher(dispatcher), m_receivers(std::move(receivers)) {}

void database::CheckDependencies() {
    m_store.check_dependencies([this](store_readiness r) {
        platform::log_info(platform::cat("store: dependency status: ", r.status));
        if (!r.ready)
            platform::log_error(platform::cat("store: not ready (", r.status, "); sharing stays off"));
        // Init is posted instead of called, so the state changes when the dispatcher runs its
        // queue and not inside the store's callback.
        m_dispatcher.post([this, ready = r.ready] { Init(ready); });
    });
}

void database::Init(bool ready) {
    // A repeated ready answer is ignored, so Ready is called at most once. An answer that is not
    // ready changes nothing, and a later check can still succeed.
    if (!ready || m_initialised) return;
    platform::log_info("Init Complete");
    m_initialised = true;
    if (m_receivers.Ready) m_receivers.Ready();
}

void database::EnterSystem() {
    // Requests still under way carry the old tag and are dropped when they arrive. A running base
    // check is not cancelled: its closing step never comes, so the timer in update answers it with
    // false.
    ++m_system_tag;
    m_steps.clear();  // deliveries of the old system
}

void database::deliver(std::function<void()> step) {
    m_steps.push_back(std::move(step));
}

void database::update(double now) {
    m_now = now;
    // Requests are finished before the dispatcher runs, so whatever their callbacks post by then
    // is handled in this same update.
    m_store.finish_requests();
    m_dispatcher.run_pending();
    // CheckBuildNewBase has no clock, so the deadline is set by the first update after it.
    if (m_check && !m_check_timer_armed) {
        m_check_deadline = now + place_check_seconds;
        m_check_timer_armed = true;
    }
    if (m_check && now >= m_check_deadline) {
        // Cleared before the receiver is called, so that the receiver may start a new check at
        // once and a late place_test finds nothing to answer.
        m_check = 0;
        if (m_receivers.CreateBaseAllow) m_receivers.CreateBaseAllow(false);
    }
    if (!m_steps.empty() && now >= m_next_step) {
        // The step is taken off the queue before it runs, because it may call a receiver that ends
        // up in EnterSystem, which clears the queue.
        auto step = std::move(m_steps.front());
        m_steps.pop_front();
        // Counted from now and not from the previous due time, so a long frame is not followed by
        // a burst of steps.
        m_next_step = now + k_step_seconds;
        step();
    }
}

void database::ShareBase(const BaseData& b) {
    if (!m_initialised || !b.base_info) return;
    const BaseInfo& info = *b.base_info;
    auto info_path = base_info_path(info.system_seed, info.base_id.value_or(""));
    auto blocks_path = base_blocks_path(info.system_seed, info.base_id.value_or(""));
    // Both paths are tested before the first write, so a malformed id cannot leave an info without
    // its blocks. The two are stored apart because LoadBasesforSystem reads the infos and LoadBase
    // the blocks.
    if (!info_path || !blocks_path) {
        platform::log_warning("store: base with a malformed id not shared");
        return;
    }
    m_store.write(*info_path, DatabaseBaseInfo_json(info));
    m_store.write(*blocks_path, DatabaseBaseData_json(b));
    platform::log_info("ShareBase!!!!!");
}

void database::RemoveBase(const BaseData& b) {
    if (!m_initialised || !b.base_info) return;
    const BaseInfo& info = *b.base_info;
    auto info_path = base_info_path(info.system_seed, info.base_id.value_or(""));
    auto blocks_path = base_blocks_path(info.system_seed, info.base_id.value_or(""));
    if (!info_path || !blocks_path) {
        platform::log_warning("store: remove of a base with a malformed id refused");
        return;
    }
    m_store.remove(*info_path);
    m_store.remove(*blocks_path);
}

void database::ReportBase(const BaseData& b) {
    if (!m_initialised || !b.base_info) return;
    // The path depends on the base id alone, so a second report of the same base goes to the same
    // place.
    auto path = base_report_path(b.base_info->base_id.value_or(""));
    if (!path) return;
    m_store.write(*path, BaseReport_json(*b.base_info));
}

void database::SendNewMessage(std::int32_t system_seed, const MessageData& data) {
    if (!m_initialised) return;
    auto path = message_path(system_seed, data.id.value_or(""));
    if (!path) {
        platform::log_warning("store: message with a malformed id not sent");
        return;
    }
    m_store.write(*path, MessageDateDatabase_json(data));
}

void database::RemoveMessage(std::int32_t system_seed, const MessageData& data) {
    if (!m_initialised) return;
    auto path = message_path(system_seed, data.id.value_or(""));
    if (!path) {
        platform::log_warning("store: remove of a message with a malformed id refused");
        return;
    }
    m_store.remove(*path);
}

void database::ReportOnMessage(std::int32_t system_seed, const MessageData& data) {
    if (!m_initialised) return;
    auto path = message_report_path(data.id.value_or(""));
    if (!path) return;
    // The report path holds just the message id, so the system seed is passed along for the body.
    m_store.write(*path, MessageReport_json(system_seed, data));
}

void database::LoadBasesforSystem(std::int32_t seed, bool check_base_pos) {
    if (!m_initialised) return;
    const int tag = m_system_tag;
    // The number of the check is captured with the request, so that place_test can tell an answer
    // to an older check from the current one. Zero marks a plain load for previews.
    const int check = check_base_pos ? m_check : 0;
    m_store.read(systems_path(seed), [this, seed, tag, check](store_answer a) {
        m_dispatcher.post([this, seed, tag, check, a = std::move(a)] {
            if (tag != m_system_tag) return;  // the player has left that system
            // No step is queued for an incomplete answer, so a base check that waits for it is
            // settled by the timer.
            if (!a.complete) {
                platform::log_error("error");
                return;
            }
            auto children = children_of(a.json);
            if (!children) {
                platform::log_warning(platform::cat("store: systems/", seed, ": not an object"));
                children.emplace();
            }
            // Shared ownership, because the steps run one by one long after this function has
            // returned and all have to add to the same list.
            auto collected = std::make_shared<std::vector<BaseInfo>>();
            const std::size_t count = children->size();
            for (const auto& child : *children) {
                const auto& key = child.first;
                const auto& body = child.second;
                // Key and body are captured by copy, as the list of children is gone by the time
                // the step runs.
                deliver([this, seed, tag, check, key, body, collected] {
                    if (tag != m_system_tag) return;
                    std::string error;
                    // The key is tested before the body is read. A bad key leaves the error text
                    // empty, which is how the warning below tells the two cases apart.
                    std::optional<BaseInfo> info = is_store_id(key, k_base_id_length)
                                                       ? read_DatabaseBaseInfo(body, error)
                                                       : std::nullopt;
                    if (!info) {
                        platform::log_warning(platform::cat("store: systems/", seed, "/", key, ": skipped: ",
                                                            error.empty() ? "malformed key" : error));
                        return;
                    }
                    info->base_id = key;
                    if (check)
                        collected->push_back(*info);
                    else if (m_receivers.LoadBasePrewiev)
                        m_receivers.LoadBasePrewiev(*info);
                });
            }
            // Steps run in the order they were queued, so every base has been collected or skipped
            // by the time this one tests the place. The logged count includes skipped children.
            // With 40 children the test comes at least 4 seconds after the first step, and if the
            // deadline passes earlier the answer is already false.
            deliver([this, tag, check, count, collected] {
                if (tag != m_system_tag) return;
                if (check) place_test(*collected, check);
                platform::log_info(platform::cat("SystemHasBases: ", count));
            });
        });
    });
}

void database::CheckBuildNewBase(std::int32_t system_seed, std::int32_t planet_seed,
                                 const platform::vec3& pos_on_planet) {
    // Each check gets a new number, and a newer check replaces the planet and position of an older
    // one, which then goes unanswered. If the store is not ready, the load below returns at once
    // and the timer answers false.
    m_check = ++m_checks_made;
    m_check_planet = planet_seed;
    m_check_pos = pos_on_planet;
    m_check_timer_armed = false;
    LoadBasesforSystem(system_seed, true);
}

void database::place_test(const std::vector<BaseInfo>& bases, int check) {
    if (check != m_check) return;  // the timer answered already, or a newer check runs
    m_check = 0;
    bool allow = true;
    for (const BaseInfo& b : bases) {
        if (b.planet != m_check_planet) continue;
        // A base without a position is treated as standing at the origin.
        const platform::vec3 p = b.base_pos ? b.base_pos->GetPos() : platform::vec3(0.0f);
        // The limit itself is allowed: only a base strictly nearer than max_base_dist on the same
        // planet blocks the place.
        if (glm::distance(m_check_pos, p) < max_base_dist) {
            allow = false;
            break;
        }
    }
    if (m_receivers.CreateBaseAllow) m_receivers.CreateBaseAllow(allow);
}

void database::LoadBase(const std::string& base_id, std::int32_t system_seed) {
    if (!m_initialised) return;
    platform::log_info(platform::cat("LoadBaseFromDatabase: ", base_id, " System: ", system_seed));
    auto path = base_blocks_path(system_seed, base_id);
    if (!path) return;
    const int tag = m_system_tag;
    m_store.read(*path, [this, base_id, tag, p = *path](store_answer a) {
        m_dispatcher.post([this, base_id, tag, p, a = std::move(a)] {
            // An incomplete answer ends here without calling the receiver, unlike an empty or
            // unreadable node.
            if (tag != m_system_tag || !a.complete) return;
            deliver([this, base_id, tag, p, json = a.json] {
                if (tag != m_system_tag) return;
                std::optional<std::vector<std::shared_ptr<BaseBlock>>> blocks;
                // An empty node and unreadable blocks both leave the list unset, and the receiver
                // is still called, so it must handle a base without blocks. Only the unreadable
                // case is logged.
                if (json != "null") {
                    std::string error;
                    blocks = read_DatabaseBaseData(json, error);
                    if (!blocks) platform::log_warning(platform::cat("store: ", p, ": skipped: ", error));
                }
                if (m_receivers.BaseLoadedFromDatabase) m_receivers.BaseLoadedFromDatabase(base_id, blocks);
            });
        });
    });
}

void database::GetMessagesForSystem(std::int32_t system_seed) {
    if (!m_initialised) return;
    const int tag = m_system_tag;
    m_store.read(messages_path(system_seed), [this, system_seed, tag](store_answer a) {
        // Messages share the step queue with bases, so they wait behind any base steps already
        // queued.
        m_dispatcher.post([this, system_seed, tag, a = std::move(a)] {
            if (tag != m_system_tag) return;
            if (!a.complete) {
                platform::log_error("error");
                return;
            }
            auto children = children_of(a.json);
            if (!children) children.emplace();
            const std::size_t count = children->size();
            for (const auto& child : *children) {
                const auto& key = child.first;
                const auto& body = child.second;
                deliver([this, system_seed, tag, key, body] {
                    if (tag != m_system_tag) return;
                    std::string error;
                    std::optional<MessageData> m = is_store_id(key, k_message_id_length)
                                                       ? read_MessageDateDatabase(body, error)
                                                       : std::nullopt;
                    if (!m) {
                        platform::log_warning(
                            platform::cat("store: messages/", system_seed, "/", key,
                                          ": skipped: ", error.empty() ? "malformed key" : error));
                        return;
                    }
                    // The id and the system come from the key and the request, and replace
                    // whatever the body gave for them.
                    m->id = key;
                    m->system_seed = system_seed;
                    if (m_receivers.LoadSystemMessage) m_receivers.LoadSystemMessage(*m);
                });
            }
            // This step needs no tag test, as it touches no state and only logs the count, skipped
            // messages included.
            deliver([count] { platform::log_info(platform::cat("SystemHasMessages: ", count)); });
        });
    });
}

}  // namespace online
