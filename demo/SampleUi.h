#pragma once

// Small layout helpers for the sample's scene builders: the pieces every sample screen is made of,
// laid out the way a designer would in an editor.

#include "engine/core/Ref.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>

namespace engine {
class Button;
class Canvas;
class Image;
class LayoutRect;
class SceneObject;
class TextLabel;
} // namespace engine

namespace Tesk::View {
class Controller;
class SceneAnimation;
} // namespace Tesk::View

namespace demo {

// Canvas units: every sample canvas is laid out for a portrait phone of this size and scaled to
// the view's height.
constexpr glm::vec2 kReferenceResolution{1080.0f, 1920.0f};

// A rectangle placed in its parent: anchors, pivot, anchored position and size delta.
struct Place {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
};

// Stretched over the whole parent.
Place Full();
// A fixed size about the parent's centre, moved by offset.
Place Centred(glm::vec2 size, glm::vec2 offset = glm::vec2(0.0f));

// A camera-space canvas below parent (or at the root), scaled for kReferenceResolution. The screen
// stack gives it its sorting order and UI camera.
engine::Canvas* AddCanvas(engine::SceneObject* parent);
// An empty element.
engine::LayoutRect* AddRect(engine::SceneObject* parent, const std::string& name, const Place& place);
// A plain colour rectangle.
engine::Image* AddPanel(engine::SceneObject* parent, const std::string& name, const Place& place, const glm::vec4& color);
// A text in its own rectangle.
engine::TextLabel* AddLabel(engine::SceneObject* parent, const std::string& name, const Place& place,
    const std::string& text, int fontSize);
// A coloured button with its caption; onClick runs when it is clicked.
engine::Button* AddButton(engine::SceneObject* parent, const std::string& name, const Place& place,
    const std::string& caption, std::function<void()> onClick);

// The view that a screen's transition moves: stretched over the canvas, with a group alpha.
engine::SceneObject* AddView(engine::Canvas& canvas);
// Names the controller and its transition component to each other.
void Pair(Tesk::View::Controller& controller, Tesk::View::SceneAnimation& animation);

// A click handler that calls handler on the controller while it exists: a button outliving its
// screen (a copy of the scene, a late click) then does nothing.
template <class T>
std::function<void()> Bind(T* controller, void (T::*handler)())
{
    return [ref = engine::Ref<T>(controller), handler] {
        if (T* target = ref.Get()) {
            (target->*handler)();
        }
    };
}

} // namespace demo
