// The ship: one physics step of a 60-part ship flying low over a planet
// (target under 0.2 ms), building a 60-part ship from its design (target
// under 5 ms), and one physics step of a full asteroid field under fire:
// 100 tumbling rocks and 50 bullets in flight (target under 0.5 ms).
#include <benchmark/benchmark.h>

#include "platform/physics.h"
#include "platform/scene.h"
#include "player/planet_ground.h"
#include "ship/ship_builder.h"
#include "ship/ship_parts.h"
#include "ship/ship_weapons.h"
#include "ship/spaceship.h"
#include "universe/asteroid_field.h"
#include "universe/asteroid_templates.h"

namespace {

// Sixty parts: the first default ship's, then its bodies, wings and
// engines again further back and out, as a long freighter would be built.
std::shared_ptr<SpaceshipData> sixty_parts() {
    auto d = shipped_ship_data().CopyDefaultShips().front();
    const auto base = d->blocks;
    for (int row = 1; d->blocks.size() < 60; ++row) {
        for (const auto& b : base) {
            if (d->blocks.size() >= 60) break;
            auto c = std::make_shared<SpaceshipBlock>(*b);
            TRS t = *b->trs;
            t.zp -= 6.0f * static_cast<float>(row);
            c->trs = std::make_shared<TRS>(t);
            d->blocks.push_back(std::move(c));
        }
    }
    return d;
}

void BM_ShipPhysicsStepNearPlanet(benchmark::State& state) {
    platform::scene s;
    platform::physics_world physics(s);
    s.set_fixed_step(0.02f);
    platform::object& ball = s.create("planet");
    const float radius = 50000.0f;
    ball.set_position({0.0f, -radius, 0.0f});
    ball.add<platform::sphere_collider>(radius);
    ball.add<sphere_ground>().radius = radius;
    const ship_build_context ctx{&shipped_ship_data(), nullptr, nullptr};
    spaceship& ship =
        LoadSpaceship(s, nullptr, {0.0f, 40.0f, 0.0f}, platform::identity_rotation(), sixty_parts(), ctx);
    ship.Init(ShipState::fly);
    ship.SetInOrbit(true, ball);
    ship.GasInput(1.0f);
    ship.flight.move_cur_speed = 0.6f;
    ship.flight.rotation_input = {0.2f, 0.3f, 0.0f};
    for (int i = 0; i < 10; ++i) s.step(0.02f);
    for (auto _ : state) s.step(0.02f);  // one fixed step: the ship, then the world
    state.counters["parts"] = static_cast<double>(ship.ship_data->blocks.size());
}
BENCHMARK(BM_ShipPhysicsStepNearPlanet)->Unit(benchmark::kMicrosecond);

void BM_BuildSixtyPartShip(benchmark::State& state) {
    platform::scene s;
    platform::physics_world physics(s);
    const auto data = sixty_parts();
    const ship_build_context ctx{&shipped_ship_data(), nullptr, nullptr};
    LoadSpaceship(s, nullptr, {}, platform::identity_rotation(), data, ctx);  // the part meshes, made once
    for (auto _ : state) {
        spaceship& ship = LoadSpaceship(s, nullptr, {}, platform::identity_rotation(), data, ctx);
        ship.Init(ShipState::stay);
        physics.sync_transforms();  // the compound body is built here
        state.PauseTiming();
        s.destroy(ship.owner());
        s.step(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildSixtyPartShip)->Unit(benchmark::kMillisecond);

// The shipped rocks and bolts; a frame of the scene is one physics step
// (0.02 s), so the rocks tumble, the bullets sweep their way and the
// world steps once. Bullets that hit or expire are replaced between steps.
void BM_AsteroidFieldUnderFire(benchmark::State& state) {
    platform::scene s;
    platform::physics_world physics(s);
    s.set_fixed_step(0.02f);
    register_asteroid_templates(s, shipped_asteroid_field(), nullptr, nullptr);
    register_weapon_templates(s, shipped_weapon_looks(), nullptr, nullptr);
    platform::object& rig = s.create("camera_rig");
    auto& field = s.create("asteroid_fields").add<asteroid_manager>();
    for (const asteroid_template& t : shipped_asteroid_field().templates) field.templates.push_back(t.id);
    field.camera_rig = &rig;
    field.gains = [](RawMaterialType, std::int32_t) { return true; };
    field.SetCanDraw(true);
    while (field.cur_asteroids.size() < 100) s.step(0.02f);
    platform::object& world = s.create("space_system");
    const std::string bolt = shipped_weapon_looks().bullets.front().id;
    std::uint32_t rnd = 7;
    auto top_up = [&] {
        for (size_t n = s.find_all<bullet>().size(); n < 50; ++n) {
            platform::object& b = s.instantiate(bolt, &world);
            const float a = static_cast<float>(platform::xorshift32(rnd) % 360u);
            const float e = static_cast<float>(platform::xorshift32(rnd) % 60u) - 30.0f;
            b.set_position_and_rotation(platform::vec3(0.0f), platform::euler(e, a, 0.0f));
        }
    };
    top_up();
    s.step(0.02f);
    for (auto _ : state) {
        state.PauseTiming();
        top_up();
        state.ResumeTiming();
        s.step(0.02f);
    }
    state.counters["rocks"] = static_cast<double>(field.cur_asteroids.size());
}
BENCHMARK(BM_AsteroidFieldUnderFire)->Unit(benchmark::kMicrosecond);

}  // namespace
