#pragma once

#include "engine/core/Message.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class RefRemap;

// A behaviour attached to a scene object. The engine calls its hooks in the frame order written at
// Engine::Step (engine/core/Engine.h); a hook may create and destroy objects (destruction is
// deferred to the end of the frame) and start routines.
//
// Errors: nothing a game's code throws ends the game or leaves the frame half done. An exception
// out of a hook (OnCreate, OnStart, OnUpdate, OnDestroy, OnMessage), a system step, an event
// handler or a scene builder is one log line naming the hook, the component's class and its object
// (or the system, the event, the scene) and the error; the frame goes on with the next component,
// system or handler. The hook counts as run: a failed OnCreate still gets its OnDestroy, a failed
// OnStart is not retried, and a scene whose builder failed loads with what it built. Counters and
// walk guards are held by scopes, so nothing stays half raised. Frame routines, tweens and tasks
// log what their bodies throw in the same way. A run ends, with a non-zero code, only at a decided
// exit (a missing "ManagerObject" template) or when an error of the engine or the platform itself
// escapes a frame, which the programs' frame loop writes as one line.
class Component : public Object {
public:
    Component() = default;
    // A copy (template instantiation) belongs to no object until it is attached; its hooks run anew.
    Component(const Component& other);
    ~Component() override;

    SceneObject* GetSceneObject() const { return m_Object; }
    Transform* GetTransform() const;

    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    // Enabled, on an object that is active in its hierarchy.
    bool IsActiveAndEnabled() const;

    // Component look-ups on this component's object (see SceneObject).
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Starts a frame routine owned by this component. It runs at once up to its first wait and
    // then resumes in the frame's routine step; it ends with the component, and when the
    // component's object is inactive at the moment it would resume.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    // Copies this component, fields included, for template instantiation.
    virtual std::unique_ptr<Component> Clone() const = 0;

    // Hooks ---------------------------------------------------------------------------------

    // Runs once when the component is added, or when its scene is built (before the scene-loaded
    // event), or on its first activation when its object was inactive. May look up other
    // components, create objects and start routines.
    virtual void OnCreate() {}
    // Runs once, before the component's first per-frame step, in the frame's start step.
    virtual void OnStart() {}
    // Runs every frame while enabled on an active object, after the start step.
    virtual void OnUpdate() {}
    // Runs once when the component is removed, with its object or alone, at the end of a frame or
    // when its scene goes. Only for components whose creation hook ran.
    virtual void OnDestroy() {}
    // Handles a named message; returns whether it did.
    virtual bool OnMessage(std::string_view /*name*/, const MessageArg& /*arg*/) { return false; }
    // After a template copy: point references into the copied hierarchy at the copies.
    virtual void RemapRefs(const RefRemap& /*remap*/) {}

private:
    friend class SceneObject;
    friend class Engine;

    // Runs one of the hooks above; what it throws stays here, as one log line. Free of cost while
    // nothing throws.
    void RunHook(void (Component::*hook)(), std::string_view name)
    {
        try {
            (this->*hook)();
        } catch (...) {
            LogFailedHook(name);
        }
    }
    // Inside a catch block: the line for a hook of this component that threw.
    void LogFailedHook(std::string_view hook) const;

    SceneObject* m_Object = nullptr;
    bool m_Enabled = true;
    bool m_Created = false;
    bool m_Started = false;
    bool m_DestroyRequested = false;
    bool m_DestroyHookRan = false;
    int m_UpdateIndex = -1; // position in the engine's creation-order list, -1 when not listed
};

// Gives a component class its Clone by copy construction:
//   class Spinner : public engine::Cloneable<Spinner> { ... };
//   class SlideIn : public engine::Cloneable<SlideIn, Transition> { ... };
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// Maps the objects and components of a copied template to their copies.
class RefRemap {
public:
    void Add(const Object* original, Object* copy) { m_Pairs.push_back({original, copy}); }
    Object* Find(const Object* original) const
    {
        for (const auto& pair : m_Pairs) {
            if (pair.original == original) {
                return pair.copy;
            }
        }
        return nullptr;
    }
    // Points ref at the copy of its target when the target was part of the copied hierarchy.
    template <class T>
    void Remap(Ref<T>& ref) const
    {
        if (Object* copy = Find(ref.Get())) {
            ref = static_cast<T*>(copy);
        }
    }

private:
    struct Pair {
        const Object* original;
        Object* copy;
    };
    std::vector<Pair> m_Pairs;
};

} // namespace engine

// The transform and the scene object complete the component's templates.
#include "engine/core/Transform.h"
