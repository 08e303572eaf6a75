/*
 * Registers three UI properties, each with its channel names and a getter and setter that pass the
 * value as a vec4. Narrower values fill the first components and leave the others 0.
 */
#include "engine/anim/UiAnimatedProperties.h"

#include "engine/anim/AnimatedProperties.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

void RegisterUiAnimatedProperties()
{
    // The look-up gives null for an object whose transform is not a layout rectangle; the static
    // casts in the getter and setter rely on it having succeeded.
    AnimatedProperties::Register({
        "anchoredPosition",
        {"x", "y"},
        // The layout rectangle is the object's transform, not a component beside it.
        [](SceneObject& object) -> Component* { return dynamic_cast<LayoutRect*>(object.GetTransform()); },
        [](const Component& c) {
            return glm::vec4(static_cast<const LayoutRect&>(c).GetAnchoredPosition(), 0.0f, 0.0f);
        },
        [](Component& c, const glm::vec4& v) { static_cast<LayoutRect&>(c).SetAnchoredPosition(glm::vec2(v)); },
    });
    AnimatedProperties::Register<GroupAlpha>(
        "groupAlpha", {}, [](const GroupAlpha& group) { return glm::vec4(group.GetAlpha(), 0.0f, 0.0f, 0.0f); },
        [](GroupAlpha& group, const glm::vec4& v) { group.SetAlpha(v.x); });
    AnimatedProperties::Register<Image>(
        "imageColor", {"r", "g", "b", "a"}, [](const Image& image) { return image.GetColor(); },
        [](Image& image, const glm::vec4& v) { image.SetColor(v); });
}

} // namespace engine
