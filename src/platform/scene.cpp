// Scene objects, components, lifecycle and the frame step. Pose math lives in
// scene_transform.cpp, cloning and templates in scene_clone.cpp.

#include "platform/scene.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace platform {

namespace {

// Lists a parent before its children, which is also the order in which destroy() runs their hooks.
void subtree(object& o, std::vector<object*>& out) {
    out.push_back(&o);
    for (object* child : o.children()) subtree(*child, out);
}

}  // namespace

void detail::log_hook_failure(const component& c, const char* hook, const char* what) {
    // A null `what` stands for an exception that carries no message.
    if (what)
        log_error(cat("object '", c.owner().name(), "': ", hook, " failed: ", what));
    else
        log_error(cat("object '", c.owner().name(), "': ", hook, " failed with an unknown exception"));
}

// --- component -----------------------------------------------------------

scene& component::owner_scene() const {
    return m_owner->owner_scene();
}

bool component::active() const {
    return m_enabled && alive() && m_owner && m_owner->active_in_hierarchy();
}

void component::set_enabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // Before on_create only the flag is recorded; attach() brings the hooks into line afterwards.
    if (m_created) refresh_enabled();
}

// Compares the wanted state with the last hook called, so on_enable and on_disable alternate
// however often this runs. The flag changes before the hook does its work, so a component that
// disables itself inside on_enable gets its on_disable straight away.
void component::refresh_enabled() {
    const bool want = active();
    if (want && !m_enable_called) {
        m_enable_called = true;
        call_guarded(*this, "on_enable", [&] { on_enable(); });
        // Disabling and enabling again before the start can queue a component twice; run_starts()
        // skips the second entry through m_started.
        if (!m_started) m_owner->owner_scene().queue_start(*this);
    } else if (!want && m_enable_called) {
        m_enable_called = false;
        call_guarded(*this, "on_disable", [&] { on_disable(); });
    }
}

routine_handle component::start_routine(routine r) {
    // Tied to the component's own token, so removing the component ends the routine, while
    // disabling it does not by itself.
    return owner_scene().routines().start_owned(std::move(r), token(), m_owner->name());
}

// --- object --------------------------------------------------------------

object::object(scene& s, std::string name) : m_scene(&s), m_name(std::move(name)) {}

object::~object() = default;

void object::set_layer(int layer) {
    if (layer < 0 || layer > 31) {
        log_error(cat("object '", m_name, "': layer ", layer, " is outside 0..31; kept ", m_layer));
        return;
    }
    m_layer = layer;
}

bool object::active_in_hierarchy() const {
    return m_active_in_hierarchy && !m_destroyed;
}

void object::set_active(bool active) {
    if (m_active == active || m_destroyed) return;
    m_active = active;
    refresh_hierarchy();
}

void object::refresh_hierarchy() {
    // Flags first for the whole subtree, hooks after: an on_disable that looks
    // at a child must already see the child inactive.
    std::vector<object*> changed;
    std::vector<object*> stack{this};
    while (!stack.empty()) {
        object* o = stack.back();
        stack.pop_back();
        const bool now =
            !o->m_destroyed && o->m_active && (!o->m_parent || o->m_parent->m_active_in_hierarchy);
        // Descendants depend on this flag and their own, so if it did not change nothing below did
        // either. Activating a child under an inactive parent stops here without any hook.
        if (now == o->m_active_in_hierarchy) continue;
        o->m_active_in_hierarchy = now;
        changed.push_back(o);
        // Pushed in reverse so that the stack pops children in their listed order.
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) stack.push_back(*it);
    }
    for (object* o : changed) {
        // The size is read anew each round because a hook may add components to this object.
        for (size_t i = 0; i < o->m_slots.size(); ++i) {
            component* c = o->m_slots[i].c.get();
            if (c->alive() && c->m_created) c->refresh_enabled();
        }
    }
}

void object::set_parent(object* parent, bool keep_world) {
    if (m_destroyed || parent == m_parent) return;
    if (parent) {
        // A cycle would make every walk up the parent chain endless, so it is refused before
        // anything is detached.
        if (parent == this || parent->is_descendant_of(*this)) {
            log_error(cat("object '", m_name, "': cannot become a child of '", parent->name(),
                          "', which is itself or below it"));
            return;
        }
        // attach_to() would turn the object into a root in this case; checking here leaves it
        // where it was.
        if (parent->m_scene != m_scene || parent->m_destroyed) {
            log_error(cat("object '", m_name, "': cannot become a child of '", parent->name(),
                          "', which is destroyed or in another scene"));
            return;
        }
    }
    // Must be read before detaching, while the old parent still contributes to it.
    const mat4 world = local_to_world();
    m_scene->detach(*this);
    m_scene->attach_to(*this, parent);
    if (keep_world) {
        // Solves parent * local = world for the local matrix. With a parent moved to x = 5 and no
        // rotation or scale, an object at world x = 7 gets local x = 2.
        set_local_matrix(parent ? parent->world_to_local() * world : world);
    } else {
        mark_pose_dirty();
    }
    // Runs after the links are final, since the new parent may be inactive and the hooks should
    // see the new hierarchy.
    refresh_hierarchy();
}

object* object::find_child(std::string_view name) const {
    for (object* child : m_children) {
        if (child->m_name == name) return child;
    }
    return nullptr;
}

// Walks one name per level and takes the first child that matches, without trying a later sibling
// of the same name if the rest of the path fails. Empty parts find nothing, so "a//b" and "a/"
// both give null.
object* object::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const object* at = this;
    while (at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty()) return nullptr;
        at = at->find_child(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<object*>(at);
}

// Strict: an object is not its own descendant, which is why set_parent() tests for itself
// separately.
bool object::is_descendant_of(const object& ancestor) const {
    for (const object* o = m_parent; o; o = o->m_parent) {
        if (o == &ancestor) return true;
    }
    return false;
}

std::vector<component*> object::components() const {
    std::vector<component*> out;
    for (const slot& s : m_slots) {
        if (s.c->alive()) out.push_back(s.c.get());
    }
    return out;
}

// Takes ownership and puts the component in its slot before any hook, so on_create already finds
// it on the object. With `notify` false no hook runs, and the caller has to run on_create and
// refresh the enabled state itself.
component& object::attach(std::unique_ptr<component> c, std::type_index type, cloner copy, bool notify) {
    component& ref = *c;
    ref.m_owner = this;
    ref.m_started = false;
    ref.m_enable_called = false;
    ref.m_created = false;
    m_slots.push_back(slot{std::move(c), type, copy});
    if (m_destroyed) {
        // Added during this object's own destruction: dead on arrival, freed with it.
        log_error(cat("object '", m_name, "': component added to a destroyed object; it never runs"));
        ref.kill_token();
        return ref;
    }
    if (notify) {
        m_scene->call_create(ref);
        // on_create may remove its own component; the reference still holds, because storage is
        // not released until free_dead().
        if (ref.alive()) ref.refresh_enabled();
    }
    return ref;
}

void object::remove(component& c) {
    if (c.m_owner != this || !c.alive()) return;
    // The hooks run now, but the slot stays until free_dead(), so loops over m_slots keep their
    // indices. The flag below lists each object once however many components it loses.
    m_scene->retire(c);
    if (!m_has_dead_components) {
        m_has_dead_components = true;
        m_scene->m_dirty_objects.push_back(this);
    }
}

routine_handle object::start_routine(routine r) {
    return m_scene->routines().start_owned(std::move(r), token(), m_name);
}

// --- scene: objects ------------------------------------------------------

scene::scene() {
    m_time.fixed_delta = m_fixed_step;
}

scene::~scene() {
    // A copy, because destroy() takes each root out of m_roots. A hook may destroy another root in
    // the list; its pointer stays good until free_dead(), and destroying it again does nothing.
    const std::vector<object*> roots = m_roots;
    for (object* o : roots) destroy(*o);
    m_routines.stop_all();
    free_dead();
}

object& scene::make_object(std::string name, object* parent) {
    m_objects.push_back(std::unique_ptr<object>(new object(*this, std::move(name))));
    object& o = *m_objects.back();
    o.m_index = m_objects.size() - 1;
    o.m_pose_stamp = next_pose_stamp();
    ++m_live_count;
    attach_to(o, parent);
    // Set directly rather than through refresh_hierarchy(), as a new object has no components to
    // notify and no children.
    o.m_active_in_hierarchy = !o.m_parent || o.m_parent->m_active_in_hierarchy;
    return o;
}

object& scene::create(std::string name, object* parent) {
    return make_object(std::move(name), parent);
}

// Links one way only: `o` must already be out of its old list, or it would end up in two.
void scene::attach_to(object& o, object* parent) {
    if (parent && (parent->m_scene != this || parent->m_destroyed)) {
        log_error(cat("object '", o.name(), "': parent '", parent->name(),
                      "' is destroyed or in another scene; made a root instead"));
        parent = nullptr;
    }
    o.m_parent = parent;
    if (parent) {
        parent->m_children.push_back(&o);
    } else {
        m_roots.push_back(&o);
    }
}

void scene::detach(object& o) {
    auto& list = o.m_parent ? o.m_parent->m_children : m_roots;
    const auto it = std::find(list.begin(), list.end(), &o);
    if (it != list.end()) list.erase(it);
    o.m_parent = nullptr;
}

// Runs just the closing hooks whose opening hooks were called: on_disable after on_enable,
// on_destroy after on_create. The token dies last, so the component still counts as alive inside
// its own hooks.
void scene::retire(component& c) {
    if (c.m_enable_called) {
        c.m_enable_called = false;
        call_guarded(c, "on_disable", [&] { c.on_disable(); });
    }
    if (c.m_created) call_guarded(c, "on_destroy", [&] { c.on_destroy(); });
    c.kill_token();
}

void scene::call_create(component& c) {
    // Set before the hook, so a set_enabled() call inside on_create is acted on at once.
    c.m_created = true;
    call_guarded(c, "on_create", [&] { c.on_create(); });
}

// Takes a whole subtree out of play at once but keeps its memory until free_dead(), so loops and
// references up the call stack stay valid. A second call on the same object does nothing.
void scene::destroy(object& o) {
    if (o.m_scene != this || o.m_destroyed) return;
    // Just the top object is unlinked; links inside the subtree remain for the hooks to follow.
    detach(o);
    std::vector<object*> doomed;
    subtree(o, doomed);
    // Everything leaves the lookups before the first hook runs.
    for (object* d : doomed) {
        d->m_destroyed = true;
        d->m_active_in_hierarchy = false;
        --m_live_count;
    }
    m_has_dead_objects = true;
    for (object* d : doomed) {
        for (size_t i = 0; i < d->m_slots.size(); ++i) {
            component* c = d->m_slots[i].c.get();
            // Skips components removed earlier and those a hook adds to a destroyed object, which
            // attach() marks dead.
            if (c->alive()) retire(*c);
        }
    }
    // Done after the last hook, so no object of the subtree loses its token while a sibling's or
    // child's hooks still run.
    for (object* d : doomed) d->kill_token();
}

void scene::destroy_after(object& o, float seconds) {
    if (o.m_scene != this || o.m_destroyed) return;
    const double delay = seconds > 0.0f ? double(seconds) : 0.0;  // NaN too
    // Counts scaled game time, so a time scale of 0 holds it back. Two seconds asked for at time
    // 10 fall due at the end of the first step whose time is at least 12; zero asked for in
    // on_update falls due at the end of that same step.
    m_timed_destroys.emplace_back(weak<object>(o), m_time.time + delay);
}

// One leading slash is optional, so "/a/b" and "a/b" mean the same. Only the first root with a
// matching name is searched.
object* scene::find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    if (first.empty()) return nullptr;
    for (object* root : m_roots) {
        if (root->name() != first) continue;
        if (slash == std::string_view::npos) return root;
        return root->find(path.substr(slash + 1));
    }
    return nullptr;
}

// --- scene: frame --------------------------------------------------------

void scene::add_system(scene_system& s) {
    if (std::find(m_systems.begin(), m_systems.end(), &s) == m_systems.end()) m_systems.push_back(&s);
}

void scene::remove_system(scene_system& s) {
    const auto it = std::find(m_systems.begin(), m_systems.end(), &s);
    if (it == m_systems.end()) return;
    // Erasing now would shift the systems after this one and make the running loop skip one, so
    // the slot is blanked instead.
    if (m_systems_iterating > 0) {
        *it = nullptr;  // compacted once the loop is done
    } else {
        m_systems.erase(it);
    }
}

void scene::set_fixed_step(float seconds) {
    // Written as a negated range so that NaN is refused too.
    if (!(seconds >= 0.001f && seconds <= 1.0f)) {
        log_error(cat("fixed step ", seconds, " s is outside 0.001..1 s; kept ", m_fixed_step));
        return;
    }
    m_fixed_step = seconds;
    m_time.fixed_delta = seconds;
}

void scene::set_max_fixed_steps(int steps) {
    m_max_fixed_steps = std::max(steps, 1);
}

void scene::set_time_scale(float scale) {
    // Negative and NaN scales become 0, which stops game time; on_update still runs, with a delta
    // of 0.
    m_time.time_scale = scale > 0.0f ? scale : 0.0f;
}

void scene::queue_start(component& c) {
    m_pending_start.emplace_back(c);
}

void scene::run_starts() {
    // Components made by an on_start start in the same round.
    while (!m_pending_start.empty()) {
        std::vector<weak<component>> batch;
        // Swapped out so that queue_start() calls made by on_start fill a fresh list and do not
        // disturb this loop.
        batch.swap(m_pending_start);
        for (const auto& w : batch) {
            component* c = w.get();
            // An inactive one is queued again when it is next enabled.
            if (!c || c->m_started || !c->active()) continue;
            // Set before the hook, so a duplicate entry in the queue is passed over.
            c->m_started = true;
            call_guarded(*c, "on_start", [&] { c->on_start(); });
        }
    }
}

template <class Fn>
void scene::for_each_running(Fn&& fn) {
    // Index loops over sizes taken now: what callbacks create waits for the
    // next pass, what they destroy is skipped, and nothing is freed meanwhile.
    const size_t objects = m_objects.size();
    for (size_t i = 0; i < objects; ++i) {
        object* o = m_objects[i].get();
        if (!o->active_in_hierarchy()) continue;
        const size_t slots = o->m_slots.size();
        for (size_t j = 0; j < slots; ++j) {
            component* c = o->m_slots[j].c.get();
            // A component that was enabled but has not had its on_start yet gets no frame
            // callbacks.
            if (!c->m_started || !c->active()) continue;
            fn(*c);
        }
    }
}

// Advances the clock, then runs starts, fixed steps, updates, late updates and end-of-frame work
// in that order. Destroyed things keep their storage until the free_dead() at the end, which lets
// hooks destroy anything during the step.
void scene::step(float frame_delta) {
    // Catches NaN as well as negative deltas, so time does not run backwards.
    if (!(frame_delta >= 0.0f)) frame_delta = 0.0f;
    m_time.unscaled_delta = frame_delta;
    m_time.delta = frame_delta * m_time.time_scale;
    m_time.time += m_time.delta;
    m_time.unscaled_time += frame_delta;
    m_time.fixed_delta = m_fixed_step;
    ++m_time.frame_count;
    m_routines.begin_frame(m_time.time, m_time.frame_count);

    // Systems added by a callback are reached in the same loop because the size is read each
    // round. Slots blanked by remove_system() are dropped when the outermost loop ends.
    auto each_system = [&](auto&& fn) {
        ++m_systems_iterating;
        for (size_t i = 0; i < m_systems.size(); ++i) {
            if (m_systems[i]) fn(*m_systems[i]);
        }
        if (--m_systems_iterating == 0) std::erase(m_systems, nullptr);
    };

    run_starts();
    // Held for the whole step, so a hook that calls set_fixed_step() changes the stepping from the
    // next step on.
    const float fixed = m_fixed_step;
    m_fixed_accumulator += m_time.delta;
    // With a fixed step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the
    // next frame.
    for (int steps = 0; m_fixed_accumulator >= fixed; ++steps) {
        // With a limit of 4, a step of 0.02 and 0.13 accumulated, four steps leave 0.05, and the
        // remainder kept is 0.01.
        if (steps == m_max_fixed_steps) {
            // Dropping the backlog keeps a slow frame from making the next slower.
            m_fixed_accumulator = std::fmod(m_fixed_accumulator, double(fixed));
            break;
        }
        for_each_running([&](component& c) { call_guarded(c, "on_fixed", [&] { c.on_fixed(fixed); }); });
        each_system([&](scene_system& s) { s.after_fixed(fixed); });
        m_fixed_accumulator -= fixed;
    }
    // Lets components created during the fixed steps start in time for this frame's on_update.
    run_starts();

    const float dt = m_time.delta;
    for_each_running([&](component& c) { call_guarded(c, "on_update", [&] { c.on_update(dt); }); });
    m_routines.run_update();
    each_system([&](scene_system& s) { s.after_update(dt); });
    for_each_running([&](component& c) { call_guarded(c, "on_late", [&] { c.on_late(dt); }); });
    m_routines.run_end_of_frame();
    each_system([](scene_system& s) { s.end_of_frame(); });

    if (!m_timed_destroys.empty()) {
        // Collected first and destroyed after, because hooks run by destroy() may call
        // destroy_after() and grow m_timed_destroys while it is being filtered.
        std::vector<std::pair<weak<object>, double>> due;
        std::erase_if(m_timed_destroys, [&](const auto& entry) {
            if (!entry.first) return true;
            if (m_time.time < entry.second) return false;
            due.push_back(entry);
            return true;
        });
        for (const auto& entry : due) {
            // Looked up again here, since destroying an earlier entry may have taken this object
            // with it.
            if (object* o = entry.first.get()) destroy(*o);
        }
    }
    free_dead();
}

// Moves everything dead out of the scene's lists before running any destructor of an object or
// component, so a destructor that reaches back into the scene finds those lists consistent. Must
// not run while hooks or loops over the objects are in progress.
void scene::free_dead() {
    // Frames of routines owned by the dead go first: their locals may point
    // into the objects freed below.
    m_routines.purge();
    std::vector<std::unique_ptr<component>> components;
    for (object* o : m_dirty_objects) {
        o->m_has_dead_components = false;
        if (o->m_destroyed) continue;  // freed whole below
        std::erase_if(o->m_slots, [&](object::slot& s) {
            if (s.c->alive()) return false;
            components.push_back(std::move(s.c));
            return true;
        });
    }
    m_dirty_objects.clear();
    std::vector<std::unique_ptr<object>> objects;
    if (m_has_dead_objects) {
        m_has_dead_objects = false;
        std::erase_if(m_objects, [&](std::unique_ptr<object>& o) {
            if (!o->m_destroyed) return false;
            objects.push_back(std::move(o));
            return true;
        });
        // Erasing shifted the survivors, so each stored index is set again to its place in
        // m_objects.
        for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_index = i;
    }
    std::erase_if(m_pending_start, [](const weak<component>& w) { return !w; });
    // Components removed singly are freed before the destroyed objects, which take their remaining
    // components with them.
    components.clear();
    objects.clear();
    m_dead_components.clear();
}

}  // namespace platform
