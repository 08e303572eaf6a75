/*
 * Checks the tweening class from two sides. The curve tests fetch easing functions through a
 * static call and compare their results with fixed numbers, with no engine running. The playback
 * tests run a recording subclass on an engine fixture: a test starts it, steps frames of known
 * length, then reads which progress values arrived and how many runs ended. Those tests depend on
 * order, because the tweener must have had one frame to start before it is played.
 */
#include "tesk/view/core/Tweener.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Tesk::View::Tweener;
using EaseType = Tweener::EaseType;

struct CurveCase {
    EaseType type;
    std::array<float, 7> values; // at -0.2, 0, 0.25, 0.5, 0.75, 1 and 1.2, from 2 to -4
};

// Worked out apart from the code, in double precision; a negative change catches sign slips.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Each value is 2 - 6 × the curve's fraction at that position. For easeInQuad at 0.25 that is 2 -
// 6 × 0.0625 = 1.625, and at -0.2 it is 2 - 6 × 0.04 = 1.76. The exponential rows miss their ends:
// easeInExpo at 0 gives 2 - 6 / 1024 = 1.994141, not 2. A NaN marks a position where the curve has
// no real value, such as easeInCirc at 1.2, where the root is of 1 - 1.44.
const CurveCase kCurves[] = {
        {EaseType::easeInQuad, {1.760000f, 2.000000f, 1.625000f, 0.500000f, -1.375000f, -4.000000f, -6.640000f}},
        {EaseType::easeOutQuad, {4.640000f, 2.000000f, -0.625000f, -2.500000f, -3.625000f, -4.000000f, -3.760000f}},
        {EaseType::easeInOutQuad, {1.520000f, 2.000000f, 1.250000f, -1.000000f, -3.250000f, -4.000000f, -3.520000f}},
        {EaseType::easeInCubic, {2.048000f, 2.000000f, 1.906250f, 1.250000f, -0.531250f, -4.000000f, -8.368000f}},
        {EaseType::easeOutCubic, {6.368000f, 2.000000f, -1.468750f, -3.250000f, -3.906250f, -4.000000f, -4.048000f}},
        {EaseType::easeInOutCubic, {2.192000f, 2.000000f, 1.625000f, -1.000000f, -3.625000f, -4.000000f, -4.192000f}},
        {EaseType::easeInQuart, {1.990400f, 2.000000f, 1.976562f, 1.625000f, 0.101562f, -4.000000f, -10.441600f}},
        {EaseType::easeOutQuart, {8.441600f, 2.000000f, -2.101562f, -3.625000f, -3.976562f, -4.000000f, -3.990400f}},
        {EaseType::easeInOutQuart, {1.923200f, 2.000000f, 1.812500f, -1.000000f, -3.812500f, -4.000000f, -3.923200f}},
        {EaseType::easeInQuint, {2.001920f, 2.000000f, 1.994141f, 1.812500f, 0.576172f, -4.000000f, -12.929920f}},
        {EaseType::easeOutQuint, {10.929920f, 2.000000f, -2.576172f, -3.812500f, -3.994141f, -4.000000f, -4.001920f}},
        {EaseType::easeInOutQuint, {2.030720f, 2.000000f, 1.906250f, -1.000000f, -3.906250f, -4.000000f, -4.030720f}},
        {EaseType::easeInSine, {1.706339f, 2.000000f, 1.543277f, 0.242641f, -1.703899f, -4.000000f, -5.854102f}},
        {EaseType::easeOutSine, {3.854102f, 2.000000f, -0.296101f, -2.242641f, -3.543277f, -4.000000f, -3.706339f}},
        {EaseType::easeInOutSine, {1.427051f, 2.000000f, 1.121320f, -1.000000f, -3.121320f, -4.000000f, -3.427051f}},
        {EaseType::easeInExpo, {1.998535f, 1.994141f, 1.966854f, 1.812500f, 0.939340f, -4.000000f, -22.000000f}},
        {EaseType::easeOutExpo, {20.000000f, 2.000000f, -2.939340f, -3.812500f, -3.966854f, -3.994141f, -3.998535f}},
        {EaseType::easeInOutExpo, {1.999817f, 1.997070f, 1.906250f, -1.000000f, -3.906250f, -3.997070f, -3.999817f}},
        {EaseType::easeInCirc, {1.878775f, 2.000000f, 1.809475f, 1.196152f, -0.031373f, -4.000000f, kNaN}},
        {EaseType::easeOutCirc, {kNaN, 2.000000f, -1.968627f, -3.196152f, -3.809475f, -4.000000f, -3.878775f}},
        {EaseType::easeInOutCirc, {1.749545f, 2.000000f, 1.598076f, -1.000000f, -3.598076f, -4.000000f, -3.749545f}},
        {EaseType::linear, {2.000000f, 2.000000f, 0.500000f, -1.000000f, -2.500000f, -4.000000f, -4.000000f}},
        {EaseType::spring, {2.000000f, 2.000000f, -1.980020f, -4.306095f, -3.918071f, -4.000000f, -4.000000f}},
        {EaseType::easeInBounce, {4.640000f, 2.000000f, 1.835938f, 0.593750f, -1.164062f, -4.000000f, -2.185000f}},
        {EaseType::easeOutBounce, {0.185000f, 2.000000f, -0.835938f, -2.593750f, -3.835938f, -4.000000f, -6.640000f}},
        {EaseType::easeInOutBounce, {6.455000f, 2.000000f, 1.296875f, -1.000000f, -3.296875f, -4.000000f, -8.455000f}},
        {EaseType::easeInBack, {2.538055f, 2.000000f, 2.384819f, 2.526185f, 0.904458f, -4.000000f, -11.308330f}},
        {EaseType::easeOutBack, {9.308330f, 2.000000f, -2.904458f, -4.526185f, -4.384819f, -4.000000f, -4.538055f}},
        {EaseType::easeInOutBack, {3.935779f, 2.000000f, 2.598091f, -1.000000f, -4.598091f, -4.000000f, -5.935779f}},
        {EaseType::easeInElastic, {1.998535f, 2.000000f, 2.033146f, 2.093750f, 1.469670f, -4.000000f, 14.000000f}},
        {EaseType::easeOutElastic, {-16.000000f, 2.000000f, -3.469670f, -4.093750f, -4.033146f, -4.000000f, -3.998535f}},
        {EaseType::easeInOutElastic, {2.000092f, 2.000000f, 2.046875f, -1.000000f, -4.046875f, -4.000000f, -4.000092f}},
};

TEST(TweenerCurves, EveryEaseTypeFollowsItsCurve)
{
    // The order must match the columns of the table, since both arrays are read with the same
    // index.
    constexpr std::array<float, 7> kAt = {-0.2f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.2f};
    for (const CurveCase& curve : kCurves) {
        const Tweener::EasingFunction ease = Tweener::GetEasingFunction(curve.type);
        for (size_t i = 0; i < kAt.size(); ++i) {
            const float value = ease(2.0f, -4.0f, kAt[i]);
            // Only linear and spring clamp: outside 0..1 a square root of a negative is not a number.
            if (std::isnan(curve.values[i])) {
                // NaN compares unequal to everything, itself included, so a tolerance check could
                // not pass here and needs its own branch.
                EXPECT_TRUE(std::isnan(value)) << "ease type " << static_cast<int>(curve.type) << " at " << kAt[i];
            } else {
                EXPECT_NEAR(value, curve.values[i], 2e-5f) << "ease type " << static_cast<int>(curve.type) << " at " << kAt[i];
            }
        }
    }
}

TEST(TweenerCurves, ValuesOutsideTheEnumerationGiveLinear)
{
    for (int value : {-1, 32, 1000, -2147483647}) {
        const Tweener::EasingFunction ease = Tweener::GetEasingFunction(static_cast<EaseType>(value));
        // A quarter of the way gives 2.5 only on a straight line; easeInQuad, for one, would give
        // 0.625. The next check tells a clamped line from an unclamped one, which would reach 15.
        EXPECT_FLOAT_EQ(ease(0.0f, 10.0f, 0.25f), 2.5f) << value;
        EXPECT_FLOAT_EQ(ease(0.0f, 10.0f, 1.5f), 10.0f) << value; // linear clamps
    }
}

TEST(TweenerCurves, InOutExpoStopsShortOfBothEnds)
{
    const Tweener::EasingFunction ease = Tweener::GetEasingFunction(EaseType::easeInOutExpo);
    // The range of 2048 turns the gap into a whole number: half the range times 2 to the power -10
    // is 1024 / 1024 = 1. The far end misses by the same amount, giving 2047.
    EXPECT_FLOAT_EQ(ease(0.0f, 2048.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ease(0.0f, 2048.0f, 1.0f), 2047.0f);
}

// Records every progress it receives and every end.
class RecordingTweener : public engine::Cloneable<RecordingTweener, Tweener> {
public:
    void SetDuration(float seconds) { m_AnimationDuration = seconds; }

    // Kept in order of arrival and never cleared, so a test sees repeated or surplus calls as well
    // as wrong values.
    std::vector<float> progress;
    int ends = 0;

protected:
    void ApplyProgress(float value) override { progress.push_back(value); }
    void OnEndAnimation() override { ++ends; }
};

class TweenerTest : public tesk::test::EngineFixture {
protected:
    RecordingTweener* MakeTweener(float duration)
    {
        auto* tweener = engine::SceneObject::Create("Tween")->AddComponent<RecordingTweener>();
        tweener->SetDuration(duration);
        // This frame passes before the caller can play the tween, so it takes no part in the
        // timing that the tests count.
        Step(); // started
        return tweener;
    }
};

TEST_F(TweenerTest, RunsOnRealTimeAndEndsWithProgressOne)
{
    Platform().SetFrameStep(0.1);
    RecordingTweener* tweener = MakeTweener(0.25f);
    engine::Time::SetTimeScale(0.0f); // game time stops; the tween does not
    tweener->Play();
    EXPECT_TRUE(tweener->progress.empty()); // nothing is applied at once
    // With 0.1 s frames and a duration of 0.25 s, progress is 0.4, then 0.8, then 1.2 cut to 1.
    // The fourth frame shows that nothing more is applied after the end.
    Step(4);
    ASSERT_EQ(tweener->progress.size(), 3u);
    EXPECT_NEAR(tweener->progress[0], 0.4f, 1e-4f);
    EXPECT_NEAR(tweener->progress[1], 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(tweener->progress[2], 1.0f);
    EXPECT_EQ(tweener->ends, 1);
    EXPECT_FALSE(tweener->IsPlaying());
}

TEST_F(TweenerTest, ARestartGivesTheInterruptedRunNoEnd)
{
    Platform().SetFrameStep(0.1);
    RecordingTweener* tweener = MakeTweener(0.3f);
    tweener->Play();
    Step(2);
    tweener->Play();
    // The first run had used 0.2 s of its 0.3 s, so without the restart it would have ended within
    // these two frames. The new run counts from zero and is itself only at 0.2 s here.
    Step(2);
    EXPECT_EQ(tweener->ends, 0);
    Step(2);
    EXPECT_EQ(tweener->ends, 1);
}

TEST_F(TweenerTest, AFirstStepPastTheDurationEndsAtOnce)
{
    RecordingTweener* tweener = MakeTweener(0.2f);
    tweener->Play();
    // An inactive object gets no steps, yet the run is neither cancelled nor paused. On
    // reactivation about 1 s has passed against a duration of 0.2 s, so the first step must give
    // exactly 1, with no value above it and none in between.
    tweener->GetSceneObject()->SetActive(false);
    Advance(1.0); // real time goes on while the step does not run
    tweener->GetSceneObject()->SetActive(true);
    Step();
    EXPECT_EQ(tweener->progress, std::vector<float>{1.0f});
    EXPECT_EQ(tweener->ends, 1);
}

TEST_F(TweenerTest, AZeroDurationEndsInOneStepWithProgressOne)
{
    RecordingTweener* tweener = MakeTweener(0.0f);
    tweener->Play();
    // One frame is enough to end the run; the second would expose a repeated end or another
    // progress value. The exact comparison also rules out a NaN from dividing by the zero
    // duration.
    Step(2);
    EXPECT_EQ(tweener->progress, std::vector<float>{1.0f});
    EXPECT_EQ(tweener->ends, 1);
}

} // namespace
