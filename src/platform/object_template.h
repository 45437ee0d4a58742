#pragma once
// Object templates from data files, and the registry of component types they
// name.
//
// A template file is JSON:
//   { "templates": [
//       { "id": "mineral", "layer": 3, "active": true,
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "spin", "enabled": true, "properties": { "speed": 2 } } ],
//         "children": [ { "name": "window", "children": [ { "name": "sens" } ] } ] } ] }
// "rotation" is Euler degrees (x, y, z) or a quaternion (x, y, z, w). Every key
// but "id" (templates) and "name" (children; a template's object takes the
// template's name) is optional. Unknown keys are errors.
//
// Loading checks everything it can without running game code: keys, shapes,
// that each component type is registered and that its properties are the ones
// it declared, with their kinds. Every problem of a load is collected, each as
// "file:line: record 'id': field: what is wrong" (fields of nested objects as
// "children[0].components[1].properties.speed"); with any problem nothing is
// registered.
// Instantiating builds the object tree (names, poses, layers, activity) first,
// then runs the component factories in tree order, so an on_create sees the
// whole tree.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace platform {

class object;
class scene;

enum class property_kind { number, boolean, text, vector3, list, count };

std::string_view property_kind_name(property_kind kind);

struct property_value {
    property_kind kind = property_kind::number;
    double number = 0.0;
    bool boolean = false;
    std::string text;
    vec3 vector{0.0f};
    std::vector<property_value> list;  // numbers, booleans, texts or vector3s
};

// The properties one component entry of a template gives. Getters return the
// fallback when the key is absent or holds another kind (loading has already
// rejected wrong kinds for declared keys).
class properties {
public:
    void set(std::string key, property_value value);
    const property_value* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    float number(std::string_view key, float fallback = 0.0f) const;
    int integer(std::string_view key, int fallback = 0) const;  // rounded toward zero, saturated
    bool boolean(std::string_view key, bool fallback = false) const;
    std::string text(std::string_view key, std::string fallback = {}) const;
    vec3 vector(std::string_view key, vec3 fallback = vec3(0.0f)) const;
    std::span<const property_value> list(std::string_view key) const;  // empty when absent

    const std::vector<std::pair<std::string, property_value>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, property_value>> m_entries;
};

struct property_spec {
    std::string key;
    property_kind kind;
};

// Adds the component to the object. Build the component with its settings
// before adding it, so its on_create sees them:
//   [](object& o, const properties& p) { spin s; s.speed = p.number("speed", 1); o.add<spin>(std::move(s)); }
using component_factory = std::function<void(object&, const properties&)>;

class component_registry {
public:
    struct entry {
        std::string name;
        component_factory make;
        std::vector<property_spec> accepted;  // the only keys its data may give
    };
    // Registering a name again replaces the entry.
    void add(std::string name, component_factory make, std::vector<property_spec> accepted = {});
    const entry* find(std::string_view name) const;

private:
    std::vector<entry> m_entries;
};

// The registry the game fills at start-up and loads read by default.
component_registry& component_types();
void register_component_type(std::string name, component_factory make,
                             std::vector<property_spec> accepted = {});

struct template_load_result {
    std::vector<std::string> templates;  // ids registered, in file order
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

// Reads a template file and registers its templates with the scene. A file
// that cannot be read or parsed is one error.
template_load_result load_templates(scene& s, const std::filesystem::path& file,
                                    const component_registry& types = component_types());
// As load_templates, from text; `file` names it in the messages.
template_load_result load_templates_from_text(scene& s, std::string_view text, std::string_view file,
                                              const component_registry& types = component_types());

}  // namespace platform
