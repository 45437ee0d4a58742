#pragma once
// The scene side of bases: the components on block objects, their anchor
// points and the base terminal, and the object templates the editor builds
// bases and blocks from ("base_object", "base_block/<type>").
//
// A block object carries its `base_block_info`, a box collider and its
// anchor children; an anchor is a trigger sphere, inactive until the editor
// shows the anchors of the base being edited. A base object holds the
// "blocks" child (every block object) and the "terminal" child with the
// `base_point`. Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bases/block_templates.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/interaction.h"
#include "save/save_records.h"

class base_object;

inline constexpr int k_layer_base = 14;  // block bodies and anchors
inline constexpr const char* k_base_template = "base_object";
inline constexpr const char* k_base_blocks = "blocks";
inline constexpr const char* k_base_terminal = "terminal";

std::string block_template_name(BaseBlockType t);

class base_block_info final : public platform::component {
public:
    BaseBlockType block_type = BaseBlockType::metal_floor_1;
    const base_block_template* info = nullptr;  // cost and ingredients
    // The record of this block in its base's `blocks`; set when the block
    // is placed or loaded, so that deleting it removes that very record.
    std::shared_ptr<BaseBlock> block_data;
};

// Marks an anchor child of a block.
class anhor_point final : public platform::component {};

// The base terminal: interacting opens the base's terminal window.
class base_point final : public platform::component, public Iinteractable {
public:
    void Interact() override;
};

// Registers the base template and one template per block type. The meshes
// are made once and shared; `shaders` may be null (headless: no renderers).
// Everything handed in must outlive the scene's use of the templates.
void register_base_templates(platform::scene& s, const base_block_data& data,
                             const platform::shader_registry* shaders);

// Every anchor of a block or base subtree, inactive ones too.
std::vector<anhor_point*> anchors_under(const platform::object& root);
