/*
 * Checks how a StateAnimator plays controller states on game time, by stepping a fixture engine in
 * fixed quarter-second frames and reading the object's local position. Each test builds a
 * controller of linear clips, hands it to an animator on a fresh object, calls Play and then
 * steps. The first frame after a fresh Play shows the start time itself, so n steps move a
 * one-second state by n - 1 quarters at speed 1. Most expected values below are that time put
 * through the clip's curve, then mixed by layer weight where a second layer plays.
 */
#include "engine/anim/StateAnimator.h"

#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace {

using engine::AnimatorController;
using engine::SceneObject;
using engine::StateAnimator;
using engine::WrapMode;
using tesk::test::LinearClip;

class StateAnimatorTest : public tesk::test::EngineFixture {
protected:
    // A quarter second has an exact binary form, so times summed over frames carry no rounding
    // error, and whole vectors of positions can be compared with EXPECT_EQ.
    StateAnimatorTest() { Platform().SetFrameStep(0.25); }

    static float X(const SceneObject* object) { return object->GetTransform()->GetLocalPosition().x; }
    static float Y(const SceneObject* object) { return object->GetTransform()->GetLocalPosition().y; }

    // Layer 0: "Idle" (default, x held at 0), "Start" (x 0 to 10 over 1 s), "Bob" (y 0 to 4, looping).
    static std::shared_ptr<AnimatorController> MakeController()
    {
        auto controller = std::make_shared<AnimatorController>();
        controller->AddClip(LinearClip("Idle", "localPosition.x", 0.0f, 0.0f));
        controller->AddClip(LinearClip("Start", "localPosition.x", 0.0f, 10.0f));
        controller->AddClip(LinearClip("Bob", "localPosition.y", 0.0f, 4.0f, 1.0f, WrapMode::Loop));
        // Tests that want another starting state call SetDefaultState on the returned controller
        // before they give it to an animator.
        controller->AddState("Idle", "Idle");
        controller->AddState("Start", "Start");
        controller->AddState("Bob", "Bob");
        return controller;
    }

    // The object comes back through the reference parameter, so callers pass a null pointer to be
    // filled. The animator is a component of that object and goes when the object is destroyed.
    StateAnimator* MakeAnimator(SceneObject*& object, std::shared_ptr<const AnimatorController> controller)
    {
        object = SceneObject::Create("Intro");
        StateAnimator* animator = object->AddComponent<StateAnimator>();
        animator->SetController(std::move(controller));
        return animator;
    }
};

// Shows frames of a state by hand, the way frame-stepped playback does: speed 0 and a play at a
// normalised time every frame.
class FrameStepper : public engine::Cloneable<FrameStepper> {
public:
    // Held as a Ref, so that it reads null once the animator has gone and OnUpdate then does
    // nothing.
    engine::Ref<StateAnimator> animator;
    std::vector<int> frames;
    // The frame number that maps to normalised time 1. It is a divisor, so it must not be 0.
    int maxFrame = 1;
    // Index of the next entry to request. It stops at frames.size(), after which no more Play
    // calls are made.
    size_t next = 0;

    void OnUpdate() override
    {
        StateAnimator* target = animator.Get();
        if (target && next < frames.size()) {
            // The explicit start time matters: without one, Play lets a state that is already
            // playing go on, and every request here names the same state. With maxFrame 2, frame 1
            // asks for time 0.5.
            target->Play("Frames", 0, static_cast<float>(frames[next++]) / static_cast<float>(maxFrame));
        }
    }
};

TEST_F(StateAnimatorTest, PlayRunsTheStateOnGameTimeAndANonLoopingClipHoldsItsEnd)
{
    SceneObject* object = nullptr;
    StateAnimator* animator = MakeAnimator(object, MakeController());
    ASSERT_TRUE(animator->Play("Start"));
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) {
        Step();
        xs.push_back(X(object));
    }
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 2.5f, 5.0f, 7.5f, 10.0f, 10.0f}));
    const StateAnimator::StateInfo info = animator->CurrentState();
    EXPECT_EQ(info.name, "Start");
    // Normalised time is not clamped at the clip's end. Six frames make five advances of 0.25,
    // giving 1.25, while the pose stays at the value for 1.
    EXPECT_FLOAT_EQ(info.normalizedTime, 1.25f);
    EXPECT_FLOAT_EQ(info.length, 1.0f);
    EXPECT_FALSE(info.loop);
}

// The two speeds multiply: 0.5 on the animator and 2 on the state cancel out, and 0.5 alone
// reaches 0.625, so x is 6.25. Looping wraps only the time used for sampling, not the reported
// one. Bob at 1.25 samples 0.25 and gives y 1; played backwards, -1.25 wraps to 0.75 and gives y
// 3.
TEST_F(StateAnimatorTest, AnimatorAndStateSpeedsScaleTheAdvanceAndALoopStartsOver)
{
    struct Case {
        const char* state;
        float animatorSpeed;
        float stateSpeed;
        float normalizedTime; // after 1.25 s
        float x;
        float y;
    };
    const Case cases[] = {
        {"Start", 1.0f, 1.0f, 1.25f, 10.0f, 0.0f},
        {"Start", 0.5f, 1.0f, 0.625f, 6.25f, 0.0f},
        {"Start", 0.5f, 2.0f, 1.25f, 10.0f, 0.0f},
        {"Start", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {"Bob", 1.0f, 1.0f, 1.25f, 0.0f, 1.0f},
        {"Bob", -1.0f, 1.0f, -1.25f, 0.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " at " << c.animatorSpeed << " x " << c.stateSpeed);
        const bool bob = std::string_view(c.state) == "Bob";
        // The state speed is fixed by AddState, so each case needs a controller of its own.
        auto controller = std::make_shared<AnimatorController>();
        controller->AddClip(bob ? LinearClip("Bob", "localPosition.y", 0.0f, 4.0f, 1.0f, WrapMode::Loop)
                                : LinearClip("Start", "localPosition.x", 0.0f, 10.0f));
        controller->AddState(c.state, c.state, c.stateSpeed);
        SceneObject* object = nullptr;
        StateAnimator* animator = MakeAnimator(object, controller);
        animator->SetSpeed(c.animatorSpeed);
        animator->Play(c.state);
        Step(6); // the start frame and five quarter seconds
        EXPECT_FLOAT_EQ(animator->CurrentState().normalizedTime, c.normalizedTime);
        EXPECT_FLOAT_EQ(X(object), c.x);
        EXPECT_FLOAT_EQ(Y(object), c.y);
        SceneObject::Destroy(object);
    }
}

TEST_F(StateAnimatorTest, LayersStartInTheirDefaultStateAndPlayRestartsOnlyWhenAsked)
{
    auto controller = MakeController();
    controller->SetDefaultState("Bob");
    SceneObject* object = nullptr;
    StateAnimator* animator = MakeAnimator(object, controller);
    // The default state is reported as soon as the controller is set, before any frame has run.
    EXPECT_EQ(animator->CurrentState().name, "Bob");
    Step(3);
    // Three frames show times 0, 0.25 and 0.5, and half of Bob's rise to 4 is 2.
    EXPECT_FLOAT_EQ(Y(object), 2.0f);

    // The default start: a state already playing goes on.
    animator->Play("Bob");
    Step();
    EXPECT_FLOAT_EQ(animator->CurrentState().normalizedTime, 0.75f);
    // A given start time restarts it.
    animator->Play("Bob", 0, 0.25f);
    Step();
    EXPECT_FLOAT_EQ(animator->CurrentState().normalizedTime, 0.25f);
    EXPECT_FLOAT_EQ(Y(object), 1.0f);
    // Another state starts from its beginning.
    animator->Play("Start");
    Step(2);
    EXPECT_FLOAT_EQ(animator->CurrentState().normalizedTime, 0.25f);

    auto empty = MakeController();
    empty->SetDefaultState("");
    SceneObject* still = nullptr;
    StateAnimator* idle = MakeAnimator(still, empty);
    // A layer playing Idle would write x 0 over this value, so a 7 that survives two frames shows
    // that nothing animates the object.
    still->GetTransform()->SetLocalPosition({7.0f, 0.0f, 0.0f});
    Step(2);
    EXPECT_EQ(idle->CurrentState().name, "");
    EXPECT_EQ(X(still), 7.0f);
}

TEST_F(StateAnimatorTest, FrameSteppingAtSpeedZeroShowsExactlyTheRequestedFrames)
{
    auto controller = std::make_shared<AnimatorController>();
    engine::AnimationClip frames("Frames");
    frames.SetFrameRate(2.0f);
    frames.AddCurve("", "localPosition.x", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f));
    controller->AddClip(std::make_shared<const engine::AnimationClip>(std::move(frames)));
    controller->AddState("Frames", "Frames");

    SceneObject* object = SceneObject::Create("Sprite");
    StateAnimator* animator = object->AddComponent<StateAnimator>();
    animator->SetController(controller);
    FrameStepper* stepper = object->AddComponent<FrameStepper>();

    // What a stepper reads of the controller to count frames.
    ASSERT_EQ(animator->Clips().size(), 1u);
    const engine::AnimationClip& clip = *animator->Clips()[0];
    EXPECT_EQ(clip.Name(), "Frames");
    EXPECT_EQ(clip.Length(), 1.0f);
    EXPECT_EQ(clip.FrameRate(), 2.0f);

    // With speed 0 time moves only through Play, so the last requested pose holds when the
    // requests run out.
    animator->SetSpeed(0.0f);
    stepper->animator = animator;
    // Rounding rather than truncating keeps a product that falls just below a whole number from
    // losing a frame. Here 1 s at 2 frames per second gives 2, so frames 0, 1 and 2 map to times
    // 0, 0.5 and 1.
    stepper->maxFrame = static_cast<int>(std::lround(clip.Length() * clip.FrameRate()));
    stepper->frames = {0, 1, 2, 2, 0};
    std::vector<float> xs;
    // Two steps more than there are requests, to see the pose after the last one.
    for (int i = 0; i < 7; ++i) {
        Step();
        xs.push_back(X(object));
    }
    // The animator's per-frame work comes after the stepper's although it was created first, so each
    // requested frame shows in the frame of its request; after the last request the pose stays.
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 5.0f, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(animator->CurrentState().normalizedTime, 0.0f);
}

// Layers are evaluated from the base up, and a higher one blends its value over the result below
// by its weight. Start keeps running on layer 0 throughout, so every expected x first needs the
// base value of that frame.
TEST_F(StateAnimatorTest, AHigherLayerOverridesByItsWeightOnlyWhatItAnimates)
{
    auto controller = MakeController();
    controller->AddClip(LinearClip("Shift", "localPosition.x", 20.0f, 20.0f));
    controller->AddClip(LinearClip("Raise", "localPosition.z", 0.0f, 8.0f));
    // AddLayer returns the index that AddState, SetDefaultState, Play and SetLayerWeight take.
    const int overlay = controller->AddLayer("Overlay", 0.5f);
    controller->AddState("Shift", "Shift", 1.0f, overlay);
    controller->AddState("Raise", "Raise", 1.0f, overlay);
    // The overlay has to stay out of the first check: Shift at half weight would turn the expected
    // x of 5 into 12.5.
    controller->SetDefaultState("", overlay);

    SceneObject* object = nullptr;
    StateAnimator* animator = MakeAnimator(object, controller);
    animator->Play("Start");
    Step(3); // Start at 0.5: x 5
    EXPECT_FLOAT_EQ(X(object), 5.0f);

    animator->Play("Shift", overlay, 0.0f);
    Step();
    EXPECT_FLOAT_EQ(X(object), 13.75f); // halfway from the base layer's 7.5 to 20

    // Default-layer Play finds the state's own layer; a layer over another property leaves x to
    // the base layer, and mixes z with its rest value of 0 the same way every frame.
    ASSERT_TRUE(animator->Play("Raise"));
    std::vector<float> zs;
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_FLOAT_EQ(X(object), 10.0f);
        zs.push_back(object->GetTransform()->GetLocalPosition().z);
    }
    // Raise itself is at 0, 2 and 4 in these frames, and half weight against a rest value of 0
    // gives 0, 1 and 2. Mixing with the previous frame's result instead would make the third value
    // 2.5.
    EXPECT_EQ(zs, (std::vector<float>{0.0f, 1.0f, 2.0f}));

    animator->SetLayerWeight(overlay, 0.0f);
    animator->Play("Shift", overlay, 0.0f);
    Step();
    // At weight 0 Shift plays without effect; at the earlier 0.5 x would be 15.
    EXPECT_FLOAT_EQ(X(object), 10.0f);
    EXPECT_EQ(animator->LayerWeight(0), 1.0f);
}

// A refused Play returns false, logs a single line and leaves the current state running. The good
// animator is started first and checked again at the end to show that last part.
TEST_F(StateAnimatorTest, BadNamesAndLayersDoNothingButWriteOneLineEach)
{
    SceneObject* bare = SceneObject::Create("Bare");
    StateAnimator* none = bare->AddComponent<StateAnimator>();
    EXPECT_TRUE(none->Clips().empty());
    EXPECT_EQ(none->GetController(), nullptr);

    SceneObject* object = nullptr;
    StateAnimator* animator = MakeAnimator(object, MakeController());
    animator->Play("Start");
    Step(2);

    struct Case {
        const char* what;
        StateAnimator* animator;
        const char* state;
        // The value -2 is this table's own marker and is never passed on. The animator itself
        // takes -1 as "the first layer that has the state" and refuses other negative numbers such
        // as -5.
        int layer; // -2: the default-layer Play
        const char* logged;
    };
    const Case cases[] = {
        {"no controller", none, "Start", -2, "no controller"},
        {"no controller, given layer", none, "Start", 0, "no controller"},
        {"unknown state", animator, "Nope", -2, "no state named \"Nope\""},
        {"unknown state, first layer that has it", animator, "Nope", -1, "no state named \"Nope\""},
        {"layer out of range", animator, "Start", 3, "no layer 3"},
        {"negative layer", animator, "Start", -5, "no layer -5"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count below covers one Play call only.
        ClearLog();
        const bool played = c.layer == -2 ? c.animator->Play(c.state) : c.animator->Play(c.state, c.layer, 0.0f);
        EXPECT_FALSE(played) << c.what;
        // Has to be an ASSERT, since the next line indexes the first log entry.
        ASSERT_EQ(LogLines().size(), 1u) << c.what;
        EXPECT_NE(LogLines()[0].find(c.logged), std::string::npos) << c.what << ": " << LogLines()[0];
    }

    // A state of another layer, named on a layer that lacks it.
    auto layered = MakeController();
    const int overlay = layered->AddLayer("Overlay");
    layered->AddClip(LinearClip("Wave", "localPosition.z", 0.0f, 1.0f));
    layered->AddState("Wave", "Wave", 1.0f, overlay);
    SceneObject* other = nullptr;
    StateAnimator* second = MakeAnimator(other, layered);
    ClearLog();
    // An explicit layer is not searched beyond: Wave exists on the overlay only, so layer 0
    // refuses it while -1 finds it.
    EXPECT_FALSE(second->Play("Wave", 0, 0.0f));
    EXPECT_EQ(LogLinesWith("layer 0 has no state named \"Wave\"").size(), 1u);
    EXPECT_TRUE(second->Play("Wave", -1, 0.0f));

    // The good animator went on untouched.
    Step();
    EXPECT_EQ(animator->CurrentState().name, "Start");
    // Two frames before the refused calls and one after put Start at 0.5, hence x 5. A restart
    // would have shown 0.
    EXPECT_FLOAT_EQ(X(object), 5.0f);
}

} // namespace
