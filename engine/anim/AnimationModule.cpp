/*
 * Steps the listed animation players once per frame: each player lists itself on creation, and the
 * engine calls Step through a system that lives as long as the module.
 */
#include "engine/anim/AnimationModule.h"

#include "engine/core/Time.h"

namespace engine {

void AnimatedComponent::OnCreate()
{
    Engine::Get().GetModule<AnimationModule>().Add(this);
}

AnimationModule::AnimationModule()
    : m_Engine(&Engine::Get())
{
    m_SystemId = m_Engine->AddSystem(Phase::LateFrame, [this] { Step(); }, "animation");
}

AnimationModule::~AnimationModule()
{
    // The system's callback captures this, so it must not outlive the module.
    m_Engine->RemoveSystem(m_SystemId);
}

void AnimationModule::Add(AnimatedComponent* component)
{
    m_Components.emplace_back(component);
}

void AnimationModule::Step()
{
    // Erasing keeps the remaining players in creation order.
    std::erase_if(m_Components, [](const Ref<AnimatedComponent>& ref) { return !ref; });
    const float delta = static_cast<float>(m_Engine->GetTime().gameDelta);
    // By index: a step may not add players, but the list must survive one that tries.
    for (size_t i = 0; i < m_Components.size(); ++i) {
        AnimatedComponent* component = m_Components[i].Get();
        if (component && component->IsActiveAndEnabled()) {
            component->StepAnimation(delta);
        }
    }
}

} // namespace engine
