/*
 * Checks vector, rotation and scalar helpers against values worked out by hand and against one
 * another. Angles are in degrees, with +X right, +Y up and +Z forward. The first rotation test
 * fixes the signs and order of euler by turning basis vectors, and later tests then use euler to
 * state the rotations they expect. Rotations are compared without regard to quaternion sign,
 * vectors component by component.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Near 1 a float moves in steps of about 1.2e-7, so this leaves room for some eighty steps of
// rounding.
constexpr float k_eps = 1e-5f;

void expect_near(const vec3& expected, const vec3& actual, float eps = k_eps) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

// Same orientation: q and -q are the same rotation.
void expect_same_rotation(const quat& expected, const quat& actual, float eps = 1e-5f) {
    // For unit quaternions the dot is the cosine of half the angle between them, and a cosine is
    // flat near 1. A tolerance of 1e-5 therefore admits about half a degree, and 1e-4 about 1.6
    // degrees.
    EXPECT_NEAR(std::fabs(glm::dot(expected, actual)), 1.0f, eps)
        << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w
        << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

TEST(MathRotation, EulerTurnsBasisVectorsByHandDerivedAmounts) {
    struct row {
        vec3 angles;
        vec3 input;
        vec3 expected;
    };
    // Sine and cosine of 45 degrees, the parts of a forward vector yawed halfway to the right.
    const float h = std::sqrt(0.5f);
    const row rows[] = {
        {{0, 90, 0}, k_forward, k_right},  // clockwise seen from above
        {{0, -90, 0}, k_forward, -k_right},
        {{0, 90, 0}, k_right, -k_forward},
        {{90, 0, 0}, k_forward, -k_up},  // positive pitch looks down
        {{-90, 0, 0}, k_forward, k_up},
        {{0, 0, 90}, k_right, k_up},  // positive roll lifts +X
        {{0, 0, 90}, k_up, -k_right},
        {{0, 45, 0}, k_forward, {h, 0, h}},
        {{0, 180, 0}, k_forward, -k_forward},
        // Z first, then X, then Y: the roll turns +X to +Y, the pitch then
        // tips +Y to +Z, the yaw turns +Z to +X.
        {{90, 90, 90}, k_right, k_right},
        // Pitch applied before yaw: forward goes down, then stays down.
        {{90, 90, 0}, k_forward, -k_up},
        // Yaw after pitch on the right axis: +X stays level and turns to -Z.
        {{30, 90, 0}, k_right, -k_forward},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "euler(" << r.angles.x << ", " << r.angles.y << ", " << r.angles.z << ")");
        expect_near(r.expected, euler(r.angles) * r.input);
    }
}

TEST(MathRotation, EulerComposesYawPitchRoll) {
    const quat q = euler(10, 20, 30);
    // The rightmost factor acts first: roll by 30, then pitch by 10, then yaw by 20. The arguments
    // of euler are pitch, yaw and roll in that order.
    expect_same_rotation(angle_axis(20, k_up) * angle_axis(10, k_right) * angle_axis(30, k_forward), q);
    expect_same_rotation(identity_rotation(), euler(0, 0, 0));
}

TEST(MathRotation, ToEulerRoundTripsIntoZeroTo360) {
    // Negative angles come back shifted by a full turn, -10 as 350. The pitch of 300 is -60 in
    // disguise, so it too stays between the poles.
    const vec3 cases[] = {
        {0, 0, 0},      {10, 20, 30},   {-10, -20, -30}, {45, 350, 5},
        {80, 200, 300}, {300, 10, 179}, {0, 90, 0},      {0, 270, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        const vec3 e = to_euler(euler(c));
        // The upper bound is strict. A tiny negative angle such as -1e-6 plus 360 rounds to
        // exactly 360 in a float, and that would fail here.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        expect_same_rotation(euler(c), euler(e));
        // Pitch stays within +-90, so the angles themselves come back (mod 360).
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.0f, delta_angle(c[i], e[i]), 1e-3f) << "axis " << i;
    }
}

TEST(MathRotation, ToEulerAtThePolesPutsTheTurnIntoYaw) {
    for (const float pitch : {90.0f, -90.0f}) {
        SCOPED_TRACE(pitch);
        // With the pitch at a pole, yaw and roll turn about the same vertical line, so only their
        // combination can be recovered. At +90 the roll counts against the yaw, 30 - 40 = -10,
        // which is 350. At -90 it adds to it, giving 70.
        const quat q = euler(pitch, 30, 40);
        const vec3 e = to_euler(q);
        EXPECT_NEAR(pitch > 0 ? 90.0f : 270.0f, e.x, 1e-2f);
        // Compared exactly: at a pole the roll has to be zero itself, not a small remainder.
        EXPECT_EQ(0.0f, e.z);
        expect_same_rotation(q, euler(e), 1e-4f);
    }
}

TEST(MathRotation, LookRotation) {
    expect_same_rotation(identity_rotation(), look_rotation(k_forward));
    expect_same_rotation(euler(0, 90, 0), look_rotation(k_right));
    expect_same_rotation(euler(0, 180, 0), look_rotation(-k_forward));
    // Pitching by -90 takes +Z to +Y and +Y to -Z, so -k_forward is the up direction that matches
    // this turn.
    expect_same_rotation(euler(-90, 0, 0), look_rotation(k_up, -k_forward));
    // The up hint tilts the result's +Y toward it.
    const quat rolled = look_rotation(k_forward, k_right);
    expect_near(k_right, rolled * k_up);
    expect_near(k_forward, rolled * k_forward);
    // An unnormalised, non-perpendicular up still gives an orthonormal frame.
    const vec3 f = glm::normalize(vec3(1, 2, 3));
    const quat q = look_rotation(vec3(2, 4, 6), vec3(0, 5, 1));
    expect_near(f, q * k_forward);
    EXPECT_NEAR(0.0f, glm::dot(q * k_up, f), k_eps);
    EXPECT_GT((q * k_up).y, 0.0f);
}

TEST(MathRotation, LookRotationFallbacks) {
    expect_same_rotation(identity_rotation(), look_rotation(vec3(0.0f)));
    // A forward this short counts as zero and gets the same identity result, instead of a
    // direction made mostly of noise.
    expect_same_rotation(identity_rotation(), look_rotation(vec3(1e-7f, 0, 0)));
    // Up parallel to forward: still points +Z along forward.
    expect_near(k_up, look_rotation(k_up, k_up) * k_forward);
    // Only the forward axis is compared, because a parallel or zero up hint leaves the roll around
    // it undetermined.
    expect_near(-k_up, look_rotation(-k_up, k_up) * k_forward);
    expect_near(k_forward, look_rotation(k_forward, vec3(0.0f)) * k_forward);
}

TEST(MathRotation, FromToRotation) {
    // The last four pairs are exact opposites. Their cross product is zero and yields no axis, so
    // a perpendicular one must be found by other means. Trying all three main axes and a slanted
    // one catches a fixed helper axis that happens to be parallel to the input.
    const vec3 pairs[][2] = {
        {k_forward, k_right},
        {k_up, vec3(1, 1, 0)},
        {vec3(3, -2, 1), vec3(-1, 4, 2)},
        {k_forward, -k_forward},
        {k_right, -k_right},
        {k_up, -k_up},
        {vec3(1, 2, 3), vec3(-1, -2, -3)},
    };
    for (const auto& p : pairs) {
        const quat q = from_to_rotation(p[0], p[1]);
        EXPECT_NEAR(1.0f, glm::length(q), k_eps);
        // Both sides are normalised because the inputs have different lengths and a rotation can
        // only match directions.
        expect_near(glm::normalize(p[1]), q * glm::normalize(p[0]));
    }
    // Shortest arc: the turn is exactly the angle between the vectors.
    EXPECT_NEAR(90.0f, angle(identity_rotation(), from_to_rotation(k_forward, k_right)), 1e-4f);
    // A zero vector has no direction to turn from, so the result is the identity.
    expect_same_rotation(identity_rotation(), from_to_rotation(vec3(0.0f), k_up));
    expect_same_rotation(identity_rotation(), from_to_rotation(k_up, k_up * 5.0f));
}

TEST(MathRotation, AnglesBetweenVectorsAndRotations) {
    EXPECT_NEAR(90.0f, angle(k_forward, k_right), k_eps);
    EXPECT_NEAR(180.0f, angle(k_forward, -k_forward), k_eps);
    EXPECT_NEAR(45.0f, angle(k_forward, vec3(0, 1, 1)), k_eps);
    EXPECT_EQ(0.0f, angle(vec3(0.0f), k_up));
    // Accurate for tiny angles, where acos of the dot would give 0.
    EXPECT_NEAR(0.001f, angle(k_forward, vec3(std::tan(0.001f * k_deg_to_rad), 0, 1)), 1e-5f);

    // The sign follows yaw: forward to right about up is positive. Swapping the vectors or
    // reversing the axis flips it.
    EXPECT_NEAR(90.0f, signed_angle(k_forward, k_right, k_up), k_eps);
    EXPECT_NEAR(-90.0f, signed_angle(k_right, k_forward, k_up), k_eps);
    EXPECT_NEAR(-90.0f, signed_angle(k_forward, k_right, -k_up), k_eps);

    EXPECT_NEAR(90.0f, angle(identity_rotation(), euler(0, 90, 0)), 1e-4f);
    // The yaws are 300 degrees apart one way and 60 the other.
    EXPECT_NEAR(60.0f, angle(euler(0, 170, 0), euler(0, -130, 0)), 1e-3f);  // the short way round
    // The dot of q and -q is -1, which would read as a full turn of 360 if its sign were kept.
    EXPECT_NEAR(0.0f, angle(euler(10, 20, 30), -euler(10, 20, 30)), 1e-4f);
}

TEST(MathRotation, InterpolationTakesTheShortArcAndClamps) {
    const quat a = euler(0, 10, 0);
    const quat b = euler(0, 350, 0);  // 20 degrees away, the other sign of w
    using blend_fn = quat (*)(const quat&, const quat&, float);
    // The function pointer type selects the quaternion overloads, since lerp also exists for
    // floats. Both blends can share the halfway check because a normalised linear blend agrees
    // with slerp at 0.5, though not in general at other fractions. Without flipping one input's
    // sign the midpoint would be a yaw of 180 instead of 0.
    for (const blend_fn blend : {blend_fn(&slerp), blend_fn(&lerp)}) {
        expect_same_rotation(euler(0, 0, 0), blend(a, b, 0.5f), 1e-4f);
        expect_same_rotation(a, blend(a, b, -1.0f));
        expect_same_rotation(b, blend(a, b, 2.0f));
    }
    expect_same_rotation(euler(0, 85, 0), slerp(identity_rotation(), euler(0, 170, 0), 0.5f), 1e-4f);
    expect_same_rotation(euler(0, 30, 0), slerp(identity_rotation(), euler(0, 90, 0), 1.0f / 3.0f), 1e-4f);
    // Past 1 the turn continues at the same rate: twice 60 is 120.
    expect_same_rotation(euler(0, 120, 0), slerp_unclamped(identity_rotation(), euler(0, 60, 0), 2.0f),
                         1e-4f);
    // The last argument is the largest turn allowed, in degrees. Here 30 of the 90 are covered,
    // while 500 below stops at the target.
    expect_same_rotation(euler(0, 30, 0), rotate_towards(identity_rotation(), euler(0, 90, 0), 30.0f), 1e-4f);
    expect_same_rotation(euler(0, 90, 0), rotate_towards(identity_rotation(), euler(0, 90, 0), 500.0f));
}

TEST(MathVector, NormalizedHasAZeroFloor) {
    expect_near(k_right, normalized(vec3(5, 0, 0)));
    EXPECT_EQ(vec3(0.0f), normalized(vec3(0.0f)));
    // The floor lies between this length and the 2e-5 below: shorter vectors become zero, longer
    // ones get unit length.
    EXPECT_EQ(vec3(0.0f), normalized(vec3(9e-6f, 0, 0)));
    EXPECT_NEAR(1.0f, glm::length(normalized(vec3(2e-5f, 0, 0))), k_eps);
    EXPECT_EQ(vec2(0.0f), normalized(vec2(1e-6f, 0)));
    // A zero quaternion is no rotation at all, so it becomes the identity and not zero.
    expect_same_rotation(identity_rotation(), normalized(quat(0, 0, 0, 0)));
}

TEST(MathVector, MoveTowardsNeverOvershoots) {
    expect_near(vec3(1, 0, 0), move_towards(vec3(0.0f), vec3(10, 0, 0), 1.0f));
    expect_near(vec3(10, 0, 0), move_towards(vec3(9.5f, 0, 0), vec3(10, 0, 0), 1.0f));
    // A negative step leaves the point where it is and does not push it away from the target.
    expect_near(vec3(0.0f), move_towards(vec3(0.0f), vec3(10, 0, 0), -1.0f));
    // The normal has length 3, which must be divided out: the dot is 21, over the squared length
    // 9, times the normal gives (7, 0, 0) to remove.
    expect_near(vec3(0, 3, 4), project_on_plane(vec3(7, 3, 4), k_right * 3.0f));
}

TEST(MathScalar, Table) {
    struct row {
        const char* what;
        float actual;
        float expected;
    };
    // Worked values: smooth_step at 0.25 is 0.25 * 0.25 * (3 - 0.5) = 0.15625. repeat(-1, 3) wraps
    // up to 2, where fmod would give -1. pingpong(4, 3) is on its way back, 6 - 4 = 2, and at 7 it
    // has started again, 7 - 6 = 1. Equal ends in inverse_lerp give 0 and avoid 0 / 0.
    const row rows[] = {
        {"clamp01 low", clamp01(-0.5f), 0.0f},
        {"clamp01 high", clamp01(1.5f), 1.0f},
        {"lerp mid", lerp(2.0f, 4.0f, 0.25f), 2.5f},
        {"lerp clamps", lerp(2.0f, 4.0f, 3.0f), 4.0f},
        {"lerp clamps below", lerp(2.0f, 4.0f, -3.0f), 2.0f},
        {"lerp unclamped", lerp_unclamped(2.0f, 4.0f, 3.0f), 8.0f},
        {"inverse_lerp", inverse_lerp(10.0f, 20.0f, 12.5f), 0.25f},
        {"inverse_lerp reversed", inverse_lerp(20.0f, 10.0f, 12.5f), 0.75f},
        {"inverse_lerp clamps", inverse_lerp(10.0f, 20.0f, 30.0f), 1.0f},
        {"inverse_lerp a == b", inverse_lerp(5.0f, 5.0f, 5.0f), 0.0f},
        {"smooth_step quarter", smooth_step(0.0f, 1.0f, 0.25f), 0.15625f},
        {"smooth_step range", smooth_step(10.0f, 20.0f, 0.5f), 15.0f},
        {"smooth_step clamps", smooth_step(10.0f, 20.0f, 2.0f), 20.0f},
        {"move_towards step", move_towards(1.0f, 5.0f, 1.5f), 2.5f},
        {"move_towards down", move_towards(1.0f, -5.0f, 1.5f), -0.5f},
        {"move_towards arrives", move_towards(1.0f, 2.0f, 1.5f), 2.0f},
        {"repeat", repeat(7.5f, 3.0f), 1.5f},
        {"repeat negative", repeat(-1.0f, 3.0f), 2.0f},
        {"repeat zero length", repeat(2.0f, 0.0f), 0.0f},
        {"pingpong up", pingpong(1.0f, 3.0f), 1.0f},
        {"pingpong down", pingpong(4.0f, 3.0f), 2.0f},
        {"pingpong again", pingpong(7.0f, 3.0f), 1.0f},
        {"delta_angle wraps", delta_angle(350.0f, 10.0f), 20.0f},
        {"delta_angle back", delta_angle(10.0f, 350.0f), -20.0f},
        {"delta_angle big", delta_angle(0.0f, 720.0f + 90.0f), 90.0f},
    };
    // EXPECT_FLOAT_EQ allows four float steps of difference, so the table needs no tolerance of
    // its own.
    for (const auto& r : rows) EXPECT_FLOAT_EQ(r.expected, r.actual) << r.what;
}

TEST(MathScalar, RoundHalfEven) {
    struct row {
        double in;
        int out;
    };
    // Ties go to the even neighbour, so 0.5 gives 0 but 1.5 gives 2. Values beyond int saturate at
    // its limits. At the edges, 2147483646.5 ties down to 2147483646, and -2147483647.5 ties to
    // -2147483648, which still fits.
    const row rows[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999999, 0},
        {0.5000001, 1},
        {-0.5000001, -1},
        {2.4, 2},
        {2.6, 3},
        {-2.6, -3},
        {0.0, 0},
        {-0.0, 0},
        {7.0, 7},
        {24.5, 24},
        {25.5, 26},
        {1e12, INT_MAX},
        {-1e12, INT_MIN},
        {2147483646.5, 2147483646},
        {-2147483647.5, -2147483648},
    };
    for (const auto& r : rows) EXPECT_EQ(r.out, round_half_even(r.in)) << r.in;
    // Converting NaN to int is undefined in C++, so it needs a result of its own, 0.
    EXPECT_EQ(0, round_half_even(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(INT_MAX, round_half_even(std::numeric_limits<float>::infinity()));
    // The float overload sees the float's exact value: 0.5f + 2^-24 is above one half.
    EXPECT_EQ(1, round_half_even(std::nextafter(0.5f, 1.0f)));
    EXPECT_EQ(2, round_half_even(2.5f));
    // The product is exactly 0.5, so this is a true tie and goes to 0.
    EXPECT_EQ(0, round_half_even(0.25f * 2.0f));
}

}  // namespace
}  // namespace platform
