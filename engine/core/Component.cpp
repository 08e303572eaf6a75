/*
 * Answers questions about a component's object and hands the component's routines to the running
 * engine.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"

namespace engine {

// The object pointer, hook flags and update index keep their defaults, so the copy starts out
// unattached.
Component::Component(const Component& other)
    : Object(other)
    , m_Enabled(other.m_Enabled)
{
}

Component::~Component() = default;

Transform* Component::GetTransform() const
{
    return m_Object ? m_Object->GetTransform() : nullptr;
}

bool Component::IsActiveAndEnabled() const
{
    return m_Enabled && m_Object && m_Object->IsActiveInHierarchy();
}

void Component::StartRoutine(Routine routine)
{
    // Release gives up the routine's ownership, so a handle the engine doesn't get must be
    // destroyed here.
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return;
    }
    if (!m_Object || m_Object->IsTemplate()) {
        handle.destroy();
        return;
    }
    Engine::Get().AddRoutine(handle, this);
}

void Component::StopAllRoutines()
{
    Engine::Get().StopRoutines(this);
}

} // namespace engine
