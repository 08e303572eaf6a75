/*
 * Builds, copies, reparents and activates the object tree. The engine owns the objects and each
 * object owns its components, while parent and child links are plain pointers that must change in
 * step with the scenes' root lists. Attaching, cloning and activating all lead to RequestCreate,
 * which template objects never reach. Cloning, activating and reparenting hold a CreationBatch so
 * that creation hooks wait for a finished tree.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

SceneObject::SceneObject(std::string name, bool isTemplate, bool withTransform)
    : m_Name(std::move(name))
    , m_IsTemplate(isTemplate)
{
    // CloneTree passes false here, because the original's transform arrives as its first cloned
    // component.
    if (withTransform) {
        auto transform = std::make_unique<Transform>();
        transform->m_Object = this;
        m_Transform = transform.get();
        m_Components.push_back(std::move(transform));
    }
}

SceneObject::~SceneObject()
{
    // Components go last to first, the transform last of all.
    while (!m_Components.empty()) {
        m_Components.pop_back();
    }
}

SceneObject* SceneObject::Create(std::string name)
{
    Engine& engine = Engine::Get();
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), false, true));
    // Taken before the move, which leaves the unique_ptr empty.
    SceneObject* raw = object.get();
    engine.AdoptObject(std::move(object), engine.CreationSceneHandle());
    return raw;
}

SceneObject* SceneObject::CreateTemplate(std::string name)
{
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), true, true));
    SceneObject* raw = object.get();
    Engine::Get().AdoptObject(std::move(object), 0);
    return raw;
}

SceneObject* SceneObject::CloneTree(const SceneObject& original, SceneObject* parent, int sceneHandle,
    RefRemap& remap, std::vector<Component*>& copies)
{
    Engine& engine = Engine::Get();
    std::unique_ptr<SceneObject> copy(new SceneObject(original.m_Name, false, false));
    copy->m_Tag = original.m_Tag;
    copy->m_ActiveSelf = original.m_ActiveSelf;
    // Pairs are gathered over the whole tree and applied only after CloneTree returns, since a
    // reference may point at an object that is copied later.
    remap.Add(&original, copy.get());
    for (const auto& component : original.m_Components) {
        std::unique_ptr<Component> clone = component->Clone();
        clone->m_Object = copy.get();
        remap.Add(component.get(), clone.get());
        copies.push_back(clone.get());
        copy->m_Components.push_back(std::move(clone));
    }
    // The cast is unchecked and relies on the transform being the first component of every object.
    copy->m_Transform = static_cast<Transform*>(copy->m_Components.front().get());
    SceneObject* raw = copy.get();
    // Adopted with handle 0 first; the branch below sets the real scene, and only a copy without a
    // parent goes through SetRootOf.
    engine.AdoptObject(std::move(copy), 0);
    raw->m_Parent = parent;
    if (parent) {
        parent->m_Children.push_back(raw);
        raw->m_SceneHandle = sceneHandle;
    } else {
        engine.SetRootOf(raw, sceneHandle);
    }
    // Must be set before the recursion, because the children read it. An active object under an
    // inactive parent gets false, and so does everything below it.
    raw->m_ActiveInHierarchy = raw->m_ActiveSelf && (!parent || parent->m_ActiveInHierarchy);
    for (const SceneObject* child : original.m_Children) {
        CloneTree(*child, raw, sceneHandle, remap, copies);
    }
    return raw;
}

SceneObject* SceneObject::Instantiate(const SceneObject* original, Transform* parent)
{
    if (!original) {
        return nullptr;
    }
    Engine& engine = Engine::Get();
    SceneObject* parentObject = parent ? parent->GetSceneObject() : nullptr;
    if (parentObject && parentObject->m_IsTemplate) {
        Log::Write("Instantiate: a copy can't be placed under a template object");
        return nullptr;
    }
    const int sceneHandle = parentObject ? parentObject->m_SceneHandle : engine.CreationSceneHandle();
    RefRemap remap;
    std::vector<Component*> copies;
    const Engine::CreationBatch batch(engine);
    SceneObject* root = CloneTree(*original, parentObject, sceneHandle, remap, copies);
    root->m_Name += "(Clone)";
    // A separate pass, so every reference already points into the copy before the first component
    // is registered.
    for (Component* component : copies) {
        component->RemapRefs(remap);
    }
    for (Component* component : copies) {
        engine.RegisterComponent(component);
        engine.RequestCreate(component);
    }
    return root;
}

void SceneObject::Destroy(Object* target)
{
    if (target) {
        Engine::Get().RequestDestroy(target);
    }
}

void SceneObject::KeepAcrossScenes(SceneObject* object)
{
    if (!object || object->m_IsTemplate) {
        return;
    }
    SceneObject* root = object;
    while (root->m_Parent) {
        root = root->m_Parent;
    }
    Engine& engine = Engine::Get();
    const int persistent = engine.PersistentScene().handle;
    // Returning here leaves the root list, and so the object's place in it, untouched.
    if (root->m_SceneHandle == persistent) {
        return;
    }
    engine.RemoveRoot(root);
    engine.SetRootOf(root, persistent);
}

// Descendants carry their root's handle, so a child detached later by SetParentObject still knows
// which scene it becomes a root of.
void SceneObject::SetSceneHandle(int handle)
{
    m_SceneHandle = handle;
    for (SceneObject* child : m_Children) {
        child->SetSceneHandle(handle);
    }
}

void SceneObject::SetActive(bool active)
{
    if (m_ActiveSelf == active) {
        return;
    }
    m_ActiveSelf = active;
    // Creation hooks of newly active components run once the whole subtree has its new state.
    Engine& engine = Engine::Get();
    const Engine::CreationBatch batch(engine);
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy()
{
    const bool now = m_ActiveSelf && (!m_Parent || m_Parent->m_ActiveInHierarchy);
    const bool was = m_ActiveInHierarchy;
    m_ActiveInHierarchy = now;
    // A child's state depends only on its own flag and this one, so an unchanged result ends the
    // walk: switching a parent on doesn't go below a child whose own flag is off.
    if (now == was) {
        return;
    }
    if (now && !m_IsTemplate) {
        Engine& engine = Engine::Get();
        // A hook that added a component or child during these loops would invalidate their
        // iterators; the batches opened by SetActive and SetParentObject put the hooks off.
        for (const auto& component : m_Components) {
            engine.RequestCreate(component.get());
        }
    }
    for (SceneObject* child : m_Children) {
        child->RefreshActiveInHierarchy();
    }
}

bool SceneObject::SetParentObject(SceneObject* parent)
{
    if (parent == m_Parent) {
        return true;
    }
    // Starts at the new parent itself, so parenting an object to itself is refused too. With A
    // over B over C, moving A under C visits C, B, then A and fails. A cycle would make the
    // recursive walks endless.
    for (const SceneObject* p = parent; p; p = p->m_Parent) {
        if (p == this) {
            Log::Format("SetParent: '{0}' can't be placed under its own descendant '{1}'", m_Name, parent->m_Name);
            return false;
        }
    }
    if (parent && parent->m_IsTemplate != m_IsTemplate) {
        Log::Format("SetParent: '{0}' and '{1}' must both be templates or both scene objects", m_Name, parent->m_Name);
        return false;
    }
    Engine& engine = Engine::Get();
    // All refusals come before this point, so a false result means the tree was not changed.
    if (m_Parent) {
        std::erase(m_Parent->m_Children, this);
    } else {
        engine.RemoveRoot(this);
    }
    m_Parent = parent;
    if (parent) {
        parent->m_Children.push_back(this);
        SetSceneHandle(parent->m_SceneHandle);
    } else {
        engine.SetRootOf(this, m_SceneHandle);
    }
    const Engine::CreationBatch batch(engine);
    RefreshActiveInHierarchy();
    return true;
}

// Returns 0 for the first sibling and also when the object is in no list, so 0 alone doesn't prove
// a position.
int SceneObject::GetSiblingIndex() const
{
    const std::vector<SceneObject*>* siblings = nullptr;
    if (m_Parent) {
        siblings = &m_Parent->m_Children;
    } else if (Engine::SceneData* scene = Engine::Get().FindScene(m_SceneHandle)) {
        siblings = &scene->roots;
    }
    if (!siblings) {
        return 0;
    }
    const auto it = std::find(siblings->begin(), siblings->end(), this);
    return it == siblings->end() ? 0 : static_cast<int>(it - siblings->begin());
}

void SceneObject::SetSiblingIndex(int index)
{
    std::vector<SceneObject*>* siblings = nullptr;
    if (m_Parent) {
        siblings = &m_Parent->m_Children;
    } else if (Engine::SceneData* scene = Engine::Get().FindScene(m_SceneHandle)) {
        siblings = &scene->roots;
    }
    if (!siblings) {
        return;
    }
    std::erase(*siblings, this);
    // The size is taken after the erase, so the index is the final position. In A, B, C, moving A
    // to 2 leaves B, C and gives B, C, A; 9 gives the same, and a negative index puts it first.
    const int clamped = std::clamp(index, 0, static_cast<int>(siblings->size()));
    siblings->insert(siblings->begin() + clamped, this);
}

// The component must not be null. The returned pointer stays good when the vector grows, because
// only the unique_ptrs move.
Component* SceneObject::AttachComponent(std::unique_ptr<Component> component)
{
    Component* raw = component.get();
    raw->m_Object = this;
    m_Components.push_back(std::move(component));
    if (!m_IsTemplate) {
        Engine& engine = Engine::Get();
        engine.RegisterComponent(raw);
        engine.RequestCreate(raw);
    }
    return raw;
}

bool SceneObject::SendMessage(std::string_view name, const MessageArg& arg, MessageOptions options)
{
    bool handled = false;
    // Indexed, with the size read again each turn, so a handler may attach components to this
    // object; those get the message in the same pass.
    for (size_t i = 0; i < m_Components.size(); ++i) {
        Component* component = m_Components[i].get();
        try {
            if (component->OnMessage(name, arg)) {
                handled = true;
            }
        } catch (...) {
            // It was a receiver: one line for its failure, not a second one for a missing receiver.
            component->LogFailedHook("OnMessage");
            handled = true;
        }
    }
    if (!handled && options == MessageOptions::RequireReceiver) {
        Log::Format("SendMessage {0} has no receiver!", name);
    }
    return handled;
}

} // namespace engine
