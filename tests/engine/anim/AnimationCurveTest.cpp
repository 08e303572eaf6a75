#include "engine/anim/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::AnimationCurve;
using engine::Interpolation;
using engine::Keyframe;

struct EvalCase {
    const char* what;
    float time;
    float expected;
};

TEST(AnimationCurveTest, LinearHoldsItsEndsAndInterpolatesBetweenKeys)
{
    // Keys deliberately out of order: the curve sorts them.
    const AnimationCurve curve({{2.0f, 30.0f}, {0.5f, 10.0f}, {1.0f, 20.0f}});
    const EvalCase cases[] = {
        {"before the first key", -1.0f, 10.0f},
        {"at the first key", 0.5f, 10.0f},
        {"inside the first segment", 0.75f, 15.0f},
        {"at an inner key", 1.0f, 20.0f},
        {"inside the second segment", 1.5f, 25.0f},
        {"at the last key", 2.0f, 30.0f},
        {"after the last key", 9.0f, 30.0f},
        {"a NaN time", std::numeric_limits<float>::quiet_NaN(), 10.0f},
    };
    for (const EvalCase& c : cases) {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.expected) << c.what;
    }
    EXPECT_FLOAT_EQ(curve.EndTime(), 2.0f);
}

TEST(AnimationCurveTest, EmptyAndSingleKeyCurvesAreConstant)
{
    EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
    const AnimationCurve one({{0.4f, 7.0f, 100.0f, 100.0f, Interpolation::Smooth}});
    for (float t : {-1.0f, 0.4f, 3.0f}) {
        EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
    }
}

TEST(AnimationCurveTest, SmoothUsesTangentsAsSlopesPerSecond)
{
    // Tangents equal to the chord's slope make the Hermite segment the straight line; over a
    // segment two seconds long this only holds when the tangents are scaled by the span.
    const AnimationCurve straight({
        {0.0f, 0.0f, 1.0f, 1.0f, Interpolation::Smooth},
        {2.0f, 2.0f, 1.0f, 1.0f, Interpolation::Smooth},
    });
    for (float t : {0.25f, 0.5f, 1.0f, 1.7f}) {
        EXPECT_NEAR(straight.Evaluate(t), t, 1e-6f) << t;
    }

    // Flat tangents (what Smooth gives two keys) ease in and out: smoothstep.
    const AnimationCurve eased = AnimationCurve::Smooth({{0.0f, 0.0f}, {1.0f, 1.0f}});
    EXPECT_NEAR(eased.Evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(eased.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(eased.Evaluate(0.75f), 0.84375f, 1e-6f);
}

TEST(AnimationCurveTest, SmoothTangentsTakeTheNeighboursSlopeInsideAndAreFlatAtTheEnds)
{
    AnimationCurve curve = AnimationCurve::Smooth({{0.0f, 0.0f}, {1.0f, 4.0f}, {3.0f, 6.0f}});
    const auto keys = curve.Keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].outTangent, 0.0f);
    EXPECT_FLOAT_EQ(keys[1].inTangent, 2.0f); // (6 - 0) / (3 - 0)
    EXPECT_FLOAT_EQ(keys[1].outTangent, 2.0f);
    EXPECT_EQ(keys[2].inTangent, 0.0f);
    // Passing through every key whatever the tangents.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 4.0f);
}

TEST(AnimationCurveTest, EachKeyChoosesTheInterpolationOfTheSegmentAfterIt)
{
    const AnimationCurve curve({
        {0.0f, 0.0f, 0.0f, 0.0f, Interpolation::Linear},
        {1.0f, 1.0f, 0.0f, 0.0f, Interpolation::Smooth},
        {2.0f, 2.0f, 0.0f, 0.0f, Interpolation::Linear},
    });
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 0.25f);             // linear segment
    EXPECT_NEAR(curve.Evaluate(1.25f), 1.15625f, 1e-6f);       // smooth with flat tangents
}

TEST(AnimationCurveTest, AddKeyAtAnExistingTimeReplacesIt)
{
    AnimationCurve curve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f);
    curve.AddKey({1.0f, 20.0f});
    curve.AddKey({0.5f, 0.0f});
    ASSERT_EQ(curve.Keys().size(), 3u);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.75f), 10.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 20.0f);
}

} // namespace
