/*
 * Checks single tweens from making to end: start values, easing, callback order, handles, and the
 * ways to end without completing. Most tests make a tween through the static functions, step the
 * engine by whole frames of 1/60 s and compare the result with a value worked out from the ease. A
 * tween takes its first step in the frame after it was made, and property tweens read their start
 * value only then, so a test may still change the object in between. Tests that need two engines
 * build them one after the other without the fixture.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Time.h"
#include "tests/engine/tween/TweenTestSupport.h"
#include "tests/support/EngineFixture.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Ease;
using engine::SceneObject;
using engine::Transform;
using engine::Tween;
using engine::Tweens;
using tesk::test::FadeAndFill;

// Length of one Step() in seconds while the time scale is 1.
constexpr double kFrame = 1.0 / 60.0;

class TweenTest : public tesk::test::EngineFixture {
protected:
    TweenTest()
    {
        // The first frame has no delta; start the clock so that every later frame moves 1/60 s.
        Step();
    }

    // Returns a pointer to the transform of a new object; tests that destroy the object must not
    // use the pointer once the object is gone.
    Transform* MakeObject(const std::string& name = "Object")
    {
        return SceneObject::Create(name)->GetTransform();
    }
    double Now() { return Engine().GetTime().gameTime; }
};

// Plain tweens --------------------------------------------------------------------------------------

TEST_F(TweenTest, MoveFollowsTheDefaultOutQuadAndLandsExactlyOnItsEnd)
{
    Transform* object = MakeObject();
    // 100.3 + (0.1 - 100.3) rounds to 0.0999985 in single precision: the end must not.
    object->SetPosition({100.3f, 2.0f, 3.0f});
    int completions = 0;
    // The distance in x is 100.2 and in z is 10, while y starts on its end value and stays there.
    Tween move = Tweens::Move(object, {0.1f, 2.0f, -7.0f}, 1.0f).OnComplete([&] { ++completions; });
    EXPECT_FLOAT_EQ(move.Duration(), 1.0f);

    Step(30); // 0.5 s: out-quad has come three quarters of the way
    EXPECT_NEAR(object->GetPosition().x, 100.3f - 100.2f * 0.75f, 1e-3f);
    EXPECT_NEAR(object->GetPosition().z, 3.0f - 10.0f * 0.75f, 1e-3f);
    EXPECT_TRUE(move.IsActive());
    EXPECT_EQ(completions, 0);

    Step(30);
    // Compared exactly: the last write has to be the end value itself, not the start plus the
    // scaled difference.
    EXPECT_EQ(object->GetPosition(), glm::vec3(0.1f, 2.0f, -7.0f));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(move.IsActive());
    // A handle whose tween has ended reports a duration of zero instead of the old one.
    EXPECT_FLOAT_EQ(move.Duration(), 0.0f);

    // Steps on past the end to show that completion is reported once and not in every later frame.
    Step(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, EachPropertyKindReachesItsTargetInItsOwnSpace)
{
    // Under a moved, turned and scaled parent, so that world and local values differ.
    Transform* parent = MakeObject("Parent");
    parent->SetPosition({5.0f, 0.0f, 0.0f});
    parent->SetEulerAngles({0.0f, 90.0f, 0.0f});
    parent->SetLocalScale(glm::vec3(2.0f));
    Transform* child = MakeObject("Child");
    child->SetParent(parent, false);
    auto* ui = child->GetSceneObject()->AddComponent<FadeAndFill>();
    float value = -1.0f;

    const glm::quat turn = engine::QuatFromEuler({30.0f, 45.0f, 0.0f});
    // The move and the turn aim at world values and are read back with the world getters, while
    // the scale is local. A mix-up would show here, because the parent is shifted, turned and
    // doubled in size.
    Tweens::Move(child, {1.0f, 2.0f, 3.0f}, 0.5f);
    Tweens::Rotate(child, turn, 0.5f);
    Tweens::Scale(child, {3.0f, 1.0f, 0.5f}, 0.5f);
    Tweens::Value(10.0f, 20.0f, 0.5f, [&](float v) { value = v; });
    Tweens::Fade(ui, 1.0f, 0.5f);
    Tweens::Fill(ui, 0.75f, 0.5f);
    // 30 frames are exactly the 0.5 s that each of these tweens lasts.
    Step(30);

    const glm::vec3 position = child->GetPosition();
    // World values pass through the parent's rotation and scale, which can round, so they get a
    // tolerance. The local scale and the plain values below are compared exactly.
    EXPECT_NEAR(position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(position.z, 3.0f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(child->GetRotation(), turn)), 1.0f, 1e-5f);
    EXPECT_EQ(child->GetLocalScale(), glm::vec3(3.0f, 1.0f, 0.5f));
    EXPECT_EQ(value, 20.0f);
    EXPECT_EQ(ui->GetAlpha(), 1.0f);
    EXPECT_EQ(ui->GetFillAmount(), 0.75f);
}

TEST_F(TweenTest, PropertyTweensStartFromTheValueAtTheirFirstStep)
{
    Transform* object = MakeObject();
    auto* ui = object->GetSceneObject()->AddComponent<FadeAndFill>();
    Tweens::Fill(ui, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::Move(object, {10.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    // Set between the making and the first step: the tweens start from here.
    ui->SetFillAmount(0.5f);
    object->SetPosition({4.0f, 0.0f, 0.0f});
    Step(30);
    EXPECT_NEAR(ui->GetFillAmount(), 0.75f, 1e-4f);
    EXPECT_NEAR(object->GetPosition().x, 7.0f, 1e-3f);
}

TEST_F(TweenTest, EulerTurnTakesTheShorterWayOnEachAxis)
{
    struct Case {
        float fromYaw;
        float toYaw;
        float halfWayYaw; // on the short way round
    };
    // 350 to 10 is 20 degrees up through 0, so halfway is 0. 0 to 270 is 90 degrees down, so
    // halfway is 315. 90 to 700 differs by 610, which is 110 down after two full turns are taken
    // off, so halfway is 35.
    const Case cases[] = {{350.0f, 10.0f, 0.0f}, {10.0f, 350.0f, 0.0f}, {0.0f, 270.0f, 315.0f}, {90.0f, 340.0f + 360.0f, 35.0f}};
    Transform* object = MakeObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromYaw << " to " << c.toYaw);
        // Each case reuses the object; the previous tween ended in its last step, so nothing
        // overwrites this start angle.
        object->SetEulerAngles({0.0f, c.fromYaw, 0.0f});
        Tweens::RotateEuler(object, {0.0f, c.toYaw, 0.0f}, 1.0f).SetEase(Ease::Linear);
        Step(30);
        // Compares directions and not yaw numbers, since angles that differ by full turns point
        // the same way.
        const glm::vec3 halfWay = engine::QuatFromEuler({0.0f, c.halfWayYaw, 0.0f}) * glm::vec3(0, 0, 1);
        EXPECT_NEAR(glm::dot(object->Forward(), halfWay), 1.0f, 1e-4f);
        Step(30);
        const glm::quat end = engine::QuatFromEuler({0.0f, c.toYaw, 0.0f});
        EXPECT_NEAR(std::abs(glm::dot(object->GetRotation(), end)), 1.0f, 1e-6f);
    }

    // The turn of the sticker's flight: from lying face-down to (-90, 180, 0).
    object->SetEulerAngles({90.0f, 0.0f, 0.0f});
    Tweens::RotateEuler(object, {-90.0f, 180.0f, 0.0f}, 0.25f);
    // 15 frames are the whole 0.25 s, so only the end pose is checked.
    Step(15);
    const glm::quat flight = engine::QuatFromEuler({-90.0f, 180.0f, 0.0f});
    EXPECT_NEAR(std::abs(glm::dot(object->GetRotation(), flight)), 1.0f, 1e-5f);
}

TEST_F(TweenTest, TheSettingsGiveTheEaseAndSwingOfTweensMadeAfterThem)
{
    float before = 0.0f;
    float linear = 0.0f;
    float noSwing = 0.0f;
    // Made before the settings change, so it keeps out-quad even though its first step comes after
    // the change. The ease and the swing are fixed when a tween is made.
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { before = v; });
    Tweens::Settings().defaultEase = Ease::Linear;
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { linear = v; });
    Tweens::Settings().defaultEase = Ease::OutBack;
    // At the halfway point out-back with no swing gives 1 - 0.5 * 0.5 * 0.5 = 0.875, the out-cubic
    // value.
    Tweens::Settings().overshoot = 0.0f;
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { noSwing = v; });
    Step(30);
    EXPECT_NEAR(before, 0.75f, 1e-4f);   // out-quad, the standard default
    EXPECT_NEAR(linear, 0.5f, 1e-4f);
    EXPECT_NEAR(noSwing, 0.875f, 1e-4f); // out-back without swing is out-cubic
}

// Uses no fixture, because it needs one engine destroyed before the next is built.
TEST(TweenSettingsTest, SettingsBelongToOneEngine)
{
    {
        // Lives only inside this block, so its changed settings must be gone when the second
        // engine starts with the defaults.
        engine::Engine first(std::make_unique<engine::HeadlessPlatform>());
        Tweens::Settings().defaultEase = Ease::InBounce;
        Tweens::Settings().overshoot = 3.0f;
    }
    engine::Engine second(std::make_unique<engine::HeadlessPlatform>());
    EXPECT_EQ(Tweens::Settings().defaultEase, Ease::OutQuad);
    EXPECT_EQ(Tweens::Settings().overshoot, engine::kBackOvershoot);
}

TEST_F(TweenTest, DurationsThatAreNotPositiveEndAtTheFirstStep)
{
    // Zero, negative, not-a-number and infinite durations are all treated alike: the first step
    // writes the end value and completes the tween.
    const float durations[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (float duration : durations) {
        SCOPED_TRACE(duration);
        float value = 0.0f;
        int completions = 0;
        Tweens::Value(0.0f, 5.0f, duration, [&](float v) { value = v; }).OnComplete([&] { ++completions; });
        Step();
        EXPECT_EQ(value, 5.0f);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, RunsOnGameTimeSoTheTimeScaleAppliesAndZeroFreezes)
{
    float value = 0.0f;
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear);
    // With a scale of zero the frames still run, but game time stands still, so the linear tween
    // stays at 0.
    engine::Time::SetTimeScale(0.0f);
    Step(30);
    EXPECT_EQ(value, 0.0f);
    engine::Time::SetTimeScale(0.5f);
    // 30 frames at half speed are 0.25 s of game time.
    Step(30);
    EXPECT_NEAR(value, 0.25f, 1e-4f);
    engine::Time::SetTimeScale(1.0f);
    // 45 frames at full speed add 0.75 s to the 0.25 s already played and reach the end exactly.
    Step(45);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, CallbacksComeInOrderAndAChainedTweenStartsInTheNextFrame)
{
    std::vector<std::string> log;
    float value = 0.0f;
    // The duration is two frames, so the first step lands halfway and the second on the end.
    Tween first = Tweens::Value(0.0f, 1.0f, 2 * kFrame, [&](float v) {
        // Stored before the log line, so the update callback, which reads this variable, shows
        // whether it runs after the write of the same frame.
        value = v;
        log.push_back("write " + std::to_string(v).substr(0, 4));
    });
    first.OnUpdate([&] { log.push_back("update " + std::to_string(value).substr(0, 4)); });
    first.OnComplete([&] {
        log.push_back("complete");
        // Made inside the tween step: its first step is in the next frame.
        Tweens::Value(1.0f, 2.0f, kFrame, [&](float v) { log.push_back("second " + std::to_string(v).substr(0, 4)); });
    });
    Step(3);
    const std::vector<std::string> expected = {
        "write 0.75", "update 0.75",                 // frame 1: half way with out-quad
        "write 1.00", "update 1.00", "complete",     // frame 2: the end
        "second 2.00",                               // frame 3: the chained tween
    };
    EXPECT_EQ(log, expected);
}

// Made by a per-frame step, which runs before the frame's tween step.
class StartsATween : public engine::Cloneable<StartsATween> {
public:
    // Points at a vector owned by the test, which sets it after adding the component and before
    // the first frame that updates it.
    std::vector<std::pair<int64_t, float>>* writes = nullptr;
    // Frame in which the tween was made. Negative means none yet, which also keeps later updates
    // from making another.
    int64_t madeIn = -1;
    void OnUpdate() override
    {
        if (madeIn >= 0) {
            return;
        }
        madeIn = engine::Time::FrameCount();
        // The callback holds the component's address, so the component has to outlive the tween.
        Tweens::Value(0.0f, 1.0f, static_cast<float>(2 * kFrame), [this](float v) { writes->push_back({engine::Time::FrameCount(), v}); })
            .SetEase(Ease::Linear);
    }
};

TEST_F(TweenTest, ATweenMadeEarlyInAFrameStillTakesItsFirstStepInTheNext)
{
    std::vector<std::pair<int64_t, float>> writes;
    auto* maker = SceneObject::Create("Maker")->AddComponent<StartsATween>();
    maker->writes = &writes;
    // Leaves room for the frame that makes the tween, its two steps, and a spare frame that would
    // expose an extra write.
    Step(4);
    ASSERT_GE(maker->madeIn, 0);
    ASSERT_EQ(writes.size(), 2u);
    // If the tween stepped in the frame that made it, this would be the same frame number, and
    // time from before it existed would count as played.
    EXPECT_EQ(writes[0].first, maker->madeIn + 1);
    EXPECT_NEAR(writes[0].second, 0.5f, 1e-5f);
    EXPECT_EQ(writes[1].first, maker->madeIn + 2);
    EXPECT_EQ(writes[1].second, 1.0f);
}

TEST_F(TweenTest, OfTwoTweensOnOneValueTheLaterWritesLastInAFrame)
{
    Transform* object = MakeObject();
    Tweens::Move(object, {10.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    // Reads its start in its own first step, after the earlier tween has already written in that
    // frame.
    Tweens::Move(object, {-10.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
    Step(30);
    // The later one starts from where the earlier one's first step put the object: 10/60.
    const float start = 10.0f / 60.0f;
    // The start is about 0.167 and the way to -10 is half done, so x is about -4.917. Had the
    // earlier tween written last, x would be 5.
    EXPECT_NEAR(object->GetPosition().x, start + (-10.0f - start) * 0.5f, 1e-3f);

    // The order is the order of making, not of the slots: reuse the freed slots in reverse.
    Step(30);
    std::vector<std::string> writes;
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float) { writes.push_back("a"); });
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float) { writes.push_back("b"); });
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float) { writes.push_back("c"); });
    Step();
    EXPECT_EQ(writes, (std::vector<std::string>{"a", "b", "c"}));
}

// Ends without completion ---------------------------------------------------------------------------

TEST_F(TweenTest, ATweenWhoseTargetOrOwnerIsDestroyedEndsQuietly)
{
    Transform* moved = MakeObject("Moved");
    Transform* owner = MakeObject("Owner");
    int completions = 0;
    int updates = 0;
    float value = 0.0f;
    Tween move = Tweens::Move(moved, {1.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { ++completions; });
    // A value tween has no target object to watch, so setting an owner is what ties its life to an
    // object.
    Tween free = Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetOwner(owner->GetSceneObject());
    free.OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
    Step(10);
    // Taken before the objects are destroyed, as the base for the limits below.
    const int updatesBefore = updates;
    const float valueBefore = value;

    SceneObject::Destroy(moved->GetSceneObject());
    SceneObject::Destroy(owner->GetSceneObject());
    Step(); // the objects go at the end of this frame
    Step();
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(free.IsActive());
    // Longer than the whole tween, so one that was still running would have completed by now.
    Step(60);
    EXPECT_EQ(completions, 0);
    // The objects are still there during the frame in which they are destroyed, so one more step
    // is allowed. That step moves the value by about 0.03 with out-quad, well under the 0.1
    // allowed.
    EXPECT_LE(updates, updatesBefore + 1);
    EXPECT_LE(value, valueBefore + 0.1f);
    EXPECT_LT(value, 1.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillEndsWithoutCompletionAndAStaleHandleNeverReachesANewTween)
{
    int completions = 0;
    float value = 0.0f;
    Tween killed = Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).OnComplete([&] { ++completions; });
    Step(6);
    const float atKill = value;
    killed.Kill();
    EXPECT_FALSE(killed.IsActive());
    // Runs past the planned end, so both a further write and a late completion would show.
    Step(60);
    EXPECT_EQ(value, atKill);
    EXPECT_EQ(completions, 0);

    // The freed slot goes to the next tween; the old handle must not touch it.
    Tween fresh = Tweens::Value(0.0f, 1.0f, 1.0f, [](float) {});
    killed.Kill();
    // Settings made through the old handle must be dropped. The 100 would stand out in the count
    // if the callback landed on the new tween, which runs its full second below.
    killed.SetEase(Ease::Linear).OnComplete([&] { completions += 100; });
    EXPECT_TRUE(fresh.IsActive());
    Step(60);
    EXPECT_EQ(completions, 0);
    // A handle made by default and one returned for a null target are both inactive from the
    // start, so callers can test them like an ended tween.
    EXPECT_FALSE(Tween().IsActive());
    EXPECT_FALSE(Tweens::Move(nullptr, {}, 1.0f).IsActive());
}

TEST_F(TweenTest, ACallbackThatThrowsEndsItsOwnTweenWithALogLine)
{
    float other = 0.0f;
    int completions = 0;
    Tween failing = Tweens::Value(0.0f, 1.0f, 1.0f, [](float v) {
        // Out-quad gives 0.19 after 6 frames and about 0.22 after 7, so the callback throws
        // partway through, after several good steps.
        if (v > 0.2f) {
            throw std::runtime_error("bad value");
        }
    }).OnComplete([&] { ++completions; });
    // Steps after the failing tween in each frame, so it reaches its end only if the exception is
    // caught without cutting the frame's tween step short.
    Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { other = v; });
    Advance(1.0);
    EXPECT_FALSE(failing.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(other, 1.0f);
    // One line shows that the tween ended at its first throw; had it kept running, each later
    // frame would have thrown and logged again.
    EXPECT_EQ(LogLinesWith("bad value").size(), 1u);
}

TEST(TweenAcrossEnginesTest, AHandleFromAnEarlierEngineIsInactiveInTheNextOne)
{
    // Declared outside the block, so the handle outlives the engine its tween belonged to.
    Tween old;
    {
        engine::Engine first(std::make_unique<engine::HeadlessPlatform>());
        old = Tweens::Value(0.0f, 1.0f, 1.0f, [](float) {});
        EXPECT_TRUE(old.IsActive());
    }
    engine::Engine second(std::make_unique<engine::HeadlessPlatform>());
    // The first tween of the new engine, as the old one was in its own engine, so this is where a
    // stale handle could be mistaken for a live one.
    Tween fresh = Tweens::Value(0.0f, 1.0f, 1.0f, [](float) {});
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old.IsActive());
    // Must do nothing: a kill through the old handle may not reach the tween of the current
    // engine.
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

} // namespace
