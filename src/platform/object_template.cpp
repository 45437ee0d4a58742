/*
 * Turns JSON templates into plain node trees and registers a builder with the scene for each,
 * which recreates the tree of objects and components whenever it runs. The registry maps a
 * component type's name to its factory and the properties it accepts, and the reader checks every
 * component against it, so types must be registered before a load that uses them. Loading is all
 * or nothing: one error keeps all templates of that text from being registered. Building first
 * sets up all objects, then makes their components in the same order.
 */
#include "platform/object_template.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/log.h"
#include "platform/record_reader.h"
#include "platform/scene.h"

namespace platform {

std::string_view property_kind_name(property_kind kind) {
    switch (kind) {
        case property_kind::number:
            return "number";
        case property_kind::boolean:
            return "boolean";
        case property_kind::text:
            return "text";
        case property_kind::vector3:
            return "vector3";
        case property_kind::list:
            return "list";
        case property_kind::count:
            break;
    }
    return "unknown";
}

// --- properties ----------------------------------------------------------

void properties::set(std::string key, property_value value) {
    for (auto& [k, v] : m_entries) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(std::move(key), std::move(value));
}

// The pointer leads into the stored entries, so it must not outlive this object, and a later set()
// of the same key changes what it shows.
const property_value* properties::find(std::string_view key) const {
    for (const auto& [k, v] : m_entries) {
        if (k == key) return &v;
    }
    return nullptr;
}

float properties::number(std::string_view key, float fallback) const {
    const property_value* v = find(key);
    // A value of another kind counts as missing, here and in the other typed getters; nothing is
    // converted.
    return v && v->kind == property_kind::number ? float(v->number) : fallback;
}

int properties::integer(std::string_view key, int fallback) const {
    const property_value* v = find(key);
    // NaN is turned away here because the clamp below would let it through to the cast.
    if (!v || v->kind != property_kind::number || std::isnan(v->number)) return fallback;
    const double lo = std::numeric_limits<int>::min();
    const double hi = std::numeric_limits<int>::max();
    // Drops the fraction toward zero, so -2.7 gives -2. Clamping comes before the cast, which is
    // undefined outside the int range: 1e12 gives 2147483647.
    return int(std::clamp(std::trunc(v->number), lo, hi));
}

bool properties::boolean(std::string_view key, bool fallback) const {
    const property_value* v = find(key);
    return v && v->kind == property_kind::boolean ? v->boolean : fallback;
}

std::string properties::text(std::string_view key, std::string fallback) const {
    const property_value* v = find(key);
    return v && v->kind == property_kind::text ? v->text : fallback;
}

vec3 properties::vector(std::string_view key, vec3 fallback) const {
    const property_value* v = find(key);
    return v && v->kind == property_kind::vector3 ? v->vector : fallback;
}

// Views the stored list without copying, so the span must not outlive this object. A missing key,
// another kind and an empty list all look the same to the caller.
std::span<const property_value> properties::list(std::string_view key) const {
    const property_value* v = find(key);
    if (!v || v->kind != property_kind::list) return {};
    return v->list;
}

// --- registry ------------------------------------------------------------

void component_registry::add(std::string name, component_factory make, std::vector<property_spec> accepted) {
    for (auto& e : m_entries) {
        if (e.name == name) {
            e.make = std::move(make);
            e.accepted = std::move(accepted);
            return;
        }
    }
    m_entries.push_back({std::move(name), std::move(make), std::move(accepted)});
}

const component_registry::entry* component_registry::find(std::string_view name) const {
    for (const auto& e : m_entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// Created on first use, so types can also be registered while other static objects are being
// initialised.
component_registry& component_types() {
    static component_registry registry;
    return registry;
}

void register_component_type(std::string name, component_factory make, std::vector<property_spec> accepted) {
    component_types().add(std::move(name), std::move(make), std::move(accepted));
}

// --- loading -------------------------------------------------------------

namespace {

// One component as read from the file. make stays empty for an unknown type, but that is reported
// as an error and the load then stops before anything can call it.
struct component_data {
    std::string type;
    bool enabled = true;
    component_factory make;
    properties props;
};

// One object of a template with its subtree. The defaults are what a key left out of the file
// means.
struct node_data {
    std::string name;  // empty on a template's root: the object keeps the template's name
    int layer = 0;
    bool active = true;
    vec3 position{0.0f};
    quat rotation = identity_rotation();
    vec3 scale{1.0f};
    std::vector<component_data> components;
    std::vector<node_data> children;
};

using json::kind;
using json::value;

// Positions and scales: any finite number.
constexpr float k_any = 1.0e9f;

// On failure out may already hold the first one or two numbers; read_component drops such a value
// instead of storing it.
bool as_vec3(const value& v, vec3& out) {
    if (v.type != kind::array || v.items.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (v.items[i].type != kind::number || !std::isfinite(v.items[i].number)) return false;
        out[static_cast<int>(i)] = static_cast<float>(v.items[i].number);
    }
    return true;
}

bool read_property(const value& v, property_kind k, property_value& out) {
    out.kind = k;
    switch (k) {
        case property_kind::number:
            if (v.type != kind::number || !std::isfinite(v.number)) return false;
            out.number = v.number;
            return true;
        case property_kind::boolean:
            if (v.type != kind::boolean) return false;
            out.boolean = v.boolean;
            return true;
        case property_kind::text:
            if (v.type != kind::string) return false;
            out.text = v.text;
            return true;
        case property_kind::vector3:
            return as_vec3(v, out.vector);
        case property_kind::list:
            if (v.type != kind::array) return false;
            for (const value& item : v.items) {
                property_value e;
                // List elements carry no declared kind, so the JSON type picks it. Whatever is no
                // number, boolean or string is tried as a vector: [1, "a", [0, 1, 0]] reads as
                // number, text and vector3, while null, an object or an array of two fails.
                const property_kind ek = item.type == kind::number    ? property_kind::number
                                         : item.type == kind::boolean ? property_kind::boolean
                                         : item.type == kind::string  ? property_kind::text
                                                                      : property_kind::vector3;
                // One bad element fails the whole list.
                if (!read_property(item, ek, e)) return false;
                out.list.push_back(std::move(e));
            }
            return true;
        case property_kind::count:
            break;
    }
    return false;
}

// Reads templates as records named by their id; nested objects and
// components are sub-records ("children[0].components[1].properties.speed").
class reader {
public:
    explicit reader(const component_registry& types) : m_types(types) {}

    void read_component(record_reader& r, component_data& out) {
        const component_registry::entry* type = nullptr;
        if (r.text("type", out.type, true, true)) {
            type = m_types.find(out.type);
            if (!type)
                r.fail(*r.take("type", true), "type",
                       cat("'", out.type, "' is no registered component type"));
        }
        r.boolean("enabled", out.enabled, false);
        const value* props = r.take("properties", false);
        r.finish();
        // Copied, so the template no longer depends on the registry entry once it is loaded.
        if (type) out.make = type->make;
        if (!props) return;
        if (props->type != kind::object) {
            r.fail(*props, "properties", "expected an object");
            return;
        }
        if (!type) return;  // nothing to check against
        record_reader p(r, *props, "properties");
        // Goes through the accepted properties, not the file's members, so they are stored in the
        // order the type declares them. One that is absent from the file is not stored, and the
        // getters then return their caller's fallback.
        for (const property_spec& spec : type->accepted) {
            const value* v = p.take(spec.key, false);
            property_value pv;
            if (!v) continue;
            if (read_property(*v, spec.kind, pv)) {
                out.props.set(spec.key, std::move(pv));
            } else {
                p.fail(*v, spec.key, cat("expected a ", property_kind_name(spec.kind)));
            }
        }
        p.finish();
    }

    // `root` for a template's own object, which takes the template's name.
    void read_node(record_reader& r, bool root, node_data& out) {
        // For a root the test stops before the name is read, which leaves out.name empty;
        // build_tree takes that as a sign to keep the object's own name.
        if (!root && r.text("name", out.name, true, true) && out.name.find('/') != std::string::npos)
            r.fail(*r.take("name", true), "name", "must not hold '/'");
        r.integer("layer", out.layer, false, 0, 31);
        r.boolean("active", out.active, false);
        r.numbers<3>("position", out.position, false, -k_any, k_any);
        r.numbers<3>("scale", out.scale, false, -k_any, k_any);
        // Without this key the rotation stays the identity.
        if (const value* rot = r.take("rotation", false)) read_rotation(r, *rot, out.rotation);
        r.sub_records("components", false, [&](record_reader& c) {
            component_data d;
            read_component(c, d);
            out.components.push_back(std::move(d));
        });
        // Recurses once per level of nesting. Children are kept in file order, which is also the
        // order they are created in.
        r.sub_records("children", false, [&](record_reader& c) {
            node_data child;
            read_node(c, false, child);
            out.children.push_back(std::move(child));
        });
        r.finish();
    }

private:
    static void read_rotation(record_reader& r, const value& v, quat& out) {
        // all_of is true for an empty array as well; the size tests below turn that away.
        const bool numbers =
            v.type == kind::array && std::all_of(v.items.begin(), v.items.end(), [](const value& x) {
                return x.type == kind::number && std::isfinite(x.number);
            });
        // Valid only after both the number check and a size check have passed.
        const auto at = [&](std::size_t i) { return static_cast<float>(v.items[i].number); };
        if (numbers && v.items.size() == 3) {
            out = euler(at(0), at(1), at(2));
        } else if (numbers && v.items.size() == 4) {
            // The file puts w last while the constructor takes it first, so [0, 0, 0, 1] is the
            // identity.
            const quat q(at(3), at(0), at(1), at(2));
            if (glm::length(q) < 1e-6f) {
                r.fail(v, "rotation", "a quaternion must not be zero");
            } else {
                // Numbers typed with a few decimals are rarely of unit length, so they are
                // normalised here.
                out = normalized(q);
            }
        } else {
            r.fail(v, "rotation", "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        }
    }

    // Held by reference: the registry must outlive the reader, which load_templates_from_text
    // keeps only for one call.
    const component_registry& m_types;
};

// Sets up o and creates its subtree depth first, noting each object beside its data, parents
// before children. The noted pointers lead into n, which must stay unchanged until build() is done
// with them.
void build_tree(object& o, const node_data& n, std::vector<std::pair<object*, const node_data*>>& order) {
    if (!n.name.empty()) o.set_name(n.name);
    o.set_layer(n.layer);
    o.set_local_position(n.position);
    o.set_local_rotation(n.rotation);
    o.set_local_scale(n.scale);
    o.set_active(n.active);
    order.emplace_back(&o, &n);
    for (const node_data& c : n.children) build_tree(o.owner_scene().create(c.name, &o), c, order);
}

void build(object& root, const std::string& id, const node_data& data) {
    std::vector<std::pair<object*, const node_data*>> order;
    // The whole tree stands before any component is made, so a factory running for the root can
    // already find the children.
    build_tree(root, data, order);
    for (const auto& [o, n] : order) {
        for (const component_data& c : n->components) {
            // Ends only this object's components; the outer loop goes on with the next. The
            // question goes through the noted pointer, so the scene must keep destroyed objects in
            // memory while this runs.
            if (!o->alive()) break;  // an earlier on_create destroyed it
            // A factory may add more than one component. If the object had 2 and now has 4,
            // indices 2 and 3 are the new ones, and enabled = false in the file switches off both.
            // This relies on new components being appended.
            const size_t before = o->components().size();
            try {
                c.make(*o, c.props);
            } catch (const std::exception& e) {
                log_error(cat("template '", id, "': component '", c.type, "' on '", o->name(),
                              "' failed: ", e.what()));
                // A component that fails costs only itself; the object and its other components
                // are still built.
                continue;
            }
            if (!c.enabled && o->alive()) {
                // Fetched again after the factory ran, because it changed the list.
                const auto now = o->components();
                for (size_t i = before; i < now.size(); ++i) now[i]->set_enabled(false);
            }
        }
    }
}

}  // namespace

template_load_result load_templates_from_text(scene& s, std::string_view text, std::string_view file,
                                              const component_registry& types) {
    template_load_result result;
    const auto root = parse_data_object(text, file, result.errors);
    if (!root) return result;
    record_errors errors(file, result.errors);
    record_reader top(errors, *root, "templates");
    reader rd(types);
    std::vector<std::pair<std::string, node_data>> loaded;
    std::vector<std::string> ids;
    top.records("templates", true, "id", ids, [&](record_reader& r) {
        // Ids must be unique across loads into the same scene; one clash rejects the whole text.
        if (s.has_template(r.id())) r.fail(*r.take("id", true), "id", "already registered by another load");
        node_data node;
        rd.read_node(r, true, node);
        loaded.emplace_back(r.id(), std::move(node));
    });
    top.finish();
    // Up to here the scene has only been asked, not changed, so a text with errors leaves it as it
    // was.
    if (!result.ok()) return result;
    for (auto& entry : loaded) {
        // Copies of the builder share this one tree, and being const it stays the same for every
        // object built from it.
        auto data = std::make_shared<const node_data>(std::move(entry.second));
        // The id is copied, not moved, because the next line still needs it.
        s.register_template(entry.first, [id = entry.first, data](object& o) { build(o, id, *data); });
        result.templates.push_back(entry.first);
    }
    return result;
}

template_load_result load_templates(scene& s, const std::filesystem::path& file,
                                    const component_registry& types) {
    // Adds only the reading of the file; checks and registration are those of
    // load_templates_from_text.
    return load_data_file<template_load_result>(file, [&](std::string_view text, std::string_view name) {
        return load_templates_from_text(s, text, name, types);
    });
}

}  // namespace platform
