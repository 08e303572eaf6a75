/*
 * Runs ClipPlayer through frames of a quarter second and compares transforms with values worked
 * out by hand. Several tests share MakeMover, whose "Move" clip makes x ten times the clip time,
 * so a position shows where the clip stands. Two ways of running a state are told apart
 * throughout: one started with Play is advanced by the player, its first frame showing the start
 * pose, while one enabled by hand stays at the time its owner sets. Sample poses at once, without
 * a frame. The last test creates its own engines and so uses no fixture.
 */
#include "engine/anim/ClipPlayer.h"

#include "engine/core/Time.h"
#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/engine/store/LogCapture.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::BlendMode;
using engine::ClipPlayer;
using engine::ClipState;
using engine::ClipStateRef;
using engine::SceneObject;
using engine::WrapMode;
using tesk::test::LinearClip;

// Frames of a quarter second keep every expected value exact in floating point.
class ClipPlayerTest : public tesk::test::EngineFixture {
protected:
    ClipPlayerTest() { Platform().SetFrameStep(0.25); }

    static float X(const SceneObject* object) { return object->GetTransform()->GetLocalPosition().x; }
    // Also sets y and z to 0, so it suits only objects whose other axes don't matter to the test.
    static void SetX(SceneObject* object, float x) { object->GetTransform()->SetLocalPosition({x, 0.0f, 0.0f}); }

    // An object with a player holding "Move": local position x from 0 to 10 over 1 s.
    ClipPlayer* MakeMover(SceneObject*& object, WrapMode wrap = WrapMode::Once)
    {
        // Handed back through the reference because callers also read, move, deactivate or destroy
        // the object itself.
        object = SceneObject::Create("Mover");
        ClipPlayer* player = object->AddComponent<ClipPlayer>();
        player->AddClip(LinearClip("Move", "localPosition.x", 0.0f, 10.0f, 1.0f, wrap));
        return player;
    }

    static SceneObject* AddChild(SceneObject* parent, const char* name)
    {
        SceneObject* child = SceneObject::Create(name);
        child->GetTransform()->SetParent(parent->GetTransform(), false);
        return child;
    }
};

// Sets the normalised time of a state by hand in its own per-frame step, as the framework's
// real-time clip player does.
class NormalizedTimeDriver : public engine::Cloneable<NormalizedTimeDriver> {
public:
    // A reference and not a raw pointer: it reads null once the state or its player is gone, and
    // OnUpdate relies on that.
    ClipStateRef state;
    // One normalised time per frame. After the last entry the state keeps the time it was given
    // last.
    std::vector<float> schedule;
    size_t next = 0;

    void OnUpdate() override
    {
        ClipState* target = state.Get();
        // The index moves on only when there is a state to set, so no entry is used up in a frame
        // without one.
        if (target && next < schedule.size()) {
            target->SetNormalizedTime(schedule[next++]);
        }
    }
};

TEST_F(ClipPlayerTest, PlayAdvancesOnGameTimeAndAOnceClipStopsAfterPosingItsEnd)
{
    SceneObject* object = nullptr;
    ClipPlayer* player = MakeMover(object);
    // A start value off the curve shows that the first 0 in the results was written by the clip
    // and was not simply left there.
    SetX(object, -5.0f);
    ASSERT_TRUE(player->Play("Move"));

    std::vector<float> xs;
    std::vector<bool> playing;
    for (int i = 0; i < 6; ++i) {
        Step();
        xs.push_back(X(object));
        playing.push_back(player->IsPlaying("Move"));
    }
    // The first pose is the clip's start, in the frame of the Play; the end pose stays after it.
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 2.5f, 5.0f, 7.5f, 10.0f, 10.0f}));
    // The clip time goes 0, 0.25, 0.5, 0.75, 1. The fifth frame poses the end and stops the state
    // in the same frame, so the fifth entry is already false.
    EXPECT_EQ(playing, (std::vector<bool>{true, true, true, true, false, false}));
    // Stopping rewinds the time to 0 but doesn't pose again, which is why x stays at 10.
    EXPECT_EQ(player->GetState("Move")->Time(), 0.0f);
    EXPECT_FALSE(player->GetState("Move")->Enabled());
}

TEST_F(ClipPlayerTest, WrapModeDecidesWhatHappensPastTheEnd)
{
    struct Case {
        WrapMode wrap;
        float timeScale;
        float time;
        float x;
        bool playing;
    };
    // Five advances give 1.25 s of clip time at scale 1. A loop's time is not wrapped back: it
    // reads 1.25, and only the pose is taken at 0.25, so x is 2.5. ClampForever also counts on but
    // holds the end pose. At scale 0.5 the time is 0.625 and x is 6.25.
    const Case cases[] = {
        {WrapMode::Once, 1.0f, 0.0f, 10.0f, false},
        {WrapMode::Loop, 1.0f, 1.25f, 2.5f, true},
        {WrapMode::ClampForever, 1.0f, 1.25f, 10.0f, true},
        {WrapMode::Loop, 0.5f, 0.625f, 6.25f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.wrap));
        // Set for each case, as the scale of the case before would otherwise still apply.
        engine::Time::SetTimeScale(c.timeScale);
        SceneObject* object = nullptr;
        ClipPlayer* player = MakeMover(object, c.wrap);
        player->Play("Move");
        Step(6); // the start frame and five quarter seconds of real time
        EXPECT_FLOAT_EQ(player->GetState("Move")->Time(), c.time);
        EXPECT_FLOAT_EQ(X(object), c.x);
        EXPECT_EQ(player->IsPlaying("Move"), c.playing);
        SceneObject::Destroy(object);
    }
}

TEST_F(ClipPlayerTest, AStateEnabledByHandPosesAtTheTimeSetThisFrameInEitherCreationOrder)
{
    // Game time must run here; otherwise a state that stays where its owner put it would prove
    // nothing.
    engine::Time::SetTimeScale(1.0f);
    // The steps of 0.5, 0.125 and 0.375 all differ from the 0.25 of a frame, so any time added by
    // the player would show in x.
    const std::vector<float> schedule{0.0f, 0.5f, 0.625f, 1.0f};
    for (const bool driverFirst : {true, false}) {
        SCOPED_TRACE(driverFirst ? "driver created before the player" : "driver created after the player");
        SceneObject* object = SceneObject::Create("Screen");
        // The two components are created in either order because the pose must follow the driver's
        // update within the frame, whichever component came first.
        NormalizedTimeDriver* driver = driverFirst ? object->AddComponent<NormalizedTimeDriver>() : nullptr;
        ClipPlayer* player = object->AddComponent<ClipPlayer>();
        player->AddClip(LinearClip("Show", "localPosition.x", 0.0f, 10.0f));
        if (!driver) {
            driver = object->AddComponent<NormalizedTimeDriver>();
        }
        ClipState* state = player->GetState("Show");
        state->SetWeight(1.0f);
        state->SetWrapMode(WrapMode::Once);
        state->SetNormalizedTime(0.0f);
        // Enabled directly and not through Play, which is what leaves the time to the owner.
        state->SetEnabled(true);
        driver->state = player->StateRef("Show");
        driver->schedule = schedule;

        std::vector<float> xs;
        for (size_t i = 0; i < schedule.size(); ++i) {
            Step();
            xs.push_back(X(object));
        }
        // Each x is ten times the entry set in the same frame: 0.625 gives 6.25. A pose one frame
        // late would read 0, 0, 5, 6.25.
        EXPECT_EQ(xs, (std::vector<float>{0.0f, 5.0f, 6.25f, 10.0f}));
        // Only the owner moves a state enabled by hand: game time added nothing.
        EXPECT_FLOAT_EQ(state->NormalizedTime(), 1.0f);
        // A normalised time of 1 doesn't end a Once state that was enabled by hand; the player
        // ends only what it advances itself.
        EXPECT_TRUE(state->Enabled());
        SceneObject::Destroy(object);
        Step();
    }
}

TEST_F(ClipPlayerTest, SamplingAStartedClipPosesAtOnceAndStopLeavesThePoseAlone)
{
    // What the framework does to put a screen into its hidden pose: play, time 0, sample, stop.
    SceneObject* object = SceneObject::Create("Screen");
    ClipPlayer* player = object->AddComponent<ClipPlayer>();
    player->AddClip(LinearClip("Show", "localPosition.x", 3.0f, 10.0f));
    // Far from the clip's start value of 3, so the 3 read below can only come from Sample.
    SetX(object, 99.0f);

    player->Play("Show");
    player->GetState("Show")->SetTime(0.0f);
    player->Sample();
    player->Stop();
    EXPECT_EQ(X(object), 3.0f);
    EXPECT_FALSE(player->IsPlaying());

    // With no state enabled the player writes nothing, so a value set from outside survives the
    // frames.
    SetX(object, 42.0f);
    Step(3);
    EXPECT_EQ(X(object), 42.0f);
}

TEST_F(ClipPlayerTest, CurvesReachChildrenByPathAndAMissingPathIsReportedOnce)
{
    SceneObject* root = SceneObject::Create("Popup");
    SceneObject* decoy = AddChild(root, "Title"); // same name, wrong place, found first by a search
    SceneObject* panel = AddChild(root, "Panel");
    SceneObject* title = AddChild(panel, "Title");

    engine::AnimationClip clip("Open");
    clip.AddCurve("", "localPosition.y", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 4.0f));
    clip.AddCurve("Panel/Title", "localScale.x", engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f));
    clip.AddCurve("Panel/Gone", "localPosition.x", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
    ClipPlayer* player = root->AddComponent<ClipPlayer>();
    ClipState* state = player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(clip)));
    // At half time y is 4 * 0.5 = 2 and the scale is 1 + 2 * 0.5 = 2. The state is enabled by
    // hand, so the frames below leave it there.
    state->SetTime(0.5f);
    state->SetEnabled(true);

    player->Sample();
    // Together with the Sample above the clip is posed four times, yet the path that leads nowhere
    // may be logged once only. The other two curves must still be applied.
    Step(3);
    EXPECT_FLOAT_EQ(root->GetTransform()->GetLocalPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(title->GetTransform()->GetLocalScale().x, 2.0f);
    EXPECT_EQ(decoy->GetTransform()->GetLocalScale().x, 1.0f);
    EXPECT_EQ(panel->GetTransform()->GetLocalScale().x, 1.0f);
    EXPECT_EQ(LogLinesWith("Panel/Gone").size(), 1u);
}

TEST_F(ClipPlayerTest, WeightsAndBlendModesMixTheEnabledStatesTheSameWayEveryFrame)
{
    SceneObject* object = SceneObject::Create("Mixed");
    ClipPlayer* player = object->AddComponent<ClipPlayer>();
    player->AddClip(LinearClip("Ten", "localPosition.x", 10.0f, 10.0f));
    player->AddClip(LinearClip("Twenty", "localPosition.x", 20.0f, 20.0f));
    player->AddClip(LinearClip("Nudge", "localPosition.x", 0.0f, 4.0f)); // +2 at its half

    struct Case {
        const char* what;
        float ten;    // weight, 0: disabled
        float twenty;
        float nudge;  // additive weight, 0: disabled
        float x;      // from 100
    };
    // When the blend weights add up to 1 or more they are divided by their sum: (10 + 20) / 2 =
    // 15. Below 1 the old value fills the gap: 0.25 * 10 + 0.25 * 20 + 0.5 * 100 = 57.5. The
    // additive state adds its weight times its change since its first frame, on top of the blend:
    // 10 + 0.5 * 2 = 11.
    const Case cases[] = {
        {"two full weights average", 1.0f, 1.0f, 0.0f, 15.0f},
        {"one full weight alone", 1.0f, 0.0f, 0.0f, 10.0f},
        {"weights under 1 keep the rest of the old value", 0.25f, 0.25f, 0.0f, 57.5f},
        {"half a weight alone", 0.5f, 0.0f, 0.0f, 55.0f},
        {"additive adds its change from its first frame", 1.0f, 0.0f, 0.5f, 11.0f},
        {"additive alone moves the old value", 0.0f, 0.0f, 1.0f, 102.0f},
        {"a weight of 0 gives nothing", 0.0f, 0.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases) {
        // A frame with nothing enabled, so the next case starts from the value set here.
        player->Stop();
        Step();
        SetX(object, 100.0f);
        const auto set = [&](const char* name, float weight, BlendMode mode) {
            ClipState* state = player->GetState(name);
            // Every state is enabled here, even at weight 0, so a zero in the table tests the
            // weight itself.
            state->SetEnabled(true);
            state->SetWeight(weight);
            state->SetBlendMode(mode);
            state->SetTime(0.5f);
        };
        set("Ten", c.ten, BlendMode::Blend);
        set("Twenty", c.twenty, BlendMode::Blend);
        set("Nudge", c.nudge, BlendMode::Additive);
        player->Sample();
        EXPECT_FLOAT_EQ(X(object), c.x) << c.what;
        // Frame after frame the pose stays put: the old value is not the last frame's pose.
        Step(3);
        // Blending onto the last pose would drift: half a weight gives 55, and the next frame
        // would give 0.5 * 10 + 0.5 * 55 = 32.5.
        EXPECT_FLOAT_EQ(X(object), c.x) << c.what << ", three frames later";
    }
}

TEST_F(ClipPlayerTest, EulerAnglesAreWrittenWholeBeyondNinetyDegreesOfPitch)
{
    SceneObject* object = SceneObject::Create("Spinner");
    // The yaw of 200 must be gone afterwards, as the clip animates all three angles.
    object->GetTransform()->SetLocalEulerAngles({0.0f, 200.0f, 0.0f});
    engine::AnimationClip clip("Turn");
    clip.AddCurve("", "localEulerAngles.x", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 120.0f));
    clip.AddCurve("", "localEulerAngles.y", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 30.0f));
    clip.AddCurve("", "localEulerAngles.z", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f));
    ClipPlayer* player = object->AddComponent<ClipPlayer>();
    ClipState* state = player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(clip)));
    state->SetTime(1.0f);
    state->SetEnabled(true);
    player->Sample();

    const glm::quat expected = engine::QuatFromEuler({120.0f, 30.0f, 10.0f});
    // A rotation with a pitch of 120 degrees can be written as more than one set of angles, so
    // rotations are compared instead. A quaternion and its negative are the same rotation, hence
    // the absolute value; 1 means equal.
    EXPECT_NEAR(std::abs(glm::dot(object->GetTransform()->GetLocalRotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(ClipPlayerTest, AnUnknownNameDoesNothingButWriteOneLine)
{
    SceneObject* object = nullptr;
    ClipPlayer* player = MakeMover(object);
    player->Play("Move");
    Step(2);

    EXPECT_FALSE(player->Play("Nope"));
    // Counted before the calls below, so it covers the line written by Play alone.
    EXPECT_EQ(LogLinesWith("Nope").size(), 1u);
    EXPECT_EQ(player->GetState("Nope"), nullptr);
    EXPECT_FALSE(player->StateRef("Nope"));
    EXPECT_FALSE(player->IsPlaying("Nope"));
    player->Stop("Nope");
    EXPECT_EQ(player->AddClip(nullptr), nullptr);

    // The clip that was playing goes on as before.
    Step();
    // Two frames brought x to 2.5 and this third one adds another 2.5; a failed Play must not stop
    // or restart "Move".
    EXPECT_EQ(X(object), 5.0f);
    EXPECT_TRUE(player->IsPlaying("Move"));
}

TEST_F(ClipPlayerTest, PlayStopsTheOtherStatesAndKeepsTheTimeOfOneAlreadyPlaying)
{
    SceneObject* object = nullptr;
    ClipPlayer* player = MakeMover(object);
    player->AddClip(LinearClip("Lift", "localPosition.y", 0.0f, 1.0f));
    player->Play("Lift");
    Step(3);
    // "Lift" has reached 0.5 s by now. Starting "Move" stops it and rewinds it, so its time reads
    // 0 further down.
    player->Play("Move");
    Step(3);
    EXPECT_FALSE(player->IsPlaying("Lift"));
    EXPECT_EQ(player->GetState("Lift")->Time(), 0.0f);

    ASSERT_FLOAT_EQ(player->GetState("Move")->Time(), 0.5f);
    // Play on a state that is already playing neither rewinds it nor shows its start again, so the
    // next frame goes on from 0.5 to 0.75.
    player->Play("Move");
    Step();
    EXPECT_FLOAT_EQ(player->GetState("Move")->Time(), 0.75f);
}

TEST_F(ClipPlayerTest, AStateReferenceReadsNullOnceItsStateOrPlayerIsGone)
{
    SceneObject* object = nullptr;
    ClipPlayer* player = MakeMover(object);
    player->AddClip(LinearClip("Lift", "localPosition.y", 0.0f, 1.0f));
    player->AddClip(LinearClip("Spin", "localEulerAngles.y", 0.0f, 90.0f));

    const ClipStateRef move = player->StateRef("Move");
    const ClipStateRef lift = player->StateRef("Lift");
    const ClipStateRef spin = player->StateRef("Spin");
    ASSERT_TRUE(move && lift && spin);

    // All three references were taken before this removal, so they show what happens to older
    // references when the set of states changes.
    player->RemoveClip("Lift");
    EXPECT_FALSE(lift);
    EXPECT_EQ(move.Get(), player->GetState("Move")); // still found after the others moved
    // A clip of the same name replaces the state. The old reference reads null and doesn't slide
    // over to the new state, which has to be asked for again by name.
    player->AddClip(LinearClip("Spin", "localEulerAngles.y", 0.0f, 180.0f));
    EXPECT_FALSE(spin);
    EXPECT_TRUE(player->StateRef("Spin"));

    SceneObject::Destroy(object);
    // A frame passes before the check, so the reference is read after the player's object has been
    // destroyed.
    Step();
    EXPECT_FALSE(move);
}

TEST_F(ClipPlayerTest, ADestroyedTargetIsSkippedAndANewOneOfTheSamePathIsFound)
{
    SceneObject* root = SceneObject::Create("Card");
    SceneObject* face = AddChild(root, "Face");
    engine::AnimationClip clip("Pulse");
    clip.SetWrapMode(WrapMode::Loop);
    clip.AddCurve("", "localPosition.x", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 10.0f));
    clip.AddCurve("Face", "localScale.x", engine::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 3.0f));
    ClipPlayer* player = root->AddComponent<ClipPlayer>();
    player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(clip)));
    player->Play("Pulse");
    Step(2);
    // One advance of 0.25 s: 1 + 2 * 0.25 = 1.5.
    EXPECT_FLOAT_EQ(face->GetTransform()->GetLocalScale().x, 1.5f);

    SceneObject::Destroy(face);
    Step();
    // With its target gone the "Face" curve is skipped, while the root's own curve goes on: 0.5 s
    // gives 5.
    EXPECT_FLOAT_EQ(X(root), 5.0f);

    SceneObject* newFace = AddChild(root, "Face");
    Step();
    // The path is looked up again, and the clip kept its time meanwhile: at 0.75 s the scale is 1
    // + 2 * 0.75 = 2.5.
    EXPECT_FLOAT_EQ(newFace->GetTransform()->GetLocalScale().x, 2.5f);
}

TEST_F(ClipPlayerTest, CopiesOfATemplateAnimateTheirOwnChildren)
{
    SceneObject* original = SceneObject::CreateTemplate("Card");
    SceneObject* face = SceneObject::CreateTemplate("Face");
    face->GetTransform()->SetParent(original->GetTransform(), false);
    ClipPlayer* templatePlayer = original->AddComponent<ClipPlayer>();
    templatePlayer->AddClip(LinearClip("Flip", "localScale.x", 1.0f, 3.0f, 1.0f, WrapMode::Once, "Face"));
    // A template that was sampled once has found its own child; its copies must not reuse that.
    templatePlayer->GetState("Flip")->SetEnabled(true);
    templatePlayer->Sample();
    templatePlayer->Stop();
    // Puts the template's child at a known scale, so a later change to it would reveal a copy that
    // still writes to it.
    face->GetTransform()->SetLocalScale(glm::vec3(1.0f));

    SceneObject* a = SceneObject::Instantiate(original);
    SceneObject* b = SceneObject::Instantiate(original);
    a->GetComponent<ClipPlayer>()->Play("Flip");
    Step(2);

    const auto faceScale = [](SceneObject* root) {
        return root->GetTransform()->Find("Face")->GetLocalScale().x;
    };
    // Only the played copy moves: 0.25 s into the clip its own child has a scale of 1.5, while the
    // other copy's child and the template's stay at 1.
    EXPECT_FLOAT_EQ(faceScale(a), 1.5f);
    EXPECT_EQ(faceScale(b), 1.0f);
    EXPECT_EQ(face->GetTransform()->GetLocalScale().x, 1.0f);
    EXPECT_FALSE(b->GetComponent<ClipPlayer>()->IsPlaying());
}

TEST_F(ClipPlayerTest, InactiveOrDisabledPlayersNeitherAdvanceNorPoseUntilSampled)
{
    SceneObject* object = nullptr;
    ClipPlayer* player = MakeMover(object);
    player->Play("Move");
    Step(2);
    ASSERT_FLOAT_EQ(X(object), 2.5f);

    object->SetActive(false);
    Step(2);
    // Disabled while the object is still inactive, so no frame runs with both switched on and the
    // time has to stay at 0.25.
    player->SetEnabled(false);
    object->SetActive(true);
    Step(2);
    EXPECT_FLOAT_EQ(player->GetState("Move")->Time(), 0.25f);

    SetX(object, 0.0f);
    object->SetActive(false);
    // Sample is an explicit request and poses even though the object is inactive and the player
    // disabled, at the time where the clip stands: 0.25 s gives 2.5.
    player->Sample();
    EXPECT_FLOAT_EQ(X(object), 2.5f);
}

TEST_F(ClipPlayerTest, ReversedAndZeroLengthClipsEndCleanly)
{
    SceneObject* object = nullptr;
    ClipPlayer* player = MakeMover(object);
    ClipState* move = player->GetState("Move");
    move->SetSpeed(-2.0f);
    // Play starts from the time a state has, so a reversed run must be put at the end first; from
    // 0 it would have nowhere to go.
    move->SetNormalizedTime(1.0f);
    player->Play("Move");
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        Step();
        xs.push_back(X(object));
    }
    // Speed -2 takes 0.5 s off per frame, so the time goes 1, 0.5, 0. Reaching 0 ends a reversed
    // Once clip, and its pose stays.
    EXPECT_EQ(xs, (std::vector<float>{10.0f, 5.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(player->IsPlaying());

    // Length 0: its only pose, a normalised time of 0, and an end at the first advance.
    engine::AnimationClip flash("Flash");
    // A single key at time 0 gives the clip a length of 0.
    flash.AddCurve("", "localPosition.y", engine::AnimationCurve({{0.0f, 7.0f}}));
    ClipState* state = player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(flash)));
    state->SetNormalizedTime(0.5f);
    // A length of 0 can't be divided by, so the normalised time is fixed at 0 whatever was set,
    // and no NaN or infinity can reach the transform.
    EXPECT_EQ(state->NormalizedTime(), 0.0f);
    player->Play("Flash");
    Step();
    EXPECT_EQ(object->GetTransform()->GetLocalPosition().y, 7.0f);
    EXPECT_TRUE(player->IsPlaying("Flash"));
    Step();
    EXPECT_FALSE(player->IsPlaying("Flash"));
    EXPECT_TRUE(std::isfinite(object->GetTransform()->GetLocalPosition().y));
}

// A component of this test's own that carries animatable values, registered the way the UI layer
// registers its properties.
class Glow : public engine::Cloneable<Glow> {
public:
    float intensity = 0.0f;
    glm::vec4 tint{0.0f};
};

TEST_F(ClipPlayerTest, RegisteredPropertiesAreAnimatedOnTheComponentThatHoldsThem)
{
    // An empty channel list means one value, addressed by the bare name. It travels in x of the
    // vector; the getter fills the rest with 0 and the setter ignores it.
    engine::AnimatedProperties::Register<Glow>(
        "test.glowIntensity", {}, [](const Glow& g) { return glm::vec4(g.intensity, 0, 0, 0); },
        [](Glow& g, const glm::vec4& v) { g.intensity = v.x; });
    // The channel names decide what a curve may address: "testTint.a" is known, and "testTint.w"
    // is refused below.
    engine::AnimatedProperties::Register<Glow>(
        "testTint", {"r", "g", "b", "a"}, [](const Glow& g) { return g.tint; },
        [](Glow& g, const glm::vec4& v) { g.tint = v; });

    SceneObject* root = SceneObject::Create("Lamp");
    SceneObject* bulb = AddChild(root, "Bulb");
    Glow* glow = bulb->AddComponent<Glow>();
    glow->tint = {0.1f, 0.2f, 0.3f, 0.4f};
    engine::AnimationClip clip("Light");
    ASSERT_TRUE(clip.AddCurve("Bulb", "test.glowIntensity", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 8.0f)));
    ASSERT_TRUE(clip.AddCurve("Bulb", "testTint.a", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)));
    // Accepted although the root holds no Glow: AddCurve checks the property's name, and the
    // component is looked for only when the clip is posed.
    ASSERT_TRUE(clip.AddCurve("", "testTint.a", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)));
    EXPECT_FALSE(clip.AddCurve("Bulb", "testTint.w", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)));
    ClipPlayer* player = root->AddComponent<ClipPlayer>();
    ClipState* state = player->AddClip(std::make_shared<const engine::AnimationClip>(std::move(clip)));
    state->SetTime(0.5f);
    state->SetEnabled(true);
    player->Sample();
    // Sampled a second time so that the count of 1 below tests that the report isn't repeated.
    player->Sample();

    EXPECT_FLOAT_EQ(glow->intensity, 4.0f);
    // Only the animated channel changes.
    EXPECT_EQ(glow->tint, glm::vec4(0.1f, 0.2f, 0.3f, 0.5f));
    // The root has no Glow: one line for it, however often it is sampled.
    EXPECT_EQ(LogLinesWith("the object itself has no component that holds testTint").size(), 1u);

    // A new registration under the same name takes over for clips built before it.
    engine::AnimatedProperties::Register<Glow>(
        "test.glowIntensity", {}, [](const Glow& g) { return glm::vec4(g.intensity, 0, 0, 0); },
        [](Glow& g, const glm::vec4& v) { g.intensity = -v.x; });
    // The new setter negates the value, so -4 at the same half time can only have come through the
    // new registration.
    player->Sample();
    EXPECT_FLOAT_EQ(glow->intensity, -4.0f);
}

TEST(AnimatedPropertiesRunTest, RegistrationsBelongToOneEngineAndWithoutOneOnlyTheBuiltInsAreKnown)
{
    using engine::AnimatedProperties;
    const auto registerGlow = [] {
        return AnimatedProperties::Register<Glow>(
            "test.glowIntensity", {}, [](const Glow& g) { return glm::vec4(g.intensity, 0, 0, 0); },
            [](Glow& g, const glm::vec4& v) { g.intensity = v.x; });
    };
    // There is no fixture here to collect the log, and the check below compares the whole list of
    // lines.
    engine::test::LogCapture log;
    {
        // The inner scope ends this engine, and what was registered with it must go too.
        engine::Engine first(std::make_unique<engine::HeadlessPlatform>());
        ASSERT_GE(registerGlow(), 0);
        EXPECT_TRUE(AnimatedProperties::Resolve("test.glowIntensity").IsValid());
    }
    EXPECT_FALSE(AnimatedProperties::Resolve("test.glowIntensity").IsValid());
    // Built-in properties resolve even while no engine exists; y is the second channel, so its
    // index is 1.
    EXPECT_EQ(AnimatedProperties::Resolve("localScale.y").channel, 1);
    EXPECT_EQ(registerGlow(), -1);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"AnimatedProperties: \"test.glowIntensity\" is not registered: no engine is running"});

    engine::Engine second(std::make_unique<engine::HeadlessPlatform>());
    EXPECT_FALSE(AnimatedProperties::Resolve("test.glowIntensity").IsValid());
    // The second engine starts with the built-ins alone; a registration carried over from the
    // first would make the count 4.
    EXPECT_EQ(AnimatedProperties::Count(), 3);
}

} // namespace
