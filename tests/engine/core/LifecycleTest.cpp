/*
 * Checks the order in which components are created, started, updated and destroyed, and when
 * references to destroyed objects turn null. Recorders write a line to a shared journal as their
 * hooks run, and most tests compare the whole list, so a missing, extra or misplaced call fails.
 * Frame() adds a "|" after each step, which also pins the frame a hook ran in. LoadScene only
 * files a request: its builder runs inside the next frame, and creation hooks wait until the
 * builder returns. Destruction waits for the end of a frame, so tests look at destroyed objects
 * through Ref, not through the raw pointers.
 */
#include "tests/engine/core/Recorder.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using test::Journal;
using test::Recorder;
using Lines = std::vector<std::string>;

class LifecycleTest : public tesk::test::EngineFixture {
protected:
    Recorder* Record(SceneObject* object, const std::string& label)
    {
        return object->AddComponent<Recorder>(journal, label);
    }
    // Runs one frame and marks its end in the journal.
    void Frame()
    {
        Step();
        journal->push_back("|");
    }

    Journal journal = test::NewJournal();
};

TEST_F(LifecycleTest, SceneLoadCreatesEverythingBeforeTheLoadedEventAndStartsBeforeUpdates)
{
    // The handler holds its own copy of the journal handle, but both copies refer to one list, so
    // "Loaded Level" lands among the hook lines.
    Engine().SceneLoaded().Subscribe([j = journal](Scene scene, LoadSceneMode) { j->push_back("Loaded " + scene.GetName()); });

    // A template placed by the builder belongs to the scene: its creation hook may find objects
    // that the builder lays out after it.
    SceneObject* piece = SceneObject::CreateTemplate("Piece");
    // The callback is set on the template and runs on the copy. The template itself gets no
    // creation hook, as the empty journal before the first frame shows.
    Record(piece, "Piece")->onCreate = [](Recorder& self) {
        self.Note(Engine::Get().FindObject("Board") ? "Piece sees Board" : "Piece misses Board");
    };

    LoadScene("Level", [&](Scene) {
        Record(SceneObject::Create("A"), "A");
        // Placed before Board exists, so "Piece sees Board" is possible only if its creation hook
        // waits for the whole build.
        SceneObject::Instantiate(piece);
        Record(SceneObject::Create("Board"), "Board");
        journal->push_back("Built");
    });
    EXPECT_TRUE(journal->empty()) << "a load request completes in a frame, not at the call";

    Frame();
    Frame();
    EXPECT_EQ(*journal, (Lines{"Built", "Create A", "Create Piece", "Piece sees Board", "Create Board", "Loaded Level",
                            "Start A", "Start Piece", "Start Board", "Update A", "Update Piece", "Update Board", "|",
                            "Update A", "Update Piece", "Update Board", "|"}));
}

TEST_F(LifecycleTest, OnlyEnabledComponentsOnActiveObjectsRunAndInactiveOnesAreCreatedOnFirstActivation)
{
    SceneObject* sleeper = nullptr;
    Recorder* off = nullptr;
    LoadScene("Level", [&](Scene) {
        Record(SceneObject::Create("A"), "A");
        sleeper = SceneObject::Create("Sleeper");
        Record(sleeper, "Sleeper");
        SceneObject* child = SceneObject::Create("Child");
        Record(child, "Child");
        child->GetTransform()->SetParent(sleeper->GetTransform());
        // The subtree goes inactive while the builder is still running, before any creation hook
        // has run, so neither Sleeper nor Child is in the first frame's list.
        sleeper->SetActive(false);
        off = Record(SceneObject::Create("Off"), "Off");
        off->SetEnabled(false);
    });
    Frame();
    // A disabled component on an active object is created but neither starts nor updates.
    EXPECT_EQ(*journal, (Lines{"Create A", "Create Off", "Start A", "Update A", "|"}));

    journal->clear();
    sleeper->SetActive(true);
    Frame();
    sleeper->SetActive(false);
    Frame();
    // The second activation brings neither "Create" nor "Start" again for Sleeper and Child. Off
    // is enabled for the first time, so its start comes now, ahead of the frame's updates although
    // it was created last.
    sleeper->SetActive(true);
    off->SetEnabled(true);
    Frame();
    // Creation at the first activation only, for the whole subtree; updates stay in creation order.
    EXPECT_EQ(*journal, (Lines{"Create Sleeper", "Create Child", "Start Sleeper", "Start Child", "Update A",
                            "Update Sleeper", "Update Child", "|", "Update A", "|", "Start Off", "Update A",
                            "Update Sleeper", "Update Child", "Update Off", "|"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringAnUpdateStartsInTheNextFrame)
{
    SceneObject* object = SceneObject::Create("A");
    bool added = false;
    Record(object, "A")->onUpdate = [&](Recorder& self) {
        // Without this guard every update would add another component. "Create Late" follows
        // "Update A" directly, because creation is immediate here while start and update wait for
        // the next frame.
        if (!added) {
            added = true;
            Record(self.GetSceneObject(), "Late");
        }
    };
    Frame();
    Frame();
    EXPECT_EQ(*journal, (Lines{"Create A", "Start A", "Update A", "Create Late", "|", "Start Late", "Update A",
                            "Update Late", "|"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheFrameEndAndTakesChildrenOnce)
{
    SceneObject* parent = nullptr;
    SceneObject* child = nullptr;
    bool destroyNow = false;
    LoadScene("Level", [&](Scene) {
        // Captured by reference because parent and child are assigned further down in this
        // builder, and destroyNow is raised only after the first frame. The locals outlive the
        // frames that run this callback.
        Record(SceneObject::Create("Killer"), "Killer")->onUpdate = [&](Recorder&) {
            if (destroyNow) {
                SceneObject::Destroy(parent);
                SceneObject::Destroy(parent);
                // The child is now due twice, by itself and through its parent, which is itself
                // destroyed twice; the journal must still show one "Destroy" line for each. Killer
                // updates first, so Parent and Child still get their update in this frame.
                SceneObject::Destroy(child);
                destroyNow = false;
            }
        };
        parent = SceneObject::Create("Parent");
        Record(parent, "Parent");
        child = SceneObject::Create("Child");
        Record(child, "Child");
        child->GetTransform()->SetParent(parent->GetTransform());
    });
    Frame();
    journal->clear();

    // Taken while both objects are alive, since the raw pointers must not be used after the frame
    // that destroys them.
    const Ref<SceneObject> parentRef(parent);
    const Ref<SceneObject> childRef(child);
    destroyNow = true;
    Frame();
    Frame();
    EXPECT_EQ(*journal, (Lines{"Update Killer", "Update Parent", "Update Child", "Destroy Parent", "Destroy Child", "|",
                            "Update Killer", "|"}));
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    SceneObject::Destroy(parentRef.Get()); // already gone: nothing
    Frame();
    EXPECT_EQ(journal->back(), "|");
}

TEST_F(LifecycleTest, DestroyedObjectOnlyGetsDestructionHooksForComponentsThatWereCreated)
{
    SceneObject* inactive = SceneObject::Create("Inactive");
    // Deactivated before the recorder is added, so that component is never created and must leave
    // no "Destroy" line either.
    inactive->SetActive(false);
    Record(inactive, "Inactive");
    SceneObject* active = SceneObject::Create("Active");
    Record(active, "Active");
    SceneObject::Destroy(inactive);
    // Destroyed before its first frame, yet Active still starts and updates, because it lives
    // until that frame ends.
    SceneObject::Destroy(active);
    Frame();
    EXPECT_EQ(*journal, (Lines{"Create Active", "Start Active", "Update Active", "Destroy Active", "|"}));
}

// Lifetime -------------------------------------------------------------------------------------

TEST_F(LifecycleTest, RefsReadNullOnceTheDestroyedObjectHasGone)
{
    SceneObject* object = SceneObject::Create("A");
    SceneObject* child = SceneObject::Create("Child");
    child->GetTransform()->SetParent(object->GetTransform());
    const Ref<SceneObject> objectRef(object);
    const Ref<Recorder> componentRef(Record(child, "Child"));
    const Ref<Transform> transformRef(child->GetTransform());
    Frame();

    // Only the parent is destroyed. The refs to the child's recorder and transform must turn null
    // as well, since the whole subtree goes.
    SceneObject::Destroy(object);
    EXPECT_TRUE(objectRef && componentRef && transformRef) << "still there until the frame ends";
    Frame();
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(objectRef.Get(), nullptr);
    // A ref whose target has gone still counts as set, although it converts to false and Get()
    // returns null.
    EXPECT_TRUE(objectRef.IsSet());
}

TEST_F(LifecycleTest, NewObjectInAReusedSlotIsNotReachedThroughTheOldRef)
{
    SceneObject* old = SceneObject::Create("Old");
    // Read now, because the old pointer cannot be asked for its slot once the object is gone.
    const uint32_t slot = old->SlotIndex();
    const Ref<SceneObject> oldRef(old);
    SceneObject::Destroy(old);
    Step();

    SceneObject* reused = nullptr;
    // The test does not assume which slot a new object takes. It creates up to 100 and stops at
    // the first that lands in the freed one.
    for (int i = 0; i < 100 && !reused; ++i) {
        SceneObject* fresh = SceneObject::Create("New");
        if (fresh->SlotIndex() == slot) {
            reused = fresh;
        }
    }
    ASSERT_NE(reused, nullptr) << "no new object took the freed slot, so the test shows nothing";
    EXPECT_EQ(oldRef.Get(), nullptr);
    // Both refs name the same slot and still differ, so comparing slot indexes alone would not be
    // enough.
    EXPECT_FALSE(oldRef == Ref<SceneObject>(reused));
    EXPECT_EQ(Ref<SceneObject>(reused).Get(), reused);
}

TEST_F(LifecycleTest, DestroyingAComponentAloneKeepsItsObjectAndSiblings)
{
    SceneObject* object = SceneObject::Create("A");
    Recorder* doomed = Record(object, "Doomed");
    Record(object, "Kept");
    Frame();
    const Ref<Recorder> doomedRef(doomed);

    SceneObject::Destroy(doomed);
    // The repeated call must add nothing: one "Destroy Doomed" is expected, after the component's
    // last update in that frame.
    SceneObject::Destroy(doomed);
    Frame();
    Frame();
    EXPECT_EQ(*journal, (Lines{"Create Doomed", "Create Kept", "Start Doomed", "Start Kept", "Update Doomed",
                            "Update Kept", "|", "Update Doomed", "Update Kept", "Destroy Doomed", "|", "Update Kept",
                            "|"}));
    EXPECT_FALSE(doomedRef);
    // Doomed was added first, so finding Kept here shows that the lookup no longer reaches the
    // destroyed component.
    ASSERT_NE(object->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(object->GetComponent<Recorder>()->Label(), "Kept");
    EXPECT_EQ(object->ComponentCount(), 2u); // the transform and the kept one
}

TEST_F(LifecycleTest, TransformCannotBeDestroyedOnItsOwn)
{
    SceneObject* object = SceneObject::Create("A");
    // The request is refused with one log line, and the transform stays attached to its object
    // after the frame.
    SceneObject::Destroy(object->GetTransform());
    Step();
    EXPECT_EQ(object->GetTransform()->GetSceneObject(), object);
    EXPECT_EQ(LogLines().size(), 1u);
}

} // namespace
} // namespace engine
