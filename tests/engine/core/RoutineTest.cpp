/*
 * Runs coroutines on components frame by frame and checks when they resume, what ends them and
 * that their frames are freed. The coroutines at the top write to a shared journal, mostly with
 * the frame number, and the Recorder that owns them writes its hooks to the same journal, so one
 * list shows how routines and updates interleave. A test starts a routine through its owner,
 * advances the engine with Step and compares the journal. The order matters: StartRoutine runs the
 * body up to its first wait at once, and later parts run after the updates of their frame.
 */
#include "tests/engine/core/Recorder.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/Routine.h"
#include "engine/core/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::Journal;
using test::Recorder;
using Lines = std::vector<std::string>;

// The frame number is read at the moment of the call, so it tells when a line was written, not
// when the routine was started.
std::string At()
{
    return Format(" at frame {0}", Time::FrameCount());
}

// Notes when the coroutine's frame goes, so a test sees that an ended routine was freed.
struct EndNote {
    Journal journal;
    // Runs when the coroutine returns and also when its frame is destroyed in the middle of a
    // wait, since locals of a suspended coroutine are destroyed with it.
    ~EndNote() { journal->push_back("Routine ended" + At()); }
};

Routine WaitsFrames(Journal journal)
{
    EndNote end{journal};
    journal->push_back("Routine begins" + At());
    co_await WaitFrames{};
    journal->push_back("Routine after 1 frame" + At());
    co_await WaitFrames{2};
    journal->push_back("Routine after 2 frames" + At());
}

Routine WaitsSeconds(Journal journal, float seconds)
{
    co_await WaitSeconds{seconds};
    journal->push_back(Format("Woke at game time {0}", Time::GameTime()) + At());
}

Routine TicksForever(Journal journal)
{
    EndNote end{journal};
    for (;;) {
        co_await WaitFrames{};
        journal->push_back("Tick" + At());
    }
}

// Stops every routine of target, from inside a routine that another one started.
Routine Stopper(Recorder* target, Journal journal)
{
    journal->push_back("Stopper stops");
    // When target is the starter, its routine is still on the call stack, inside StartRoutine. It
    // cannot be freed here and has to last until it reaches its next wait.
    target->StopAllRoutines();
    co_await WaitFrames{};
    journal->push_back("Stopper after its wait" + At());
}

Routine StartsStopper(Recorder* self, Recorder* other, Journal journal)
{
    EndNote end{journal};
    co_await WaitFrames{};
    other->StartRoutine(Stopper(self, journal));
    journal->push_back("Starter goes on");
    co_await WaitFrames{};
    // Must never show up in a journal: by then the routine was stopped, and it ends at the wait
    // above.
    journal->push_back("Starter resumed after being stopped");
}

Routine Throws(bool beforeFirstWait)
{
    if (!beforeFirstWait) {
        co_await WaitFrames{};
    }
    throw std::runtime_error("the level has no pieces");
}

class RoutineTest : public tesk::test::EngineFixture {
protected:
    Recorder* Owner(const std::string& label = "A")
    {
        return SceneObject::Create(label)->AddComponent<Recorder>(journal, label);
    }
    // One step followed by a bar, so the journal shows which lines fell into the same frame.
    void Frame()
    {
        Step();
        journal->push_back("|");
    }

    Journal journal = test::NewJournal();
};

// Started in frame 1, the routine writes its first line before that frame's update. One frame of
// waiting brings it to frame 2, after the update; two more pass over frame 3 and bring it to frame
// 4, where it returns and is freed.
TEST_F(RoutineTest, WaitFramesResumesInTheRoutineStepOfALaterFrame)
{
    Owner()->onStart = [j = journal](Recorder& self) { self.StartRoutine(WaitsFrames(j)); };
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    EXPECT_EQ(*journal, (Lines{"Create A", "Start A", "Routine begins at frame 1", "Update A", "|", "Update A",
                            "Routine after 1 frame at frame 2", "|", "Update A", "|", "Update A",
                            "Routine after 2 frames at frame 4", "Routine ended at frame 4", "|"}));
}

TEST_F(RoutineTest, WaitSecondsCountsGameTime)
{
    Owner()->onStart = [j = journal](Recorder& self) { self.StartRoutine(WaitsSeconds(j, 0.5f)); };
    Step(30); // frames 1..30: game time 0 .. 29/60
    // Create, Start and thirty updates make 32 lines; a routine awake too soon would add one more.
    EXPECT_EQ(journal->size(), 2u + 30u) << "woke early";
    Step();
    EXPECT_EQ(journal->back(), "Woke at game time 0.5 at frame 31");
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsWhileRealTimeGoesOn)
{
    Recorder* owner = Owner();
    Step();
    owner->StartRoutine(WaitsSeconds(journal, 0.1f));
    Time::SetTimeScale(0);
    const float gameTime = Time::GameTime();
    const float realTime = Time::RealtimeSinceStartup();
    // 120 frames of 1/60 s are the two seconds by which real time must move while game time stays
    // put.
    Step(120);
    EXPECT_EQ(Time::GameTime(), gameTime);
    EXPECT_NEAR(Time::RealtimeSinceStartup() - realTime, 2.0f, 1e-4f);
    EXPECT_EQ(journal->back(), "Update A") << "woke while time stood still";

    // Counted from where game time stood: 0.1 s is six more frames.
    Time::SetTimeScale(1);
    Step(5);
    EXPECT_EQ(journal->back(), "Update A");
    Step();
    EXPECT_EQ(journal->back(), "Woke at game time 0.1 at frame 127");
}

TEST_F(RoutineTest, ZeroWaitStillLastsIntoTheNextFrame)
{
    Recorder* owner = Owner();
    Step();
    journal->clear();
    owner->StartRoutine(WaitsSeconds(journal, 0.0f));
    EXPECT_TRUE(journal->empty());
    Step();
    // The wait of zero was already over when it began, yet the routine resumes only in frame 2,
    // one step of 1/60 s later.
    EXPECT_EQ(*journal, (Lines{"Update A", "Woke at game time 0.0166667 at frame 2"}));
}

struct EndCase {
    const char* how;
    void (*end)(Recorder& owner);
    Lines expected; // frames counted from the case's first one
};

TEST_F(RoutineTest, RoutineEndsWithItsComponentAndNeverResumesAfter)
{
    // The ways to end differ in timing. StopAllRoutines frees the waiting routine at once, still
    // in frame 1. Deactivation lets it go in the next frame without another tick, and destruction
    // allows one more tick first.
    const EndCase cases[] = {
        // Destruction is deferred: the routine still runs in that frame, and goes at its end.
        {"object destroyed", [](Recorder& owner) { SceneObject::Destroy(owner.GetSceneObject()); },
            {"Tick at frame 1", "|", "Tick at frame 2", "Routine ended at frame 2", "|", "|", "|"}},
        {"component destroyed", [](Recorder& owner) { SceneObject::Destroy(&owner); },
            {"Tick at frame 1", "|", "Tick at frame 2", "Routine ended at frame 2", "|", "|", "|"}},
        {"routines stopped", [](Recorder& owner) { owner.StopAllRoutines(); },
            {"Tick at frame 1", "|", "Routine ended at frame 1", "|", "|", "|"}},
        // Reactivated at once: it stays ended all the same.
        {"object deactivated", [](Recorder& owner) { owner.GetSceneObject()->SetActive(false); },
            {"Tick at frame 1", "|", "Routine ended at frame 2", "|", "|", "|"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.how);
        // The routine gets a journal of its own; the owner's hooks write to another one that
        // nobody reads, so updates do not clutter the expected lines.
        Journal own = test::NewJournal();
        SceneObject* object = SceneObject::Create("Owner");
        const Ref<SceneObject> objectRef(object);
        Recorder* owner = object->AddComponent<Recorder>(test::NewJournal(), "Owner");
        const int64_t first = Time::FrameCount();
        owner->StartRoutine(TicksForever(own));
        auto frame = [&] {
            Step();
            own->push_back("|");
        };
        frame();
        c.end(*owner);
        frame();
        // The reference is empty once the object has been destroyed, so only the cases where it
        // survives switch it on again.
        if (objectRef) {
            objectRef->SetActive(true);
        }
        frame();
        frame();
        Lines relative;
        for (std::string line : *own) {
            const size_t at = line.find(" at frame ");
            if (at != std::string::npos) {
                // Frame numbers run on from case to case, so each is made relative to the case's
                // start. The 10 is the length of " at frame "; what follows it is the number.
                line = line.substr(0, at) + Format(" at frame {0}", std::stoll(line.substr(at + 10)) - first);
            }
            relative.push_back(line);
        }
        EXPECT_EQ(relative, c.expected);
        SceneObject::Destroy(objectRef.Get());
        Step();
    }
}

// In frame 2 the starter resumes and starts Stopper, which stops the starter's routines and then
// waits. Control returns to the starter, which still writes its line and ends at its own wait.
// Stopper belongs to the other object, so it is untouched and resumes in frame 3.
TEST_F(RoutineTest, RoutineStoppedWhileItRunsFinishesItsStepAndEndsAtItsWait)
{
    Recorder* starter = Owner("Starter");
    Recorder* other = Owner("Other");
    Step();
    journal->clear();
    starter->StartRoutine(StartsStopper(starter, other, journal));
    Step(3);
    EXPECT_EQ(*journal, (Lines{"Update Starter", "Update Other", "Stopper stops", "Starter goes on",
                            "Routine ended at frame 2", "Update Starter", "Update Other",
                            "Stopper after its wait at frame 3", "Update Starter", "Update Other"}));
}

TEST_F(RoutineTest, ExceptionInARoutineIsLoggedAndEndsIt)
{
    for (const bool beforeFirstWait : {true, false}) {
        SCOPED_TRACE(beforeFirstWait ? "before the first wait" : "after a wait");
        ClearLog();
        Recorder* owner = Owner();
        // In the first case the throw happens inside this very call, and it must end up in the log
        // rather than reach the caller.
        owner->StartRoutine(Throws(beforeFirstWait));
        Step(3);
        EXPECT_EQ(LogLines(), (Lines{"A frame routine ended with an error: the level has no pieces"}));
        SceneObject::Destroy(owner->GetSceneObject());
        Step();
    }
}

TEST_F(RoutineTest, RoutineOnATemplateNeverRuns)
{
    SceneObject* piece = SceneObject::CreateTemplate("Piece");
    Recorder* recorder = piece->AddComponent<Recorder>(journal, "Piece");
    recorder->StartRoutine(WaitsFrames(journal));
    Step(3);
    // Not even the part before the first wait may run, so the line "Routine begins" must be absent
    // too.
    EXPECT_TRUE(journal->empty()) << journal->front();
}

} // namespace
} // namespace engine
