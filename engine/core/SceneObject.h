#pragma once

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// A named object in a scene: tag, active flag, transform, ordered components and children.
// Every scene object is owned by the engine; a scene lists its root objects and an object its
// children. Objects are made with Create or Instantiate and ended with Destroy.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    // Lifetime -----------------------------------------------------------------------------------

    // A new empty object at the root of the scene being built, or else of the active scene.
    static SceneObject* Create(std::string name = "Object");
    // A template object: it belongs to no scene, its components' hooks never run, and it is only
    // copied (Resources keeps templates).
    static SceneObject* CreateTemplate(std::string name);
    // A deep copy with new identities, under parent or at the root of the scene being built (or
    // the active scene). References inside the copied hierarchy are pointed at the copies, the
    // root's name gets "(Clone)", and the copy's creation hooks run after the whole copy exists.
    static SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr);
    template <class T>
    static T* Instantiate(const T* originalComponent, Transform* parent = nullptr);
    // Marks an object (with its children and components) or a single component for destruction
    // at the end of the frame. Null, already marked or already gone: nothing.
    static void Destroy(Object* target);
    // Moves a root object (or the root of the given object) to the scene that survives
    // single-mode loads.
    static void KeepAcrossScenes(SceneObject* object);

    // Identity -------------------------------------------------------------------------------------
    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& GetTag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }
    bool IsTemplate() const { return m_IsTemplate; }
    bool IsDestroyRequested() const { return m_DestroyRequested; }

    // Activity -------------------------------------------------------------------------------------
    bool IsActiveSelf() const { return m_ActiveSelf; }
    bool IsActiveInHierarchy() const { return m_ActiveInHierarchy; }
    // Components of objects that become active in their hierarchy for the first time get their
    // creation hook now.
    void SetActive(bool active);

    // Hierarchy ----------------------------------------------------------------------------------
    Transform* GetTransform() const { return m_Transform; }
    SceneObject* GetParent() const { return m_Parent; }
    const std::vector<SceneObject*>& Children() const { return m_Children; }
    Scene GetScene() const { return Scene{m_SceneHandle}; }
    int GetSiblingIndex() const;

    // Components ---------------------------------------------------------------------------------
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    // Attaches a component made elsewhere (a template copy, a factory).
    Component* AttachComponent(std::unique_ptr<Component> component);
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    // This object first, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // This object first, then its parents.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // Same as Destroy(component).
    void RemoveComponent(Component* component) { Destroy(component); }
    size_t ComponentCount() const { return m_Components.size(); }
    Component* ComponentAt(size_t index) const { return m_Components[index].get(); }

    // Messages ---------------------------------------------------------------------------------
    // Calls OnMessage(name, arg) on every component of this object; returns whether one handled
    // it. With RequireReceiver, no handler is an error line in the log.
    bool SendMessage(std::string_view name, const MessageArg& arg = {},
        MessageOptions options = MessageOptions::RequireReceiver);

private:
    friend class Engine;
    friend class Transform;

    SceneObject(std::string name, bool isTemplate, bool withTransform);

    template <class T>
    T* ReplaceTransform();
    bool SetParentObject(SceneObject* parent);
    void SetSiblingIndex(int index);
    void RefreshActiveInHierarchy();
    void SetSceneHandle(int handle);
    static SceneObject* CloneTree(const SceneObject& original, SceneObject* parent, int sceneHandle,
        RefRemap& remap, std::vector<Component*>& copies);

    std::string m_Name;
    std::string m_Tag = "Untagged";
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = true;
    bool m_IsTemplate = false;
    bool m_DestroyRequested = false;
    bool m_DestroyHooksRan = false;
    int m_SceneHandle = 0;
    size_t m_StoreIndex = 0;
    Transform* m_Transform = nullptr;
    SceneObject* m_Parent = nullptr;
    std::vector<SceneObject*> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components; // the transform first
};

// Template definitions --------------------------------------------------------------------------

template <class T>
T* SceneObject::ReplaceTransform()
{
    if (T* existing = dynamic_cast<T*>(m_Transform)) {
        return existing;
    }
    auto replacement = std::make_unique<T>();
    replacement->SetLocalPosition(m_Transform->GetLocalPosition());
    replacement->SetLocalRotation(m_Transform->GetLocalRotation());
    replacement->SetLocalScale(m_Transform->GetLocalScale());
    T* result = replacement.get();
    replacement->m_Object = this;
    // Transforms have no hooks and are not in the engine's lists, so the old one just goes.
    m_Components.front() = std::move(replacement);
    m_Transform = result;
    return result;
}

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args)
{
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes component types");
    if constexpr (std::is_base_of_v<Transform, T>) {
        return ReplaceTransform<T>();
    } else {
        return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
}

template <class T>
T* SceneObject::GetComponent() const
{
    for (const auto& component : m_Components) {
        if (T* match = dynamic_cast<T*>(component.get())) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const
{
    for (const auto& component : m_Components) {
        if (T* match = dynamic_cast<T*>(component.get())) {
            out.push_back(match);
        }
    }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    if (!includeInactive && !m_ActiveInHierarchy) {
        return nullptr;
    }
    if (T* own = GetComponent<T>()) {
        return own;
    }
    for (const SceneObject* child : m_Children) {
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const
{
    if (!includeInactive && !m_ActiveInHierarchy) {
        return;
    }
    GetComponents<T>(out);
    for (const SceneObject* child : m_Children) {
        child->GetComponentsInChildren<T>(out, includeInactive);
    }
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const
{
    for (const SceneObject* object = this; object; object = object->m_Parent) {
        if (!includeInactive && !object->m_ActiveInHierarchy) {
            continue;
        }
        if (T* found = object->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* SceneObject::Instantiate(const T* originalComponent, Transform* parent)
{
    if (!originalComponent || !originalComponent->GetSceneObject()) {
        return nullptr;
    }
    const SceneObject* source = originalComponent->GetSceneObject();
    SceneObject* copy = Instantiate(source, parent);
    if (!copy) {
        return nullptr;
    }
    // The copy keeps the component order, so the same position holds the copied component.
    for (size_t i = 0; i < source->m_Components.size(); ++i) {
        if (source->m_Components[i].get() == originalComponent) {
            return static_cast<T*>(copy->m_Components[i].get());
        }
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const
{
    return m_Object ? m_Object->GetComponent<T>() : nullptr;
}

template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const
{
    return m_Object ? m_Object->GetComponentInChildren<T>(includeInactive) : nullptr;
}

template <class T>
T* Component::GetComponentInParent() const
{
    return m_Object ? m_Object->GetComponentInParent<T>() : nullptr;
}

} // namespace engine
