/*
 * Holds the table that turns a curve's property string into an index and channel, and that index
 * back into accessors. Register appends to or overwrites the running engine's table, while Resolve
 * and At read through Properties(), which falls back to a constant built-in table when no engine
 * runs. Entries are not removed or reordered here, so an index stays good for as long as its
 * engine runs.
 */
#include "engine/anim/AnimatedProperties.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <cassert>
#include <deque>

namespace engine {

namespace {

Component* FindTransform(SceneObject& object)
{
    return object.GetTransform();
}

// The cast is unchecked: it relies on the component being the one that FindTransform returned for
// the same property.
const Transform& AsTransform(const Component& component)
{
    return static_cast<const Transform&>(component);
}

Transform& AsTransform(Component& component)
{
    return static_cast<Transform&>(component);
}

// Both tables start from this list, so the built-in properties have the same indices, 0 to 2, with
// or without an engine.
std::deque<AnimatedProperties::Property> BuiltIn()
{
    std::deque<AnimatedProperties::Property> properties;
    // Three channels travel in a vec4: the getter pads w with 0 and the setter drops it.
    properties.push_back({
        "localPosition",
        {"x", "y", "z"},
        FindTransform,
        [](const Component& c) { return glm::vec4(AsTransform(c).GetLocalPosition(), 0.0f); },
        [](Component& c, const glm::vec4& v) { AsTransform(c).SetLocalPosition(glm::vec3(v)); },
    });
    properties.push_back({
        "localScale",
        {"x", "y", "z"},
        FindTransform,
        [](const Component& c) { return glm::vec4(AsTransform(c).GetLocalScale(), 0.0f); },
        [](Component& c, const glm::vec4& v) { AsTransform(c).SetLocalScale(glm::vec3(v)); },
    });
    properties.push_back({
        "localEulerAngles",
        {"x", "y", "z"},
        FindTransform,
        [](const Component& c) { return glm::vec4(AsTransform(c).GetLocalEulerAngles(), 0.0f); },
        [](Component& c, const glm::vec4& v) { AsTransform(c).SetLocalEulerAngles(glm::vec3(v)); },
    });
    return properties;
}

// The properties of one run. A deque, so that registering more never moves the properties
// already handed out.
struct PropertyRegistry : EngineModule {
    std::deque<AnimatedProperties::Property> properties = BuiltIn();
};

// The running engine's properties; with no engine, the built-in ones alone.
const std::deque<AnimatedProperties::Property>& Properties()
{
    if (const PropertyRegistry* registry = Engine::CurrentModule<PropertyRegistry>()) {
        return registry->properties;
    }
    static const std::deque<AnimatedProperties::Property> builtIn = BuiltIn();
    return builtIn;
}

} // namespace

int AnimatedProperties::Register(Property property)
{
    // Four is the limit because get and set carry the channels in one vec4.
    if (property.channels.size() > 4) {
        Log::Format("AnimatedProperties: \"{0}\" has {1} channels; at most 4 are allowed", property.name,
            property.channels.size());
        return -1;
    }
    PropertyRegistry* found = Engine::CurrentModule<PropertyRegistry>();
    if (!found) {
        Log::Format("AnimatedProperties: \"{0}\" is not registered: no engine is running", property.name);
        return -1;
    }
    auto& registry = found->properties;
    for (size_t i = 0; i < registry.size(); ++i) {
        if (registry[i].name == property.name) {
            // Overwriting in place keeps the index, so addresses resolved earlier reach the new
            // accessors.
            registry[i] = std::move(property);
            return static_cast<int>(i);
        }
    }
    registry.push_back(std::move(property));
    return static_cast<int>(registry.size() - 1);
}

AnimatedProperties::Address AnimatedProperties::Resolve(std::string_view curveProperty)
{
    const auto& registry = Properties();
    // A whole name first: a property may itself contain dots and have no channels.
    for (size_t i = 0; i < registry.size(); ++i) {
        // Only a property without channels matches by its whole name; "localPosition" alone has no
        // dot either and ends up invalid.
        if (registry[i].channels.empty() && registry[i].name == curveProperty) {
            return {static_cast<int>(i), 0};
        }
    }
    // The last dot splits off the channel, so the property name may contain dots itself: "a.b.x"
    // gives "a.b" and "x".
    const size_t dot = curveProperty.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    const std::string_view name = curveProperty.substr(0, dot);
    const std::string_view channel = curveProperty.substr(dot + 1);
    for (size_t i = 0; i < registry.size(); ++i) {
        if (registry[i].name != name) {
            continue;
        }
        const auto& channels = registry[i].channels;
        for (size_t c = 0; c < channels.size(); ++c) {
            if (channels[c] == channel) {
                // With the built-in order, "localPosition.y" gives property 0, channel 1.
                return {static_cast<int>(i), static_cast<int>(c)};
            }
        }
    }
    return {};
}

// Check an Address with IsValid() first: the -1 of a failed Resolve or Register is not an index.
// The reference points into the table, so a later Register of the same name changes what it shows.
const AnimatedProperties::Property& AnimatedProperties::At(int index)
{
    const auto& registry = Properties();
    assert(index >= 0 && static_cast<size_t>(index) < registry.size() && "use an index that Register or Resolve gave");
    return registry[static_cast<size_t>(index)];
}

int AnimatedProperties::Count()
{
    return static_cast<int>(Properties().size());
}

} // namespace engine
