#pragma once
// The asteroid looks and the field's size, authored in
// data/universe/asteroids.json, and the object templates made from them:
// a lumpy, faceted rock drawn from a seed (grey-brown stone flecked with the
// colour of its raw material), a mesh collider of the same shape on the
// asteroid layer, and the asteroid component.
//
// Format:
//   { "max_asteroids": 100, "max_distanse": 1000,
//     "templates": [ { "id": "asteroid_iron", "raw_material": "iron", "rotate_speed": 0.6,
//                      "health": 100, "radius": 9, "stretch": [1.3, 0.8, 1],
//                      "roughness": 0.35, "seed": 11, "color": [0.42, 0.39, 0.36, 1] } ] }
// Every problem is reported in one pass as "file:line: record 'id': field: what".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"
#include "save/save_enums.h"

namespace platform {
class mesh;
class shader_registry;
}  // namespace platform
struct item_catalogue;

struct asteroid_template {
    std::string id;
    RawMaterialType raw_material = RawMaterialType::iron;
    float rotate_speed = 5.0f;  // the most degrees per frame a rock of it turns
    std::int32_t health = 100;
    float radius = 8.0f;
    platform::vec3 stretch{1.0f};  // per-axis scale of the rock
    float roughness = 0.3f;        // 0 a ball, 1 deep dents and bumps
    std::uint32_t seed = 1;
    platform::vec4 color{0.4f, 0.38f, 0.35f, 1.0f};
};

struct asteroid_field_data {
    int max_asteroids = 100;
    float max_distanse = 1000.0f;
    std::vector<asteroid_template> templates;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

asteroid_field_data parse_asteroid_field(std::string_view text, std::string_view file);
asteroid_field_data load_asteroid_field(const std::filesystem::path& file);
// data/universe/asteroids.json, loaded on first use (errors are logged once).
const asteroid_field_data& shipped_asteroid_field();

// A rock's shape: faceted triangles (three vertices each, clockwise from
// outside) within radius x stretch x (1 + roughness) of the centre.
struct rock_shape {
    std::vector<platform::vec3> positions;
    std::vector<platform::vec3> normals;
    std::vector<float> shade;  // per vertex, 0..1: how much of the material's colour shows
};
// `detail` subdivisions of an icosahedron (0: 20 faces, 2: 320).
rock_shape make_rock(const asteroid_template& t, int detail);

// Registers one object template per look, named by its id. Without shaders
// the rocks have their colliders but draw nothing.
void register_asteroid_templates(platform::scene& s, const asteroid_field_data& data,
                                 const item_catalogue* catalogue, const platform::shader_registry* shaders);
