/*
 * Checks how a sequence plays the tweens appended to it: one after another, on a single clock that
 * the sequence's own ease can bend, overshoot or swing back. Each test makes tweens, hands them to
 * a sequence before its first step, then steps the engine in frames of 1/60 s and compares values,
 * callback order and handle states with numbers worked out by hand. Callbacks write into locals of
 * the test, so the tweens must not be stepped after those locals are gone. The last tests cover
 * refused appends, kills and lost targets.
 */
#include "engine/tween/Tween.h"

#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Ease;
using engine::SceneObject;
using engine::Sequence;
using engine::Transform;
using engine::Tween;
using engine::Tweens;

// Length of one Step() in seconds at normal time scale, so Step(15) is 0.25 s and Step(60) is 1 s.
constexpr double kFrame = 1.0 / 60.0;

class SequenceTest : public tesk::test::EngineFixture {
protected:
    // Uses up the first frame, which has no delta, so that frame counts in the tests convert
    // directly to seconds.
    SequenceTest() { Step(); }

    double Now() { return Engine().GetTime().gameTime; }
    int64_t Frame() { return Engine().GetTime().frameCount; }
};

TEST_F(SequenceTest, PlaysItsTweensOneAfterAnotherEachFromWhereTheLastEnded)
{
    Transform* object = SceneObject::Create("Object")->GetTransform();
    std::vector<std::string> log;
    Tween right = Tweens::Move(object, {2.0f, 0.0f, 0.0f}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("right"); });
    // Its end also has x = 2. Since it reads its start when its turn comes, after the first move
    // has ended, x holds at 2 while y rises.
    Tween up = Tweens::Move(object, {2.0f, 4.0f, 0.0f}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("up"); });
    Sequence sequence = Tweens::MakeSequence().Append(right).Append(up).OnComplete([&] { log.push_back("sequence"); });
    EXPECT_FLOAT_EQ(sequence.Duration(), 1.0f);

    // 0.25 s is half of the first move, so x is 1.
    Step(15);
    EXPECT_NEAR(object->GetPosition().x, 1.0f, 1e-4f);
    EXPECT_EQ(object->GetPosition().y, 0.0f); // the second move has not started
    // 45 frames in all are 0.75 s: the first move is over and the second is half done, so y is 2.
    // The finished inner tween's handle is already inactive while the sequence goes on.
    Step(30);
    EXPECT_EQ(object->GetPosition().x, 2.0f);
    EXPECT_NEAR(object->GetPosition().y, 2.0f, 1e-4f);
    EXPECT_FALSE(right.IsActive());
    EXPECT_TRUE(up.IsActive());
    Step(15);
    EXPECT_EQ(object->GetPosition(), glm::vec3(2.0f, 4.0f, 0.0f));
    // The sequence completes in the same frame as its last tween, but after it.
    EXPECT_EQ(log, (std::vector<std::string>{"right", "up", "sequence"}));
    EXPECT_FALSE(sequence.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(SequenceTest, ItsEaseMapsTheTimeBeforeTheInnerEaseSeesIt)
{
    float value = 0.0f;
    Tween inner = Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::InQuad);
    // The ease set here belongs to the sequence and bends its time: at 0.5 s out-quad gives 0.75,
    // and the inner in-quad turns that into 0.75 * 0.75 = 0.5625.
    Tweens::MakeSequence().Append(inner).SetEase(Ease::OutQuad);
    Step(30);
    // in-quad of out-quad of 0.5; the other order would give 1 - 0.5625.
    EXPECT_NEAR(value, 0.5625f, 1e-4f);
}

// The unbend of the sticking sequence: 130 to 0 in 2 s with the default ease, the sequence eased
// out-back. The out-back time passes the inner tween's end at 0.7403 s (where 2.70158 y^3 +
// 1.70158 y^2 = 0, y = t/2 - 1), and the angle is 5 at 0.4867 s (out-quad at 125/130 of the way).
TEST_F(SequenceTest, UnbendFallsBelowFiveAndReachesExactlyZeroOnTheOutBackSchedule)
{
    struct Event {
        std::string what;
        int64_t frame;
    };
    // Writes and sequence steps share one list, so their order within a frame can be checked
    // afterwards.
    std::vector<Event> events;
    float angle = 130.0f;
    float lowest = angle;
    const double start = Now();
    // Negative means not reached yet; both times are recorded once, at the first frame that meets
    // the condition.
    double belowFive = -1.0;
    double flat = -1.0;
    int writesAfterFlat = 0;
    Tween unbend = Tweens::Value(130.0f, 0.0f, 2.0f, [&](float v) {
        // flat is set by the sequence's update callback, which runs after the write, so the write
        // that first brings the angle to zero is not counted, only later ones.
        if (flat >= 0.0) {
            ++writesAfterFlat;
        }
        angle = v;
        lowest = std::min(lowest, v);
        events.push_back({"write", Frame()});
    });
    bool completed = false;
    Tweens::MakeSequence()
        .Append(unbend)
        .SetEase(Ease::OutBack)
        .OnUpdate([&] {
            events.push_back({"step", Frame()});
            if (angle < 5.0f && belowFive < 0.0) {
                belowFive = Now() - start;
            }
            if (angle == 0.0f && flat < 0.0) {
                flat = Now() - start;
            }
        })
        .OnComplete([&] {
            completed = true;
            // The angle is flat long before this, but the sequence still runs for its full 2 s,
            // because its length comes from unbent time.
            EXPECT_NEAR(Now() - start, 2.0, 1e-6);
        });
    // Two spare frames, so that rounding in the summed frame times cannot leave the sequence just
    // short of its end.
    Advance(2.0 + 2 * kFrame);

    // Callbacks only see whole frames, so a crossing is noticed up to one frame late: 0.4867 s
    // shows at frame 30, 0.50 s, and 0.7403 s at frame 45, 0.75 s.
    EXPECT_NEAR(belowFive, 0.4867, kFrame);
    EXPECT_NEAR(flat, 0.7403, kFrame);
    EXPECT_TRUE(completed);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(lowest, 0.0f); // the overshoot never drives the angle past flat
    // Once past the inner tween's end, the out-back time stays at or beyond it until it settles
    // there, so the inner tween has nothing left to write.
    EXPECT_EQ(writesAfterFlat, 0);

    // A step callback every frame of the 2 s, each after that frame's write.
    int steps = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].what == "step") {
            ++steps;
        } else {
            // A write must be followed by a step, so it cannot be the last event; the assertion
            // also keeps the next index in range.
            ASSERT_LT(i + 1, events.size());
            EXPECT_EQ(events[i + 1].what, "step");
            EXPECT_EQ(events[i + 1].frame, events[i].frame);
        }
    }
    // 2 s at 60 frames a second. The steps go on after the writes have stopped.
    EXPECT_EQ(steps, 120);
}

TEST_F(SequenceTest, WhenItsTimeSwingsBackTheTweenHoldingTheTimeWritesLast)
{
    // Two tweens on one value, 0 to 9 then 9 to 10, so the value is 10 times the clamped time.
    // Out-elastic passes 0.9, swings to 1.25 and back under 0.9 before it settles.
    float value = 0.0f;
    // Both tweens are linear and change by 10 per second, so together they form one straight line
    // over the 1 s sequence. When the time drops back under 0.9, the first tween must have the
    // last word; a late write from the second, held at its start, would leave 9.
    Tween first = Tweens::Value(0.0f, 9.0f, 0.9f, [&](float v) { value = v; }).SetEase(Ease::Linear);
    Tween second = Tweens::Value(9.0f, 10.0f, 0.1f, [&](float v) { value = v; }).SetEase(Ease::Linear);
    Tweens::MakeSequence().Append(first).Append(second).SetEase(Ease::OutElastic);
    bool reentered = false;
    bool passed = false;
    for (int frame = 1; frame <= 60; ++frame) {
        Step();
        // The sequence lasts 1 s, so the eased fraction is also its time in seconds.
        const float time = engine::EvaluateEase(Ease::OutElastic, static_cast<float>(frame * kFrame));
        passed = passed || time > 0.9f;
        reentered = reentered || (passed && time < 0.9f);
        EXPECT_NEAR(value, 10.0f * std::clamp(time, 0.0f, 1.0f), 1e-3f) << "frame " << frame;
    }
    // Proves that the sampled frames really include a return below 0.9; without one, the loop
    // would not have tested the swing back.
    EXPECT_TRUE(reentered);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(SequenceTest, AppendRefusesWhatItCannotPlayAndLeavesItRunningOnItsOwn)
{
    struct Case {
        const char* name;
        // Makes the sequence and the tween to append; Step() may run in between.
        std::function<std::pair<Sequence, Tween>()> make;
    };
    auto value = [] { return Tweens::Value(0.0f, 1.0f, 1.0f, [](float) {}); };
    const Case cases[] = {
        {"the sequence has started", [&] {
             // The append inside the chain comes before the first step and is accepted; the one
             // under test comes after it.
             Sequence s = Tweens::MakeSequence().Append(value());
             Step();
             return std::pair{s, value()};
         }},
        {"the tween has stepped on its own", [&] {
             Tween t = value();
             Step();
             return std::pair{Tweens::MakeSequence(), t};
         }},
        {"the tween is a sequence", [&] { return std::pair{Tweens::MakeSequence(), Tween(Tweens::MakeSequence())}; }},
        {"the tween is in another sequence", [&] {
             Tween t = value();
             Tweens::MakeSequence().Append(t);
             return std::pair{Tweens::MakeSequence(), t};
         }},
        {"the tween has ended", [&] {
             Tween t = value();
             t.Kill();
             return std::pair{Tweens::MakeSequence(), t};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [sequence, tween] = c.make();
        // The sequence that has started already holds a tween, so the duration is compared with
        // its earlier value and not with zero.
        const float before = sequence.Duration();
        // Drops lines logged while the case was set up, so the single line expected below comes
        // from this append.
        ClearLog();
        sequence.Append(tween);
        EXPECT_EQ(LogLinesWith("Sequence.Append").size(), 1u);
        EXPECT_EQ(sequence.Duration(), before);
        // Clears what this case left running, so that the next one starts with no tweens.
        Tweens::KillAll();
        Step();
    }
}

TEST_F(SequenceTest, KillingItEndsItsTweensAndALostTargetEndsOnlyItsOwnTween)
{
    std::vector<std::string> log;
    Transform* doomed = SceneObject::Create("Doomed")->GetTransform();
    Transform* kept = SceneObject::Create("Kept")->GetTransform();
    Tween lost = Tweens::Move(doomed, {1.0f, 0.0f, 0.0f}, 0.5f).OnComplete([&] { log.push_back("lost"); });
    Tween moved = Tweens::Move(kept, {1.0f, 0.0f, 0.0f}, 0.5f).OnComplete([&] { log.push_back("kept"); });
    Tweens::MakeSequence().Append(lost).Append(moved).OnComplete([&] { log.push_back("sequence"); });
    Step(5);
    // Only the first tween loses its target. It ends without its callback, while the sequence
    // carries on, plays the second move and completes.
    SceneObject::Destroy(doomed->GetSceneObject());
    Advance(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"kept", "sequence"}));
    EXPECT_EQ(kept->GetPosition().x, 1.0f);

    log.clear();
    Tween a = Tweens::Value(0.0f, 1.0f, 0.5f, [](float) {}).OnComplete([&] { log.push_back("a"); });
    Tween b = Tweens::Value(0.0f, 1.0f, 0.5f, [](float) {}).OnComplete([&] { log.push_back("b"); });
    Sequence killed = Tweens::MakeSequence().Append(a).Append(b).OnComplete([&] { log.push_back("sequence"); });
    Step(5);
    // After 5 frames only the first tween has begun, yet the kill must also end the second, which
    // is still waiting for its turn.
    killed.Kill();
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    // Longer than the whole 1 s sequence, so a callback that had survived the kill would have run
    // by now.
    Advance(1.5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

} // namespace
