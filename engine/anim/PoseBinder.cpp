/*
 * Collects weighted curve values per property and writes them to components in one go. Bind gives
 * each pair of path and property a slot, shared by the clips bound here, so their contributions
 * meet in the same sums. AddBlend and AddAdditive fill those sums; Apply mixes them over a base
 * value, writes the result and empties them. A component is looked up on first use and remembered
 * through a weak reference.
 */
#include "engine/anim/PoseBinder.h"

#include "engine/anim/AnimatedProperties.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <iterator>

namespace engine {

SceneObject* FindByPath(SceneObject& root, std::string_view path)
{
    SceneObject* object = &root;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        SceneObject* next = nullptr;
        // Takes the first living child of that name and never backtracks: for "A/B" with two
        // children named "A", only the first is searched for "B".
        for (SceneObject* child : object->Children()) {
            if (child->GetName() == name && !child->IsDestroyRequested()) {
                next = child;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        object = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return object;
}

PoseBinder::PoseBinder(const PoseBinder& other)
    : m_Slots(other.m_Slots)
    , m_Pose(other.m_Pose)
{
    for (Slot& slot : m_Slots) {
        // The remembered component belongs to the source's object; without the reset, a copied
        // player would animate the original.
        slot.target.Reset();
        slot.reportedMissing = false;
        slot.touched = 0;
        std::fill(std::begin(slot.drivenInPose), std::end(slot.drivenInPose), 0u);
    }
}

PoseBinder& PoseBinder::operator=(const PoseBinder& other)
{
    if (this != &other) {
        // Goes through the copy constructor to get the same resets. Self-assignment is skipped,
        // which keeps the resolved targets.
        PoseBinder copy(other);
        m_Slots = std::move(copy.m_Slots);
        m_Pose = copy.m_Pose;
    }
    return *this;
}

void PoseBinder::Bind(const AnimationClip& clip, std::vector<CurveTarget>& out)
{
    out.clear();
    out.reserve(clip.Curves().size());
    for (const ClipCurve& curve : clip.Curves()) {
        int found = -1;
        for (size_t i = 0; i < m_Slots.size(); ++i) {
            if (m_Slots[i].property == curve.address.property && m_Slots[i].path == curve.path) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0) {
            Slot slot;
            slot.path = curve.path;
            slot.property = curve.address.property;
            m_Slots.push_back(std::move(slot));
            found = static_cast<int>(m_Slots.size() - 1);
        }
        // One entry per curve, in curve order. Two curves for channels 0 and 1 of one property and
        // path share a slot, such as {0, 0} and {0, 1}.
        out.push_back({found, curve.address.channel});
    }
}

void PoseBinder::AddBlend(CurveTarget target, float value, float weight)
{
    if (target.slot < 0) {
        return;
    }
    Slot& slot = m_Slots[static_cast<size_t>(target.slot)];
    // Only sums here; Apply divides by the total weight once every state has been added.
    slot.blend[target.channel] += value * weight;
    slot.weight[target.channel] += weight;
    slot.touched |= static_cast<uint8_t>(1u << target.channel);
}

void PoseBinder::AddAdditive(CurveTarget target, float delta, float weight)
{
    if (target.slot < 0) {
        return;
    }
    Slot& slot = m_Slots[static_cast<size_t>(target.slot)];
    // Leaves the weight sum alone, so additive changes do not dilute the blending states.
    slot.additive[target.channel] += delta * weight;
    slot.touched |= static_cast<uint8_t>(1u << target.channel);
}

Component* PoseBinder::Resolve(SceneObject& root, Slot& slot, std::string_view owner)
{
    const AnimatedProperties::Property& property = AnimatedProperties::At(slot.property);
    SceneObject* object = FindByPath(root, slot.path);
    Component* component = object ? property.find(*object) : nullptr;
    if (!component) {
        // Once per slot: a missing child is a designer's mistake, not news every frame.
        if (!slot.reportedMissing) {
            slot.reportedMissing = true;
            if (!object) {
                Log::Format("{0} on \"{1}\": no object at path \"{2}\" for {3}", owner, root.GetName(), slot.path,
                    property.name);
            } else {
                const std::string where = slot.path.empty() ? std::string("the object itself") : "\"" + slot.path + "\"";
                Log::Format("{0} on \"{1}\": {2} has no component that holds {3}", owner, root.GetName(), where,
                    property.name);
            }
        }
        return nullptr;
    }
    // Only success is remembered. A missing target is searched for again at each Apply, so one
    // that appears later is picked up.
    slot.target = component;
    return component;
}

void PoseBinder::Apply(SceneObject& root, float layerWeight, std::string_view owner)
{
    for (Slot& slot : m_Slots) {
        if (!slot.touched) {
            continue;
        }
        Component* component = slot.target.Get();
        if (!component) {
            component = Resolve(root, slot, owner);
        }
        if (component) {
            const AnimatedProperties::Property& property = AnimatedProperties::At(slot.property);
            // The setter takes all four channels, so those without a curve are written back as
            // read.
            const glm::vec4 current = property.get(*component);
            glm::vec4 value = current;
            for (int c = 0; c < 4; ++c) {
                if (!(slot.touched & (1u << c))) {
                    continue;
                }
                const bool lowerLayerWrote = slot.drivenInPose[c] == m_Pose;
                // The rest value is read again only if the channel was not driven in the previous
                // pose: at pose 7, a channel last driven in 6 keeps it, one last driven in 5 does
                // not. Reading it every time would take in our own output: value 10 at weight 0.5
                // over rest 0 must stay 5, not creep to 7.5.
                if (!lowerLayerWrote && slot.drivenInPose[c] + 1 != m_Pose) {
                    slot.rest[c] = current[c];
                }
                const float base = lowerLayerWrote ? current[c] : slot.rest[c];
                const float w = slot.weight[c];
                float mixed = base;
                // From a total weight of 1 up this is an average: 10 and 20 at weight 1 each give
                // 30 / 2 = 15. Below 1 the base fills the remainder: 10 at 0.25 over base 2 gives
                // 2.5 + 1.5 = 4.
                if (w >= 1.0f) {
                    mixed = slot.blend[c] / w;
                } else if (w > 0.0f) {
                    mixed = slot.blend[c] + (1.0f - w) * base;
                }
                mixed += slot.additive[c];
                // A whole layer writes its value exactly, not through a mix that could round it.
                value[c] = layerWeight >= 1.0f ? mixed : base + (mixed - base) * layerWeight;
                // Tells a later Apply in this pose to mix over the value just written instead of
                // the rest value.
                slot.drivenInPose[c] = m_Pose;
            }
            property.set(*component, value);
        }
        // Emptied even when no component was found, or the sums would pile up into the next Apply.
        slot.touched = 0;
        slot.blend = glm::vec4(0.0f);
        slot.weight = glm::vec4(0.0f);
        slot.additive = glm::vec4(0.0f);
    }
}

// Discards collected contributions without writing them; rest values and resolved components stay.
void PoseBinder::Clear()
{
    for (Slot& slot : m_Slots) {
        slot.touched = 0;
        slot.blend = glm::vec4(0.0f);
        slot.weight = glm::vec4(0.0f);
        slot.additive = glm::vec4(0.0f);
    }
}

} // namespace engine
