#pragma once

#include "engine/core/Engine.h"

#include <vector>

namespace engine {

// Base of the two players. Their frame work runs in the animation step, which the module places
// at Phase::LateFrame: after every component's per-frame step, after the tweens and the deferred
// destruction, before the UI layout, the bend deformers and rendering. So a component that sets a clip's time by hand in its
// per-frame step sees the pose follow in the same frame whatever the creation order, and what is
// rendered is the pose of this frame.
class AnimatedComponent : public Component {
public:
    AnimatedComponent() = default;
    // A copy is listed for the animation step when its own creation hook runs.
    AnimatedComponent(const AnimatedComponent& other)
        : Component(other)
    {
    }

    // Runs once when the component is added or its scene is built: lists it for the animation step.
    void OnCreate() override;

    // Runs in the frame's animation step while the component is enabled on an active object, with
    // the frame's game-time delta (scaled). Advances the playing clips and writes the pose; may
    // not create or destroy objects.
    virtual void StepAnimation(float deltaTime) = 0;
};

// The animation step of one engine: the players in creation order.
class AnimationModule : public EngineModule {
public:
    AnimationModule();
    ~AnimationModule() override;

    void Add(AnimatedComponent* component);
    // The step itself; the engine runs it at Phase::LateFrame.
    void Step();

    size_t ListedCount() const { return m_Components.size(); }

private:
    Engine* m_Engine;
    int m_SystemId = 0;
    // Weak: a destroyed player reads as null and is dropped at the next step.
    std::vector<Ref<AnimatedComponent>> m_Components;
};

} // namespace engine
