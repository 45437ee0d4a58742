// Named templates and deep copies of objects.

#include <algorithm>
#include <exception>

#include "platform/log.h"
#include "platform/scene.h"

namespace platform {

// Stores named object builders and makes objects either by running a builder or by deep-copying an
// existing object. A builder runs at once on a fresh object. Copying has two stages: the recursive
// copy builds the whole tree silently, adding each new component to one shared list, and a second
// step then runs the creation and enable hooks from that list. Registering a known name swaps its
// builder in place, so a name has at most one entry.
void scene::register_template(std::string name, template_builder build) {
    if (name.empty() || !build) {
        log_error(cat("template '", name, "': needs a name and a builder; not registered"));
        return;
    }
    for (auto& t : m_templates) {
        if (t.name == name) {
            t.build = std::move(build);
            return;
        }
    }
    m_templates.push_back({std::move(name), std::move(build)});
}

bool scene::has_template(std::string_view name) const {
    return std::any_of(m_templates.begin(), m_templates.end(), [&](const auto& t) { return t.name == name; });
}

object& scene::instantiate(std::string_view template_name, object* parent) {
    object& o = make_object(std::string(template_name), parent);
    // Set before the lookup, so even the empty object made for an unknown name records which
    // template was asked for.
    o.m_template = std::string(template_name);
    const auto it = std::find_if(m_templates.begin(), m_templates.end(),
                                 [&](const auto& t) { return t.name == template_name; });
    if (it == m_templates.end()) {
        log_error(cat("template '", template_name, "' is not registered; made an empty object"));
        return o;
    }
    // Run from a copy: a push_back in register_template can move the entries, and registering the
    // same name again would overwrite the function while it executes.
    const template_builder build = it->build;  // the builder may register templates
    try {
        build(o);
    } catch (const std::exception& e) {
        log_error(cat("template '", template_name, "': builder failed: ", e.what()));
    } catch (...) {
        log_error(cat("template '", template_name, "': builder failed with an unknown exception"));
    }
    return o;
}

object& scene::copy_tree(const object& source, object* parent, std::span<const std::type_index> skip,
                         std::vector<component*>& created) {
    // Children are listed before the copy exists: cloning an object into its
    // own subtree must not copy the copy.
    const std::vector<object*> children(source.m_children.begin(), source.m_children.end());
    object& o = make_object(source.m_name, parent);
    o.m_template = source.m_template;
    o.m_layer = source.m_layer;
    o.m_active = source.m_active;
    // Parents are copied before their children, so the parent's cached flag is already final here.
    // An object with m_active true under an inactive parent gets false.
    o.m_active_in_hierarchy = o.m_active && (!o.m_parent || o.m_parent->m_active_in_hierarchy);
    o.m_local_position = source.m_local_position;
    o.m_local_rotation = source.m_local_rotation;
    o.m_local_scale = source.m_local_scale;
    for (size_t i = 0; i < source.m_slots.size(); ++i) {
        const object::slot& s = source.m_slots[i];
        // Removed components keep their slot until the end of the frame; only the dead token marks
        // them.
        if (!s.c->alive()) continue;
        // Compares exact types: listing a base class doesn't skip components stored under a
        // derived type.
        if (std::find(skip.begin(), skip.end(), s.type) != skip.end()) continue;
        if (!s.copy) {
            log_warning(cat("clone of '", source.m_name, "': component ", s.type.name(),
                            " cannot be copied; left out"));
            continue;
        }
        try {
            // Passing s.copy on lets the copy be cloned in turn. If the copy constructor throws a
            // std::exception, only this component is lost and the loop goes on.
            created.push_back(&o.attach(s.copy(*s.c), s.type, s.copy, false));
        } catch (const std::exception& e) {
            log_error(cat("clone of '", source.m_name, "': copying component ", s.type.name(),
                          " failed: ", e.what()));
        }
    }
    for (object* child : children) {
        if (!child->m_destroyed) copy_tree(*child, &o, skip, created);
    }
    return o;
}

void scene::notify_created(const std::vector<component*>& created) {
    // Every component of the copy exists before the first on_create runs, so
    // each can look up its siblings and children. Pointers are re-checked:
    // an on_create may destroy parts of the copy.
    std::vector<weak<component>> handles(created.begin(), created.end());
    for (const auto& h : handles) {
        if (component* c = h.get()) {
            call_create(*c);
        }
    }
    // A separate pass, so on_enable comes after every on_create of the copy, and a component whose
    // effective state is inactive gets no on_enable.
    for (const auto& h : handles) {
        if (component* c = h.get()) c->refresh_enabled();
    }
}

object& scene::clone(const object& source, object* parent, std::span<const std::type_index> skip) {
    if (source.m_scene != this) {
        log_error(
            cat("clone of '", source.m_name, "': the object belongs to another scene; made an empty object"));
        return make_object(source.m_name, parent);
    }
    std::vector<component*> created;
    object& copy = copy_tree(source, parent, skip, created);
    notify_created(created);
    // Still a valid reference if a hook destroyed the copy, because its memory is kept until the
    // end of the frame.
    return copy;
}

}  // namespace platform
