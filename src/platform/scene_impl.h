/*
 * Implements the typed component lookups and the guarded callback call as templates. Lookups on an
 * object and on the scene both go through a visitor that walks live components and stops when its
 * callback returns true: single lookups stop at the first match, the collecting ones never do.
 * Adding a component also records its type and a copy function, which cloning uses later when the
 * static type is no longer known.
 */
#pragma once
// Template parts of scene.h. Included at its end; not for direct use.

#include <exception>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace platform {

namespace detail {
// `what` is null for an exception that is not a std::exception.
void log_hook_failure(const component& c, const char* hook, const char* what);
}  // namespace detail

template <class Fn>
void call_guarded(const component& c, const char* hook, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        detail::log_hook_failure(c, hook, e.what());
    } catch (...) {
        detail::log_hook_failure(c, hook, nullptr);
    }
}

// The returned function casts without a check, so it must only be given components whose real type
// is T; add() ensures this by storing it beside the component it creates.
template <class T>
object::cloner object::cloner_for() {
    if constexpr (std::is_copy_constructible_v<T>) {
        return [](const component& c) -> std::unique_ptr<component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    } else {
        return nullptr;
    }
}

template <class T, class... Args>
T& object::add(Args&&... args) {
    static_assert(std::is_base_of_v<component, T>, "object::add takes component types");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    // Taken before the move, which leaves `c` empty.
    T& ref = *c;
    attach(std::move(c), typeid(T), cloner_for<T>());
    return ref;
}

// `fn` returns true to stop.
template <class T, class Fn>
void object::visit_components(Fn&& fn) const {
    // `fn` must not add components to this object, since growing m_slots would invalidate the
    // loop's iterators.
    for (const slot& s : m_slots) {
        if (!s.c->alive()) continue;
        // A dynamic cast, so T may also be a base class or an interface that the component
        // implements.
        if (T* t = dynamic_cast<T*>(s.c.get())) {
            if (fn(t)) return;
        }
    }
}

template <class T>
T* object::get() const {
    T* found = nullptr;
    visit_components<T>([&](T* t) {
        found = t;
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> object::get_all() const {
    std::vector<T*> out;
    visit_components<T>([&](T* t) {
        out.push_back(t);
        return false;
    });
    return out;
}

template <class T>
T* object::get_in_children(bool include_inactive) const {
    // An inactive object ends the search for its whole subtree, as nothing below it can be active.
    if (m_destroyed || (!include_inactive && !m_active_in_hierarchy)) return nullptr;
    if (T* t = get<T>()) return t;
    // Depth first: with children A and B, a match deep under A wins over one directly on B.
    for (object* child : m_children) {
        if (T* t = child->get_in_children<T>(include_inactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> object::get_all_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (m_destroyed || (!include_inactive && !m_active_in_hierarchy)) return out;
    visit_components<T>([&](T* t) {
        out.push_back(t);
        return false;
    });
    for (object* child : m_children) {
        auto below = child->get_all_in_children<T>(include_inactive);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

template <class T>
T* object::get_in_parent() const {
    // Starts at this object, so its own component wins over an ancestor's, and a nearer ancestor
    // wins over a farther one.
    for (const object* o = this; o; o = o->m_parent) {
        if (T* t = o->get<T>()) return t;
    }
    return nullptr;
}

template <class T, class Fn>
void scene::visit_components(bool include_inactive, Fn&& fn) const {
    // Index loop: a lookup from inside a callback may create objects.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const object& o = *m_objects[i];
        if (o.m_destroyed || (!include_inactive && !o.m_active_in_hierarchy)) continue;
        bool stop = false;
        // Returning true ends only the walk over this object's components; `stop` carries the
        // result out to end the loop over objects too.
        o.visit_components<T>([&](T* t) { return stop = fn(t); });
        if (stop) return;
    }
}

template <class T>
T* scene::find_first(bool include_inactive) const {
    // m_objects is in creation order, so the match comes from the earliest created object that has
    // one, wherever it sits in the hierarchy.
    T* found = nullptr;
    visit_components<T>(include_inactive, [&](T* t) {
        found = t;
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> scene::find_all(bool include_inactive) const {
    std::vector<T*> out;
    visit_components<T>(include_inactive, [&](T* t) {
        out.push_back(t);
        return false;
    });
    return out;
}

}  // namespace platform
