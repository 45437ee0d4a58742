/*
 * Runs coroutines in passes over a list of entries, each pairing the outermost coroutine with a
 * state block shared by its nested chain. Launching resumes the body at once; when it suspends,
 * the awaiter records in that block what it waits for and when. Later passes compare the record
 * with the clock given to begin_frame and resume what is due. Stopping or losing an owner just
 * marks an entry, and its frame is destroyed in a purge outside any pass. begin_frame must
 * therefore come before a frame's passes.
 */
#include "platform/routine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log.h"

namespace platform {

// The scheduler's entry holds the state, so once that entry is freed the lock fails and the handle
// reads as not running.
bool routine_handle::running() const {
    const auto s = m_state.lock();
    return s && !s->stopped && !s->finished && !s->orphaned();
}

void routine_handle::stop() {
    if (const auto s = m_state.lock()) s->stopped = true;
}

routine_scheduler::~routine_scheduler() {
    stop_all();
}

routine_handle routine_scheduler::start(routine r, std::string label) {
    return launch(std::move(r), {}, false, std::move(label));
}

routine_handle routine_scheduler::start_owned(routine r, std::weak_ptr<const int> owner, std::string label) {
    if (owner.expired()) return {};  // the frame is freed with `r`, never run
    return launch(std::move(r), std::move(owner), true, std::move(label));
}

routine_handle routine_scheduler::launch(routine r, std::weak_ptr<const int> owner, bool has_owner,
                                         std::string label) {
    if (!r.valid()) {
        log_warning(cat("routine '", label, "': started without a body; ignored"));
        return {};
    }
    auto e = std::make_unique<entry>();
    e->label = std::move(label);
    e->state = std::make_shared<detail::routine_state>();
    // An empty weak_ptr also reads as expired, so this flag is what tells a routine without an
    // owner from an orphaned one.
    e->state->has_owner = has_owner;
    e->state->owner = std::move(owner);
    e->state->current = r.m_handle;
    // Must be set before the first resume, because the awaiters read the clock and record their
    // wait through this pointer.
    r.m_handle.promise().state = e->state.get();
    e->top = std::move(r);
    routine_handle handle(e->state);
    // Entries are allocated one by one, so this reference holds even if the body starts more
    // routines and m_entries reallocates.
    entry& ref = *e;
    m_entries.push_back(std::move(e));
    resume(ref);
    return handle;
}

void routine_scheduler::begin_frame(double now, uint64_t frame) {
    m_now = now;
    m_frame = frame;
}

void routine_scheduler::resume(entry& e) {
    auto& s = *e.state;
    s.waiting = detail::routine_state::wait::none;
    s.now = m_now;
    s.frame = m_frame;
    s.pass = m_pass;
    // Keeps a nested pass from re-entering this coroutine and a purge from destroying its frame
    // while it runs.
    e.resuming = true;
    // Enters the innermost frame directly; when a nested routine ends, its final awaiter hands
    // control to the routine awaiting it.
    s.current.resume();
    e.resuming = false;
    const auto& promise = e.top.m_handle.promise();
    if (e.top.m_handle.done()) {
        s.finished = true;
        if (promise.error) {
            try {
                std::rethrow_exception(promise.error);
            } catch (const std::exception& ex) {
                log_error(cat("routine '", e.label, "' failed: ", ex.what()));
            } catch (...) {
                log_error(cat("routine '", e.label, "' failed with an unknown exception"));
            }
        }
    } else if (s.waiting == detail::routine_state::wait::none) {
        // Unreachable with the awaitables routine accepts; kept as a guard.
        log_error(cat("routine '", e.label, "' suspended without a wait; ended"));
        s.finished = true;
    }
}

void routine_scheduler::run_pass(detail::routine_state::wait kind) {
    using wait = detail::routine_state::wait;
    ++m_pass;
    ++m_depth;
    // Routines started during the pass wait for the next one.
    const size_t n = m_entries.size();
    for (size_t i = 0; i < n; ++i) {
        entry& e = *m_entries[i];
        auto& s = *e.state;
        if (s.finished || s.stopped || e.resuming || s.orphaned()) continue;
        bool due = false;
        if (kind == wait::end_of_frame) {
            // A wait made during this pass carries its number and is not due until a later one.
            due = s.waiting == wait::end_of_frame && s.since_pass < m_pass;
        } else if (s.waiting == wait::next_frame) {
            due = s.since_frame < m_frame;
        } else if (s.waiting == wait::seconds) {
            // A 0.5 s wait begun at time 2.0 is due once the clock reads 2.5. The frame test makes
            // a zero wait last until a later frame.
            due = s.since_frame < m_frame && m_now >= s.until;
        }
        if (due) resume(e);
    }
    --m_depth;
    if (m_depth == 0) purge();
}

void routine_scheduler::run_update() {
    run_pass(detail::routine_state::wait::next_frame);
}

void routine_scheduler::run_end_of_frame() {
    run_pass(detail::routine_state::wait::end_of_frame);
}

void routine_scheduler::purge() {
    if (m_depth > 0) return;
    // Destroying a frame runs its locals' destructors, which may start or stop
    // routines; move the dead ones out first so m_entries stays consistent.
    std::vector<std::unique_ptr<entry>> dead;
    auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        return !(e->state->finished || e->state->stopped || e->state->orphaned()) || e->resuming;
    });
    std::move(keep, m_entries.end(), std::back_inserter(dead));
    m_entries.erase(keep, m_entries.end());
    for (auto& e : dead) e->state->finished = true;
    // A purge reached from a destructor below now returns at once instead of nesting.
    ++m_depth;
    dead.clear();
    --m_depth;
}

void routine_scheduler::stop_all() {
    // A routine that calls this on itself is still resuming, so it outlives this purge and is
    // freed by a later one.
    for (auto& e : m_entries) e->state->stopped = true;
    purge();
}

}  // namespace platform
