/*
 * Checks how scene objects are copied from templates, searched for components and names, and sent
 * messages, and finally how the engine's systems may change while they run. Small components
 * record what happens to them: one holds references, one a number, one the messages it received,
 * and Recorder writes its hooks to a shared journal. Templates take part in no scene and run no
 * hooks; Instantiate turns them into live objects, whose creation hooks run during that call and
 * whose start and update hooks run in the next step. Tests therefore compare the journal once
 * right after copying and again after Step.
 */
#include "tests/engine/core/Recorder.h"
#include "tests/support/EngineFixture.h"

#include "engine/core/Format.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include "engine/core/HeadlessPlatform.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::Journal;
using test::Recorder;
using Lines = std::vector<std::string>;

// Holds references into its own hierarchy and out of it, as a designer would wire a template.
class Link : public Cloneable<Link> {
public:
    // Two references point to parts of the template's own tree and must be moved to the matching
    // parts of the copy; the third points elsewhere and must stay.
    Ref<Transform> inside;
    Ref<Recorder> insideComponent;
    Ref<SceneObject> outside;

    // Each reference has to be passed on here, or the copy would go on pointing into the template.
    // The one that leads outside is passed as well: the remap itself has to leave a target that
    // was not copied as it is.
    void RemapRefs(const RefRemap& remap) override
    {
        remap.Remap(inside);
        remap.Remap(insideComponent);
        remap.Remap(outside);
    }
    // The creation hook must already see the references pointed at the copies.
    void OnCreate() override { sawOwnChild = inside && inside->GetParent() == GetTransform(); }

    // Set by the hook on the copy, so the test can ask afterwards what the references looked like
    // at that moment.
    bool sawOwnChild = false;
};

class Marker : public Cloneable<Marker> {
public:
    explicit Marker(int value = 0)
        : value(value)
    {
    }
    int value;
};

class Receiver : public Cloneable<Receiver> {
public:
    // The return value says whether the message was handled. False for other names lets
    // SendMessage report that nobody took it, even though a receiver component is present.
    bool OnMessage(std::string_view name, const MessageArg& arg) override
    {
        if (name != "Hit") {
            return false;
        }
        // std::get throws if the argument holds another type, so "Hit" has to be sent with an int.
        received.push_back(std::get<int>(arg));
        return true;
    }
    std::vector<int> received;
};

class SceneObjectTest : public tesk::test::EngineFixture {
protected:
    // The child is made the same kind as its parent, a template under a template and a live object
    // under a live one, so a tree never mixes the two.
    SceneObject* Child(SceneObject* parent, const std::string& name)
    {
        SceneObject* child = parent->IsTemplate() ? SceneObject::CreateTemplate(name) : SceneObject::Create(name);
        child->GetTransform()->SetParent(parent->GetTransform(), false);
        return child;
    }

    Journal journal = test::NewJournal();
};

// Instantiate -------------------------------------------------------------------------------------

TEST_F(SceneObjectTest, InstantiateMakesADeepCopyWithNewIdentitiesAndHooksAfterTheWholeCopyExists)
{
    SceneObject* piece = SceneObject::CreateTemplate("Piece");
    piece->SetTag("Sticker");
    piece->GetTransform()->SetLocalPosition({1, 2, 3});
    // The hook is set on the template's component and is copied along with it. When it runs, self
    // is the copy, which is why it must use self and not capture piece.
    piece->AddComponent<Recorder>(journal, "Piece")->onCreate = [](Recorder& self) {
        const SceneObject* object = self.GetSceneObject();
        self.Note(Format("{0} has {1} child named {2}", object->GetName(), object->Children().size(),
            object->Children().empty() ? "-" : object->Children()[0]->GetName()));
    };
    SceneObject* model = Child(piece, "Model");
    model->AddComponent<Recorder>(journal, "Model")->onCreate = [](Recorder& self) {
        self.Note("Model under " + self.GetSceneObject()->GetParent()->GetName());
    };
    // Gives the template two frames in which a hook could wrongly run, before anything is copied.
    Step(2);
    EXPECT_TRUE(journal->empty()) << "template objects never run hooks";

    SceneObject* copy = SceneObject::Instantiate(piece);
    ASSERT_NE(copy, nullptr);
    // The root's hook already sees its child, and the child's hook sees its renamed parent, so the
    // tree was complete before the first hook ran. The parent's hooks come before the child's.
    EXPECT_EQ(*journal, (Lines{"Create Piece", "Piece(Clone) has 1 child named Model", "Create Model",
                            "Model under Piece(Clone)"}));
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_EQ(copy->GetTag(), "Sticker");
    EXPECT_EQ(copy->GetTransform()->GetLocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(copy->GetScene(), SceneManager::GetActiveScene());
    ASSERT_EQ(copy->Children().size(), 1u);
    SceneObject* copiedModel = copy->Children()[0];
    EXPECT_EQ(copiedModel->GetName(), "Model");

    // Every object and component of the copy is a new one.
    const std::vector<std::pair<const Object*, const Object*>> pairs = {
        {piece, copy},
        {piece->GetTransform(), copy->GetTransform()},
        {piece->GetComponent<Recorder>(), copy->GetComponent<Recorder>()},
        {model, copiedModel},
        {model->GetComponent<Recorder>(), copiedModel->GetComponent<Recorder>()},
    };
    for (const auto& [original, copied] : pairs) {
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, original);
        EXPECT_NE(copied->GetInstanceID(), original->GetInstanceID());
    }
    // The component must belong to the copied object; a back pointer carried over from the
    // template would still name model.
    EXPECT_EQ(copiedModel->GetComponent<Recorder>()->GetSceneObject(), copiedModel);

    journal->clear();
    Step();
    // Start runs in the first step after the copy, for both objects before either is updated.
    EXPECT_EQ(*journal, (Lines{"Start Piece", "Start Model", "Update Piece", "Update Model"}));
}

TEST_F(SceneObjectTest, InstantiateRemapsRefsThatPointInsideTheTemplate)
{
    SceneObject* elsewhere = SceneObject::Create("Elsewhere");
    SceneObject* piece = SceneObject::CreateTemplate("Piece");
    SceneObject* model = Child(piece, "Model");
    Link* link = piece->AddComponent<Link>();
    link->inside = model->GetTransform();
    link->insideComponent = model->AddComponent<Recorder>(journal, "Model");
    link->outside = elsewhere;

    Transform* parent = SceneObject::Create("Holder")->GetTransform();
    // Copying a component copies the whole object it sits on, children included, and returns the
    // component's counterpart in the copy. The object is therefore reached through copied and
    // hangs under the given parent.
    Link* copied = SceneObject::Instantiate(link, parent);
    ASSERT_NE(copied, nullptr);
    SceneObject* copy = copied->GetSceneObject();
    EXPECT_EQ(copy->GetParent(), parent->GetSceneObject());
    EXPECT_EQ(copy->GetName(), "Piece(Clone)");
    ASSERT_EQ(copy->Children().size(), 1u);
    EXPECT_EQ(copied->inside.Get(), copy->Children()[0]->GetTransform());
    EXPECT_EQ(copied->insideComponent.Get(), copy->Children()[0]->GetComponent<Recorder>());
    EXPECT_EQ(copied->outside.Get(), elsewhere);
    EXPECT_TRUE(copied->sawOwnChild);
    // The template keeps its own references.
    EXPECT_EQ(link->inside.Get(), model->GetTransform());
}

TEST_F(SceneObjectTest, TemplatesStayOutOfScenesAndLookUps)
{
    SceneObject* piece = SceneObject::CreateTemplate("Piece");
    piece->AddComponent<Recorder>(journal, "Piece");
    // Switching a template off and on again must not run its hooks either; the journal at the end
    // holds only the lines of the single copy.
    piece->SetActive(false);
    piece->SetActive(true);
    SceneObject::Instantiate(piece);
    Step();
    EXPECT_EQ(Engine().FindObject("Piece"), nullptr);
    EXPECT_NE(Engine().FindObject("Piece(Clone)"), nullptr);
    // A handle of 0 marks an object that belongs to no scene.
    EXPECT_EQ(piece->GetScene().handle, 0);
    for (const SceneObject* root : SceneManager::GetActiveScene().GetRootObjects()) {
        EXPECT_FALSE(root->IsTemplate());
    }
    std::vector<Recorder*> live;
    Engine().FindComponents(live);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->GetSceneObject()->GetName(), "Piece(Clone)");
    EXPECT_EQ(*journal, (Lines{"Create Piece", "Start Piece", "Update Piece"}));
}

TEST_F(SceneObjectTest, InstantiatingAnInactiveTemplateWaitsForActivation)
{
    SceneObject* piece = SceneObject::CreateTemplate("Piece");
    piece->AddComponent<Recorder>(journal, "Piece");
    piece->SetActive(false);
    // The copy takes over the inactive state, so even its creation hook is put off. SetActive
    // below makes up for it, and the usual Create, Start, Update follow.
    SceneObject* copy = SceneObject::Instantiate(piece);
    Step();
    EXPECT_TRUE(journal->empty());
    copy->SetActive(true);
    Step();
    EXPECT_EQ(*journal, (Lines{"Create Piece", "Start Piece", "Update Piece"}));
}

// Component look-ups -------------------------------------------------------------------------------

class LookupTest : public SceneObjectTest {
protected:
    //  Root [1]
    //    Hidden (inactive) [2]
    //      Deep [3]
    //    Shown [4] [5]
    void SetUp() override
    {
        root = SceneObject::Create("Root");
        root->AddComponent<Marker>(1);
        hidden = Child(root, "Hidden");
        hidden->AddComponent<Marker>(2);
        deep = Child(hidden, "Deep");
        deep->AddComponent<Marker>(3);
        shown = Child(root, "Shown");
        shown->AddComponent<Marker>(4);
        shown->AddComponent<Marker>(5);
        // Switched off last, when the tree is complete. This makes Deep inactive too, although
        // only its parent was touched.
        hidden->SetActive(false);
    }

    // Stands in for a null check: the tree uses the values 1 to 5, so 0 can only mean that nothing
    // was found.
    static int ValueOf(const Marker* marker) { return marker ? marker->value : 0; }
    static std::vector<int> Values(const std::vector<Marker*>& markers)
    {
        std::vector<int> values;
        for (const Marker* marker : markers) {
            values.push_back(marker->value);
        }
        return values;
    }

    SceneObject* root = nullptr;
    SceneObject* hidden = nullptr;
    SceneObject* deep = nullptr;
    SceneObject* shown = nullptr;
};

TEST_F(LookupTest, GetComponentInChildrenSkipsInactiveObjectsUnlessAsked)
{
    EXPECT_EQ(ValueOf(root->GetComponentInChildren<Marker>()), 1) << "the object's own comes first";

    // The holder has no Marker of its own, and Hidden becomes its first child. A search that
    // failed to skip inactive objects would therefore return 2 instead of 4.
    SceneObject* holder = SceneObject::Create("Holder");
    hidden->GetTransform()->SetParent(holder->GetTransform());
    shown->GetTransform()->SetParent(holder->GetTransform());
    EXPECT_EQ(ValueOf(holder->GetComponentInChildren<Marker>()), 4);
    EXPECT_EQ(ValueOf(holder->GetComponentInChildren<Marker>(true)), 2);
    EXPECT_EQ(ValueOf(deep->GetComponentInChildren<Marker>()), 0) << "inactive in its hierarchy";
    EXPECT_EQ(ValueOf(deep->GetComponentInChildren<Marker>(true)), 3);

    std::vector<Marker*> all;
    holder->GetComponentsInChildren(all);
    EXPECT_EQ(Values(all), (std::vector<int>{4, 5}));
    all.clear();
    holder->GetComponentsInChildren(all, true);
    // Depth first: Hidden, then Deep below it, and only then Shown with its two markers in the
    // order they were added.
    EXPECT_EQ(Values(all), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(LookupTest, GetComponentInParentWalksUpFromTheObjectItself)
{
    EXPECT_EQ(ValueOf(shown->GetComponentInParent<Marker>()), 4);
    SceneObject* leaf = Child(shown, "Leaf");
    // The leaf has no Marker, so the search climbs one level and takes the first of the two on
    // Shown.
    EXPECT_EQ(ValueOf(leaf->GetComponentInParent<Marker>()), 4);
    EXPECT_EQ(ValueOf(leaf->GetTransform()->GetComponentInParent<Marker>()), 4);
    // Both Deep with 3 and Hidden with 2 are inactive, so the first one that counts is the root's
    // 1.
    EXPECT_EQ(ValueOf(deep->GetComponentInParent<Marker>()), 1) << "inactive objects are passed over";
    EXPECT_EQ(ValueOf(deep->GetComponentInParent<Marker>(true)), 3);
    EXPECT_EQ(root->GetComponentInParent<Receiver>(), nullptr);
}

TEST_F(LookupTest, GetComponentsListsEveryMatchInOrder)
{
    std::vector<Marker*> markers;
    shown->GetComponents(markers);
    EXPECT_EQ(Values(markers), (std::vector<int>{4, 5}));
    EXPECT_EQ(ValueOf(shown->GetComponent<Marker>()), 4);

    std::vector<Component*> components;
    shown->GetComponents(components);
    // A search for the base type also returns the transform, which makes three with the two
    // markers.
    ASSERT_EQ(components.size(), 3u);
    EXPECT_EQ(components[0], shown->GetTransform()) << "the transform comes first";

    std::vector<Receiver*> none;
    shown->GetComponents(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(LookupTest, FindObjectReturnsTheFirstActiveObjectOfThatName)
{
    EXPECT_EQ(Engine().FindObject("Root"), root);
    EXPECT_EQ(Engine().FindObject("Hidden"), nullptr);
    EXPECT_EQ(Engine().FindObject("Deep"), nullptr) << "under an inactive parent";
    // A namesake of the inactive one, later in the same tree, is found past it.
    SceneObject* second = Child(shown, "Deep");
    EXPECT_EQ(Engine().FindObject("Deep"), second);
    hidden->SetActive(true);
    // Once Hidden is active, its child comes before the one under Shown in tree order and wins,
    // although both now qualify.
    EXPECT_EQ(Engine().FindObject("Deep"), deep);
    EXPECT_EQ(Engine().FindObject("Nobody"), nullptr);
}

// Messages -------------------------------------------------------------------------------------------

TEST_F(SceneObjectTest, SendMessageReachesReceiversAndLogsWhenNoneHandlesIt)
{
    SceneObject* target = SceneObject::Create("Target");
    // A component that handles no messages must not count as a receiver, neither here beside a
    // real one nor alone on the second object.
    target->AddComponent<Marker>();
    Receiver* receiver = target->AddComponent<Receiver>();
    EXPECT_TRUE(target->SendMessage("Hit", 7));
    EXPECT_EQ(receiver->received, (std::vector<int>{7}));
    EXPECT_TRUE(LogLines().empty());

    SceneObject* deaf = SceneObject::Create("Deaf");
    deaf->AddComponent<Marker>();
    // The option only silences the log line; the result is still false.
    EXPECT_FALSE(deaf->SendMessage("Hit", 1, MessageOptions::DontRequireReceiver));
    EXPECT_TRUE(LogLines().empty());
    EXPECT_FALSE(deaf->SendMessage("Hit", 1));
    EXPECT_EQ(LogLines(), (Lines{"SendMessage Hit has no receiver!"}));

    // A receiver of other names is no receiver of this one.
    EXPECT_FALSE(target->SendMessage("Miss"));
    EXPECT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(receiver->received, (std::vector<int>{7}));
}

} // namespace
} // namespace engine

namespace {

// A system that adds and removes systems while it runs (a module made at first use inside another
// module's step): the walk must neither run a moved-from step nor skip or overrun entries.
TEST(EngineSystems, SystemsMayAddAndRemoveSystemsWhileTheyRun)
{
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    std::vector<std::string> ran;
    int added = 0;
    int doomed = 0;
    doomed = engine.AddSystem(engine::Phase::Tweens, [&] { ran.push_back("doomed"); });
    // The id is read through the reference when the step runs, by which time it holds the value
    // AddSystem returned above. The step runs in both frames, so the second time it asks to remove
    // an id that is already gone.
    engine.AddSystem(engine::Phase::Tweens, [&] {
        ran.push_back("adder");
        engine.RemoveSystem(doomed);
        // The flag stays 0 throughout the loop and is set after it, so all 64 are added in the
        // first frame and none in the second.
        for (int i = 0; i < 64 && added == 0; ++i) {
            engine.AddSystem(engine::Phase::Tweens, [&] { ran.push_back("added"); });
        }
        added = 1;
    });
    engine.Step();
    engine.Step();
    // First frame: doomed ran before the adder removed it; the 64 new ones wait for the next walk.
    ASSERT_GE(ran.size(), 2u);
    EXPECT_EQ(ran[0], "doomed");
    EXPECT_EQ(ran[1], "adder");
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "doomed"), 1);
    // Each new system runs once, in the second frame. Had the first walk picked them up as well,
    // the count would be 128.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "added"), 64);
}

} // namespace
