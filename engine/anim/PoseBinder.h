#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/core/Ref.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class SceneObject;

// The players' shared machinery: where each animated value lives and how the contributions of
// several clips to it combine. Used by ClipPlayer and StateAnimator; not a game-facing type.
//
// A slot is one property of one object, found by path from the player's object. Slots are made
// when clips are added (that allocates); each frame then adds contributions and writes the touched
// slots, which allocates nothing. The component behind a slot is looked up by path the first time
// and again whenever the one found before has gone.
class PoseBinder {
public:
    // Where a clip curve's contributions go: a slot and a channel, or no slot for a curve that
    // cannot be bound.
    struct CurveTarget {
        int slot = -1;
        int channel = 0;
    };

    PoseBinder() = default;
    // A copy (a template instantiation) finds its components anew under its own object.
    PoseBinder(const PoseBinder& other);
    PoseBinder& operator=(const PoseBinder& other);

    // The targets of every curve of the clip, in the clip's curve order.
    void Bind(const AnimationClip& clip, std::vector<CurveTarget>& out);

    // Starts one pose: one or more Apply calls (one per layer) that together make the pose.
    void BeginPose() { ++m_Pose; }

    // Contributions to the next Apply. Blend contributions are averaged by weight where their
    // weights add up to 1 or more and mixed with the base value where they add up to less;
    // additive ones are added on top.
    void AddBlend(CurveTarget target, float value, float weight);
    void AddAdditive(CurveTarget target, float delta, float weight);

    // Writes every slot that got a contribution and clears them. layerWeight mixes the result with
    // the base value (1: the result alone). The base value is what an earlier Apply of this pose
    // wrote (a lower layer) or else the property's rest value: the value it had when the binder
    // began to drive it, after a pose that left it alone. So weights under 1 and additive clips
    // give the same pose every frame instead of creeping from the last one. owner names the player
    // in the one log line written for a target that cannot be found.
    void Apply(SceneObject& root, float layerWeight, std::string_view owner);
    // Drops this frame's contributions without writing them.
    void Clear();

    size_t SlotCount() const { return m_Slots.size(); }

private:
    struct Slot {
        std::string path;
        int property = -1;
        Ref<Component> target;
        bool reportedMissing = false;
        uint8_t touched = 0; // one bit per channel
        // Per channel, as layers may drive different channels of one property.
        uint32_t drivenInPose[4] = {0, 0, 0, 0}; // the last pose that wrote the channel
        glm::vec4 rest{0.0f};
        glm::vec4 blend{0.0f};
        glm::vec4 weight{0.0f};
        glm::vec4 additive{0.0f};
    };

    Component* Resolve(SceneObject& root, Slot& slot, std::string_view owner);

    std::vector<Slot> m_Slots;
    uint32_t m_Pose = 1;
};

// The object at path below root ("" is root itself), by child names, or null. Allocates nothing.
SceneObject* FindByPath(SceneObject& root, std::string_view path);

} // namespace engine
