#include "platform/object_template.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/json_check.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace platform {

using json = nlohmann::ordered_json;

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

const property_value* properties::find(std::string_view key) const {
    for (const auto& [k, v] : m_entries) {
        if (k == key) return &v;
    }
    return nullptr;
}

float properties::number(std::string_view key, float fallback) const {
    const property_value* v = find(key);
    return v && v->kind == property_kind::number ? float(v->number) : fallback;
}

int properties::integer(std::string_view key, int fallback) const {
    const property_value* v = find(key);
    if (!v || v->kind != property_kind::number || std::isnan(v->number)) return fallback;
    const double lo = std::numeric_limits<int>::min();
    const double hi = std::numeric_limits<int>::max();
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

component_registry& component_types() {
    static component_registry registry;
    return registry;
}

void register_component_type(std::string name, component_factory make, std::vector<property_spec> accepted) {
    component_types().add(std::move(name), std::move(make), std::move(accepted));
}

// --- loading -------------------------------------------------------------

namespace {

struct component_data {
    std::string type;
    bool enabled = true;
    component_factory make;
    properties props;
};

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

class reader {
public:
    reader(std::string_view file, const component_registry& types) : m_file(file), m_types(types) {}

    std::vector<std::string> errors;

    void fail(std::string_view id, std::string_view where, std::string_view what) {
        errors.push_back(cat(m_file, ": template '", id, "': ", where, where.empty() ? "" : ": ", what));
    }

    static bool as_vec3(const json& j, vec3& out) {
        if (!j.is_array() || j.size() != 3) return false;
        for (size_t i = 0; i < 3; ++i) {
            if (!j[i].is_number()) return false;
            out[int(i)] = j[i].get<float>();
        }
        return true;
    }

    bool read_property(const json& j, property_kind kind, property_value& out) {
        out.kind = kind;
        switch (kind) {
            case property_kind::number:
                if (!j.is_number()) return false;
                out.number = j.get<double>();
                return true;
            case property_kind::boolean:
                if (!j.is_boolean()) return false;
                out.boolean = j.get<bool>();
                return true;
            case property_kind::text:
                if (!j.is_string()) return false;
                out.text = j.get<std::string>();
                return true;
            case property_kind::vector3:
                return as_vec3(j, out.vector);
            case property_kind::list:
                if (!j.is_array()) return false;
                for (const json& item : j) {
                    property_value v;
                    const property_kind k = item.is_number()    ? property_kind::number
                                            : item.is_boolean() ? property_kind::boolean
                                            : item.is_string()  ? property_kind::text
                                                                : property_kind::vector3;
                    if (!read_property(item, k, v)) return false;
                    out.list.push_back(std::move(v));
                }
                return true;
            case property_kind::count:
                break;
        }
        return false;
    }

    void read_component(const json& j, std::string_view id, const std::string& where, component_data& out) {
        if (!j.is_object()) {
            fail(id, where, "a component must be an object");
            return;
        }
        for (const auto& [key, value] : j.items()) {
            if (key != "type" && key != "enabled" && key != "properties") {
                fail(id, where, cat("unknown key '", key, "'"));
            }
        }
        if (!j.contains("type") || !j["type"].is_string()) {
            fail(id, where, "\"type\" must be the text name of a registered component type");
            return;
        }
        out.type = j["type"].get<std::string>();
        const std::string here = cat(where, " '", out.type, "'");
        const component_registry::entry* type = m_types.find(out.type);
        if (!type) fail(id, here, "unknown component type");
        if (j.contains("enabled")) {
            if (j["enabled"].is_boolean()) {
                out.enabled = j["enabled"].get<bool>();
            } else {
                fail(id, here, "\"enabled\" must be true or false");
            }
        }
        if (type) out.make = type->make;
        if (!j.contains("properties")) return;
        const json& props = j["properties"];
        if (!props.is_object()) {
            fail(id, here, "\"properties\" must be an object");
            return;
        }
        for (const auto& item : props.items()) {
            const std::string& key = item.key();
            const json& value = item.value();
            if (!type) continue;  // nothing to check against
            const auto spec = std::find_if(type->accepted.begin(), type->accepted.end(),
                                           [&](const property_spec& p) { return p.key == key; });
            if (spec == type->accepted.end()) {
                fail(id, here, cat("unknown property '", key, "'"));
                continue;
            }
            property_value v;
            if (!read_property(value, spec->kind, v)) {
                fail(id, here, cat("property '", key, "' must be a ", property_kind_name(spec->kind)));
                continue;
            }
            out.props.set(key, std::move(v));
        }
    }

    // `path` is empty for a template's root object, else "window/sens".
    void read_node(const json& j, std::string_view id, const std::string& path, node_data& out) {
        const std::string where = path.empty() ? std::string() : cat("object '", path, "'");
        if (!j.is_object()) {
            fail(id, where, "an object must be a JSON object");
            return;
        }
        for (const auto& [key, value] : j.items()) {
            static constexpr std::string_view known[] = {"name",     "layer", "active",     "position",
                                                         "rotation", "scale", "components", "children"};
            const bool root_key = path.empty() && key == "id";
            if (!root_key && std::find(std::begin(known), std::end(known), key) == std::end(known)) {
                fail(id, where, cat("unknown key '", key, "'"));
            }
        }
        if (j.contains("name")) {
            if (j["name"].is_string() && !j["name"].get<std::string>().empty() &&
                j["name"].get<std::string>().find('/') == std::string::npos) {
                out.name = j["name"].get<std::string>();
            } else {
                fail(id, where, "\"name\" must be a non-empty text without '/'");
            }
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() <= 31) {
                out.layer = l.get<int>();
            } else {
                fail(id, where, "\"layer\" must be a whole number in 0..31");
            }
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean()) {
                out.active = j["active"].get<bool>();
            } else {
                fail(id, where, "\"active\" must be true or false");
            }
        }
        if (j.contains("position") && !as_vec3(j["position"], out.position)) {
            fail(id, where, "\"position\" must be three numbers");
        }
        if (j.contains("scale") && !as_vec3(j["scale"], out.scale)) {
            fail(id, where, "\"scale\" must be three numbers");
        }
        if (j.contains("rotation")) read_rotation(j["rotation"], id, where, out.rotation);
        if (j.contains("components")) {
            const json& list = j["components"];
            if (!list.is_array()) {
                fail(id, where, "\"components\" must be a list");
            } else {
                for (size_t i = 0; i < list.size(); ++i) {
                    component_data c;
                    const std::string cwhere = cat(where, where.empty() ? "" : ": ", "component ", i);
                    read_component(list[i], id, cwhere, c);
                    out.components.push_back(std::move(c));
                }
            }
        }
        if (j.contains("children")) {
            const json& list = j["children"];
            if (!list.is_array()) {
                fail(id, where, "\"children\" must be a list");
                return;
            }
            for (size_t i = 0; i < list.size(); ++i) {
                node_data child;
                const json& cj = list[i];
                const bool named = cj.is_object() && cj.contains("name") && cj["name"].is_string();
                const std::string label = named ? cj["name"].get<std::string>() : cat("#", i);
                if (!named) fail(id, where, cat("child ", i, " needs a \"name\""));
                read_node(cj, id, path.empty() ? label : cat(path, "/", label), child);
                out.children.push_back(std::move(child));
            }
        }
    }

    void read_rotation(const json& r, std::string_view id, const std::string& where, quat& out) {
        const bool numbers =
            r.is_array() && std::all_of(r.begin(), r.end(), [](const json& v) { return v.is_number(); });
        if (numbers && r.size() == 3) {
            out = euler(r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
        } else if (numbers && r.size() == 4) {
            const quat q(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
            if (glm::length(q) < 1e-6f) {
                fail(id, where, "\"rotation\" quaternion must not be zero");
            } else {
                out = normalized(q);
            }
        } else {
            fail(id, where, "\"rotation\" must be Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        }
    }

private:
    std::string m_file;
    const component_registry& m_types;
};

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
    build_tree(root, data, order);
    for (const auto& [o, n] : order) {
        for (const component_data& c : n->components) {
            if (!o->alive()) break;  // an earlier on_create destroyed it
            const size_t before = o->components().size();
            try {
                c.make(*o, c.props);
            } catch (const std::exception& e) {
                log_error(cat("template '", id, "': component '", c.type, "' on '", o->name(),
                              "' failed: ", e.what()));
                continue;
            }
            if (!c.enabled && o->alive()) {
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
    if (!check_data_text(text, file, result.errors)) return result;
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        result.errors.push_back(cat(file, ": not valid JSON: ", e.what()));
        return result;
    }
    if (!doc.is_object() || !doc.contains("templates") || !doc["templates"].is_array()) {
        result.errors.push_back(cat(file, ": expected an object with a \"templates\" list"));
        return result;
    }
    for (const auto& [key, value] : doc.items()) {
        if (key != "templates") result.errors.push_back(cat(file, ": unknown key '", key, "'"));
    }
    reader r(file, types);
    std::vector<std::pair<std::string, node_data>> loaded;
    const json& list = doc["templates"];
    for (size_t i = 0; i < list.size(); ++i) {
        const json& t = list[i];
        const bool has_id =
            t.is_object() && t.contains("id") && t["id"].is_string() && !t["id"].get<std::string>().empty();
        const std::string id = has_id ? t["id"].get<std::string>() : cat("#", i);
        if (!has_id) r.fail(id, "", "needs a non-empty text \"id\"");
        const bool repeated =
            std::any_of(loaded.begin(), loaded.end(), [&](const auto& l) { return l.first == id; });
        if (has_id && repeated) r.fail(id, "", "defined twice in this file");
        if (has_id && !repeated && s.has_template(id)) r.fail(id, "", "already registered by another load");
        node_data node;
        r.read_node(t, id, "", node);
        loaded.emplace_back(id, std::move(node));
    }
    result.errors.insert(result.errors.end(), r.errors.begin(), r.errors.end());
    if (!result.ok()) return result;
    for (auto& entry : loaded) {
        auto data = std::make_shared<const node_data>(std::move(entry.second));
        s.register_template(entry.first, [id = entry.first, data](object& o) { build(o, id, *data); });
        result.templates.push_back(entry.first);
    }
    return result;
}

template_load_result load_templates(scene& s, const std::filesystem::path& file,
                                    const component_registry& types) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        template_load_result result;
        result.errors.push_back(cat(file.string(), ": cannot be read"));
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return load_templates_from_text(s, text.str(), file.string(), types);
}

}  // namespace platform
