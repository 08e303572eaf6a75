/*
 * Ties a component to its object and to the running engine. Without an object the transform is
 * null, the component counts as inactive, and a routine is dropped unrun; otherwise Engine takes
 * the routine over.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace engine {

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
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return;
    }
    // Release has handed the coroutine frame to this function, so it must be destroyed here when
    // the engine does not take it.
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

void Component::LogFailedHook(std::string_view hook) const
{
    // The class as written in the code, so the line says which of an object's components failed.
    const char* mangled = typeid(*this).name();
    // A status of 0 means the name was demangled; the buffer comes from malloc, hence std::free.
    // Otherwise the mangled name is logged.
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    const std::string_view object = m_Object ? std::string_view(m_Object->GetName()) : std::string_view("no object");
    Log::WriteCaught(Format("{0} of {1} on '{2}' failed", hook, status == 0 && demangled ? demangled.get() : mangled, object));
}

} // namespace engine
