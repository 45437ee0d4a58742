#pragma once
// The recall ghost's state: a translucent copy of the ship that is green
// where the ship may be called down and red where it may not (something
// overlaps it, or it floats over water). Overlaps are counted on every
// enter and exit whatever the water says, so leaving the water shows the
// true state at once. The ghost is made by MakeCallShipGhost (ship_recall.h)
// and owned by the controller, which destroys it when the recall ends.
// Main thread only.

#include <vector>

#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"

inline constexpr platform::vec4 k_call_ship_green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr platform::vec4 k_call_ship_red{1.0f, 0.0f, 0.0f, 1.0f};

class call_ship_cube final : public platform::component {
public:
    std::vector<platform::weak<platform::mesh_renderer>> rends;
    bool can_call = true;
    bool underwater = false;
    // One entry per overlap the physics reported (a rock touching two parts
    // of the ghost is here twice and leaves twice).
    std::vector<platform::weak<platform::object>> colls;
    platform::vec4 color = k_call_ship_green;  // the last colour painted

    // Writes `c` into "_Color" of every renderer's materials.
    void PaintToColor(const platform::vec4& c);
    void SetInWater(bool w);
    bool CanCall() const { return can_call && !underwater; }

    void on_trigger_enter(platform::object& other) override;
    void on_trigger_exit(platform::object& other) override;

private:
    void repaint();
};
