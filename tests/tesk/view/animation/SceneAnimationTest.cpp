/*
 * Checks how a screen's view is shown and hidden: the transition base, the backdrop shield, the
 * real-time clip player, the built-in transitions and the clip transitions. A test builds a screen
 * by hand, attaches a transition to its view, then moves time on with Step and Advance and
 * compares pose, alpha, lock and recorded calls. Controllers, the probe transition and the request
 * callbacks write to one shared list, which TakeCalls empties, so a check sees just what came
 * since the last one. Order matters: the first Step starts the transition in its hidden pose, a
 * show begins in the fourth step after StartShow, and a hide begins within StartHide.
 */
#include "tests/tesk/view/ScreenFixture.h"

#include "tesk/view/animation/SceneLegacyAnimation.h"
#include "tesk/view/animation/UnscaledLegacyAnimation.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Time.h"
#include "engine/ui/GroupAlpha.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Tesk::View::Manager;
using Tesk::View::SceneAnimation;
using Tesk::View::SceneDefaultAnimation;
using Tesk::View::SceneLegacyAnimation;
using Tesk::View::UnscaledLegacyAnimation;
using tesk::test::RecordingController;
using Type = SceneDefaultAnimation::AnimationType;
using Strings = std::vector<std::string>;

// The x, y and z scale of the Scale type's hidden pose. The tests compare it exactly, so it has to
// stay equal to the value the transition uses.
constexpr float kEpsilon = 0.00001f;

// The transition base as it is, with each of its own steps written to the shared list.
class ProbeAnimation : public engine::Cloneable<ProbeAnimation, SceneAnimation> {
public:
    // Has to be set before the first Step: the component takes its hidden pose when it starts, and
    // that override writes through this pointer.
    std::shared_ptr<std::vector<std::string>> calls;

    // Unlike Show and Hide below, this does not pass the call on to the base.
    void HideBeforeShowing() override { calls->push_back("View HideBeforeShowing"); }
    void Show() override
    {
        // Recorded before the base runs, because the base show is instant and reports its end from
        // here; the other way round "Screen OnShown" would stand ahead of "View Show".
        calls->push_back("View Show");
        SceneAnimation::Show();
    }
    void Hide() override
    {
        // Recorded first for the same reason as in Show: the base hide reports before it returns.
        calls->push_back("View Hide");
        SceneAnimation::Hide();
    }
};

// Makes a clip that moves x in a straight line, so the pose tells how much has played: from 2 to 3
// in one second, x = 2.5 means half a second.
std::shared_ptr<const engine::AnimationClip> Clip(const char* name, float from, float to, float seconds)
{
    auto clip = std::make_shared<engine::AnimationClip>(name);
    clip->AddCurve("", "localPosition.x", engine::AnimationCurve::Linear(0.0f, from, seconds, to));
    return clip;
}

// Screens built by hand, outside any scene load, so nothing but the test drives them: a root with
// the controller, an overlay canvas (the screen, 1080 × 1920 units) and a stretched view.
class SceneAnimationTest : public tesk::test::ScreenFixture {
protected:
    // Inside this class the name hides the fixture's Screen(name) lookup; View(name) still finds
    // that lookup because its body belongs to the base. The pointers own nothing.
    struct Screen {
        RecordingController* controller;
        engine::Canvas* canvas;
        engine::LayoutRect* view;
    };

    // Leaves the controller without a transition; AddTransition or one of the helpers built on it
    // attaches one.
    Screen MakeScreen(const std::string& name, bool fullScreen = false)
    {
        engine::SceneObject* root = engine::SceneObject::Create(name);
        auto* controller = root->AddComponent<RecordingController>();
        controller->name = name;
        controller->sceneName = name;
        controller->calls = m_Calls;
        controller->FullScreen = fullScreen;
        engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
        canvasObject->GetTransform()->SetParent(root->GetTransform(), false);
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        engine::SceneObject* viewObject = engine::SceneObject::Create("View");
        auto* view = viewObject->AddComponent<engine::LayoutRect>();
        view->SetParent(canvasObject->GetTransform(), false);
        // Anchors on the canvas corners with no size delta make the view as large as the canvas,
        // 1080 × 1920 units, which are the distances the slide tests expect.
        view->SetAnchorMin({0, 0});
        view->SetAnchorMax({1, 1});
        view->SetSizeDelta({0, 0});
        viewObject->AddComponent<engine::GroupAlpha>();
        return {controller, canvas, view};
    }

    // Links both ways: the transition reports its ends to the controller, and the controller
    // reaches the transition through Animation. Both links have to be in place before the next
    // Step, in which the component starts.
    template <class T>
    T* AddTransition(const Screen& screen)
    {
        T* animation = screen.view->GetSceneObject()->AddComponent<T>();
        animation->SetController(screen.controller);
        screen.controller->Animation = animation;
        return animation;
    }

    ProbeAnimation* AddProbe(const Screen& screen)
    {
        auto* probe = AddTransition<ProbeAnimation>(screen);
        probe->calls = m_Calls;
        return probe;
    }

    // The type is set before the next Step, since the hidden pose taken at the start depends on
    // it.
    SceneDefaultAnimation* AddDefault(const Screen& screen, Type type)
    {
        auto* animation = AddTransition<SceneDefaultAnimation>(screen);
        animation->SetAnimationType(type);
        return animation;
    }

    // A request with both callbacks, so the test sees the screen stack's end steps run.
    void GiveRequest(const Screen& screen)
    {
        // The callbacks hold their own reference to the list, so they stay valid for as long as
        // the request is kept.
        auto calls = m_Calls;
        screen.controller->SetData(std::make_shared<Manager::Data>(std::any{}, screen.controller->name,
            [calls] { calls->push_back("request onShown"); }, [calls] { calls->push_back("request onHidden"); }));
    }

    float Alpha(const Screen& screen) { return screen.view->GetSceneObject()->GetComponent<engine::GroupAlpha>()->GetAlpha(); }
};

// Transition base ---------------------------------------------------------------------------------------

TEST_F(SceneAnimationTest, AShowRunsInTheFourthStepAndTheBaseReportsItThere)
{
    Screen screen = MakeScreen("Screen");
    auto* probe = AddProbe(screen);
    GiveRequest(screen);
    Step();
    // No main screen exists, so the component takes its hidden pose when it starts.
    EXPECT_EQ(TakeCalls(), Strings{"View HideBeforeShowing"});

    // Locks at once but only starts a count: three steps pass with nothing recorded, and the
    // fourth runs Show, reports the end and unlocks.
    probe->StartShow(true);
    EXPECT_TRUE(probe->IsLocked());
    Step(3);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(probe->IsLocked());
    Step();
    // The order is part of the check: the transition's own step, then the controller, then the
    // request's callback.
    EXPECT_EQ(TakeCalls(), (Strings{"View Show", "Screen OnShown", "request onShown"}));
    EXPECT_FALSE(probe->IsLocked());
    Step(10);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SceneAnimationTest, RequestsWhileLockedAreIgnored)
{
    Screen screen = MakeScreen("Screen");
    auto* probe = AddProbe(screen);
    Step();
    TakeCalls();

    probe->StartShow(true);
    Step();
    probe->StartShow(true); // would restart the count
    probe->StartHide(true); // would hide at once
    // One step had passed before the extra requests, so these two make three and the next one is
    // the fourth. A restarted count would run Show one step later, and an accepted hide would
    // already have left "View Hide" in the list.
    Step(2);
    EXPECT_TRUE(TakeCalls().empty());
    Step();
    EXPECT_EQ(TakeCalls(), (Strings{"View Show", "Screen OnShown"}));
    Step(10);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SceneAnimationTest, TheBaseHideReportsWithinTheCall)
{
    Screen screen = MakeScreen("Screen");
    auto* probe = AddProbe(screen);
    GiveRequest(screen);
    Step();
    TakeCalls();
    // No Step stands between the request and the check, because a hide has no waiting steps.
    probe->StartHide(true);
    EXPECT_EQ(TakeCalls(), (Strings{"View Hide", "Screen OnHidden", "request onHidden"}));
    EXPECT_FALSE(probe->IsLocked());
}

TEST_F(SceneAnimationTest, WithoutTheManagerCallbackTheEndOnlyUnlocks)
{
    Screen screen = MakeScreen("Screen");
    auto* probe = AddProbe(screen);
    GiveRequest(screen);
    Step();
    TakeCalls();

    // With false neither the controller nor the request hears of the end, although a request is
    // set. The lock still has to go, or the StartHide below would be ignored.
    probe->StartShow(false);
    Step(4);
    EXPECT_EQ(TakeCalls(), Strings{"View Show"});
    EXPECT_FALSE(probe->IsLocked());
    probe->StartHide(false);
    EXPECT_EQ(TakeCalls(), Strings{"View Hide"});
    EXPECT_FALSE(probe->IsLocked());
}

TEST_F(SceneAnimationTest, EveryScreenButTheMainOneStartsInItsHiddenPose)
{
    RegisterScreen({"GamePlay"});
    RegisterScreen({"Popup"});
    StartWith("GamePlay");
    // The first screen is the main one and skips the hidden pose; with the default slide from the
    // right it would otherwise stand at x = 1080.
    EXPECT_FLOAT_EQ(View("GamePlay")->GetAnchoredPosition().x, 0.0f);
    Advance(1.1);
    Manager::Add("Popup");
    Step(); // loads and starts
    ASSERT_TRUE(View("Popup"));
    // One canvas width to the right, the hidden pose of the default type in ScreenSpec.
    EXPECT_FLOAT_EQ(View("Popup")->GetAnchoredPosition().x, 1080.0f);
    EXPECT_FLOAT_EQ(View("GamePlay")->GetAnchoredPosition().x, 0.0f);
}

// The backdrop shield ---------------------------------------------------------------------------------

TEST_F(SceneAnimationTest, TheBackdropComesFromSortingOrderOneOnceAndCoversTheCanvas)
{
    struct Case {
        bool fullScreen;
        glm::vec4 color;
    };
    const Case cases[] = {
        {false, Manager::ShieldColor()},
        {true, glm::vec4(0.0f)}, // transparent, yet it still plays its clip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fullScreen ? "full screen" : "not full screen");
        Screen screen = MakeScreen("Screen", c.fullScreen);
        // At order 0 CreateShield makes nothing; at order 2 below it makes the backdrop.
        screen.controller->SetupCanvas(0);
        screen.controller->CreateShield();
        EXPECT_EQ(screen.controller->shield(), nullptr);

        screen.controller->SetupCanvas(2);
        screen.controller->CreateShield();
        engine::SceneObject* shield = screen.controller->shield();
        ASSERT_TRUE(shield);
        screen.controller->CreateShield();
        EXPECT_EQ(screen.controller->shield(), shield);
        // Counted by name, since an unchanged shield() pointer would not reveal a second backdrop
        // left on the canvas.
        int shields = 0;
        for (engine::SceneObject* child : screen.canvas->GetSceneObject()->Children()) {
            shields += child->GetName() == "Shield" ? 1 : 0;
        }
        EXPECT_EQ(shields, 1);

        EXPECT_EQ(shield->GetComponent<engine::Image>()->GetColor(), c.color);
        EXPECT_EQ(shield->GetParent(), screen.canvas->GetSceneObject());
        // MakeScreen added the view to the canvas earlier, so a backdrop that was simply appended
        // would come after it and fail here.
        EXPECT_EQ(shield->GetSiblingIndex(), 0);
        auto* rect = dynamic_cast<engine::LayoutRect*>(shield->GetTransform());
        ASSERT_TRUE(rect);
        EXPECT_EQ(rect->GetAnchorMin(), glm::vec2(0.0f, 0.0f));
        EXPECT_EQ(rect->GetAnchorMax(), glm::vec2(1.0f, 1.0f));
        EXPECT_EQ(rect->GetPivot(), glm::vec2(0.5f, 0.5f));
        // Two units past each edge: on the 1080 × 1920 canvas the backdrop measures 1084 × 1924.
        EXPECT_EQ(rect->GetOffsetMin(), glm::vec2(-2.0f, -2.0f));
        EXPECT_EQ(rect->GetOffsetMax(), glm::vec2(2.0f, 2.0f));
        EXPECT_EQ(rect->GetLocalScale(), glm::vec3(1.0f));
        EXPECT_EQ(rect->GetLocalPosition().z, 0.0f);
        auto* clips = shield->GetComponent<UnscaledLegacyAnimation>();
        ASSERT_TRUE(clips);
        EXPECT_EQ(clips->currentClipName(), "ShieldShow");
        // Drawn in this frame before the clip first poses it: clear, as the show starts; the clip
        // then brings it up in full.
        auto* group = shield->GetComponent<engine::GroupAlpha>();
        EXPECT_EQ(group->GetAlpha(), 0.0f);
        Advance(0.5);
        EXPECT_EQ(group->GetAlpha(), 1.0f);

        // Hide plays the backdrop's clip even when the transition ignores the request.
        auto* probe = AddProbe(screen);
        Step();
        // Locks the probe, and no Step follows, so the Hide below meets a busy transition. The
        // list stays empty because the probe was not called, while the backdrop changes its clip
        // all the same.
        probe->StartShow(true);
        TakeCalls();
        screen.controller->Hide(true);
        EXPECT_TRUE(TakeCalls().empty());
        EXPECT_EQ(clips->currentClipName(), "ShieldHide");
    }
}

// The real-time clip player --------------------------------------------------------------------------

class UnscaledLegacyAnimationTest : public tesk::test::EngineFixture {
protected:
    // The clip goes from 2 to 3 in one second, so x − 2 is the share that has played. The closing
    // Step lets the component start before a test uses it.
    UnscaledLegacyAnimationTest()
    {
        object = engine::SceneObject::Create("Clip");
        player = object->AddComponent<engine::ClipPlayer>();
        player->AddClip(Clip("Move", 2.0f, 3.0f, 1.0f));
        clips = object->AddComponent<UnscaledLegacyAnimation>();
        Step();
    }

    // The tag tells the callbacks of several Play calls apart: tag "first" and clip "Move" are
    // recorded as "first Move".
    UnscaledLegacyAnimation::OnAnimationEndDelegate Recorder(const std::string& tag)
    {
        return [this, tag](const std::string& clip) { ends.push_back(tag + " " + clip); };
    }

    float X() const { return object->GetTransform()->GetLocalPosition().x; }

    engine::SceneObject* object = nullptr;
    engine::ClipPlayer* player = nullptr;
    UnscaledLegacyAnimation* clips = nullptr;
    Strings ends;
};

TEST_F(UnscaledLegacyAnimationTest, TheEndComesOneStepAfterTheLastPose)
{
    clips->Play("Move", Recorder("end"));
    int steps = 0;
    // Ends at the first step that shows the last pose. The cap of 100 makes a clip that never gets
    // there fail instead of hanging the test.
    while (X() < 3.0f && steps < 100) {
        Step();
        ++steps;
        // Checked in each step, the last pose included, so an end reported together with that pose
        // fails too.
        ASSERT_TRUE(ends.empty()) << "at step " << steps;
    }
    EXPECT_FLOAT_EQ(X(), 3.0f);
    EXPECT_GE(steps, 59); // one second at 60 frames a second
    EXPECT_LE(steps, 61);
    Step();
    EXPECT_EQ(ends, Strings{"end Move"});
    // Further steps show that the end is reported once.
    Step(5);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(UnscaledLegacyAnimationTest, PlayingAgainRestartsAndOnlyTheNewCallbackRuns)
{
    clips->Play("Move", Recorder("first"));
    // 30 steps at 60 a second play half of the clip: 2 + 0.5 = 2.5.
    Step(30);
    EXPECT_NEAR(X(), 2.5f, 0.02f);
    clips->Play("Move", Recorder("second"));
    Step();
    // One step into a fresh run x is about 2 + 1/60 = 2.017; carrying on from the middle would
    // give about 2.52.
    EXPECT_LT(X(), 2.05f);
    // Covers the whole second run and the step for its end, so a surviving first callback would
    // have shown up by now.
    Advance(1.1);
    EXPECT_EQ(ends, Strings{"second Move"});
}

TEST_F(UnscaledLegacyAnimationTest, SetDurationStretchesTheClipOnRealTimeAlsoWhenTimeIsFrozen)
{
    // Zero and negative durations are ignored, so the speed stays at 1.
    clips->SetDuration("Move", 0.0f);
    clips->SetDuration("Move", -1.0f);
    EXPECT_FLOAT_EQ(player->GetState("Move")->Speed(), 1.0f);
    // The speed is the clip's length over the wanted duration: 1.0 / 0.283, about 3.53.
    clips->SetDuration("Move", 0.283f);
    EXPECT_FLOAT_EQ(player->GetState("Move")->Speed(), 1.0f / 0.283f);

    // Scaled time now stands still, so the clip can get to its end only on real time.
    engine::Time::SetTimeScale(0.0f);
    clips->Play("Move", Recorder("end"));
    // 16 steps of 1/60 s fall short of 0.283 s; the 17th brings 0.2833 s and with it the last
    // pose, and the 18th the callback.
    Step(16); // 0.267 s
    EXPECT_LT(X(), 3.0f);
    Step(); // 0.283 s: the last pose
    EXPECT_FLOAT_EQ(X(), 3.0f);
    EXPECT_TRUE(ends.empty());
    Step();
    EXPECT_EQ(ends, Strings{"end Move"});
}

TEST_F(UnscaledLegacyAnimationTest, PauseAtBeginningPosesTheFirstFrameAndStops)
{
    // A position outside the clip's range of 2 to 3, so that x = 2 can come only from the clip's
    // first frame.
    object->GetTransform()->SetLocalPosition({7.0f, 0.0f, 0.0f});
    clips->PauseAtBeginning("Move");
    // Checked with no Step in between: the pose is set within the call.
    EXPECT_FLOAT_EQ(X(), 2.0f);
    EXPECT_FALSE(player->IsPlaying());
    Step(10);
    EXPECT_FLOAT_EQ(X(), 2.0f);
}

// Built-in transitions ---------------------------------------------------------------------------------

TEST_F(SceneAnimationTest, EachTypeHasItsHiddenPose)
{
    struct Case {
        Type type;
        glm::vec2 position;
        float scale;
        float alpha;
    };
    // The view starts at (30, 40), full size and opaque, so a value that comes back unchanged is
    // one the type leaves alone. Sideways slides replace x and keep y, as in (-1080, 40), whereas
    // the vertical ones also put x at 0, as in (0, -1920).
    const Case cases[] = {
        {Type::None, {30, 40}, 1.0f, 1.0f},
        {Type::Fade, {30, 40}, 1.0f, 0.0f},
        {Type::Scale, {30, 40}, kEpsilon, 1.0f},
        {Type::SlideFromBottom, {0, -1920}, 1.0f, 1.0f},
        {Type::SlideFromTop, {0, 1920}, 1.0f, 1.0f},
        {Type::SlideFromLeft, {-1080, 40}, 1.0f, 1.0f},
        {Type::SlideFromRight, {1080, 40}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Screen screen = MakeScreen("Screen");
        auto* animation = AddDefault(screen, c.type);
        screen.view->SetAnchoredPosition({30, 40});
        // Called directly with no Step, so the component's own start plays no part in the result.
        animation->HideBeforeShowing();
        EXPECT_EQ(screen.view->GetAnchoredPosition(), c.position);
        EXPECT_EQ(screen.view->GetLocalScale(), glm::vec3(c.scale));
        EXPECT_EQ(Alpha(screen), c.alpha);
    }
}

TEST_F(SceneAnimationTest, SlidesStartWhereTheViewStandsAndStopShortOfTheirEnd)
{
    Screen screen = MakeScreen("Screen");
    auto* slide = AddDefault(screen, Type::SlideFromRight);
    Step(); // starts in the hidden pose
    ASSERT_FLOAT_EQ(screen.view->GetAnchoredPosition().x, 1080.0f);

    slide->StartShow(false);
    // Enough for the waiting steps and the slide: 4/60 + 0.283 is about 0.35 s.
    Advance(0.5);
    // easeInOutExpo ends 1/2048 of the distance short, and nothing moves the view afterwards.
    EXPECT_NEAR(screen.view->GetAnchoredPosition().x, 1080.0f / 2048.0f, 1e-3f);
    EXPECT_FALSE(slide->IsLocked());
    Step(10);
    EXPECT_NEAR(screen.view->GetAnchoredPosition().x, 1080.0f / 2048.0f, 1e-3f);

    // A half-dragged view hides on from where it is.
    screen.view->SetAnchoredPosition({300, 0});
    // The way left is 1080 − 300 = 780 units. The curve starts so slowly that the first step
    // covers about a thousandth of it, which keeps x under 301.
    slide->StartHide(false);
    Step();
    EXPECT_GE(screen.view->GetAnchoredPosition().x, 300.0f);
    EXPECT_LT(screen.view->GetAnchoredPosition().x, 301.0f);
    Advance(0.5);
    // The shortfall is a share of the way travelled, not of the full width: 780 / 2048 is about
    // 0.38, so the view stops near 1079.62.
    EXPECT_NEAR(screen.view->GetAnchoredPosition().x, 1080.0f - 780.0f / 2048.0f, 1e-2f);
}

TEST_F(SceneAnimationTest, AFadeRunsFromTheCurrentAlpha)
{
    Screen screen = MakeScreen("Screen");
    auto* fade = AddDefault(screen, Type::Fade);
    Step();
    // A value between both ends, so the hide has to read the alpha as it begins; a fade that
    // started from 1 would fail the next checks.
    screen.view->GetSceneObject()->GetComponent<engine::GroupAlpha>()->SetAlpha(0.4f);
    fade->StartHide(false);
    Step();
    EXPECT_LE(Alpha(screen), 0.4f);
    EXPECT_GT(Alpha(screen), 0.39f);
    Advance(0.3);
    // What remains is 1/2048 of the starting alpha, about 0.0002.
    EXPECT_NEAR(Alpha(screen), 0.4f / 2048.0f, 1e-4f);

    // A show of a view that is already opaque stays opaque and still reports.
    screen.view->GetSceneObject()->GetComponent<engine::GroupAlpha>()->SetAlpha(1.0f);
    fade->StartShow(true);
    // Passes the waiting steps and the first progress, where a fade that started from clear would
    // show an alpha near 0.
    Step(5);
    EXPECT_FLOAT_EQ(Alpha(screen), 1.0f);
    TakeCalls();
    Advance(0.3);
    EXPECT_EQ(TakeCalls(), Strings{"Screen OnShown"});
    EXPECT_FLOAT_EQ(Alpha(screen), 1.0f);
}

TEST_F(SceneAnimationTest, AScaleShowsFromEpsilonAndHidesFromOneWithZAtOne)
{
    Screen screen = MakeScreen("Screen");
    auto* scale = AddDefault(screen, Type::Scale);
    Step();
    EXPECT_EQ(screen.view->GetLocalScale(), glm::vec3(kEpsilon));

    // Unlike a slide or a fade, the scale ignores where the view stands: from 0.5 the show drops
    // to nearly 0, and the hide further down jumps to nearly 1.
    screen.view->SetLocalScale(glm::vec3(0.5f));
    scale->StartShow(false);
    Step(5); // the first progress
    EXPECT_LT(screen.view->GetLocalScale().x, 0.01f);
    // Neither the 0.5 set above nor the hidden pose's kEpsilon: a running scale animates x and y
    // and holds z at 1.
    EXPECT_EQ(screen.view->GetLocalScale().z, 1.0f);
    Advance(0.3);
    // The curve stops 1/2048 short, near 0.9995, which the tolerance of 0.001 allows.
    EXPECT_NEAR(screen.view->GetLocalScale().x, 1.0f, 1e-3f);
    EXPECT_NEAR(screen.view->GetLocalScale().y, 1.0f, 1e-3f);

    screen.view->SetLocalScale(glm::vec3(0.5f));
    scale->StartHide(false);
    Step();
    EXPECT_GT(screen.view->GetLocalScale().x, 0.99f);
    EXPECT_EQ(screen.view->GetLocalScale().z, 1.0f);
}

TEST_F(SceneAnimationTest, NoneAndSetImmediateReportAtOnceAndLeaveThePose)
{
    struct Case {
        Type type;
        bool immediate;
        float x; // the pose the view keeps
    };
    const Case cases[] = {
        {Type::None, false, 30.0f},            // no hidden pose either
        {Type::SlideFromRight, true, 1080.0f}, // the hidden pose, set before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Screen screen = MakeScreen("Screen");
        // Set before the first Step, in which the slide replaces it with its hidden pose at 1080
        // while None keeps the 30.
        screen.view->SetAnchoredPosition({30, 0});
        auto* animation = AddDefault(screen, c.type);
        Step();
        if (c.immediate) {
            // Comes after that Step, so the hidden pose is already in place and the instant show
            // leaves the view there.
            animation->SetImmediate();
        }
        TakeCalls();
        animation->StartShow(true);
        // Even an instant show waits for the fourth step; "at once" means that it reports in the
        // step in which it begins. The hide below has no wait and reports within the call.
        Step(3);
        EXPECT_TRUE(TakeCalls().empty());
        Step();
        EXPECT_EQ(TakeCalls(), Strings{"Screen OnShown"});
        animation->StartHide(true);
        EXPECT_EQ(TakeCalls(), Strings{"Screen OnHidden"});
        Step(2);
        EXPECT_FLOAT_EQ(screen.view->GetAnchoredPosition().x, c.x);
    }
}

TEST_F(SceneAnimationTest, ADurationSettingOfZeroOrLessGivesTheDefaultDuration)
{
    // NaN is included because each ordered comparison with it is false: a test written as "setting
    // <= 0" would let it through as a duration.
    for (float setting : {-1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(setting);
        // The setting is static and shared by all screens, so it is in force before the transition
        // is made and started.
        Manager::SetSceneAnimationDuration(setting);
        Screen screen = MakeScreen("Screen");
        auto* slide = AddDefault(screen, Type::SlideFromRight);
        Step();
        TakeCalls();
        slide->StartShow(true);
        Step(20); // the show began in the fourth: 16 steps, 0.267 s
        EXPECT_TRUE(TakeCalls().empty());
        // The 17th step of the slide brings 0.2833 s, just past the default of 0.283 s. The report
        // comes in that same step, without the extra one that clip transitions need.
        Step(); // 0.283 s
        EXPECT_EQ(TakeCalls(), Strings{"Screen OnShown"});
    }
}

// Clip transitions ------------------------------------------------------------------------------------

class SceneLegacyAnimationTest : public SceneAnimationTest {
protected:
    // A plain view with the two clips of 1.0 s and a third of 0.1 s.
    SceneLegacyAnimation* MakeClipScreen()
    {
        // The view from MakeScreen gets no transition here; the one under test sits on a plain
        // object directly below the root.
        screen = MakeScreen("Screen");
        view = engine::SceneObject::Create("Clips");
        view->GetTransform()->SetParent(screen.controller->GetTransform(), false);
        // Outside the clips' range of 0 to 1, so a later x = 0 proves that the show clip posed the
        // view.
        view->GetTransform()->SetLocalPosition({5.0f, 0.0f, 0.0f});
        player = view->AddComponent<engine::ClipPlayer>();
        // The clips are in the player before the transition is added, because their speeds are
        // already stretched before the first Step.
        player->AddClip(Clip("Show", 0.0f, 1.0f, 1.0f));
        player->AddClip(Clip("Hide", 1.0f, 0.0f, 1.0f));
        player->AddClip(Clip("Both", 0.0f, 1.0f, 0.1f));
        auto* animation = view->AddComponent<SceneLegacyAnimation>();
        animation->SetController(screen.controller);
        screen.controller->Animation = animation;
        return animation;
    }

    float X() const { return view->GetTransform()->GetLocalPosition().x; }

    Screen screen{};
    engine::SceneObject* view = nullptr;
    engine::ClipPlayer* player = nullptr;
};

TEST_F(SceneLegacyAnimationTest, TheShowClipIsStretchedAndItsEndReportedOneStepAfterIt)
{
    auto* animation = MakeClipScreen();
    // Read before any Step: both one-second clips are already set to last 0.283 s.
    EXPECT_FLOAT_EQ(player->GetState("Show")->Speed(), 1.0f / 0.283f);
    EXPECT_FLOAT_EQ(player->GetState("Hide")->Speed(), 1.0f / 0.283f);
    Step();
    EXPECT_FLOAT_EQ(X(), 0.0f); // the first pose of the show clip
    TakeCalls();

    animation->StartShow(true);
    // Counted from StartShow, the clip begins in step 4, stands in its last pose in step 21 and
    // has its end reported in step 22.
    Step(20); // the clip began in the fourth
    EXPECT_LT(X(), 1.0f);
    Step(); // 0.283 s after the fourth step: the last pose
    EXPECT_FLOAT_EQ(X(), 1.0f);
    EXPECT_TRUE(TakeCalls().empty());
    Step();
    EXPECT_EQ(TakeCalls(), Strings{"Screen OnShown"});
    EXPECT_FALSE(animation->IsLocked());
}

TEST_F(SceneLegacyAnimationTest, WithOneNameForBothClipsEveryEndIsAShow)
{
    auto* animation = MakeClipScreen();
    animation->SetClipNames("Both", "Both");
    Step();
    TakeCalls();
    // The end is matched by clip name, and when both names are equal the show wins, so even a hide
    // finishes with OnShown.
    animation->StartHide(true);
    // Enough for the 0.1 s clip and the step for its end, but not for one stretched to 0.283 s, so
    // "Both" runs at its own length.
    Advance(0.2);
    EXPECT_EQ(TakeCalls(), Strings{"Screen OnShown"});
    EXPECT_FALSE(animation->IsLocked());
}

TEST_F(SceneLegacyAnimationTest, AnEndUnderAnotherNameIsIgnored)
{
    auto* animation = MakeClipScreen();
    Step();
    TakeCalls();
    animation->StartHide(true);
    // Renamed while "Hide" is still playing, so its end arrives under a name that is neither
    // "Open" nor "Close".
    animation->SetClipNames("Open", "Close");
    Advance(0.5);
    EXPECT_TRUE(TakeCalls().empty());
    // The clip is long over after 0.5 s, but only an end under a known name releases the lock.
    EXPECT_TRUE(animation->IsLocked());
}

} // namespace
