/*
 * Tests stepped animation, where a clip is shown in whole frames instead of playing smoothly. The
 * first test checks the rounding that turns a time into a frame number. The others build one
 * object with seven clips, start them through FrameAnimator, and read back the normalized time the
 * animator shows after each engine step. The FrameAnimation component on the object holds the run:
 * its time, frame count, loop flag and playing state.
 */
#include "tesk/animations/FrameAnimation.h"
#include "tesk/animations/FrameAnimator.h"

#include "tests/support/EngineFixture.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Tesk::Animations::FrameAnimation;
using Tesk::Animations::FrameAnimator;
using Tesk::Animations::NullReferenceError;
using Tesk::Animations::RoundFrame;

TEST(FrameRounding, NearestWithHalvesToEvenAndTheIntLimits)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. Finite values beyond the int
    // range stop at the nearer limit, but both infinities give INT32_MIN and NaN gives 0.
    // 2147483520 is the largest float below the upper limit, so it must come through unchanged.
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-0.5f, 0}, {0.4f, 0}, {0.6f, 1},
        {2.4999998f, 2}, {-1.7f, -2},
        {kInf, INT32_MIN}, {-kInf, INT32_MIN}, {std::nanf(""), 0},
        {3.0e9f, INT32_MAX}, {-3.0e9f, INT32_MIN}, {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundFrame(c.value), c.expected) << c.value;
    }
}

// One object with a state animator whose controller has a state per clip, each clip named as its
// state; the scaled frame lasts 0.25 s.
class FrameAnimatorTest : public tesk::test::EngineFixture {
protected:
    struct ClipSpec {
        const char* name;
        float length;
        float frameRate;
    };

    void SetUp() override
    {
        // A quarter of a second is exact in binary, so the summed times have no rounding error and
        // the tests can compare floats for equality.
        Platform().SetFrameStep(0.25);
        Step(); // the first frame moves no clock
        auto controller = std::make_shared<engine::AnimatorController>();
        // Length times rate gives the frame count before rounding. Half and Odd land on 2.5 and
        // 3.5, Tiny on 0.4, and the last two on infinity and NaN.
        const ClipSpec clips[] = {
            {"Idle", 1.0f, 1.0f},
            {"Walk", 1.0f, 2.0f},
            {"Half", 1.0f, 2.5f},
            {"Odd", 1.0f, 3.5f},
            {"Tiny", 1.0f, 0.4f},
            {"Endless", std::numeric_limits<float>::infinity(), 30.0f},
            {"Broken", 1.0f, std::nanf("")},
        };
        for (const ClipSpec& spec : clips) {
            auto clip = std::make_shared<engine::AnimationClip>(spec.name);
            clip->SetLength(spec.length);
            clip->SetFrameRate(spec.frameRate);
            controller->AddClip(clip);
            controller->AddState(spec.name, spec.name);
        }
        m_Object = engine::SceneObject::Create("Dancer");
        m_Animator = m_Object->AddComponent<engine::StateAnimator>();
        m_Animator->SetController(controller);
    }

    // The normalized times the animator shows over n frames.
    std::vector<float> Shown(int frames)
    {
        // The time is read after the step, so the first entry is the pose one frame step into the
        // run, not the pose at its start.
        std::vector<float> times;
        for (int i = 0; i < frames; ++i) {
            Step();
            times.push_back(m_Animator->CurrentState().normalizedTime);
        }
        return times;
    }

    FrameAnimation* Stepper() { return m_Object->GetComponent<FrameAnimation>(); }

    engine::SceneObject* m_Object = nullptr;
    engine::StateAnimator* m_Animator = nullptr;
};

// The expected poses follow from rounding the time times 2 to a frame and dividing by 2 frames. At
// 0.25 s that is 0.5, which rounds to 0; at 0.5 s it is frame 1, shown as 0.5; at 0.75 s it is
// 1.5, which rounds to 2 and shows 1.0.
TEST_F(FrameAnimatorTest, TwoFramesASecondStepInWholeFramesAndEndOnFrameZero)
{
    FrameAnimator::PlayFrame(m_Animator, "Walk");
    ASSERT_TRUE(Stepper());
    EXPECT_EQ(Stepper()->AnimationMaxFrame(), 2);
    EXPECT_FLOAT_EQ(Stepper()->AnimationMaxTime(), 1.0f);
    EXPECT_TRUE(Stepper()->IsPlaying());
    // The stepper sets the pose itself, so the animator's own speed has to be zero or it would
    // move the clip on as well.
    EXPECT_EQ(m_Animator->Speed(), 0.0f);

    // 0.25, 0.5, 0.75, 1.0 (the length itself: no wrap yet), 1.25 (past it: frame 0, then stop).
    EXPECT_EQ(Shown(5), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(Stepper()->CurrentFrame(), 0);
    EXPECT_FALSE(Stepper()->IsPlaying());
    EXPECT_EQ(m_Animator->CurrentState().name, "Walk");
    // An ended run holds frame 0 over further frames; it does not fall back to ordinary playback.
    EXPECT_EQ(Shown(2), (std::vector<float>{0.0f, 0.0f}));

    // Resuming an ended run plays it again from the start.
    FrameAnimator::ResumeFrame(m_Animator);
    EXPECT_EQ(Shown(3), (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST_F(FrameAnimatorTest, ALoopSetBeforeTheFirstPlayCreatesTheStepperAndTheRunGoesOn)
{
    FrameAnimator::SetLoopFrame(m_Animator, true);
    ASSERT_TRUE(Stepper());
    FrameAnimation* stepper = Stepper();
    FrameAnimator::PlayFrame(m_Animator, "Walk");
    EXPECT_EQ(Stepper(), stepper);
    EXPECT_TRUE(stepper->loop());
    // The wrap at 1.25 s shows frame 0 and restarts the time from zero. The next step is therefore
    // at 0.25 s and shows 0 again; had the extra 0.25 s been carried over, 0.5 would have come one
    // frame sooner.
    EXPECT_EQ(Shown(7), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f}));
    EXPECT_TRUE(stepper->IsPlaying());

    // Two switches bring the flag back to true, and the third leaves it false for the next play to
    // keep.
    FrameAnimator::SwitchLoopFrame(m_Animator);
    FrameAnimator::SwitchLoopFrame(m_Animator);
    EXPECT_TRUE(stepper->loop());
    FrameAnimator::SwitchLoopFrame(m_Animator);
    EXPECT_FALSE(stepper->loop());
    // A new play keeps the flag.
    FrameAnimator::PlayFrame(m_Animator, "Walk");
    EXPECT_FALSE(stepper->loop());
}

TEST_F(FrameAnimatorTest, PauseFreezesThePoseAndResumeGoesOnFromTheStoredTime)
{
    FrameAnimator::PlayFrame(m_Animator, "Walk");
    Shown(2);
    FrameAnimator::PauseFrame(m_Animator);
    EXPECT_EQ(Shown(3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(Stepper()->CurrentTime(), 0.5f);
    // The stored time is 0.5 s, so the first step after resuming reaches 0.75 s and shows 1.0. A
    // restart would have shown 0.
    Stepper()->Resume();
    EXPECT_EQ(Shown(1), (std::vector<float>{1.0f}));
}

TEST_F(FrameAnimatorTest, AStoppedGameClockReshowsTheSameFrame)
{
    FrameAnimator::PlayFrame(m_Animator, "Walk");
    Shown(3);
    // The steps still run with the scale at zero, but the scaled frame time is zero, so the run
    // stays at 0.75 s.
    engine::Time::SetTimeScale(0.0f);
    EXPECT_EQ(Shown(3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(Stepper()->CurrentTime(), 0.75f);
    // The scale is set by a static call and does not belong to the fixture, so the test puts it
    // back itself.
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(FrameAnimatorTest, FrameCountsRoundHalvesToEvenAndNoFramesMeansOrdinaryPlayback)
{
    const struct {
        const char* state;
        int32_t frames;
        bool stepped;
    } cases[] = {
        {"Half", 2, true},
        {"Odd", 4, true},
        {"Idle", 1, true},
        {"Tiny", 0, false},
        {"Endless", INT32_MIN, false},
        {"Broken", 0, false},
        {"Nowhere", 0, false}, // no clip of that name
    };
    for (const auto& c : cases) {
        // A speed that is neither 0 nor 1 goes in first, so that both outcomes show as a change: 0
        // for a stepped run, 1 for ordinary playback.
        m_Animator->SetSpeed(0.5f);
        FrameAnimator::PlayFrame(m_Animator, c.state);
        EXPECT_EQ(Stepper()->AnimationMaxFrame(), c.frames) << c.state;
        EXPECT_EQ(Stepper()->IsPlaying(), c.stepped) << c.state;
        EXPECT_EQ(m_Animator->Speed(), c.stepped ? 0.0f : 1.0f) << c.state;
        if (!c.stepped) {
            // Handed to the animator: a state it has plays; resuming still steps nothing.
            const float before = m_Animator->CurrentState().normalizedTime;
            FrameAnimator::ResumeFrame(m_Animator);
            Step();
            EXPECT_EQ(Stepper()->CurrentTime(), 0.0f) << c.state;
            if (m_Animator->HasState(c.state)) {
                EXPECT_EQ(m_Animator->CurrentState().name, c.state);
            } else {
                // Nowhere has no state to look for by name, so the check is that the animator's
                // time does not run backwards.
                EXPECT_GE(m_Animator->CurrentState().normalizedTime, before);
            }
        }
    }
}

TEST_F(FrameAnimatorTest, TwoAnimatorsOnOneObjectShareOneStepper)
{
    auto* second = m_Object->AddComponent<engine::StateAnimator>();
    // Nothing has been played yet, so the first call has to add the stepper and the second has to
    // find that same one.
    EXPECT_EQ(FrameAnimator::GetFrameAnimation(m_Animator), FrameAnimator::GetFrameAnimation(second));
    std::vector<FrameAnimation*> steppers;
    m_Object->GetComponents(steppers);
    EXPECT_EQ(steppers.size(), 1u);
}

TEST_F(FrameAnimatorTest, NoAnimatorOrNoControllerIsAnErrorForTheCaller)
{
    EXPECT_THROW(FrameAnimator::PlayFrame(nullptr, "Walk"), NullReferenceError);
    EXPECT_THROW(FrameAnimator::SetLoopFrame(nullptr, true), NullReferenceError);
    EXPECT_THROW(FrameAnimator::SwitchLoopFrame(nullptr), NullReferenceError);
    EXPECT_THROW(FrameAnimator::PauseFrame(nullptr), NullReferenceError);
    EXPECT_THROW(FrameAnimator::ResumeFrame(nullptr), NullReferenceError);
    EXPECT_THROW(FrameAnimator::GetFrameAnimation(nullptr), NullReferenceError);

    // Play itself resets its run before it finds there is nothing to play on.
    FrameAnimator::PlayFrame(m_Animator, "Walk");
    // Two frames bring the time to 0.5 s, so the zeros checked below come from a reset and not
    // from a run that had not begun.
    Shown(2);
    EXPECT_THROW(Stepper()->Play(nullptr, "Walk"), NullReferenceError);
    EXPECT_FALSE(Stepper()->IsPlaying());
    EXPECT_EQ(Stepper()->CurrentTime(), 0.0f);
    EXPECT_EQ(Stepper()->AnimationMaxFrame(), 0);

    engine::SceneObject* bare = engine::SceneObject::Create("Bare");
    auto* empty = bare->AddComponent<engine::StateAnimator>();
    EXPECT_THROW(FrameAnimator::PlayFrame(empty, "Walk"), NullReferenceError);
    // The stepper is there although the play threw, so it is added to the object before the
    // missing controller is noticed.
    EXPECT_FALSE(bare->GetComponent<FrameAnimation>()->IsPlaying());
    Step(); // a stepper left behind does nothing
}

} // namespace
