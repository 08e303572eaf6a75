#include "tesk/view/core/Tweener.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Tesk::View::Tweener;
using EaseType = Tweener::EaseType;

struct CurveCase {
    EaseType type;
    std::array<float, 5> values; // at 0, 0.3, 0.5, 0.8 and 1, from 2 to -4
};

// Worked out apart from the code, in double precision; a negative change catches sign slips.
const CurveCase kCurves[] = {
        {EaseType::easeInQuad, {2.000000f, 1.460000f, 0.500000f, -1.840000f, -4.000000f}},
        {EaseType::easeOutQuad, {2.000000f, -1.060000f, -2.500000f, -3.760000f, -4.000000f}},
        {EaseType::easeInOutQuad, {2.000000f, 0.920000f, -1.000000f, -3.520000f, -4.000000f}},
        {EaseType::easeInCubic, {2.000000f, 1.838000f, 1.250000f, -1.072000f, -4.000000f}},
        {EaseType::easeOutCubic, {2.000000f, -1.942000f, -3.250000f, -3.952000f, -4.000000f}},
        {EaseType::easeInOutCubic, {2.000000f, 1.352000f, -1.000000f, -3.808000f, -4.000000f}},
        {EaseType::easeInQuart, {2.000000f, 1.951400f, 1.625000f, -0.457600f, -4.000000f}},
        {EaseType::easeOutQuart, {2.000000f, -2.559400f, -3.625000f, -3.990400f, -4.000000f}},
        {EaseType::easeInOutQuart, {2.000000f, 1.611200f, -1.000000f, -3.923200f, -4.000000f}},
        {EaseType::easeInQuint, {2.000000f, 1.985420f, 1.812500f, 0.033920f, -4.000000f}},
        {EaseType::easeOutQuint, {2.000000f, -2.991580f, -3.812500f, -3.998080f, -4.000000f}},
        {EaseType::easeInOutQuint, {2.000000f, 1.766720f, -1.000000f, -3.969280f, -4.000000f}},
        {EaseType::easeInSine, {2.000000f, 1.346039f, 0.242641f, -2.145898f, -4.000000f}},
        {EaseType::easeOutSine, {2.000000f, -0.723943f, -2.242641f, -3.706339f, -4.000000f}},
        {EaseType::easeInOutSine, {2.000000f, 0.763356f, -1.000000f, -3.427051f, -4.000000f}},
        {EaseType::easeInExpo, {1.994141f, 1.953125f, 1.812500f, 0.500000f, -4.000000f}},
        {EaseType::easeOutExpo, {2.000000f, -3.250000f, -3.812500f, -3.976562f, -3.994141f}},
        {EaseType::easeInOutExpo, {1.997070f, 1.812500f, -1.000000f, -3.953125f, -3.997070f}},
        {EaseType::easeInCirc, {2.000000f, 1.723635f, 1.196152f, -0.400000f, -4.000000f}},
        {EaseType::easeOutCirc, {2.000000f, -2.284857f, -3.196152f, -3.878775f, -4.000000f}},
        {EaseType::easeInOutCirc, {2.000000f, 1.400000f, -1.000000f, -3.749545f, -4.000000f}},
        {EaseType::linear, {2.000000f, 0.200000f, -1.000000f, -2.800000f, -4.000000f}},
        {EaseType::spring, {2.000000f, -2.568519f, -4.306095f, -3.834146f, -4.000000f}},
        {EaseType::easeInBounce, {2.000000f, 1.583750f, 0.593750f, -2.185000f, -4.000000f}},
        {EaseType::easeOutBounce, {2.000000f, -2.083750f, -2.593750f, -3.640000f, -4.000000f}},
        {EaseType::easeInOutBounce, {2.000000f, 1.730000f, -1.000000f, -3.317500f, -4.000000f}},
        {EaseType::easeInBack, {2.000000f, 2.481197f, 2.526185f, 0.234813f, -4.000000f}},
        {EaseType::easeOutBack, {2.000000f, -3.442794f, -4.526185f, -4.278703f, -4.000000f}},
        {EaseType::easeInOutBack, {2.000000f, 2.473001f, -1.000000f, -4.555334f, -4.000000f}},
        {EaseType::easeInElastic, {2.000000f, 2.023438f, 2.093750f, 2.750000f, -4.000000f}},
        {EaseType::easeOutElastic, {2.000000f, -3.250000f, -4.093750f, -4.011719f, -4.000000f}},
        {EaseType::easeInOutElastic, {2.000000f, 2.093750f, -1.000000f, -3.953125f, -4.000000f}},
};

TEST(TweenerCurves, EveryEaseTypeFollowsItsCurve)
{
    constexpr std::array<float, 5> kAt = {0.0f, 0.3f, 0.5f, 0.8f, 1.0f};
    for (const CurveCase& curve : kCurves) {
        const Tweener::EasingFunction ease = Tweener::GetEasingFunction(curve.type);
        for (size_t i = 0; i < kAt.size(); ++i) {
            EXPECT_NEAR(ease(2.0f, -4.0f, kAt[i]), curve.values[i], 2e-5f)
                << "ease type " << static_cast<int>(curve.type) << " at " << kAt[i];
        }
    }
}

TEST(TweenerCurves, ValuesOutsideTheEnumerationGiveLinear)
{
    for (int value : {-1, 32, 1000, -2147483647}) {
        const Tweener::EasingFunction ease = Tweener::GetEasingFunction(static_cast<EaseType>(value));
        EXPECT_FLOAT_EQ(ease(0.0f, 10.0f, 0.25f), 2.5f) << value;
        EXPECT_FLOAT_EQ(ease(0.0f, 10.0f, 1.5f), 10.0f) << value; // linear clamps
    }
}

TEST(TweenerCurves, InOutExpoStopsShortOfBothEnds)
{
    const Tweener::EasingFunction ease = Tweener::GetEasingFunction(EaseType::easeInOutExpo);
    EXPECT_FLOAT_EQ(ease(0.0f, 2048.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ease(0.0f, 2048.0f, 1.0f), 2047.0f);
}

// Records every progress it receives and every end.
class RecordingTweener : public engine::Cloneable<RecordingTweener, Tweener> {
public:
    void SetDuration(float seconds) { m_AnimationDuration = seconds; }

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
    Step(2);
    EXPECT_EQ(tweener->ends, 0);
    Step(2);
    EXPECT_EQ(tweener->ends, 1);
}

TEST_F(TweenerTest, AFirstStepPastTheDurationEndsAtOnce)
{
    RecordingTweener* tweener = MakeTweener(0.2f);
    tweener->Play();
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
    Step(2);
    EXPECT_EQ(tweener->progress, std::vector<float>{1.0f});
    EXPECT_EQ(tweener->ends, 1);
}

} // namespace
