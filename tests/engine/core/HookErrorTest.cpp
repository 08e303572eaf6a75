// What game code throws stays where it was thrown: one log line, and the frame goes on.

#include "tests/engine/core/Recorder.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::Journal;
using test::Recorder;
using Lines = std::vector<std::string>;

// Each test gets a fresh fixture, and its components write to one journal, so lines from different
// objects can be compared as a single sequence. Errors are checked separately through LogLines().
class HookErrorTest : public tesk::test::EngineFixture {
protected:
    Recorder* Record(SceneObject* object, const std::string& label)
    {
        return object->AddComponent<Recorder>(journal, label);
    }

    Journal journal = test::NewJournal();
};

// Handles every message, and throws first when asked to.
class Receiver : public Cloneable<Receiver> {
public:
    Receiver(Journal journal, std::string label, bool throws)
        : m_Journal(std::move(journal))
        , m_Label(std::move(label))
        , m_Throws(throws)
    {
    }
    bool OnMessage(std::string_view name, const MessageArg&) override
    {
        // The throw comes before the journal line, so a receiver that failed leaves no "got" entry
        // and the journal holds only completed deliveries.
        if (m_Throws) {
            throw std::runtime_error("no handler for " + std::string(name));
        }
        m_Journal->push_back(m_Label + " got " + std::string(name));
        return true;
    }

private:
    Journal m_Journal;
    std::string m_Label;
    bool m_Throws;
};

// A component whose copy cannot be completed: instantiating its template throws midway.
class BrokenCopy : public Cloneable<BrokenCopy> {
public:
    // The exception escapes from SceneObject::Instantiate into whichever hook asked for the copy.
    void RemapRefs(const RefRemap&) override { throw std::runtime_error("the copy lost a reference"); }
};

TEST_F(HookErrorTest, AThrowingHookIsOneLineAndTheComponentsAfterItStillRun)
{
    struct Case {
        const char* hook;
        // A pointer to member selects which callback of the recorder gets the throwing function,
        // so one loop body covers four hooks.
        std::function<void(Recorder&)> Recorder::*slot;
    };
    const Case cases[] = {
        {"OnCreate", &Recorder::onCreate},
        {"OnStart", &Recorder::onStart},
        {"OnUpdate", &Recorder::onUpdate},
        {"OnDestroy", &Recorder::onDestroy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        // The cases share one fixture, so lines left by the previous hook would break the exact
        // comparisons below. The objects of that case are already destroyed, so they add nothing
        // later.
        journal->clear();
        ClearLog();
        std::vector<SceneObject*> objects;
        LoadScene(c.hook, [&](Scene) {
            for (const char* label : {"A", "B", "C"}) {
                objects.push_back(SceneObject::Create(label));
                Recorder* recorder = Record(objects.back(), label);
                // The middle object throws: A shows the normal run before it, and C shows that the
                // walk goes on past the exception.
                if (std::string_view(label) == "B") {
                    (*recorder).*c.slot = [](Recorder&) { throw std::runtime_error("B broke"); };
                }
            }
        });
        // This frame loads the scene, creates, starts and updates. Destroy then only marks the
        // objects, so the second frame updates them once more before the destruction hooks, which
        // is why "Update" appears twice for each label.
        Step();
        for (SceneObject* object : objects) {
            SceneObject::Destroy(object);
        }
        Step();
        // The same list holds in all four cases because the recorder's own line for B is written
        // even when its callback throws.
        EXPECT_EQ(*journal, (Lines{"Create A", "Create B", "Create C", "Start A", "Start B", "Start C", "Update A",
                                "Update B", "Update C", "Update A", "Update B", "Update C", "Destroy A", "Destroy B",
                                "Destroy C"}));
        // One line a throw: the per-frame step throws in both frames.
        const Lines expected(std::string_view(c.hook) == "OnUpdate" ? 2 : 1,
            std::string(c.hook) + " of engine::test::Recorder on 'B' failed: B broke");
        EXPECT_EQ(LogLines(), expected);
    }
}

TEST_F(HookErrorTest, AFailedStartIsNotRetriedAndTheComponentGoesOnUpdating)
{
    // An int carries no what() text, so the log falls back to a fixed phrase. The component is
    // added outside a scene build, so "Create A" is written before the first frame.
    Record(SceneObject::Create("A"), "A")->onStart = [](Recorder&) { throw 7; };
    // Two frames are needed to show both results: a retry would put a second "Start A" in the
    // journal, and a component given up on would lack its updates.
    Step(2);
    EXPECT_EQ(*journal, (Lines{"Create A", "Start A", "Update A", "Update A"}));
    EXPECT_EQ(LogLines(), Lines{"OnStart of engine::test::Recorder on 'A' failed: an error that is not a std::exception"});
}

TEST_F(HookErrorTest, AThrowingMessageReceiverCountsAsAReceiverAndTheNextOneStillGetsIt)
{
    SceneObject* target = SceneObject::Create("Target");
    // The throwing receiver is added first, so "second got Hit" can appear only if delivery
    // continues after the exception.
    target->AddComponent<Receiver>(journal, "first", true);
    target->AddComponent<Receiver>(journal, "second", false);
    EXPECT_TRUE(target->SendMessage("Hit", {}, MessageOptions::RequireReceiver));
    EXPECT_EQ(*journal, Lines{"second got Hit"});
    EXPECT_EQ(LogLines(), Lines{"OnMessage of engine::(anonymous namespace)::Receiver on 'Target' failed: no handler for Hit"});
}

TEST_F(HookErrorTest, AnInstantiationThatThrowsLeavesNoCreationBatchOpen)
{
    SceneObject* broken = SceneObject::CreateTemplate("Broken");
    broken->AddComponent<BrokenCopy>();
    // The failure is reported against the spawner's OnStart, not the component being copied, since
    // the exception passes through Instantiate and stops at the hook that called it.
    Record(SceneObject::Create("Spawner"), "Spawner")->onStart = [broken](Recorder&) { SceneObject::Instantiate(broken); };
    Step();
    EXPECT_EQ(LogLines(), Lines{"OnStart of engine::test::Recorder on 'Spawner' failed: the copy lost a reference"});

    // Created outside any hook or build: its creation hook runs at once, not in a batch left open.
    journal->clear();
    // No Step() follows on purpose. If the failed copy had left a batch open, the creation hook
    // would still be waiting and the journal would be empty.
    Record(SceneObject::Create("Later"), "Later");
    EXPECT_EQ(*journal, Lines{"Create Later"});
}

TEST_F(HookErrorTest, AThrowingSceneBuilderIsOneLineAndTheSceneLoadsWithWhatItBuilt)
{
    Lines loaded;
    Engine().SceneLoaded().Subscribe([&](Scene scene, LoadSceneMode) { loaded.push_back(scene.GetName()); });
    LoadScene("Broken", [this](Scene) {
        Record(SceneObject::Create("A"), "A");
        // A exists before the throw, so it must survive the failed build, get its hooks and be
        // there when the loaded event fires.
        throw std::runtime_error("the level file is gone");
    });
    Step();
    EXPECT_EQ(LogLines(), Lines{"Scene 'Broken': its builder failed, so the scene has only what it built: the level file is gone"});
    EXPECT_EQ(loaded, Lines{"Broken"});

    // The next scene builds as usual: its creation hooks wait for its build to end.
    LoadScene("Next", [this](Scene) {
        Record(SceneObject::Create("B"), "B");
        journal->push_back("Built");
    });
    Step();
    // The journal was not cleared, so it covers both loads. "Destroy A" comes before "Built" with
    // no second "Update A": the old scene goes before the new builder runs, ahead of that frame's
    // updates.
    EXPECT_EQ(*journal, (Lines{"Create A", "Start A", "Update A", "Destroy A", "Built", "Create B", "Start B", "Update B"}));
    EXPECT_EQ(loaded, (Lines{"Broken", "Next"}));
}

TEST_F(HookErrorTest, AThrowingEventHandlerIsOneLineAndUnsubscribingStillRemovesHandlers)
{
    Event<int> changed("Test.Changed");
    Lines heard;
    const int first = changed.Subscribe([&](int value) { heard.push_back("first " + std::to_string(value)); });
    // This handler sits between two that record, so "third 1" proves the raise went on after the
    // exception.
    changed.Subscribe([](int) { throw std::runtime_error("the handler's screen is gone"); });
    changed.Subscribe([&](int value) { heard.push_back("third " + std::to_string(value)); });

    changed.Raise(1);
    EXPECT_EQ(heard, (Lines{"first 1", "third 1"}));
    EXPECT_EQ(LogLines(), Lines{"A handler of Test.Changed failed: the handler's screen is gone"});

    changed.Unsubscribe(first);
    EXPECT_EQ(changed.Count(), 2u) << "the raise is over, so the handler leaves at once";
    // The throwing handler is still subscribed and fails again, yet the third one is reached; with
    // the first gone, the only new entry is "third 2".
    changed.Raise(2);
    EXPECT_EQ(heard, (Lines{"first 1", "third 1", "third 2"}));
}

TEST_F(HookErrorTest, AThrowingSystemIsOneLineAndTheSystemsAfterItStillRun)
{
    Lines ran;
    // Both systems share a phase and this one is added first, so "after" is reached only past the
    // failure. The name given here is what the log line quotes.
    const int broken = Engine().AddSystem(Phase::Tweens, [] { throw std::runtime_error("out of range"); }, "broken");
    Engine().AddSystem(Phase::Tweens, [&] { ran.push_back("after"); }, "after");
    Record(SceneObject::Create("A"), "A");
    Step();
    EXPECT_EQ(ran, Lines{"after"});
    EXPECT_EQ(LogLines(), Lines{"System 'broken' failed: out of range"});

    // The walk is over: a system removed now is gone by the next frame.
    Engine().RemoveSystem(broken);
    Step();
    EXPECT_EQ(ran, (Lines{"after", "after"}));
    // The log is not cleared between the frames, so a size still at 1 means the removed system did
    // not run again.
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(*journal, (Lines{"Create A", "Start A", "Update A", "Update A"}));
}

} // namespace
} // namespace engine
