#pragma once
// Scene graph: objects with transforms, a hierarchy and components.
//
// Ownership: a scene owns its objects; an object owns its components. Game
// code holds `weak<T>` handles to anything the scene may destroy.
// Destroy takes an object (and its subtree) out of every lookup and out of
// its parent at once; its memory is freed at the end of the frame, so raw
// pointers stay valid until then but handles read as empty immediately.
// Callbacks run in creation order of objects, then of components on an
// object. An exception escaping a callback is logged and the frame goes on.
// Threads: main thread only.

#include <cstdint>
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
    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): keeps its own identity, copies nothing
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
//   on_start    once, before the first on_fixed/on_update it takes part in:
//               at the start of the frame, or before on_update for components
//               made during fixed steps; components made during on_update,
//               routines or on_late start in the next frame
//   on_fixed    per physics step (default 0.02 s), before the physics world steps
//   on_update   per frame
//   on_late     per frame, after every on_update and routine (cameras follow here)
//   on_disable  each time it stops being enabled or its object goes inactive
//   on_destroy  once, when it or its object is destroyed (after on_disable)
// Contacts and triggers are delivered after the physics step that saw them.
class component : public tracked {
public:
    virtual ~component() = default;

    // Set when added; not yet inside the constructor (use on_create).
    object& owner() const { return *m_owner; }
    scene& owner_scene() const;
    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool active() const;

    // Starts a routine that ends with this component (and so with its object).
    routine_handle start_routine(routine r);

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
    bool m_enable_called = false;  // on_enable ran and on_disable has not since
    bool m_created = false;
    void refresh_enabled();  // calls on_enable/on_disable if the effective state changed
};

// Runs one of `c`'s callbacks, `hook` naming it. Callbacks are game code: one
// that throws is logged against its object and the frame goes on. For the
// scene and the systems that call components (physics contacts).
template <class Fn>
void call_guarded(const component& c, const char* hook, Fn&& fn);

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
    // Searches this object and its ancestors, inactive ones too.
    template <class T>
    T* get_in_parent() const;
    // Destroys one component at once (lookups stop seeing it); memory goes at end of frame.
    void remove(component& c);
    // Live components in the order they were added.
    std::vector<component*> components() const;

    // Starts a routine that ends with this object.
    routine_handle start_routine(routine r);

private:
    friend class scene;
    friend class component;
    using cloner = std::unique_ptr<component> (*)(const component&);
    object(scene& s, std::string name);
    // `notify` false leaves on_create/on_enable to the caller (clone, data templates).
    component& attach(std::unique_ptr<component> c, std::type_index type, cloner copy, bool notify = true);
    template <class T>
    static cloner cloner_for();
    void mark_pose_dirty();
    void set_local_matrix(const mat4& m);  // decomposed into position, rotation, scale
    void refresh_hierarchy();              // recomputes cached activity below here and fires hooks
    template <class T, class Fn>
    void visit_components(Fn&& fn) const;  // live components castable to T

    scene* m_scene;
    std::string m_name;
    std::string m_template;
    int m_layer = 0;
    bool m_active = true;
    bool m_active_in_hierarchy = true;  // cached: self and every ancestor active
    bool m_destroyed = false;
    bool m_has_dead_components = false;
    size_t m_index = 0;  // in scene::m_objects
    object* m_parent = nullptr;
    std::vector<object*> m_children;
    vec3 m_local_position{0.0f};
    quat m_local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 m_local_scale{1.0f};
    uint64_t m_pose_stamp = 0;  // scene-wide stamp of this object's last local change
    mutable uint64_t m_world_stamp = ~uint64_t{0};
    mutable mat4 m_world{1.0f};
    struct slot {
        std::unique_ptr<component> c;  // stays until the end of the frame after removal
        std::type_index type;
        cloner copy;  // null when the type is not copy-constructible
    };
    std::vector<slot> m_slots;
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
    // Destroys every object (on_disable/on_destroy run, so whatever the
    // components reach must outlive the scene), then frees them.
    ~scene();
    scene(const scene&) = delete;
    scene& operator=(const scene&) = delete;

    object& create(std::string name, object* parent = nullptr);
    // Objects that have not been destroyed.
    size_t object_count() const { return m_live_count; }
    // Takes the object and its subtree out of every lookup and out of its parent
    // now; calls on_disable/on_destroy now; frees memory at the end of the frame.
    void destroy(object& o);
    // Destroys after `seconds` of game time, at the end of the frame that reaches it.
    void destroy_after(object& o, float seconds);

    std::span<object* const> roots() const { return m_roots; }
    // From the roots, inactive objects too: "canvas/start/start_game".
    object* find(std::string_view path) const;
    template <class T>
    T* find_first(bool include_inactive = true) const;
    template <class T>
    std::vector<T*> find_all(bool include_inactive = true) const;

    // Object templates: named builders. A template made from data registers a
    // builder that reads its data (object_template.h); instantiating calls it
    // on a fresh object named after the template. Registering a name again
    // replaces the builder. An unknown name logs an error and gives an empty
    // object, so a data slip never crashes a frame.
    using template_builder = std::function<void(object&)>;
    void register_template(std::string name, template_builder build);
    bool has_template(std::string_view name) const;
    object& instantiate(std::string_view template_name, object* parent = nullptr);
    // Deep copy of an object, its subtree and its copyable components
    // (copy-constructed, so references they hold still point where the
    // source's did). The copy keeps the source's local pose under `parent`.
    // Components whose type is in `skip`, or that cannot be copied (logged),
    // are left out. on_create/on_enable run once the whole copy exists.
    object& clone(const object& source, object* parent = nullptr, std::span<const std::type_index> skip = {});

    // Systems are not owned and must outlive the scene or be removed first.
    void add_system(scene_system& s);
    void remove_system(scene_system& s);

    // One frame: on_start for new components, fixed steps for the time
    // accumulated (each followed by the systems' after_fixed; at most
    // max_fixed_steps, the rest of a long frame is dropped), on_start for
    // components made by them, on_update, routines, systems' after_update,
    // on_late, end-of-frame routines, systems' end_of_frame, timed destroys,
    // deferred frees. A negative or NaN delta counts as 0.
    void step(float frame_delta);

    const frame_time& time() const { return m_time; }
    float fixed_step() const { return m_fixed_step; }
    // Refuses (logs) values outside [0.001, 1] s.
    void set_fixed_step(float seconds);
    int max_fixed_steps() const { return m_max_fixed_steps; }
    void set_max_fixed_steps(int steps);  // at least 1
    // Multiplies frame deltas; 0 pauses game time (routines waiting on time too).
    void set_time_scale(float scale);

    routine_scheduler& routines() { return m_routines; }

private:
    friend class object;
    friend class component;
    template <class T, class Fn>
    void visit_components(bool include_inactive, Fn&& fn) const;
    void detach(object& o);  // from its parent or the roots
    void attach_to(object& o, object* parent);
    void retire(component& c);  // on_disable, on_destroy, token death
    void call_create(component& c);
    void queue_start(component& c);
    void run_starts();
    template <class Fn>
    void for_each_running(Fn&& fn);  // started, enabled components of active objects
    void free_dead();
    object& make_object(std::string name, object* parent);
    object& copy_tree(const object& source, object* parent, std::span<const std::type_index> skip,
                      std::vector<component*>& created);
    void notify_created(const std::vector<component*>& created);
    uint64_t next_pose_stamp() { return ++m_pose_clock; }

    std::vector<std::unique_ptr<object>> m_objects;  // creation order; destroyed ones until end of frame
    std::vector<std::unique_ptr<component>> m_dead_components;
    std::vector<object*> m_roots;
    std::vector<scene_system*> m_systems;
    std::vector<std::pair<weak<object>, double>> m_timed_destroys;
    std::vector<weak<component>> m_pending_start;
    std::vector<object*> m_dirty_objects;  // hold removed components until the end of the frame
    struct template_entry {
        std::string name;
        template_builder build;
    };
    std::vector<template_entry> m_templates;
    routine_scheduler m_routines;
    frame_time m_time;
    float m_fixed_step = 0.02f;
    int m_max_fixed_steps = 8;
    double m_fixed_accumulator = 0.0;
    uint64_t m_pose_clock = 0;
    size_t m_live_count = 0;
    bool m_has_dead_objects = false;
    int m_systems_iterating = 0;
};

}  // namespace platform

#include "platform/scene_impl.h"
