/*
 * Runs a state machine that picks which clip an object's animation_player plays. Callers set named
 * flags and triggers; on_update then looks for the first transition that holds, clears its
 * triggers and passes its target to enter, which switches state and starts the clip. States,
 * transitions and parameters refer to each other by name and are looked up at each use.
 * Transitions should be added before parameters are set, or the first set logs a warning.
 */
#include "platform/animator.h"

#include <algorithm>

#include "platform/animation.h"
#include "platform/log.h"

namespace platform {

// Replacing the current state does not start its new clip; that waits for the next enter.
void animator::add_state(animator_state s) {
    for (animator_state& existing : m_states) {
        if (existing.name == s.name) {
            existing = std::move(s);
            return;
        }
    }
    m_states.push_back(std::move(s));
}

void animator::add_transition(animator_transition t) {
    m_transitions.push_back(std::move(t));
}

animator::parameter* animator::find(std::string_view name) {
    for (parameter& p : m_parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const animator::parameter* animator::find(std::string_view name) const {
    return const_cast<animator*>(this)->find(name);
}

// Creates the parameter as false on first use, so the typo warning comes once per name. The
// reference points into m_parameters and lasts only until another is added; callers write through
// it at once.
animator::parameter& animator::touch(std::string_view name, bool is_trigger) {
    if (parameter* p = find(name)) return *p;
    // A name no transition uses is almost always a typo in the caller.
    const bool used =
        std::any_of(m_transitions.begin(), m_transitions.end(), [&](const animator_transition& t) {
            return std::any_of(t.conditions.begin(), t.conditions.end(),
                               [&](const animator_condition& c) { return c.parameter == name; });
        });
    if (!used)
        log_warning(cat("animator on '", owner().name(), "': no transition uses ",
                        is_trigger ? "trigger" : "flag", " '", name, "'"));
    m_parameters.push_back({std::string(name), false, is_trigger});
    return m_parameters.back();
}

void animator::set_trigger(std::string_view name) {
    touch(name, true).value = true;
}

void animator::reset_trigger(std::string_view name) {
    if (parameter* p = find(name)) p->value = false;
}

bool animator::trigger_set(std::string_view name) const {
    const parameter* p = find(name);
    return p && p->value;
}

void animator::set_bool(std::string_view name, bool value) {
    touch(name, false).value = value;
}

bool animator::get_bool(std::string_view name) const {
    const parameter* p = find(name);
    return p && p->value;
}

const animator_state* animator::state(std::string_view name) const {
    for (const animator_state& s : m_states)
        if (s.name == name) return &s;
    return nullptr;
}

// Falls back to seconds in the state when there is no clip or player, or the player's current clip
// is a different one.
float animator::state_normalized_time() const {
    const animator_state* s = state(m_current);
    if (s && !s->clip.empty()) {
        if (const auto* player = owner().get<animation_player>(); player && player->current_clip() == s->clip)
            return player->normalized_time();
    }
    return m_state_seconds;
}

bool animator::enter(std::string_view name) {
    const animator_state* s = state(name);
    if (!s) {
        log_warning(cat("animator on '", owner().name(), "': no state '", name, "'"));
        return false;
    }
    // State and clock are set before play, so code that play reaches already sees the new state.
    m_current = s->name;
    m_state_seconds = 0.0f;
    if (!s->clip.empty()) {
        if (auto* player = owner().get<animation_player>())
            player->play(s->clip);
        else
            log_warning(
                cat("animator on '", owner().name(), "': state '", s->name, "' needs an animation_player"));
    }
    return true;
}

// Parameters never set read as false, so is_false holds for them. Without conditions or exit time
// the transition holds at once.
bool animator::holds(const animator_transition& t) const {
    if (t.exit_time && state_normalized_time() < *t.exit_time) return false;
    for (const animator_condition& c : t.conditions) {
        const bool v = get_bool(c.parameter);  // triggers read the same way
        if (c.what == animator_condition::kind::is_false ? v : !v) return false;
    }
    return true;
}

void animator::on_start() {
    // A state entered before the start is kept.
    if (m_current.empty() && !default_state.empty()) enter(default_state);
}

void animator::on_update(float dt) {
    if (m_current.empty()) return;
    if (dt > 0.0f) m_state_seconds += dt;
    // The any-state pass skips transitions into the current state; otherwise a flag left true
    // would restart it every frame.
    const animator_transition* taken = nullptr;
    for (const animator_transition& t : m_transitions)
        if (t.from.empty() && t.to != m_current && holds(t)) {
            taken = &t;
            break;
        }
    if (!taken)
        for (const animator_transition& t : m_transitions)
            if (t.from == m_current && holds(t)) {
                taken = &t;
                break;
            }
    if (!taken) return;
    // Copied: entering a state plays a clip whose events may add transitions.
    const animator_transition t = *taken;
    // Cleared before enter, so a trigger set again while the state is entered survives for a later
    // update.
    for (const animator_condition& c : t.conditions)
        if (c.what == animator_condition::kind::trigger) reset_trigger(c.parameter);
    enter(t.to);
}

}  // namespace platform
