/*
 * Builds screens in code out of small layers. AddRect creates an object with a LayoutRect, parents
 * it and places it; AddPanel and AddLabel add their component to that same object, and AddButton
 * starts from a panel and hangs a caption below it. The functions keep no state: each returns a
 * pointer to what it added, through which the caller goes on to set colours or attach children.
 */
#include "demo/SampleUi.h"

#include "tesk/view/animation/SceneAnimation.h"
#include "tesk/view/core/Controller.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

namespace demo {

namespace {

void Parent(engine::SceneObject& child, engine::SceneObject* parent)
{
    if (parent) {
        child.GetTransform()->SetParent(parent->GetTransform(), false);
    }
}

void Apply(engine::LayoutRect& rect, const Place& place)
{
    rect.SetAnchorMin(place.anchorMin);
    rect.SetAnchorMax(place.anchorMax);
    rect.SetPivot(place.pivot);
    rect.SetSizeDelta(place.size);
    rect.SetAnchoredPosition(place.position);
}

} // namespace

Place Full()
{
    // Size is added to the span between the anchors. With the anchors in opposite corners that
    // span is the whole parent, so zero size and zero offset fill it: a 1080 by 1920 parent gives
    // a 1080 by 1920 element.
    return Place{{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
}

Place Centred(glm::vec2 size, glm::vec2 offset)
{
    // The anchors coincide, so the size delta is the element's full size. Place lists position
    // before size, the reverse of this function's parameters; both are vec2, so a swap would still
    // compile.
    return Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size};
}

engine::Canvas* AddCanvas(engine::SceneObject* parent)
{
    engine::SceneObject* object = engine::SceneObject::Create("Canvas");
    Parent(*object, parent);
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    auto* scaler = object->AddComponent<engine::CanvasScaler>();
    scaler->SetReferenceResolution(kReferenceResolution);
    // Height-matched: a taller or wider phone shows more at the sides, never cuts the buttons.
    scaler->SetMatchWidthOrHeight(1.0f);
    return canvas;
}

engine::LayoutRect* AddRect(engine::SceneObject* parent, const std::string& name, const Place& place)
{
    engine::SceneObject* object = engine::SceneObject::Create(name);
    auto* rect = object->AddComponent<engine::LayoutRect>();
    Parent(*object, parent);
    Apply(*rect, place);
    return rect;
}

engine::Image* AddPanel(engine::SceneObject* parent, const std::string& name, const Place& place, const glm::vec4& color)
{
    engine::LayoutRect* rect = AddRect(parent, name, place);
    auto* image = rect->GetSceneObject()->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

engine::TextLabel* AddLabel(engine::SceneObject* parent, const std::string& name, const Place& place,
    const std::string& text, int fontSize)
{
    engine::LayoutRect* rect = AddRect(parent, name, place);
    auto* label = rect->GetSceneObject()->AddComponent<engine::TextLabel>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(engine::TextAlignment::MiddleCenter);
    // Texts never catch the pointer, so a press on a caption reaches its button's own image.
    label->SetRaycastTarget(false);
    return label;
}

engine::Button* AddButton(engine::SceneObject* parent, const std::string& name, const Place& place,
    const std::string& caption, std::function<void()> onClick)
{
    // Face and button share one object, and the caption becomes its child.
    engine::Image* face = AddPanel(parent, name, place, {0.20f, 0.45f, 0.85f, 1.0f});
    engine::SceneObject* object = face->GetSceneObject();
    auto* button = object->AddComponent<engine::Button>();
    button->OnClick().Subscribe(std::move(onClick));
    // AddLabel sets no colour, so the white is set on the label it returns. The caption stretches
    // over the face and its text sits in the middle.
    AddLabel(object, "Caption", Full(), caption, 56)->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    return button;
}

engine::SceneObject* AddView(engine::Canvas& canvas)
{
    engine::LayoutRect* rect = AddRect(canvas.GetSceneObject(), "View", Full());
    // Content has to be parented to this object rather than to the canvas to move and fade with
    // the transition.
    rect->GetSceneObject()->AddComponent<engine::GroupAlpha>();
    return rect->GetSceneObject();
}

void Pair(Tesk::View::Controller& controller, Tesk::View::SceneAnimation& animation)
{
    // Each side holds a link to the other, so both are set here together; setting one alone would
    // leave the other without its partner.
    animation.SetController(&controller);
    controller.Animation = &animation;
}

} // namespace demo
