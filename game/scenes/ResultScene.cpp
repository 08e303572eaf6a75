// The scene "Result": a screen stacked over the finished gameplay with the default slide-in, the
// caption, the completion picture that pops from a small scale and the next button that fades in.

#include "game/scenes/GameScenes.h"

#include "game/ResultController.h"

#include "tesk/view/animation/SceneDefaultAnimation.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"

namespace {

// Creates an object under parent and hands back its layout rect, which still needs anchors and a
// size from the caller. The parent is dereferenced unchecked, so it must not be null.
engine::LayoutRect* MakeElement(const char* name, engine::SceneObject* parent)
{
    engine::SceneObject* object = engine::SceneObject::Create(name);
    engine::LayoutRect* rect = engine::LayoutRect::Ensure(*object);
    rect->SetParent(parent->GetTransform(), false);
    return rect;
}

// Centred on an anchor point of the parent, at a size in canvas units.
engine::LayoutRect* Place(engine::LayoutRect* rect, glm::vec2 anchor, glm::vec2 position, glm::vec2 size)
{
    // Equal anchors pin the element to one point, so the size delta below is its whole size.
    // Anchors that span the parent would make it an amount added to the parent's size instead.
    rect->SetAnchorMin(anchor);
    rect->SetAnchorMax(anchor);
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return rect;
}

} // namespace

void BuildResultScene(engine::Scene /*scene*/)
{
    engine::SceneObject* root = engine::SceneObject::Create("Result");
    // Added first because the slide, the element references and the click handler below all link
    // to this controller.
    auto* controller = root->AddComponent<ResultController>();

    engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
    canvasObject->GetTransform()->SetParent(root->GetTransform(), false);
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    auto* scaler = canvasObject->AddComponent<engine::CanvasScaler>();
    scaler->SetReferenceResolution({1080.0f, 1920.0f});
    // Halfway between fitting the reference width and fitting its height.
    scaler->SetMatchWidthOrHeight(0.5f);

    engine::LayoutRect* view = MakeElement("View", canvasObject);
    view->SetAnchorMin({0.0f, 0.0f});
    view->SetAnchorMax({1.0f, 1.0f});
    // With anchors at opposite corners, a zero delta makes the view exactly as large as the
    // canvas.
    view->SetSizeDelta({0.0f, 0.0f});
    view->GetSceneObject()->AddComponent<engine::GroupAlpha>();
    auto* slide = view->GetSceneObject()->AddComponent<Tesk::View::SceneDefaultAnimation>();
    slide->SetAnimationType(Tesk::View::SceneDefaultAnimation::AnimationType::SlideFromRight);
    // The link runs both ways: the slide knows its controller here, and the controller gets the
    // slide as its Animation next.
    slide->SetController(controller);
    controller->Animation = slide;

    engine::LayoutRect* panel = Place(MakeElement("Panel", view->GetSceneObject()), {0.5f, 0.5f}, {0.0f, 0.0f}, {860.0f, 1100.0f});
    panel->GetSceneObject()->AddComponent<engine::Image>()->SetColor({1.0f, 0.97f, 0.9f, 1.0f});

    // The negative offset goes down from the panel's top edge: centred 120 below it and 140 high,
    // the caption covers 50 to 190 below the edge.
    engine::LayoutRect* caption = Place(MakeElement("Caption", panel->GetSceneObject()), {0.5f, 1.0f}, {0.0f, -120.0f}, {760.0f, 140.0f});
    auto* text = caption->GetSceneObject()->AddComponent<engine::TextLabel>();
    text->SetFontSize(96);
    text->SetAlignment(engine::TextAlignment::MiddleCenter);
    text->SetColor({0.25f, 0.2f, 0.15f, 1.0f});
    // No text is set here; the wording depends on the level number that the controller receives in
    // OnActive.
    controller->m_TextLevel = text;

    engine::LayoutRect* picture = Place(MakeElement("Complete", panel->GetSceneObject()), {0.5f, 0.5f}, {0.0f, 40.0f}, {480.0f, 480.0f});
    auto* pictureImage = picture->GetSceneObject()->AddComponent<engine::Image>();
    pictureImage->SetSpritePath("Sprites/Complete");
    pictureImage->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    // The pop starts from this scale: 480 units are drawn as 96 until the controller enlarges the
    // picture.
    picture->SetLocalScale(glm::vec3(0.2f));
    controller->m_ImageComplete = picture;

    // Measured up from the panel's bottom edge, the button covers 85 to 235, clear of the picture,
    // which starts at 350 (550 + 40 - 240).
    engine::LayoutRect* next = Place(MakeElement("Next", panel->GetSceneObject()), {0.5f, 0.0f}, {0.0f, 160.0f}, {420.0f, 150.0f});
    engine::SceneObject* nextObject = next->GetSceneObject();
    auto* nextGroup = nextObject->AddComponent<engine::GroupAlpha>();
    // Starts invisible; the controller fades it in through m_ButtonNext.
    nextGroup->SetAlpha(0.0f);
    nextObject->AddComponent<engine::Image>()->SetColor({0.3f, 0.75f, 0.4f, 1.0f});
    auto* button = nextObject->AddComponent<engine::Button>();
    // The handler holds a Ref, not a raw pointer, so a click after the controller is gone finds
    // null and does nothing.
    engine::Ref<ResultController> ref = controller;
    button->OnClick().Subscribe([ref] {
        if (ResultController* result = ref.Get()) {
            result->OnClickNext();
        }
    });
    controller->m_ButtonNext = nextGroup;

    // A child of the button that fills its 420 by 150 area, so the word stays centred if the
    // button is resized.
    engine::LayoutRect* label = MakeElement("Label", nextObject);
    label->SetAnchorMin({0.0f, 0.0f});
    label->SetAnchorMax({1.0f, 1.0f});
    label->SetSizeDelta({0.0f, 0.0f});
    auto* labelText = label->GetSceneObject()->AddComponent<engine::TextLabel>();
    labelText->SetText("Next");
    labelText->SetFontSize(64);
    labelText->SetAlignment(engine::TextAlignment::MiddleCenter);
}
