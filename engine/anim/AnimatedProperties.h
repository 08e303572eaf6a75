#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// The registry of properties that clips can animate: a property is a value of up to four float
// channels on one component of the animated object ("localPosition" with channels x, y, z on the
// transform). A curve names one channel: "localPosition.x"; a property without named channels is
// named alone: "groupAlpha". The registry belongs to the running engine: each new engine starts
// with the built-in properties alone, and with no engine running only those are known.
//
// Built in: "localPosition", "localScale" and "localEulerAngles" (degrees), each with x, y, z.
// Other modules add theirs (the UI layer: anchored position, group alpha, image colour) before
// clips that use them are built or loaded.
class AnimatedProperties {
public:
    struct Property {
        std::string name;
        // Channel names in channel order; empty for a single unnamed channel. At most four.
        std::vector<std::string> channels;
        // The component on the target object that holds the value, or null when it has none.
        std::function<Component*(SceneObject& object)> find;
        // Read and write every channel at once, so that a value made of several channels (Euler
        // angles) is written whole and never rebuilt from a half-updated one.
        std::function<glm::vec4(const Component& component)> get;
        std::function<void(Component& component, const glm::vec4& value)> set;
    };

    // Where a curve writes: the property's index in the registry and the channel.
    struct Address {
        int property = -1;
        int channel = -1;
        bool IsValid() const { return property >= 0; }
    };

    // Adds a property, or replaces the one of the same name (clips bound to it keep working and
    // reach the new accessors). Returns its index. A property with more than four channels is
    // refused with a log line and gives -1, as is any with no engine running.
    static int Register(Property property);

    // Registers a property held by component type T; get and set see the component as a T.
    //   AnimatedProperties::Register<GroupAlpha>("groupAlpha", {},
    //       [](const GroupAlpha& g) { return glm::vec4(g.Alpha(), 0, 0, 0); },
    //       [](GroupAlpha& g, const glm::vec4& v) { g.SetAlpha(v.x); });
    template <class T, class Get, class Set>
    static int Register(std::string name, std::vector<std::string> channels, Get get, Set set)
    {
        return Register(Property{
            std::move(name),
            std::move(channels),
            [](SceneObject& object) -> Component* { return object.GetComponent<T>(); },
            [get](const Component& component) { return get(static_cast<const T&>(component)); },
            [set](Component& component, const glm::vec4& value) { set(static_cast<T&>(component), value); },
        });
    }

    // "localPosition.x" or "groupAlpha"; an invalid address when no property or channel matches.
    static Address Resolve(std::string_view curveProperty);

    // The property at an index that Register or Resolve gave.
    static const Property& At(int index);
    static int Count();
};

} // namespace engine

#include "engine/core/SceneObject.h"
