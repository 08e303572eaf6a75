#pragma once

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace engine {

// How a curve runs from a key to the next one: the key's own mode decides the segment after it.
enum class Interpolation {
    Linear,
    // Cubic Hermite through both keys with the first key's out tangent and the next key's in
    // tangent (slopes in value per second).
    Smooth,
};

struct Keyframe {
    float time = 0.0f;  // seconds from the clip's start
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    Interpolation interpolation = Interpolation::Linear;
};

// A float over time given by keys in increasing time. Before the first key it holds the first
// value, after the last the last value; with no key it is 0.
class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys in any order; of two keys at the same time the later one in the list stays.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Smooth through (time, value) points, with the tangents of SmoothTangents.
    static AnimationCurve Smooth(std::initializer_list<std::pair<float, float>> points);

    // Adds a key, replacing one at the same time.
    void AddKey(const Keyframe& key);
    // Tangents for smooth keys: the slope between the neighbours at inner keys, flat at the first
    // and last key, so that a two-key curve eases in and out.
    void SmoothTangents();
    // Same, for the one key at index (an inner key's neighbours decide).
    void SmoothTangent(size_t index);

    // Logarithmic in the number of keys; allocates nothing.
    float Evaluate(float time) const;

    std::span<const Keyframe> Keys() const { return m_Keys; }
    bool Empty() const { return m_Keys.empty(); }
    // Time of the last key; 0 without keys.
    float EndTime() const { return m_Keys.empty() ? 0.0f : m_Keys.back().time; }

private:
    std::vector<Keyframe> m_Keys;
};

} // namespace engine
