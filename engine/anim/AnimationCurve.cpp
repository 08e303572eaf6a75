/*
 * Keeps keys sorted by strictly increasing time and interpolates between them. Keys enter through
 * AddKey, which holds that order; the binary search in Evaluate and the division in SmoothTangent
 * depend on it. Tangents are computed on request and stored, so adding a key later does not update
 * those of its neighbours.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys)
{
    m_Keys.reserve(keys.size());
    for (const Keyframe& key : keys) {
        AddKey(key);
    }
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1)
{
    return AnimationCurve({{t0, v0}, {t1, v1}});
}

AnimationCurve AnimationCurve::Smooth(std::initializer_list<std::pair<float, float>> points)
{
    AnimationCurve curve;
    for (const auto& [time, value] : points) {
        curve.AddKey({time, value, 0.0f, 0.0f, Interpolation::Smooth});
    }
    // Runs after the loop because an inner slope needs the key on each side.
    curve.SmoothTangents();
    return curve;
}

void AnimationCurve::AddKey(const Keyframe& key)
{
    const auto at = std::lower_bound(m_Keys.begin(), m_Keys.end(), key.time,
        [](const Keyframe& k, float time) { return k.time < time; });
    // The match is exact: times that differ at all stay two keys.
    if (at != m_Keys.end() && at->time == key.time) {
        *at = key;
    } else {
        m_Keys.insert(at, key);
    }
}

void AnimationCurve::SmoothTangent(size_t index)
{
    if (index >= m_Keys.size()) {
        return;
    }
    float slope = 0.0f;
    if (index > 0 && index + 1 < m_Keys.size()) {
        const Keyframe& before = m_Keys[index - 1];
        const Keyframe& after = m_Keys[index + 1];
        // Times differ strictly, so the divisor is above 0. Keys (0, 0), (1, 2), (4, 8) give the
        // middle one 8 / 4 = 2.
        slope = (after.value - before.value) / (after.time - before.time);
    }
    m_Keys[index].inTangent = slope;
    m_Keys[index].outTangent = slope;
}

void AnimationCurve::SmoothTangents()
{
    for (size_t i = 0; i < m_Keys.size(); ++i) {
        SmoothTangent(i);
    }
}

float AnimationCurve::Evaluate(float time) const
{
    if (m_Keys.empty()) {
        return 0.0f;
    }
    if (!(time > m_Keys.front().time)) {
        // Also a NaN time: the curve stays finite.
        return m_Keys.front().value;
    }
    if (time >= m_Keys.back().time) {
        return m_Keys.back().value;
    }
    // The first key after time; the segment starts at the key before it.
    const auto next = std::upper_bound(m_Keys.begin(), m_Keys.end(), time,
        [](float t, const Keyframe& k) { return t < k.time; });
    // The early returns leave time strictly inside the curve, so next is neither the first key nor
    // the end.
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float span = b.time - a.time;
    const float s = (time - a.time) / span;
    if (a.interpolation == Interpolation::Linear) {
        return a.value + (b.value - a.value) * s;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    // Tangents are per second but s runs from 0 to 1, hence the factor span.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

} // namespace engine
