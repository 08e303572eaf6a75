/*
 * Builds the clips and layered states an animator plays, either call by call or in one go from
 * JSON. States hold clips by index, so a clip must be added before a state can name it, and
 * replacing a clip keeps its position. The building methods log and refuse bad input, while
 * FromJson fails the whole load. m_DefaultChosen runs parallel to m_Layers and separates a start
 * state picked on purpose from the automatic one.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/core/Log.h"

#include <cmath>

namespace engine {

AnimatorController::AnimatorController()
{
    // Gives AddState and SetDefaultState a layer to work on when their layer argument is left at
    // 0.
    AddLayer("Base");
}

int AnimatorController::AddClip(std::shared_ptr<const AnimationClip> clip)
{
    if (!clip) {
        Log::Write("AnimatorController: AddClip was given no clip");
        return -1;
    }
    const int existing = FindClip(clip->Name());
    if (existing >= 0) {
        // The index stays the same, so states that already hold it play the new clip.
        m_Clips[static_cast<size_t>(existing)] = std::move(clip);
        return existing;
    }
    m_Clips.push_back(std::move(clip));
    return static_cast<int>(m_Clips.size() - 1);
}

int AnimatorController::AddLayer(std::string name, float weight)
{
    AnimatorLayer layer;
    layer.name = std::move(name);
    layer.weight = weight;
    m_Layers.push_back(std::move(layer));
    // Must grow together with m_Layers, since both are indexed by the layer number.
    m_DefaultChosen.push_back(false);
    return static_cast<int>(m_Layers.size() - 1);
}

bool AnimatorController::AddState(std::string name, std::string_view clipName, float speed, int layer)
{
    if (layer < 0 || static_cast<size_t>(layer) >= m_Layers.size()) {
        Log::Format("AnimatorController: state \"{0}\": there is no layer {1}", name, layer);
        return false;
    }
    const int clip = FindClip(clipName);
    if (clip < 0) {
        Log::Format("AnimatorController: state \"{0}\": there is no clip \"{1}\"", name, clipName);
        return false;
    }
    if (FindState(name, layer) >= 0) {
        Log::Format("AnimatorController: layer {0} already has a state \"{1}\"", layer, name);
        return false;
    }
    AnimatorLayer& target = m_Layers[static_cast<size_t>(layer)];
    target.states.push_back({std::move(name), clip, speed});
    // A defaultState of -1 can mean that no state was added yet or that SetDefaultState was given
    // an empty name. The flag tells the two apart, so a layer told to start in no state stays that
    // way when states are added.
    if (!m_DefaultChosen[static_cast<size_t>(layer)] && target.defaultState < 0) {
        target.defaultState = 0;
    }
    return true;
}

bool AnimatorController::SetDefaultState(std::string_view name, int layer)
{
    const int state = name.empty() ? -1 : FindState(name, layer);
    // A state of -1 passes only for an empty name on an existing layer. With one layer, "Idle" on
    // layer 9 is refused because FindState returns -1 there; an empty name on layer 9 is refused
    // by the range check.
    if (state < 0 && (!name.empty() || layer < 0 || static_cast<size_t>(layer) >= m_Layers.size())) {
        Log::Format("AnimatorController: layer {0} has no state \"{1}\" to start in", layer, name);
        return false;
    }
    m_Layers[static_cast<size_t>(layer)].defaultState = state;
    m_DefaultChosen[static_cast<size_t>(layer)] = true;
    return true;
}

int AnimatorController::FindClip(std::string_view name) const
{
    for (size_t i = 0; i < m_Clips.size(); ++i) {
        if (m_Clips[i]->Name() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::FindState(std::string_view name, int layer) const
{
    if (layer < 0 || static_cast<size_t>(layer) >= m_Layers.size()) {
        return -1;
    }
    const auto& states = m_Layers[static_cast<size_t>(layer)].states;
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::FindLayerOf(std::string_view stateName) const
{
    // Names are unique only within a layer, so the lowest layer wins when several share one.
    for (size_t layer = 0; layer < m_Layers.size(); ++layer) {
        if (FindState(stateName, static_cast<int>(layer)) >= 0) {
            return static_cast<int>(layer);
        }
    }
    return -1;
}

AnimatorController AnimatorController::FromJson(const JsonReader& root)
{
    root.RequireObject();
    AnimatorController controller;
    for (const JsonReader& node : root.Array("clips")) {
        std::shared_ptr<const AnimationClip> clip = ReadClipReference(node);
        // AddClip would replace the earlier clip without a word; in an asset a repeated name fails
        // the load instead.
        if (controller.FindClip(clip->Name()) >= 0) {
            node.Fail({}, "a second clip named \"" + clip->Name() + "\"");
        }
        controller.m_Clips.push_back(std::move(clip));
    }

    const std::vector<JsonReader> layers = root.Array("layers");
    if (layers.empty()) {
        root.Fail("layers", "at least one layer is needed");
    }
    // Drops the constructor's "Base" layer so that the file's first layer becomes layer 0.
    controller.m_Layers.clear();
    controller.m_DefaultChosen.clear();
    for (const JsonReader& node : layers) {
        node.RequireObject();
        const float weight = node.Float("weight", 1.0f);
        if (!std::isfinite(weight)) {
            node.Fail("weight", "expected a finite number");
        }
        const int layer = controller.AddLayer(node.String("name", "Layer"), weight);
        for (const JsonReader& stateNode : node.Array("states")) {
            stateNode.RequireObject();
            std::string name = stateNode.String("name");
            const std::string clipName = stateNode.String("clip");
            const float speed = stateNode.Float("speed", 1.0f);
            const int clip = controller.FindClip(clipName);
            if (clip < 0) {
                stateNode.Fail("clip", "no clip \"" + clipName + "\" in clips");
            }
            if (controller.FindState(name, layer) >= 0) {
                stateNode.Fail("name", "a second state named \"" + name + "\" in this layer");
            }
            // Clip and name were checked above, so the state goes in directly, without AddState's
            // own checks and default handling.
            controller.m_Layers[static_cast<size_t>(layer)].states.push_back({std::move(name), clip, speed});
        }
        AnimatorLayer& built = controller.m_Layers[static_cast<size_t>(layer)];
        if (node.Has("defaultState")) {
            const std::string name = node.String("defaultState");
            // Looked up only after the layer's states are in, or FindState would find nothing.
            built.defaultState = name.empty() ? -1 : controller.FindState(name, layer);
            if (built.defaultState < 0 && !name.empty()) {
                node.Fail("defaultState", "no state \"" + name + "\" in this layer");
            }
            controller.m_DefaultChosen[static_cast<size_t>(layer)] = true;
        } else {
            // The flag stays false, so a layer without states still takes its first one from a
            // later AddState as default.
            built.defaultState = built.states.empty() ? -1 : 0;
        }
    }
    return controller;
}

} // namespace engine
