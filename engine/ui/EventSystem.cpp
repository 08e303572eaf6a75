/*
 * Forwards to the UI module, which keeps the list that OnCreate and OnDestroy change. Current
 * gives null without an engine or module, and RaycastAll uses only the event's position.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiModule.h"

namespace engine {

EventSystem* EventSystem::Current()
{
    Engine* engine = Engine::Current();
    const UiModule* module = engine ? engine->FindModule<UiModule>() : nullptr;
    return module ? module->CurrentEventSystem() : nullptr;
}

void EventSystem::RaycastAll(const PointerEvent& event, std::vector<UiHit>& out) const
{
    UiModule::Of().RaycastAll(event.position, out);
}

void EventSystem::OnCreate()
{
    UiModule::Of().Add(this);
}

void EventSystem::OnDestroy()
{
    UiModule::Of().Remove(this);
}

} // namespace engine
