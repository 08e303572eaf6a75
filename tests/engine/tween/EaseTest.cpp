#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using engine::Ease;
using engine::EvaluateEase;

Ease At(int index) { return static_cast<Ease>(index); }

// A tween that has ended sits exactly on its end value only if every curve is exact at its ends.
TEST(EaseTest, EveryCurveIsExactAtBothEndsAndClampsOutside)
{
    for (int i = 0; i < engine::kEaseCount; ++i) {
        SCOPED_TRACE(engine::EaseName(At(i)));
        EXPECT_EQ(EvaluateEase(At(i), 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(At(i), 1.0f), 1.0f);
        EXPECT_EQ(EvaluateEase(At(i), -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(At(i), 1.5f), 1.0f);
        EXPECT_EQ(EvaluateEase(At(i), std::nanf("")), 0.0f);
    }
}

TEST(EaseTest, KnownValues)
{
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::cos(pi / 4.0f)},
        {Ease::OutSine, 0.5f, std::sin(pi / 4.0f)},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 1.0f - 1.0f / 32.0f},
        {Ease::InExpo, 0.5f, 1.0f / 32.0f},
        {Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
        {Ease::InCirc, 0.6f, 0.2f},
        {Ease::OutElastic, 0.1f, 1.25f},
        {Ease::InBack, 0.5f, 2.70158f * 0.125f - 1.70158f * 0.25f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InOutExpo, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EaseName(c.ease));
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-5f);
    }
}

// The in and out forms mirror each other, and each in-out form is point-symmetric about its
// middle: errors in one branch of a formula show up here.
TEST(EaseTest, FamiliesMirrorAndInOutFormsAreSymmetric)
{
    for (int family = static_cast<int>(Ease::InSine); family < engine::kEaseCount; family += 3) {
        const Ease in = At(family);
        const Ease out = At(family + 1);
        const Ease inOut = At(family + 2);
        SCOPED_TRACE(engine::EaseName(in));
        for (float t = 0.05f; t < 1.0f; t += 0.1f) {
            EXPECT_NEAR(EvaluateEase(in, t), 1.0f - EvaluateEase(out, 1.0f - t), 1e-5f) << "t = " << t;
            EXPECT_NEAR(EvaluateEase(inOut, t) + EvaluateEase(inOut, 1.0f - t), 1.0f, 1e-5f) << "t = " << t;
        }
    }
}

TEST(EaseTest, OutBackOvershootsByItsSettingAndWithoutOneIsOutCubic)
{
    float peak = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        peak = std::max(peak, EvaluateEase(Ease::OutBack, static_cast<float>(i) / 1000.0f));
    }
    // The standard swing of 1.70158 peaks at 10 % past the end.
    EXPECT_NEAR(peak, 1.1f, 1e-3f);
    for (float t = 0.1f; t < 1.0f; t += 0.2f) {
        EXPECT_NEAR(EvaluateEase(Ease::OutBack, t, 0.0f), EvaluateEase(Ease::OutCubic, t), 1e-6f);
    }
}

} // namespace
