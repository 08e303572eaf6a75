#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/core/Json.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A state of a StateAnimator's layer: a name and the one clip it plays.
struct AnimatorState {
    std::string name;
    int clip = -1;       // index into the controller's clips
    float speed = 1.0f;  // multiplies the animator's speed for this state
};

// A layer holds states; at most one of them plays at a time. Layers are written in order, each
// over the ones before it, mixed by its weight (layer 0 is always written whole).
struct AnimatorLayer {
    std::string name;
    float weight = 1.0f;
    std::vector<AnimatorState> states;
    int defaultState = -1; // entered when the animator gets the controller; -1: none
};

// The data a StateAnimator plays: its clips, and layers of states that play them. Built once and
// shared unchanged by every animator that uses it: std::shared_ptr<const AnimatorController>.
//
// JSON asset (Resources::Load<AnimatorController>("Anim/Intro")):
//   { "clips": [ "Anim/Start", { ...a clip written inline, as in AnimationClip... } ],
//     "layers": [ { "name": "Base", "weight": 1,        optional
//                   "defaultState": "Idle",             optional; the first state by default, "" for none
//                   "states": [ { "name": "Start", "clip": "Start", "speed": 1 } ] } ] }
// A string in "clips" is the path of a clip asset. A state's "clip" names a clip of the list.
class AnimatorController {
public:
    // Starts with one layer, "Base".
    AnimatorController();

    // Adds a clip (its name is how states name it) and returns its index; a clip of the same
    // name is replaced. A null clip is refused with a log line and gives -1.
    int AddClip(std::shared_ptr<const AnimationClip> clip);
    int AddLayer(std::string name, float weight = 1.0f);
    // Adds a state playing the named clip to a layer. Refused, with a log line, for a missing
    // clip or layer or a name the layer already has. The layer's first state is its default
    // state until SetDefaultState names another.
    bool AddState(std::string name, std::string_view clipName, float speed = 1.0f, int layer = 0);
    // An empty name: the layer starts in no state.
    bool SetDefaultState(std::string_view name, int layer = 0);

    std::span<const std::shared_ptr<const AnimationClip>> Clips() const { return m_Clips; }
    std::span<const AnimatorLayer> Layers() const { return m_Layers; }
    int FindClip(std::string_view name) const;
    // The state's index in the layer, or -1.
    int FindState(std::string_view name, int layer) const;
    // The first layer that has a state of that name, or -1.
    int FindLayerOf(std::string_view stateName) const;

    // Throws AssetError naming the file and field.
    static AnimatorController FromJson(const JsonReader& root);

private:
    std::vector<std::shared_ptr<const AnimationClip>> m_Clips;
    std::vector<AnimatorLayer> m_Layers;
    std::vector<bool> m_DefaultChosen; // per layer: SetDefaultState was called
};

} // namespace engine
