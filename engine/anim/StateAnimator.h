#pragma once

#include "engine/anim/AnimationModule.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/PoseBinder.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// Plays the states of an AnimatorController on its object and the object's children: in every
// layer at most one state, each playing its clip. A state's normalised time runs by the frame's
// game time × the animator's speed × the state's speed ÷ the clip's length; a looping clip (wrap
// mode Loop) starts its pose over at every whole number, any other holds its last pose past 1.
//
// Bad input: playing a state that does not exist (or a layer that does not), or playing without
// a controller, does nothing and writes one log line.
class StateAnimator : public Cloneable<StateAnimator, AnimatedComponent> {
public:
    // What a layer is playing.
    struct StateInfo {
        std::string_view name; // empty: the layer plays no state
        float normalizedTime = 0.0f;
        float length = 0.0f;   // of the state's clip, seconds
        bool loop = false;
    };

    // Controller ------------------------------------------------------------------------------------

    // Every layer enters its default state at normalised time 0; null leaves the animator empty.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* GetController() const { return m_Controller.get(); }
    // The controller's clips (name, length, frame rate), in its order; empty without a controller.
    std::span<const std::shared_ptr<const AnimationClip>> Clips() const;

    // Playback --------------------------------------------------------------------------------------

    // Plays the state on the first layer that has it. A state that its layer is already playing
    // goes on where it is; any other starts at normalised time 0. Returns whether it played.
    bool Play(std::string_view state);
    // Plays the state on the given layer (-1: the first layer that has it) from normalisedTime,
    // also when the layer is already playing it. The pose at that time shows in this frame's
    // animation step, before any advance.
    bool Play(std::string_view state, int layer, float normalizedTime);

    // Multiplies every layer's advance; 0 freezes the pose where it is.
    float Speed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }

    StateInfo CurrentState(int layer = 0) const;
    bool HasState(std::string_view state, int layer = -1) const;
    int LayerCount() const { return static_cast<int>(m_Layers.size()); }
    // Starts at the controller's layer weight; layer 0 is always written whole.
    float LayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // Writes the pose of the current states now, without advancing them; also on an inactive
    // object.
    void Sample();

    // Advances the layers, then writes their pose. Allocates nothing.
    void StepAnimation(float deltaTime) override;

private:
    struct LayerRun {
        int state = -1;
        float normalizedTime = 0.0f;
        bool startedThisFrame = false;
        float weight = 1.0f;
    };

    const AnimatorState* StateOf(const LayerRun& run, size_t layer) const;
    void WritePose();

    std::shared_ptr<const AnimatorController> m_Controller;
    std::vector<LayerRun> m_Layers;
    std::vector<std::vector<PoseBinder::CurveTarget>> m_ClipTargets; // per clip of the controller
    PoseBinder m_Binder;
    float m_Speed = 1.0f;
};

} // namespace engine
