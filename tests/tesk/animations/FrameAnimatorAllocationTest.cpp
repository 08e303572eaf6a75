/*
 * Checks that a looping stepped animation makes no heap allocation per frame once it is running,
 * by counting allocations over 60 frames.
 */
#include "tesk/animations/FrameAnimator.h"

#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FrameAnimatorAllocationTest : public tesk::test::EngineFixture {};

TEST_F(FrameAnimatorAllocationTest, ASteppedLoopingRunAllocatesNothingPerFrame)
{
    Step();
    auto controller = std::make_shared<engine::AnimatorController>();
    auto clip = std::make_shared<engine::AnimationClip>("Walk");
    // Half a second at 12 frames a second makes a run of 6 frames.
    clip->SetLength(0.5f);
    clip->SetFrameRate(12.0f);
    controller->AddClip(clip);
    controller->AddState("Walk", "Walk");
    auto* animator = engine::SceneObject::Create("Dancer")->AddComponent<engine::StateAnimator>();
    animator->SetController(controller);
    Tesk::Animations::FrameAnimator::SetLoopFrame(animator, true);
    Tesk::Animations::FrameAnimator::PlayFrame(animator, "Walk");
    // These frames run before the window opens, so that one-time allocations at the start of the
    // run are not counted.
    Step(5);

    const tesk::test::AllocationWindow window;
    Step(60); // two wraps of the clip
    EXPECT_EQ(window.Count(), 0);
}

} // namespace
