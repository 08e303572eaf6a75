// Steady-state frames with many playing clips allocate nothing. Its own program: it counts every
// heap allocation of the program.

#include "engine/anim/ClipPlayer.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/Time.h"

#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>


namespace {

using engine::SceneObject;
using tesk::test::AllocationWindow;

class AnimAllocationTest : public tesk::test::EngineFixture {
protected:
    static constexpr int kPlayers = 200;

    // A looping clip over the object and a child, with linear and smooth curves and Euler angles.
    static std::shared_ptr<const engine::AnimationClip> BusyClip()
    {
        engine::AnimationClip clip("Busy");
        clip.SetWrapMode(engine::WrapMode::Loop);
        clip.AddCurve("", "localPosition.x", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 5.0f));
        clip.AddCurve("", "localPosition.y", engine::AnimationCurve::Smooth({{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}}));
        clip.AddCurve("", "localEulerAngles.z", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 360.0f));
        clip.AddCurve("Face", "localScale.x", engine::AnimationCurve::Smooth({{0.0f, 1.0f}, {1.0f, 2.0f}}));
        clip.AddCurve("Face", "localScale.y", engine::AnimationCurve::Smooth({{0.0f, 1.0f}, {1.0f, 2.0f}}));
        return std::make_shared<const engine::AnimationClip>(std::move(clip));
    }

    static SceneObject* MakeObject(int i)
    {
        SceneObject* object = SceneObject::Create("Animated");
        SceneObject* face = SceneObject::Create("Face");
        face->GetTransform()->SetParent(object->GetTransform(), false);
        object->GetTransform()->SetLocalPosition({static_cast<float>(i), 0.0f, 0.0f});
        return object;
    }
};

// A per-frame step that allocates, to show that the counter sees allocations made inside a frame;
// without it, a count of 0 below would prove nothing.
class AllocatesEveryFrame : public engine::Cloneable<AllocatesEveryFrame> {
public:
    void OnUpdate() override { kept = std::make_shared<int>(static_cast<int>(engine::Time::FrameCount())); }
    std::shared_ptr<int> kept;
};

TEST_F(AnimAllocationTest, TheCounterSeesAnAllocationMadeInsideAFrame)
{
    SceneObject::Create("Wasteful")->AddComponent<AllocatesEveryFrame>();
    Step(2);
    long allocations = 0;
    {
        AllocationWindow counter;
        Step(3);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 3);
}

TEST_F(AnimAllocationTest, AFrameOf200PlayingClipsAllocatesNothing)
{
    const auto clip = BusyClip();
    std::vector<SceneObject*> objects;
    for (int i = 0; i < kPlayers; ++i) {
        objects.push_back(MakeObject(i));
        auto* player = objects.back()->AddComponent<engine::ClipPlayer>();
        player->AddClip(clip);
        player->Play("Busy");
    }
    Step(3); // first poses: targets found, lists grown
    const float before = objects.back()->GetTransform()->GetLocalPosition().x;

    long allocations = 0;
    {
        AllocationWindow counter;
        Step(120);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    // The frames did animate: the clip moved the objects and they all still play.
    EXPECT_NE(objects.back()->GetTransform()->GetLocalPosition().x, before);
    for (SceneObject* object : objects) {
        ASSERT_TRUE(object->GetComponent<engine::ClipPlayer>()->IsPlaying("Busy"));
    }
}

TEST_F(AnimAllocationTest, AFrameOf200StateAnimatorsAllocatesNothing)
{
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddClip(BusyClip());
    controller->AddState("Start", "Busy");
    std::vector<engine::StateAnimator*> animators;
    for (int i = 0; i < kPlayers; ++i) {
        auto* animator = MakeObject(i)->AddComponent<engine::StateAnimator>();
        animator->SetController(controller);
        animator->Play("Start");
        animators.push_back(animator);
    }
    Step(3);

    long allocations = 0;
    {
        AllocationWindow counter;
        Step(120);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(animators.back()->CurrentState().normalizedTime, 1.0f);
}

} // namespace
