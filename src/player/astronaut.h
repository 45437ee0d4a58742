#pragma once
// The visible player: a rigid-part astronaut posed in code (walk, run,
// swim, aim), the footstep and swimming sounds, and the object templates
// of the character and the hand tool.
//
// `player_assets` owns every mesh, material and clip the templates share;
// it must outlive every character and tool made from them (the session
// that registers the templates owns it). Main thread only.

#include <array>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "universe/universe_records.h"

class character;

struct player_assets {
    std::unique_ptr<platform::mesh> cube, sphere;
    std::unique_ptr<platform::material> suit, suit_dark, visor, pack, tool_body, tool_glow, beam;
    // Synthesised: three footsteps per ground kind, two swimming loops, the beam hum.
    std::array<std::vector<platform::clip_handle>, 6> footsteps;
    platform::clip_handle swim_up_water, swim_underwater, crafter_hum;
    platform::audio_device* audio = nullptr;
};

// Meshes and materials from the shipped shaders ("Velmora/Lit", "Velmora/Unlit");
// clips only when `audio` is given.
std::unique_ptr<player_assets> make_player_assets(const platform::shader_registry& shaders,
                                                  platform::audio_device* audio);

inline constexpr const char* k_character_template = "player_character";
inline constexpr const char* k_crafter_template = "crafter_tool";

// Registers "player_character" and "crafter_tool" with the scene.
void register_player_templates(platform::scene& s, player_assets& assets);

// Poses the parts of the astronaut from the character's motion each frame
// and calls the footsteps at each step of the walk.
class astronaut_pose final : public platform::component {
public:
    float stride = 1.6f;  // steps per metre of ground
    float phase = 0.0f;
    platform::weak<character> who;

    void on_create() override;
    void on_update(float dt) override;
    int steps() const { return m_steps; }

private:
    platform::weak<platform::object> m_leg[2], m_shin[2], m_arm[2], m_forearm[2], m_torso;
    int m_steps = 0;
    float m_swim = 0.0f;  // 0 walking pose .. 1 swimming pose
};

// A collider's ground kind for the footsteps.
class ground_material final : public platform::component {
public:
    GroundMaterialType mat_type = GroundMaterialType::ground;
};

struct FootstepData {
    GroundMaterialType ground_type = GroundMaterialType::ground;
    std::vector<platform::clip_handle> clips;
};

class foot_step_controller final : public platform::component {
public:
    std::vector<FootstepData> footsteps_datas;
    GroundMaterialType cur_ground = GroundMaterialType::ground;
    platform::clip_handle swiming_up_water, swiming_underwater;
    platform::layer_mask all_layers = platform::k_all_layers;
    platform::weak<platform::audio_source> steps_source, swim_source;

    void on_create() override;
    void on_update(float dt) override;
    // Called by the walk at each step.
    void Footstep();
    int played() const { return m_played; }

private:
    platform::weak<character> m_character;
    bool m_swimming = false;
    unsigned m_pick = 0;
    int m_played = 0;
};
