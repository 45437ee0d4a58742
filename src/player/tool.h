#pragma once
// The hand tool: a beam cast along the camera's view that wears down the
// destructible object it hits, with the beam line, the impact effect, the
// looped beam sound and a break effect where a target gives way.
//
// The tool uses entry 0 of its techs. Without techs it does nothing at all:
// no beam, no ray, no damage. The target is held weakly: a target that is
// destroyed (a mined mineral) is forgotten in the same frame, and a beam
// that meets anything that cannot be damaged, or nothing, lets go of it.
//
// Children: "sp" (where the line starts) and "shoot_effect" (impact
// particles). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "save/interaction.h"
#include "save/save_items.h"

class tool final : public platform::component {
public:
    // The beam's width at the hand, metres, and how much it widens per metre
    // of reach (about 0.7 degrees: readable at phone size, never a bar).
    static constexpr float k_beam_width = 0.12f;
    static constexpr float k_beam_spread = 0.012f;
    std::vector<std::shared_ptr<ToolTech>> cur_tech;
    bool is_shoot = false;
    platform::weak<platform::object> camera;
    platform::weak<platform::object> shoot_point, shoot_effect;
    platform::weak<platform::line_renderer> line;
    platform::vec3 ray_end_pos{0.0f};
    weak_role<IDestructable> temp_desructable;
    platform::weak<platform::object> temp_destructable_obj;
    // Aiming time summed over every target and press, never reset: the
    // first hit of the tool's life waits `time`, later ones come at once.
    float timer = 0.0f;
    float time = 0.5f;
    platform::layer_mask ray_mask = platform::k_all_layers;
    // Looped while the beam is on; silent without a source or a clip.
    platform::weak<platform::audio_source> sound;
    platform::clip_handle crafter_sound;
    // Template created where a target breaks; built in when the scene lacks it.
    std::string break_effect = "tool_break_effect";

    // Raised with the target's health after each hit, and with null when
    // the target is let go.
    std::vector<std::function<void(const Health*)>> HitDestructable;

    void SetTechs(const std::vector<std::shared_ptr<Item>>& techs);
    void Shoot(bool b, platform::object* cam);
    const ToolTech* tech_in_use() const { return cur_tech.empty() ? nullptr : cur_tech.front().get(); }
    int breaks() const { return m_breaks; }

    void on_create() override;
    void on_update(float dt) override;

private:
    void raise(const Health* h);
    void forget_target(bool tell);
    void show_beam(bool on);
    int m_breaks = 0;
};

// Finds the first interactable along its first child's forward axis each
// frame and reports each change of it, also when the one found is destroyed.
class interactable_scaner final : public platform::component {
public:
    float scaner_length = 10.0f;
    platform::layer_mask all_layers = platform::k_all_layers;
    std::vector<std::function<void(Iinteractable*)>> InteractableFind;

    Iinteractable* last() const { return m_last.get(); }
    void on_update(float dt) override;
    // Forgets the last one without telling anyone (the character is leaving).
    void clear() { m_last.reset(); }

private:
    weak_role<Iinteractable> m_last;
};
