/*
 * Plays one state per controller layer and writes the result through the pose binder. Setting a
 * controller binds every clip once and builds one run per layer. Play only changes a run; the pose
 * follows when StepAnimation advances the runs or Sample writes them as they stand. Both end in
 * WritePose, which turns normalised time into clip seconds and applies the layers in ascending
 * order, each over what the lower ones wrote. Runs and clip targets share their indices with the
 * controller's layers and clips, so they are replaced together with it.
 */
#include "engine/anim/StateAnimator.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <cmath>

namespace engine {

namespace {

std::string_view OwnerName(const Component& component)
{
    const SceneObject* object = component.GetSceneObject();
    return object ? std::string_view(object->GetName()) : std::string_view("(no object)");
}

} // namespace

void StateAnimator::SetController(std::shared_ptr<const AnimatorController> controller)
{
    m_Controller = std::move(controller);
    // Runs and targets hold indices that mean something only for the old controller, so they go
    // before the new one is bound.
    m_Layers.clear();
    m_ClipTargets.clear();
    m_Binder = PoseBinder();
    if (!m_Controller) {
        return;
    }
    const auto clips = m_Controller->Clips();
    m_ClipTargets.resize(clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        m_Binder.Bind(*clips[i], m_ClipTargets[i]);
    }
    for (const AnimatorLayer& layer : m_Controller->Layers()) {
        LayerRun run;
        run.state = layer.defaultState;
        // Keeps the first StepAnimation from advancing, so the default state shows at time 0
        // instead of one frame in.
        run.startedThisFrame = true;
        run.weight = layer.weight;
        m_Layers.push_back(run);
    }
}

std::span<const std::shared_ptr<const AnimationClip>> StateAnimator::Clips() const
{
    if (!m_Controller) {
        return {};
    }
    return m_Controller->Clips();
}

bool StateAnimator::Play(std::string_view state)
{
    if (!m_Controller) {
        Log::Format("StateAnimator on \"{0}\": no controller to play \"{1}\" from", OwnerName(*this), state);
        return false;
    }
    const int layer = m_Controller->FindLayerOf(state);
    if (layer < 0) {
        Log::Format("StateAnimator on \"{0}\": no state named \"{1}\"", OwnerName(*this), state);
        return false;
    }
    const int index = m_Controller->FindState(state, layer);
    LayerRun& run = m_Layers[static_cast<size_t>(layer)];
    if (run.state != index) {
        run.state = index;
        run.normalizedTime = 0.0f;
        run.startedThisFrame = true;
    }
    return true;
}

bool StateAnimator::Play(std::string_view state, int layer, float normalizedTime)
{
    if (!m_Controller) {
        Log::Format("StateAnimator on \"{0}\": no controller to play \"{1}\" from", OwnerName(*this), state);
        return false;
    }
    // -1 passes as the request to search; anything lower, or at or past the layer count, is
    // refused before it can index m_Layers.
    if (layer < -1 || layer >= LayerCount()) {
        Log::Format("StateAnimator on \"{0}\": no layer {1} to play \"{2}\" on", OwnerName(*this), layer, state);
        return false;
    }
    // A failed search skips FindState, so both kinds of miss arrive as index -1 and differ only in
    // the log line.
    const int target = layer < 0 ? m_Controller->FindLayerOf(state) : layer;
    const int index = target < 0 ? -1 : m_Controller->FindState(state, target);
    if (index < 0) {
        if (layer < 0) {
            Log::Format("StateAnimator on \"{0}\": no state named \"{1}\"", OwnerName(*this), state);
        } else {
            Log::Format("StateAnimator on \"{0}\": layer {1} has no state named \"{2}\"", OwnerName(*this), layer,
                state);
        }
        return false;
    }
    LayerRun& run = m_Layers[static_cast<size_t>(target)];
    run.state = index;
    run.normalizedTime = normalizedTime;
    run.startedThisFrame = true;
    return true;
}

// Null for a layer that plays nothing. The pointer leads into the controller's data, so don't keep
// it across SetController.
const AnimatorState* StateAnimator::StateOf(const LayerRun& run, size_t layer) const
{
    if (run.state < 0) {
        return nullptr;
    }
    return &m_Controller->Layers()[layer].states[static_cast<size_t>(run.state)];
}

StateAnimator::StateInfo StateAnimator::CurrentState(int layer) const
{
    if (layer < 0 || layer >= LayerCount()) {
        return {};
    }
    const LayerRun& run = m_Layers[static_cast<size_t>(layer)];
    const AnimatorState* state = StateOf(run, static_cast<size_t>(layer));
    if (!state) {
        return {};
    }
    const AnimationClip& clip = *m_Controller->Clips()[static_cast<size_t>(state->clip)];
    // The time is handed out unwrapped: 2.5 on a looping clip means halfway through its third
    // pass.
    return {state->name, run.normalizedTime, clip.Length(), clip.GetWrapMode() == WrapMode::Loop};
}

bool StateAnimator::HasState(std::string_view state, int layer) const
{
    if (!m_Controller) {
        return false;
    }
    return layer < 0 ? m_Controller->FindLayerOf(state) >= 0 : m_Controller->FindState(state, layer) >= 0;
}

float StateAnimator::LayerWeight(int layer) const
{
    if (layer < 0 || layer >= LayerCount()) {
        return 0.0f;
    }
    // Layer 0 reports 1 whatever its run holds, matching what WritePose uses.
    return layer == 0 ? 1.0f : m_Layers[static_cast<size_t>(layer)].weight;
}

void StateAnimator::SetLayerWeight(int layer, float weight)
{
    if (layer > 0 && layer < LayerCount()) {
        m_Layers[static_cast<size_t>(layer)].weight = weight;
    }
}

void StateAnimator::Sample()
{
    WritePose();
}

void StateAnimator::StepAnimation(float deltaTime)
{
    for (size_t i = 0; i < m_Layers.size(); ++i) {
        LayerRun& run = m_Layers[i];
        const AnimatorState* state = StateOf(run, i);
        if (!state) {
            continue;
        }
        // The flag is cleared here and not in Sample, so sampling in between doesn't use up the
        // frame that shows the starting pose.
        if (run.startedThisFrame) {
            run.startedThisFrame = false;
            continue;
        }
        const float length = m_Controller->Clips()[static_cast<size_t>(state->clip)]->Length();
        if (length > 0.0f) {
            // A step of 0.5 s on a 2 s clip with both speeds at 1 adds 0.25. A clip of length 0
            // has no such fraction and keeps its time.
            run.normalizedTime += deltaTime * m_Speed * state->speed / length;
        }
    }
    WritePose();
}

void StateAnimator::WritePose()
{
    SceneObject* root = GetSceneObject();
    if (!root || !m_Controller) {
        return;
    }
    // One BeginPose covers all layers, so a higher layer mixes with what the lower ones just
    // wrote.
    m_Binder.BeginPose();
    for (size_t i = 0; i < m_Layers.size(); ++i) {
        const LayerRun& run = m_Layers[i];
        const AnimatorState* state = StateOf(run, i);
        const float weight = i == 0 ? 1.0f : run.weight;
        // The negated comparison also skips a layer whose weight is NaN.
        if (!state || !(weight > 0.0f)) {
            continue;
        }
        const size_t clipIndex = static_cast<size_t>(state->clip);
        const AnimationClip& clip = *m_Controller->Clips()[clipIndex];
        const float length = clip.Length();
        float position = run.normalizedTime;
        if (clip.GetWrapMode() == WrapMode::Loop) {
            // Taking off the floor wraps both ways: 2.25 becomes 0.25 and -0.25 becomes 0.75.
            position -= std::floor(position);
        } else {
            position = position > 0.0f ? std::min(position, 1.0f) : 0.0f;
        }
        // An infinite time minus its own floor is NaN; such a layer shows the start of its clip.
        if (!std::isfinite(position)) {
            position = 0.0f;
        }
        const float time = position * length;
        const auto curves = clip.Curves();
        const auto& targets = m_ClipTargets[clipIndex];
        for (size_t c = 0; c < curves.size(); ++c) {
            // Bind filled the targets in curve order, so one index serves both. The layer's weight
            // comes in at Apply, not here.
            m_Binder.AddBlend(targets[c], curves[c].curve.Evaluate(time), 1.0f);
        }
        m_Binder.Apply(*root, weight, "StateAnimator");
    }
}

} // namespace engine
