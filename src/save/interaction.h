#pragma once
// The two roles an object of the world can play for the player: something
// to use (press interact) and something to wear down with the tool.
//
// Implementations are components; the player's scanners find them on the
// collider's object or its ancestors, and keep them only as weak handles,
// because a mined mineral or a gathered resource is destroyed at once.

#include <cstdint>

#include "platform/scene.h"

// A target's health as the HUD shows it. Not saved.
struct Health {
    platform::weak<platform::object> trs;  // where the health follower is held
    std::int32_t all_health = 100;
    std::int32_t cur_heath = 100;
};

class Iinteractable {
public:
    virtual ~Iinteractable() = default;
    virtual void Interact() = 0;
};

class IDestructable {
public:
    virtual ~IDestructable() = default;
    // Subtracts d unless the object refuses it (dead, or protected); returns
    // the health after the hit.
    virtual Health AddDamage(std::int32_t d) = 0;
};

// A weak reference to a component through one of its interfaces: reads as
// null once the component is destroyed.
template <class I>
struct weak_role {
    platform::weak<platform::component> holder;
    I* role = nullptr;
    bool bound = false;  // was made from a live component

    I* get() const { return holder ? role : nullptr; }
    // Bound to a component that has been destroyed since.
    bool lost() const { return bound && !holder; }
    explicit operator bool() const { return get() != nullptr; }
    platform::component* component() const { return holder.get(); }
    bool operator==(const weak_role& o) const { return get() == o.get(); }
    void reset() { *this = weak_role{}; }
};

// The first component on `o` or its ancestors that plays role I.
template <class I>
weak_role<I> find_role_in_parents(platform::object* o) {
    for (; o; o = o->parent()) {
        for (platform::component* c : o->components())
            if (auto* r = dynamic_cast<I*>(c)) return {platform::weak<platform::component>(c), r, true};
    }
    return {};
}

// Only on `o` itself.
template <class I>
weak_role<I> find_role(platform::object& o) {
    for (platform::component* c : o.components())
        if (auto* r = dynamic_cast<I*>(c)) return {platform::weak<platform::component>(c), r, true};
    return {};
}
