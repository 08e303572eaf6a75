/*
 * Checks the clock values, time scale, stall cap and fixed physics steps by running frames on a
 * platform clock that the tests control. The first frame is at time zero, so n frames span n - 1
 * intervals, and the frame counts below allow for that.
 */
#include "tests/support/EngineFixture.h"

#include "engine/core/Time.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using TimeTest = tesk::test::EngineFixture;

constexpr double kFrame = 1.0 / 60.0;

TEST_F(TimeTest, FirstFrameIsAtZeroThenEachFrameIsOneFixedStepLater)
{
    Step();
    EXPECT_EQ(Time::FrameCount(), 1);
    EXPECT_EQ(Time::RealtimeSinceStartup(), 0.0f);
    EXPECT_EQ(Time::UnscaledTime(), 0.0f);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_EQ(Time::UnscaledDeltaTime(), 0.0f);
    EXPECT_EQ(Time::GameTime(), 0.0f);

    for (int frame = 2; frame <= 4; ++frame) {
        Step();
        EXPECT_EQ(Time::FrameCount(), frame);
        EXPECT_FLOAT_EQ(Time::DeltaTime(), static_cast<float>(kFrame));
        EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), static_cast<float>(kFrame));
        // Frame 4, for example, is three intervals in: 3 / 60 = 0.05 seconds.
        EXPECT_FLOAT_EQ(Time::GameTime(), static_cast<float>((frame - 1) * kFrame));
        EXPECT_FLOAT_EQ(Time::RealtimeSinceStartup(), static_cast<float>((frame - 1) * kFrame));
    }

    Platform().SetFrameStep(0.25);
    Step();
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.25f);
}

TEST_F(TimeTest, TimeScaleScalesGameTimeOnly)
{
    Step();
    Time::SetTimeScale(0.5f);
    // Sixty intervals after the first frame make 1 second unscaled and 0.5 seconds of game time at
    // half scale.
    Step(60);
    EXPECT_NEAR(Time::GameTime(), 0.5, 1e-5);
    EXPECT_NEAR(Time::UnscaledTime(), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), static_cast<float>(kFrame / 2));
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), static_cast<float>(kFrame));

    Time::SetTimeScale(0);
    Step(30);
    EXPECT_NEAR(Time::GameTime(), 0.5, 1e-5);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 1.5, 1e-5);
    // 1 + 60 + 30 frames: a scale of zero stops game time but not the frame count or real time.
    EXPECT_EQ(Time::FrameCount(), 91);

    Time::SetTimeScale(-3);
    EXPECT_EQ(Time::TimeScale(), 0.0f) << "time never runs backwards";
}

TEST_F(TimeTest, LongStallAdvancesGameTimeByTheCapOnly)
{
    Step();
    Platform().AdvanceClock(5.0);
    Step();
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 5.0 + kFrame, 1e-5);
    // The unscaled delta reports the whole stall, while the game delta stops at a third of a
    // second.
    EXPECT_NEAR(Time::DeltaTime(), 1.0 / 3.0, 1e-5);
}

TEST_F(TimeTest, PhysicsStepsFollowGameTime)
{
    int steps = 0;
    Engine().AddSystem(Phase::FixedStep, [&] { ++steps; });
    // Sixty intervals of 1/60 second give 50 steps, or 0.02 seconds each. Later, 30 frames at
    // double scale are again one second of game time and add 50 more.
    Step(61); // one second of game time
    EXPECT_EQ(steps, 50);
    Time::SetTimeScale(0);
    Step(60);
    EXPECT_EQ(steps, 50);
    Time::SetTimeScale(2);
    Step(30);
    EXPECT_EQ(steps, 100);
}

} // namespace
} // namespace engine
