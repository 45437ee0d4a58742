#pragma once
// Minerals: rocks on a planet's surface that the hand tool wears down and
// that give their raw material when they break, and the group marker that
// removes a group once its last mineral is gone.
//
// A mineral that breaks while no inventory has room keeps one point of
// health and stays where it is, so nothing mined is ever lost; the inventory
// raises its full alert. Main thread only.

#include <functional>
#include <vector>

#include "save/interaction.h"
#include "save/planet_enums.h"
#include "save/save_enums.h"
#include "universe/scan_objects.h"
#include "universe/system_data.h"

class mineral final : public ScanedObject, public IDestructable, public Iinteractable {
public:
    Health health;
    bool dead = false;
    RawMaterialType raw_material = RawMaterialType::iron;
    std::int32_t count = 1;
    bool is_himical = false;
    bool is_radiation = false;
    std::vector<AtmosphereType> atmospheres;
    // Called once when the mineral breaks, before its object goes.
    std::vector<std::function<void(mineral&)>> on_broken;

    void Init(inventory* gains, std::int32_t c);
    Health AddDamage(std::int32_t d) override;
    void Interact() override {}
    // Whether the suit lets the tool work this mineral.
    bool CanWork() const;
};

class mineral_empty_cheker final : public platform::component {
public:
    // Waits 0.1 s, then removes the group when no child is left.
    void Check();

private:
    platform::routine check();
};

// A mineral of `type` under `parent`: a cluster of crystals in the raw
// material's colours, its local +Z pointing up out of the ground (as the
// planet places resources), a box collider on the scannable layer. `gains`
// takes what it gives when it breaks.
mineral& make_mineral(platform::object& parent, RawMaterialType type, std::int32_t count, inventory* gains,
                      const item_catalogue* catalogue, const platform::shader_registry* shaders);

// A deposit of kind `t` under `parent`: a group object carrying the
// mineral_empty_cheker with `t.group` minerals side by side, each worth
// `count` and chemical or radioactive as the kind says. Local +Z is up.
platform::object& make_mineral_group(platform::object& parent, const mineral_template& t, std::int32_t count,
                                     inventory* gains, const item_catalogue* catalogue,
                                     const platform::shader_registry* shaders);
