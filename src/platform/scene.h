#pragma once
// Scene graph: objects with transforms, a hierarchy and components.
//
// Ownership: a scene owns its objects; an object owns its components. Game
// code holds `weak<T>` handles to anything the scene may destroy.
// Destroy takes an object (and its subtree) out of every lookup and out of
// its parent at once; its memory is freed at the end of the frame, so raw
// pointers stay valid until then but handles read as empty immediately.
// Threads: main thread only.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/math.h"
#include "platform/routine.h"
#include "platform/time.h"

namespace platform {

class object;
class scene;
struct contact;

// Base of everything a weak handle can point at. The token dies on destroy.
class tracked {
public:
    tracked() = default;
    tracked(const tracked&) : tracked() {}  // a copy is a new identity
    tracked& operator=(const tracked&) { return *this; }
    virtual ~tracked() = default;

    bool alive() const { return m_token != nullptr; }
    std::weak_ptr<const int> token() const { return m_token; }

protected:
    void kill_token() { m_token.reset(); }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};

// Non-owning handle that reads as empty once its target is destroyed.
template <class T>
class weak {
public:
    weak() = default;
    weak(T* target) : m_ptr(target), m_token(target ? target->token() : std::weak_ptr<const int>{}) {}
    weak(T& target) : weak(&target) {}

    T* get() const { return m_token.expired() ? nullptr : m_ptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const weak& o) const { return get() == o.get(); }
    void reset() { *this = weak{}; }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<const int> m_token;
};

// Behaviour attached to an object. The engine calls, in this order:
//   on_create   once, when added (the object may be inactive)
//   on_enable   each time the component becomes enabled in an active object
//   on_start    once, before the first frame update it takes part in
//   on_fixed    per physics step (default 0.02 s), before the physics world steps
//   on_update   per frame
//   on_late     per frame, after every on_update and routine (cameras follow here)
//   on_disable  each time it stops being enabled or its object goes inactive
//   on_destroy  once, when it or its object is destroyed (after on_disable)
// Contacts and triggers are delivered after the physics step that saw them.
class component : public tracked {
public:
    virtual ~component() = default;

    object& owner() const { return *m_owner; }
    scene& owner_scene() const;
    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool active() const;

    // Starts a routine that ends with this component's object.
    void start_routine(routine r);

    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    virtual void on_fixed(float /*dt*/) {}
    virtual void on_update(float /*dt*/) {}
    virtual void on_late(float /*dt*/) {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_contact(const contact& /*c*/) {}
    virtual void on_trigger_enter(object& /*other*/) {}
    virtual void on_trigger_stay(object& /*other*/) {}
    virtual void on_trigger_exit(object& /*other*/) {}

private:
    friend class object;
    friend class scene;
    object* m_owner = nullptr;
    bool m_enabled = true;
    bool m_started = false;
    bool m_enable_called = false;
};

class object final : public tracked {
public:
    object(const object&) = delete;
    object& operator=(const object&) = delete;
    ~object() override;

    scene& owner_scene() const { return *m_scene; }
    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }
    int layer() const { return m_layer; }  // 0..31, used by ray-cast masks
    void set_layer(int layer);
    // Named template this object was made from, empty when built by hand.
    const std::string& template_name() const { return m_template; }

    bool active_self() const { return m_active; }
    bool active_in_hierarchy() const;
    void set_active(bool active);

    // Hierarchy. keep_world keeps the world pose, else the local pose is kept.
    object* parent() const { return m_parent; }
    void set_parent(object* parent, bool keep_world = true);
    std::span<object* const> children() const { return m_children; }
    object* find_child(std::string_view name) const;  // direct children only
    object* find(std::string_view path) const;        // "window/sens", relative to this object
    bool is_descendant_of(const object& ancestor) const;

    // Local pose, relative to the parent.
    const vec3& local_position() const { return m_local_position; }
    const quat& local_rotation() const { return m_local_rotation; }
    const vec3& local_scale() const { return m_local_scale; }
    void set_local_position(const vec3& p);
    void set_local_rotation(const quat& r);
    void set_local_scale(const vec3& s);

    // World pose.
    vec3 position() const;
    quat rotation() const;
    vec3 lossy_scale() const;
    void set_position(const vec3& p);
    void set_rotation(const quat& r);
    void set_position_and_rotation(const vec3& p, const quat& r);
    mat4 local_to_world() const;
    mat4 world_to_local() const;
    vec3 forward() const;  // +Z
    vec3 right() const;    // +X
    vec3 up() const;       // +Y
    vec3 transform_point(const vec3& local) const;
    vec3 inverse_transform_point(const vec3& world) const;
    vec3 transform_direction(const vec3& local) const;
    vec3 inverse_transform_direction(const vec3& world) const;
    // Bumped whenever this object's or an ancestor's pose changes.
    uint64_t pose_version() const;

    // Components.
    template <class T, class... Args>
    T& add(Args&&... args);
    template <class T>
    T* get() const;
    template <class T>
    std::vector<T*> get_all() const;
    // Searches this object and its descendants; inactive ones too when asked.
    template <class T>
    T* get_in_children(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> get_all_in_children(bool include_inactive = false) const;
    // Searches this object and its ancestors.
    template <class T>
    T* get_in_parent() const;
    // Destroys one component at once (lookups stop seeing it); memory goes at end of frame.
    void remove(component& c);
    std::span<const std::unique_ptr<component>> components() const { return m_components; }

    void start_routine(routine r);

private:
    friend class scene;
    friend class component;
    object(scene& s, std::string name);
    component& attach(std::unique_ptr<component> c, std::type_index type,
                      std::function<std::unique_ptr<component>(const component&)> cloner);
    template <class T>
    static std::function<std::unique_ptr<component>(const component&)> cloner_for();
    void mark_pose_dirty();
    void propagate_active(bool was_active);

    scene* m_scene;
    std::string m_name;
    std::string m_template;
    int m_layer = 0;
    bool m_active = true;
    bool m_destroyed = false;
    object* m_parent = nullptr;
    std::vector<object*> m_children;
    vec3 m_local_position{0.0f};
    quat m_local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 m_local_scale{1.0f};
    mutable uint64_t m_pose_version = 0;
    std::vector<std::unique_ptr<component>> m_components;
    struct component_info {
        std::type_index type;
        std::function<std::unique_ptr<component>(const component&)> cloner;
    };
    std::vector<component_info> m_component_info;  // parallel to m_components
};

// A system stepped by the scene alongside the components: the physics world,
// the animation player, the audio mixer. Registered by the engine layer.
class scene_system {
public:
    virtual ~scene_system() = default;
    virtual void after_fixed(float /*dt*/) {}   // after every component's on_fixed
    virtual void after_update(float /*dt*/) {}  // after on_update and routines, before on_late
    virtual void end_of_frame() {}              // after on_late
};

class scene {
public:
    scene();
    ~scene();
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;

    object& create(std::string name, object* parent = nullptr);
    // Takes the object and its subtree out of every lookup and out of its parent
    // now; calls on_disable/on_destroy now; frees memory at the end of the frame.
    void destroy(object& o);
    // Destroys after `seconds` of game time.
    void destroy_after(object& o, float seconds);

    std::span<object* const> roots() const { return m_roots; }
    object* find(std::string_view path) const;  // from the roots: "canvas/start/start_game"
    template <class T>
    T* find_first(bool include_inactive = true) const;
    template <class T>
    std::vector<T*> find_all(bool include_inactive = true) const;

    // Object templates: named builders. A template made from data registers a
    // builder that reads its data; instantiating calls it on a fresh object.
    using template_builder = std::function<void(object&)>;
    void register_template(std::string name, template_builder build);
    bool has_template(std::string_view name) const;
    object& instantiate(std::string_view template_name, object* parent = nullptr);
    // Deep copy of an object, its subtree and its copyable components.
    // Components listed in `skip` (by type) are left out of the copy.
    object& clone(const object& source, object* parent = nullptr,
                  std::span<const std::type_index> skip = {});

    void add_system(scene_system& s);
    void remove_system(scene_system& s);

    // One frame: on_start for new components, fixed steps for the time
    // accumulated, on_update, routines, systems' after_update, on_late,
    // end-of-frame routines, end_of_frame, deferred frees.
    void step(float frame_delta);

    const frame_time& time() const { return m_time; }
    float fixed_step() const { return m_fixed_step; }
    void set_fixed_step(float seconds);

    routine_scheduler& routines() { return m_routines; }

private:
    friend class object;
    friend class component;
    void collect(object& o, bool include_inactive, const std::function<void(object&)>& fn) const;
    void detach_root(object& o);

    std::vector<std::unique_ptr<object>> m_objects;  // every live object
    std::vector<std::unique_ptr<object>> m_graveyard;
    std::vector<std::unique_ptr<component>> m_dead_components;
    std::vector<object*> m_roots;
    std::vector<scene_system*> m_systems;
    std::vector<std::pair<weak<object>, double>> m_timed_destroys;
    struct template_entry {
        std::string name;
        template_builder build;
    };
    std::vector<template_entry> m_templates;
    routine_scheduler m_routines;
    frame_time m_time;
    float m_fixed_step = 0.02f;
    float m_fixed_accumulator = 0.0f;
};

}  // namespace platform

#include "platform/scene_impl.h"
