/*
 * Checks how scenes load, unload and own their objects by stepping the engine and comparing one
 * shared journal of text lines. The fixture's signal handlers and the Recorder components write
 * into that same journal, so object creation, destruction and scene signals land in a single
 * ordered list. A test registers scene builders, requests loads or unloads, calls Step to let them
 * complete, then compares the journal and the scenes and objects that remain. Requests complete in
 * a step, not at the call, so what is checked depends on how many steps have run.
 */
#include "tests/engine/core/Recorder.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using test::Journal;
using test::Recorder;
using Lines = std::vector<std::string>;

std::string ModeName(LoadSceneMode mode)
{
    return mode == LoadSceneMode::Single ? "Single" : "Additive";
}

class SceneTest : public tesk::test::EngineFixture {
protected:
    // The journal member is declared further down with its own initializer, so it is already set
    // when this body captures it. The handlers hold copies of it and do not capture the fixture
    // itself.
    SceneTest()
    {
        Engine().SceneLoaded().Subscribe([j = journal](Scene scene, LoadSceneMode mode) {
            j->push_back(Format("Loaded {0} {1} at frame {2}", scene.GetName(), ModeName(mode), Time::FrameCount()));
        });
        // Records whether the handle still answers as loaded at the moment the signal fires. The
        // unload test expects "a gone scene", which pins the signal to after the scene's removal.
        Engine().SceneUnloaded().Subscribe([j = journal](Scene scene) {
            j->push_back(Format("Unloaded {0}", scene.IsLoaded() ? "a live scene" : "a gone scene"));
        });
    }

    // Registers a scene of recorded root objects with these names.
    void Register(const std::string& scene, std::vector<std::string> names)
    {
        // The builder runs when the scene loads, after Register has returned, so it holds its own
        // copies of the names and the journal.
        Engine().RegisterScene(scene, [j = journal, names](Scene) {
            for (const std::string& name : names) {
                SceneObject::Create(name)->AddComponent<Recorder>(j, name);
            }
        });
    }

    // Drops the lines that begin with Update or Start, so expected lists do not depend on how many
    // frames ran. What stays is creation, destruction and scene signals, in journal order.
    std::vector<std::string> Lifecycle() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : *journal) {
            if (!line.starts_with("Update") && !line.starts_with("Start")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::vector<std::string> RootNames(Scene scene)
    {
        std::vector<std::string> names;
        for (const SceneObject* root : scene.GetRootObjects()) {
            names.push_back(root->GetName());
        }
        return names;
    }

    Journal journal = test::NewJournal();
};

TEST_F(SceneTest, LoadRequestedDuringAFrameCompletesInTheNextOne)
{
    Register("Menu", {"Title"});
    SceneObject::Create("Caller")->AddComponent<Recorder>(journal, "Caller")->onUpdate = [](Recorder&) {
        if (Time::FrameCount() == 2) {
            SceneManager::LoadScene("Menu");
        }
    };
    // The request is made inside an update of frame 2, so Menu must still not be active when that
    // frame ends. The next step, frame 3, completes it.
    Step(2);
    EXPECT_FALSE(Engine().ActiveScene().GetName() == "Menu");
    Step();
    // The order matters as much as the lines: the old objects go first, then the new scene is
    // built, and the loaded signal comes last.
    EXPECT_EQ(Lifecycle(), (Lines{"Create Caller", "Destroy Caller", "Create Title", "Loaded Menu Single at frame 3"}));
    EXPECT_EQ(Engine().ActiveScene().GetName(), "Menu");
}

TEST_F(SceneTest, SeveralWaitingRequestsCompleteInOrderAndLaterOnesWaitAFrame)
{
    Register("A", {"a"});
    Register("B", {"b"});
    Register("C", {"c"});
    // Asks for C while the waiting requests are being completed. C must not join that batch: A and
    // B finish in frame 1, C in frame 2.
    int handler = Engine().SceneLoaded().Subscribe([](Scene scene, LoadSceneMode) {
        if (scene.GetName() == "B") {
            SceneManager::LoadScene("C", LoadSceneMode::Additive);
        }
    });
    SceneManager::LoadScene("A", LoadSceneMode::Additive);
    SceneManager::LoadScene("B", LoadSceneMode::Additive);
    Step(2);
    Engine().SceneLoaded().Unsubscribe(handler);
    EXPECT_EQ(Lifecycle(), (Lines{"Create a", "Loaded A Additive at frame 1", "Create b", "Loaded B Additive at frame 1",
                               "Create c", "Loaded C Additive at frame 2"}));
    // The first additive load with no scene loaded becomes the active scene.
    EXPECT_EQ(Engine().ActiveScene().GetName(), "A");
}

TEST_F(SceneTest, SingleLoadDestroysEverythingButObjectsKeptAcrossScenes)
{
    SceneObject::Create("Loose")->AddComponent<Recorder>(journal, "Loose");
    Engine().RegisterScene("One", [j = journal](Scene) {
        SceneObject::Create("Gone")->AddComponent<Recorder>(j, "Gone");
        SceneObject* kept = SceneObject::Create("Kept");
        kept->AddComponent<Recorder>(j, "Kept");
        SceneObject* keptChild = SceneObject::Create("KeptChild");
        keptChild->GetTransform()->SetParent(kept->GetTransform());
        // Asking through a child keeps the whole root.
        SceneObject::KeepAcrossScenes(keptChild);
    });
    Register("Two", {"Fresh"});
    SceneManager::LoadScene("One", LoadSceneMode::Additive);
    Step();
    // A raw pointer would stay non-null even if its object had been destroyed, so the survival
    // check after the second load goes through a Ref.
    const Ref<SceneObject> kept(Engine().FindObject("Kept"));
    // Taken from Gone, which stays in scene One; Kept is expected in the persistent scene instead.
    const Scene one = Engine().FindObject("Gone")->GetScene();

    // Forgets the first load, so the comparison below covers the second one only. Loose was made
    // before any scene was loaded and must still be destroyed.
    journal->clear();
    SceneManager::LoadScene("Two");
    Step();
    EXPECT_EQ(Lifecycle(), (Lines{"Destroy Loose", "Destroy Gone", "Create Fresh", "Loaded Two Single at frame 2"}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetScene(), Engine().PersistentScene());
    EXPECT_EQ(kept->Children().front()->GetScene(), Engine().PersistentScene());
    EXPECT_EQ(Engine().FindObject("Gone"), nullptr);
    // A handle to a scene that is gone stays usable: it reports not loaded, an empty name and no
    // roots.
    EXPECT_FALSE(one.IsLoaded());
    EXPECT_EQ(one.GetName(), "");
    EXPECT_TRUE(one.GetRootObjects().empty());

    std::vector<Scene> loaded;
    Engine().LoadedScenes(loaded);
    // The persistent scene is listed too, and first, so one ordinary scene makes a count of two.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], Engine().PersistentScene());
    EXPECT_EQ(loaded[1].GetName(), "Two");
}

// One way of making a scene go, with the text that names it in a failure trace.
struct GoingCase {
    const char* way;
    bool unload; // else a single load of another scene
};

TEST_F(SceneTest, ObjectsMadeByDestructionHooksOfAGoingSceneGoWithIt)
{
    Engine().RegisterScene("One", [j = journal](Scene) {
        // Creates an object while its scene is being torn down. Smoke must be destroyed along with
        // that scene and not survive into the next one.
        SceneObject::Create("Bomb")->AddComponent<Recorder>(j, "Bomb")->onDestroy = [j](Recorder&) {
            SceneObject::Create("Smoke")->AddComponent<Recorder>(j, "Smoke");
        };
    });
    Register("Two", {"Fresh"});
    for (const GoingCase& c : {GoingCase{"single load", false}, GoingCase{"unload", true}}) {
        SCOPED_TRACE(c.way);
        // A single load, so on the second pass it also clears Two, left over from the first, and
        // both cases start with One alone.
        SceneManager::LoadScene("One");
        Step();
        const Scene one = SceneManager::GetActiveScene();
        journal->clear();
        // For the unload case Two is added and stepped in first, so another scene is there when
        // One, still the active one, is unloaded.
        SceneManager::LoadScene("Two", c.unload ? LoadSceneMode::Additive : LoadSceneMode::Single);
        if (c.unload) {
            Step();
            SceneManager::UnloadSceneAsync(one);
        }
        Step(2);
        Lines going;
        for (const std::string& line : Lifecycle()) {
            if (line.find("Bomb") != std::string::npos || line.find("Smoke") != std::string::npos) {
                going.push_back(line);
            }
        }
        EXPECT_EQ(going, (Lines{"Destroy Bomb", "Create Smoke", "Destroy Smoke"}));
        EXPECT_EQ(Engine().ObjectCount(), 1u) << "only the new scene's object is left";
    }
}

TEST_F(SceneTest, AdditiveLoadKeepsTheScenesThatAreThere)
{
    Register("One", {"First"});
    Register("Two", {"Second"});
    SceneManager::LoadScene("One");
    Step();
    SceneManager::LoadScene("Two", LoadSceneMode::Additive);
    Step();
    EXPECT_EQ(Lifecycle(), (Lines{"Create First", "Loaded One Single at frame 1", "Create Second",
                               "Loaded Two Additive at frame 2"}));
    EXPECT_NE(Engine().FindObject("First"), nullptr);
    // An additive load does not take over activity when a scene is already active.
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "One");
}

TEST_F(SceneTest, UnloadIsAsyncAndDestroysTheScenesObjects)
{
    Register("One", {"Stays"});
    Register("Two", {"Goes"});
    SceneManager::LoadScene("One");
    SceneManager::LoadScene("Two", LoadSceneMode::Additive);
    Step();
    const Scene two = Engine().FindObject("Goes")->GetScene();
    journal->clear();

    SceneManager::UnloadSceneAsync(two);
    EXPECT_TRUE(two.IsLoaded()) << "an unload completes in a frame, not at the call";
    // Asking twice before the step must have no further effect: the journal below has a single
    // Destroy line and a single Unloaded line.
    SceneManager::UnloadSceneAsync(two);
    Step();
    EXPECT_EQ(Lifecycle(), (Lines{"Destroy Goes", "Unloaded a gone scene"}));
    EXPECT_FALSE(two.IsLoaded());
    EXPECT_NE(Engine().FindObject("Stays"), nullptr);

    // The scene that stays alive across scene changes cannot be unloaded.
    SceneManager::UnloadSceneAsync(Engine().PersistentScene());
    Step();
    EXPECT_TRUE(Engine().PersistentScene().IsLoaded());
}

TEST_F(SceneTest, UnloadingTheActiveSceneHandsActivityToAnotherLoadedScene)
{
    Register("One", {"a"});
    Register("Two", {"b"});
    SceneManager::LoadScene("One");
    // Both requests wait and complete in the same step. One comes first and becomes active, so
    // unloading the active scene leaves Two to take over.
    SceneManager::LoadScene("Two", LoadSceneMode::Additive);
    Step();
    SceneManager::UnloadSceneAsync(SceneManager::GetActiveScene());
    Step();
    EXPECT_EQ(SceneManager::GetActiveScene().GetName(), "Two");
    // New objects go to the active scene.
    EXPECT_EQ(SceneObject::Create("x")->GetScene().GetName(), "Two");
}

TEST_F(SceneTest, UnknownSceneIsOneLogLineAndNothingElse)
{
    EXPECT_FALSE(SceneManager::CanLoadScene("Nowhere"));
    SceneManager::LoadScene("Nowhere");
    // Three frames and still one log line: the failed request is not tried again on each frame.
    Step(3);
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("Nowhere"), std::string::npos);
    EXPECT_TRUE(journal->empty());
    EXPECT_EQ(Engine().ObjectCount(), 0u);
}

TEST_F(SceneTest, RootObjectsKeepTheirOrderAndFindRootSeesOnlyRoots)
{
    Engine().RegisterScene("Level", [](Scene) {
        SceneObject* a = SceneObject::Create("A");
        SceneObject::Create("B");
        SceneObject* c = SceneObject::Create("C");
        SceneObject::Create("Inner")->GetTransform()->SetParent(a->GetTransform());
        // The roots were made as A, B, C, so moving C to index 0 gives C, A, B. Inner left the
        // list when it was given a parent.
        c->GetTransform()->SetSiblingIndex(0);
    });
    SceneManager::LoadScene("Level");
    Step();
    const Scene level = SceneManager::GetActiveScene();
    EXPECT_EQ(RootNames(level), (Lines{"C", "A", "B"}));
    EXPECT_EQ(level.FindRoot("A"), Engine().FindObject("A"));
    EXPECT_EQ(level.FindRoot("Inner"), nullptr);
    EXPECT_EQ(level.FindRoot("Missing"), nullptr);

    // A root moved under another object leaves the list; moved back, it goes last.
    SceneObject* b = level.FindRoot("B");
    b->GetTransform()->SetParent(level.FindRoot("C")->GetTransform());
    EXPECT_EQ(RootNames(level), (Lines{"C", "A"}));
    b->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(RootNames(level), (Lines{"C", "A", "B"}));
    EXPECT_EQ(b->GetSiblingIndex(), 2);
}

} // namespace
} // namespace engine
