#pragma once
// Into open space for fast move and warp: shared by the headless test and
// the windowed screenshots.

#include <gtest/gtest.h>

#include "ship_tour.h"

namespace warp_tour {

// The current ship's tech of `type` at `energy`, installed if missing.
inline SpaceshipTech& install(main_gui& mg, SpaceshipTechType type, float energy) {
    InventoryData* inv = mg.GetInventory(InventoryType::ship);
    EXPECT_TRUE(inv);
    if (SpaceshipTech* t = mg.GetInventoryObj()->GetSpaceshipTech(type)) {
        t->energy = energy;
        return *t;
    }
    auto t = std::make_shared<SpaceshipTech>();
    t->tech_type = type;
    t->energy = energy;
    t->instaled = true;
    t->addres = static_cast<std::int32_t>(inv->techs.size());
    inv->techs.push_back(t);
    return *t;
}

// Boards the ship, takes off and puts it in open space over the start planet.
inline void into_space(main_gui& mg, ship_tour::driver& d) {
    d.stand_beside_ship(3.0f);
    ASSERT_TRUE(mg.aiming_at_ship());
    mg.BoardShipButton();
    install(mg, SpaceshipTechType::jet_engine, 100.0f);
    mg.StartFly();
    ASSERT_TRUE(d.fly_while(ShipState::start, 3.0f));
    planet* home = d.start_planet();
    ASSERT_TRUE(home);
    const platform::vec3 up = glm::normalize(d.ship().owner().position() - home->center());
    d.aim(home->center() + up * (home->planet_data.surface_heigh + home->atmosphere_dist * 1.6f),
          home->center(), ship_tour::driver::tangent(up));
    d.step(1.0f);
    ASSERT_FALSE(d.ship().GetCurPlanet()) << "still in the planet's region";
}

// Turns the flying ship until the chase camera looks straight at `point`
// (the planet panel shows what the camera looks at).
inline void camera_at(main_gui& mg, ship_tour::driver& d, const platform::vec3& point) {
    for (int i = 0; i < 4; ++i) {
        const platform::object& rig = *mg.GetCurCamera();
        const platform::quat turn =
            platform::from_to_rotation(rig.forward(), glm::normalize(point - rig.position()));
        const platform::quat look = turn * d.ship().owner().rotation();
        d.ship().owner().set_rotation(look);
        d.ship().SetRotation(look);
        d.step(0.5f);
    }
}

}  // namespace warp_tour
