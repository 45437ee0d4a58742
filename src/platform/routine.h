#pragma once
// Routines: work that spans frames, written as C++20 coroutines.
//
//   routine build_pieces(mesh_generator& g) {
//       for (auto& p : g.queue) { g.build(p); co_await next_frame{}; }
//       co_await wait_seconds{0.5f};
//       co_await fade_in(g);  // a nested routine runs to its end first
//   }
//   handle = component.start_routine(build_pieces(*this));
//
// A routine runs synchronously from `start` up to its first co_await, then is
// resumed by the scheduler the scene owns:
//   next_frame{}       resumes in the routine pass of the next frame;
//   wait_seconds{s}    resumes in the first routine pass, in a later frame, whose
//                      game time is >= the time of the co_await + s;
//   end_of_frame{}     resumes after every on_late of the current frame (the
//                      next frame's when awaited from an end-of-frame routine).
// A routine started with an owner ends with it: once the owner's token dies
// its frame is destroyed without resuming. An exception escaping a routine is
// logged and ends that routine (a nested routine's exception reaches the
// routine awaiting it first). Only the awaitables above may be co_awaited.
// Threads: main thread only.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct wait_seconds {
    float seconds = 0.0f;
};
struct next_frame {};
struct end_of_frame {};

namespace detail {
// What a suspended routine waits for; shared by every frame of one nested chain.
struct routine_state {
    enum class wait { none, next_frame, seconds, end_of_frame };
    std::coroutine_handle<> current;  // innermost suspended frame
    wait waiting = wait::none;
    double until = 0.0;        // game time, for wait::seconds
    uint64_t since_frame = 0;  // frame of the co_await
    uint64_t since_pass = 0;   // scheduler pass of the co_await
    bool stopped = false;
    bool finished = false;
    bool has_owner = false;
    std::weak_ptr<const int> owner;  // the routine ends when this dies, if has_owner
    bool orphaned() const { return has_owner && owner.expired(); }
    double now = 0.0;  // scheduler clock, copied in before each resume
    uint64_t frame = 0;
    uint64_t pass = 0;
};
}  // namespace detail

class routine {
public:
    struct promise_type;
    using handle_type = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::routine_state* state = nullptr;
        std::coroutine_handle<> continuation;  // the awaiting routine, when nested
        std::exception_ptr error;

        routine get_return_object() { return routine(handle_type::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct final_awaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(handle_type h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        final_awaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct wait_awaiter {
            detail::routine_state* state;
            detail::routine_state::wait kind;
            double until;
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) noexcept {
                state->current = h;
                state->waiting = kind;
                state->until = until;
                state->since_frame = state->frame;
                state->since_pass = state->pass;
            }
            void await_resume() noexcept {}
        };
        wait_awaiter await_transform(wait_seconds w) {
            const double s = w.seconds > 0.0f ? double(w.seconds) : 0.0;  // NaN and negatives wait one frame
            return {state, detail::routine_state::wait::seconds, state->now + s};
        }
        wait_awaiter await_transform(next_frame) {
            return {state, detail::routine_state::wait::next_frame, 0.0};
        }
        wait_awaiter await_transform(end_of_frame) {
            return {state, detail::routine_state::wait::end_of_frame, 0.0};
        }

        struct nested_awaiter {
            handle_type child;
            detail::routine_state* state;
            bool await_ready() noexcept { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
                child.promise().state = state;
                child.promise().continuation = parent;
                state->current = child;
                return child;
            }
            void await_resume() {
                if (child && child.promise().error) std::rethrow_exception(child.promise().error);
            }
        };
        // The awaited routine is kept alive by the awaiting frame's temporary.
        nested_awaiter await_transform(routine&& r) { return {r.m_handle, state}; }
        nested_awaiter await_transform(routine& r) { return {r.m_handle, state}; }
    };

    routine() = default;
    routine(routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    routine& operator=(routine&& o) noexcept {
        if (this != &o) {
            reset();
            m_handle = o.m_handle;
            o.m_handle = {};
        }
        return *this;
    }
    routine(const routine&) = delete;
    routine& operator=(const routine&) = delete;
    ~routine() { reset(); }

    bool valid() const { return static_cast<bool>(m_handle); }

private:
    friend class routine_scheduler;
    explicit routine(handle_type h) : m_handle(h) {}
    void reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    handle_type m_handle;
};

// Names one started routine. Reads as not running once it finished, failed,
// was stopped or its owner died. Copyable; holds no ownership.
class routine_handle {
public:
    routine_handle() = default;
    bool running() const;
    // The routine never resumes again; its frame is freed by the scheduler's
    // next pass. Safe from inside the routine itself.
    void stop();

private:
    friend class routine_scheduler;
    explicit routine_handle(std::weak_ptr<detail::routine_state> s) : m_state(std::move(s)) {}
    std::weak_ptr<detail::routine_state> m_state;
};

class routine_scheduler {
public:
    routine_scheduler() = default;
    ~routine_scheduler();
    routine_scheduler(const routine_scheduler&) = delete;
    routine_scheduler& operator=(const routine_scheduler&) = delete;

    // Runs `r` up to its first co_await; `label` names it in the log.
    routine_handle start(routine r, std::string label = {});
    // As start, but the routine ends when `owner` dies; with a dead owner it
    // never runs.
    routine_handle start_owned(routine r, std::weak_ptr<const int> owner, std::string label = {});

    // Clock of the frame about to run passes: game time and frame number.
    void begin_frame(double now, uint64_t frame);
    // Resumes routines waiting for next_frame or for their seconds.
    void run_update();
    // Resumes routines waiting for the end of the frame.
    void run_end_of_frame();
    // Frees the frames of finished, stopped and orphaned routines.
    void purge();
    void stop_all();

    // Routines not yet finished (stopped or orphaned ones until the next purge).
    size_t count() const { return m_entries.size(); }

private:
    struct entry {
        routine top;
        std::shared_ptr<detail::routine_state> state;
        bool resuming = false;
        std::string label;
    };
    routine_handle launch(routine r, std::weak_ptr<const int> owner, bool has_owner, std::string label);
    void resume(entry& e);
    void run_pass(detail::routine_state::wait kind);

    std::vector<std::unique_ptr<entry>> m_entries;
    double m_now = 0.0;
    uint64_t m_frame = 0;
    uint64_t m_pass = 0;
    int m_depth = 0;  // passes in progress; purging waits until none is
};

}  // namespace platform
