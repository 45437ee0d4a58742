#pragma once
// State machine over an animation_player: each state plays a clip, and
// transitions fire on triggers, bool flags and an optional exit time.
// Enough for a panel's show/hide and a character's idle/walk/swim.
//
// Each update takes at most one transition: any-state transitions first (in
// the order added), then those from the current state. A trigger stays set
// until a transition that names it is taken, or until reset_trigger.
// Threads: main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace platform {

struct animator_state {
    std::string name;
    std::string clip;  // played on the object's animation_player on entry; empty plays nothing
};

struct animator_condition {
    enum class kind { trigger, is_true, is_false };
    kind what = kind::trigger;
    std::string parameter;
};

struct animator_transition {
    std::string from;  // empty: from any state other than `to`
    std::string to;
    std::vector<animator_condition> conditions;  // all must hold
    // Normalised time of the current state (1 = its clip played once) that
    // must have passed; a state without a clip counts seconds.
    std::optional<float> exit_time;
};

class animator : public component {
public:
    // Entered at on_start.
    std::string default_state;

    void add_state(animator_state state);
    void add_transition(animator_transition transition);

    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool trigger_set(std::string_view name) const;
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;

    const std::string& current_state() const { return m_current; }
    // Enters a state now, whatever the transitions say. False for unknown names.
    bool enter(std::string_view state);
    float state_normalized_time() const;

    void on_start() override;
    void on_update(float dt) override;

private:
    struct parameter {
        std::string name;
        bool value = false;
        bool is_trigger = false;
    };
    parameter* find(std::string_view name);
    const parameter* find(std::string_view name) const;
    parameter& touch(std::string_view name, bool is_trigger);
    bool holds(const animator_transition& t) const;
    const animator_state* state(std::string_view name) const;

    std::vector<animator_state> m_states;
    std::vector<animator_transition> m_transitions;
    std::vector<parameter> m_parameters;
    std::string m_current;
    float m_state_seconds = 0.0f;
};

}  // namespace platform
