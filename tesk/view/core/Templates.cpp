#include "tesk/view/core/Templates.h"

#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"
#include "tesk/view/core/Markers.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/anim/UiAnimatedProperties.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/BlurVolume.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

#include <memory>

namespace Tesk::View {

namespace {

// The two UI cameras sit far from the game's world, so neither sees the other's content nor the
// 3D scene: screens' canvases are placed in front of them. Both are centred on world y = 0, and
// near enough to the origin that a float still resolves the swipe's thousandth of a unit.
constexpr float kLowerCameraX = -1000.0f;
constexpr float kTopCameraX = 1000.0f;
constexpr float kUiOrthographicSize = 5.0f;
// Above every screen (0, 2, 4 ...) and the loading screen.
constexpr int kShieldSortingOrder = 100;
static_assert(kShieldSortingOrder > Manager::kLoadingSortingOrder);

engine::SceneObject* Child(engine::SceneObject& parent, const char* name)
{
    engine::SceneObject* child = engine::SceneObject::CreateTemplate(name);
    child->GetTransform()->SetParent(parent.GetTransform(), false);
    return child;
}

engine::Camera* UiCamera(engine::SceneObject& root, const char* name, float x, float depth)
{
    engine::SceneObject* object = Child(root, name);
    object->GetTransform()->SetLocalPosition({x, 0.0f, 0.0f});
    auto* camera = object->AddComponent<engine::Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(kUiOrthographicSize);
    camera->SetNearClipPlane(0.1f);
    camera->SetFarClipPlane(1000.0f);
    camera->SetDepth(depth);
    camera->SetClearMode(engine::ClearMode::DepthOnly);
    return camera;
}

void StretchFull(engine::LayoutRect& rect)
{
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({1.0f, 1.0f});
    rect.SetPivot({0.5f, 0.5f});
    rect.SetOffsetMin({0.0f, 0.0f});
    rect.SetOffsetMax({0.0f, 0.0f});
}

void BuildManagerObject(engine::SceneObject& root)
{
    auto* manager = root.AddComponent<ManagerObject>();

    engine::SceneObject* background = Child(root, "BackgroundCamera");
    auto* bgCamera = background->AddComponent<engine::Camera>();
    // It only clears the view behind every screen: a depth range too thin to hold anything keeps
    // it from drawing whatever world lies in front of it.
    bgCamera->SetNearClipPlane(0.01f);
    bgCamera->SetFarClipPlane(0.02f);
    bgCamera->SetDepth(-100.0f);
    bgCamera->SetClearMode(engine::ClearMode::Color);
    bgCamera->SetClearColor({0.12f, 0.12f, 0.14f, 1.0f});

    engine::Camera* uiCamera = UiCamera(root, "UICamera", kLowerCameraX, 10.0f);
    engine::Camera* uiTopCamera = UiCamera(root, "UITopCamera", kTopCameraX, 20.0f);

    engine::SceneObject* blur = Child(root, "BlurVolume");
    blur->AddComponent<engine::BlurVolume>();
    blur->SetActive(false);

    // An overlay, which the start-up pass leaves one: overlays come in front of every canvas seen by
    // a camera, and its sorting order puts it above the overlay screens, so the shield and the fades
    // cover every screen, in the picture and for the pointer. The blur, done before the top camera
    // draws, never covered the shield and still does not.
    engine::SceneObject* canvasObject = Child(root, "Canvas");
    canvasObject->AddComponent<DontChangeCanvasCamera>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
    canvas->SetSortingOrder(kShieldSortingOrder);

    engine::SceneObject* shieldObject = Child(*canvasObject, "Shield");
    // Its own rectangle now: the image would only make one, of the default size, at its first
    // activation.
    StretchFull(*engine::LayoutRect::Ensure(*shieldObject));
    auto* shield = shieldObject->AddComponent<engine::Image>();
    shield->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    shield->SetRaycastTarget(true);
    shieldObject->SetActive(false);

    manager->SetParts({canvas, bgCamera, uiCamera, uiTopCamera, blur, shield});
}

std::shared_ptr<const engine::AnimationClip> AlphaClip(const char* name, float from, float to)
{
    auto clip = std::make_shared<engine::AnimationClip>(name);
    clip->AddCurve("", "groupAlpha", engine::AnimationCurve::Linear(0.0f, from, Manager::kTransitionDuration, to));
    return clip;
}

void BuildShield(engine::SceneObject& root)
{
    engine::RegisterUiAnimatedProperties();
    auto* rect = root.AddComponent<engine::LayoutRect>();
    StretchFull(*rect);
    auto* image = root.AddComponent<engine::Image>();
    image->SetRaycastTarget(true);
    // Clear until its show clip first poses it, which comes a frame after the shield is made:
    // the show starts from clear.
    root.AddComponent<engine::GroupAlpha>()->SetAlpha(0.0f);
    auto* player = root.AddComponent<engine::ClipPlayer>();
    player->AddClip(AlphaClip("ShieldShow", 0.0f, 1.0f));
    player->AddClip(AlphaClip("ShieldHide", 1.0f, 0.0f));
}

} // namespace

void RegisterDefaultTemplates()
{
    if (!engine::Resources::HasRegisteredTemplate("ManagerObject")) {
        engine::Resources::RegisterTemplate("ManagerObject", BuildManagerObject);
    }
    if (!engine::Resources::HasRegisteredTemplate("Shield")) {
        engine::Resources::RegisterTemplate("Shield", BuildShield);
    }
}

} // namespace Tesk::View
