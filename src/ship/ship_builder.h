#pragma once
// Builds the flying ship's object from its SpaceshipData: one child per
// block (its part template's mesh, shared, and a box collider round it),
// all gathered by one rigid body into a compound shape; the landing gear
// under the hull, the engine flames, the dust and atmosphere effects, the
// "out_pos", "weapon_pos" and camera target, and the engine sound. A block
// whose type has no template is skipped with one log line. Mirrored blocks
// (negative scale) draw with flipped faces and mirrored colliders.

#include <memory>
#include <string_view>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/save_records.h"
#include "ship/ship_parts.h"

class spaceship;

// On every placed part: which block of the record it stands for.
class ship_part_info final : public platform::component {
public:
    bool can_delete = true;
    ShipBlockCategory category = ShipBlockCategory::body;
    ShipBlockType block_type = ShipBlockType::antenna_1;
    std::int32_t cost = 5;
    std::shared_ptr<SpaceshipBlock> block;
};

struct ship_build_context {
    const ship_data_set* parts = nullptr;
    const platform::shader_registry* shaders = nullptr;  // null: colliders only
    platform::audio_device* audio = nullptr;             // null: silent
};

// One placed part under `parent` standing for `block`: its template's mesh
// (shared) and a box collider round it, on k_layer_ship. Null, with one log
// line, when the block's type has no template. The editor builds its parts
// with it too, so a design looks the same there as in flight.
platform::object* CreateShipPart(platform::scene& s, platform::object& parent,
                                 const std::shared_ptr<SpaceshipBlock>& block, const ship_build_context& ctx,
                                 std::string_view ship_name);
// The shared mesh of a part template (made on first use); null without parts.
platform::mesh* ShipPartMesh(platform::scene& s, const ship_part_template& t, const ship_build_context& ctx);

// The new ship under `parent` at a pose; its spaceship component is not
// initialised yet (spaceship::Init).
spaceship& LoadSpaceship(platform::scene& s, platform::object* parent, const platform::vec3& pos,
                         const platform::quat& rot, const std::shared_ptr<SpaceshipData>& data,
                         const ship_build_context& ctx);
