#pragma once

#include "engine/tween/Ease.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

class Object;
class Transform;

// What the tweens of an engine start with. Changing it affects tweens made afterwards.
struct TweenSettings {
    Ease defaultEase = Ease::OutQuad;
    float overshoot = kBackOvershoot;
};

// A weak handle to a tween of the current engine. Tweens advance on game time in the frame's tween
// step, in the order they were made, so of two tweens on one property the later one writes last.
// A tween made during a frame takes its start value and first step in the next frame's tween step.
// A handle whose tween has ended (completed, killed, or its target gone) is inactive, and every
// call on it does nothing; a default handle is inactive too.
//
// Callbacks run inside the tween step. They may make, kill and await tweens; they must not replace
// the callback that is running.
class Tween {
public:
    Tween() = default;

    // Running or waiting to run: not yet completed, killed or ended by the loss of its target.
    bool IsActive() const;
    // Seconds; 0 for an inactive handle. A sequence's is the sum of its tweens'.
    float Duration() const;

    Tween& SetEase(Ease ease);
    // overshoot: how far a back curve swings past its end; only the back curves use it.
    Tween& SetEase(Ease ease, float overshoot);
    // After each step, once the step's value is written.
    Tween& OnUpdate(std::function<void()> callback);
    // Once, after the step that writes the end value. Not called when the tween is killed or its
    // target is gone.
    Tween& OnComplete(std::function<void()> callback);
    // The tween ends quietly, as if its target were gone, once owner is destroyed. Tweens on a
    // transform or component are bound to it already; this binds free-value tweens and sequences.
    Tween& SetOwner(const Object* owner);

    // Ends the tween now without its completion callback; tasks awaiting it resume in a later frame.
    // A killed sequence ends its tweens too.
    void Kill();

    bool operator==(const Tween& other) const = default;

protected:
    friend class TweenModule;
    friend class Sequence;
    friend class Tweens;
    Tween(uint32_t index, uint32_t serial)
        : m_Index(index)
        , m_Serial(serial)
    {
    }

    uint32_t m_Index = 0;
    uint32_t m_Serial = 0; // unique for the run, 0 for none: a stale handle never reaches a new tween
};

// Tweens played one after another. The sequence's own ease maps its time before its tweens see it,
// so with an overshooting ease the inner tweens are driven past their ends: an inner tween that has
// reached its end stays at its end value (and is not written again) until the sequence's eased time
// comes back into its span. A sequence's ease is linear unless set. Its per-step callback runs
// after its tweens have written their values for the step.
class Sequence : public Tween {
public:
    Sequence() = default;

    // Adds tween after the ones already there. Refused with a log line (and nothing else) when the
    // sequence has started, or when tween is inactive, is a sequence, belongs to a sequence, or has
    // taken a step on its own.
    Sequence& Append(Tween tween);

    Sequence& SetEase(Ease ease)
    {
        Tween::SetEase(ease);
        return *this;
    }
    Sequence& SetEase(Ease ease, float overshoot)
    {
        Tween::SetEase(ease, overshoot);
        return *this;
    }
    Sequence& OnUpdate(std::function<void()> callback)
    {
        Tween::OnUpdate(std::move(callback));
        return *this;
    }
    Sequence& OnComplete(std::function<void()> callback)
    {
        Tween::OnComplete(std::move(callback));
        return *this;
    }
    Sequence& SetOwner(const Object* owner)
    {
        Tween::SetOwner(owner);
        return *this;
    }

private:
    friend class TweenModule;
    using Tween::Tween;
};

// A component with a group alpha (0 transparent to 1 opaque).
template <class T>
concept HasAlpha = requires(T& t, float v) {
    { t.GetAlpha() } -> std::convertible_to<float>;
    t.SetAlpha(v);
};

// A filled image: the fraction of it that is drawn, 0 to 1.
template <class T>
concept HasFillAmount = requires(T& t, float v) {
    { t.GetFillAmount() } -> std::convertible_to<float>;
    t.SetFillAmount(v);
};

// Making tweens. Each starts from its target's value when it takes its first step; durations are
// seconds of game time (negative or not finite counts as 0: the end value in the first step).
// A null target, or no running engine, gives an inactive handle.
class Tweens {
public:
    // World position.
    static Tween Move(Transform* target, const glm::vec3& to, float duration);
    // World rotation, along the shorter arc.
    static Tween Rotate(Transform* target, const glm::quat& to, float duration);
    // World Euler angles (degrees), each axis the shorter way round from the angles the target has
    // when the turn starts.
    static Tween RotateEuler(Transform* target, const glm::vec3& toDegrees, float duration);
    // Local scale.
    static Tween Scale(Transform* target, const glm::vec3& to, float duration);
    // A free value from from to to, handed to setter at every step.
    static Tween Value(float from, float to, float duration, std::function<void(float)> setter);

    // A float property of a component, read and written through its own members:
    //   Tweens::Property<&Slider::GetValue, &Slider::SetValue>(slider, 1.0f, 0.5f)
    template <auto Get, auto Set, class T>
    static Tween Property(T* target, float to, float duration);
    // Group alpha.
    template <HasAlpha T>
    static Tween Fade(T* group, float to, float duration)
    {
        return Property<&T::GetAlpha, &T::SetAlpha>(group, to, duration);
    }
    // Fill amount of a filled image.
    template <HasFillAmount T>
    static Tween Fill(T* image, float to, float duration)
    {
        return Property<&T::GetFillAmount, &T::SetFillAmount>(image, to, duration);
    }

    // An empty sequence: Append tweens to it in the frame it is made.
    static Sequence MakeSequence();

    // Tweens of the current engine that are active, sequences and their tweens included.
    static int ActiveCount();
    // Kills every tween of the current engine.
    static void KillAll();
    // The current engine's settings.
    static TweenSettings& Settings();

private:
    friend class TweenModule;
    using FloatGetter = float (*)(Object*);
    using FloatSetter = void (*)(Object*, float);
    static Tween MakeProperty(Object* target, FloatGetter get, FloatSetter set, float to, float duration);
};

template <auto Get, auto Set, class T>
Tween Tweens::Property(T* target, float to, float duration)
{
    static_assert(std::is_base_of_v<Object, T>, "property tweens target components, so that they end with them");
    FloatGetter get = [](Object* object) -> float { return (static_cast<T*>(object)->*Get)(); };
    FloatSetter set = [](Object* object, float value) { (static_cast<T*>(object)->*Set)(value); };
    return MakeProperty(target, get, set, to, duration);
}

} // namespace engine
