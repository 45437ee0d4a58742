#pragma once
// The ship-building terminal: a console the player uses on foot to open the
// ship editor. Its child "root" is the building spot where the design
// stands (the design's nose toward the terminal); its child "cam" over the
// spot carries the editor's orbit camera on its child "orbit".

#include <functional>

#include "platform/render.h"
#include "platform/scene.h"
#include "save/interaction.h"

class ship_build_terminal final : public platform::component, public Iinteractable {
public:
    std::function<void(ship_build_terminal&)> on_use;  // the controller's OpenSpaceshipBuilding
    void Interact() override {
        if (on_use) on_use(*this);
    }
};

// A terminal under `parent` at a local pose, its building spot `spot` ahead
// of it (in its own frame). Drawn only with shaders.
ship_build_terminal& CreateShipBuildTerminal(platform::scene& s, platform::object& parent,
                                             const platform::vec3& local_pos, const platform::quat& local_rot,
                                             const platform::vec3& spot,
                                             const platform::shader_registry* shaders);
