// The snap tables: half-unit positions with halves to even, 5-degree turns
// from accumulated drags, and the handles' axes.
#include "ship_editor/snapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ship_editor/manipulator.h"

namespace {

TEST(Snapping, PositionsGoToTheNearestHalfUnitWithHalvesToEven) {
    const struct {
        float in, out;
    } table[] = {{0.0f, 0.0f},   {0.2f, 0.0f},    {0.25f, 0.0f}, {0.3f, 0.5f},
                 {0.75f, 1.0f},  {1.25f, 1.0f},   {1.74f, 1.5f}, {-0.2f, 0.0f},
                 {-0.3f, -0.5f}, {-0.75f, -1.0f}, {2.6f, 2.5f},  {-1.25f, -1.0f}};
    for (const auto& row : table) EXPECT_EQ(SnapHalf(row.in), row.out) << row.in;
    EXPECT_EQ(SnapHalf(platform::vec3(0.3f, 0.75f, -0.25f)), platform::vec3(0.5f, 1.0f, 0.0f));
}

TEST(Snapping, SmallTurnsAddUpToExactlyFiveDegreesEitherWay) {
    // Each step is the accumulated half of the drag: five drags of 2 make 5.
    turn_snap s;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Step(2.0f), 0.0f) << i;
    EXPECT_EQ(s.Step(2.0f), 5.0f);
    EXPECT_EQ(s.temp_rot_angle, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Step(-2.0f), 0.0f) << i;
    EXPECT_EQ(s.Step(-2.0f), -5.0f);
    // A big drag still turns one step, never more.
    EXPECT_EQ(s.Step(100.0f), 5.0f);
    // Back and forth never reaches a step.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s.Step(i % 2 ? 6.0f : -6.0f), 0.0f) << i;
}

TEST(Snapping, HandleAxes) {
    const struct {
        MonipulatorAxis axis;
        platform::vec3 v;
    } table[] = {{MonipulatorAxis::x, {1, 0, 0}},
                 {MonipulatorAxis::y, {0, 1, 0}},
                 {MonipulatorAxis::z, {0, 0, 1}},
                 {MonipulatorAxis::xr, {1, 0, 0}},
                 {MonipulatorAxis::yr, {0, -1, 0}},
                 {MonipulatorAxis::zr, {0, 0, 1}},
                 {static_cast<MonipulatorAxis>(9), {0, 0, 0}}};
    platform::scene scene;
    for (const auto& row : table) {
        auto& a = scene.create("handle").add<anhor_axis>();
        a.axis = row.axis;
        EXPECT_EQ(a.GetAxis(), row.v) << static_cast<int>(row.axis);
    }
}

}  // namespace
