/*
 * Gives a screen its common behaviour: it hands show and hide requests to the screen's transition,
 * sets its canvas's order and camera, and keeps a shield inside that canvas. The canvas is
 * searched for only by FindCanvas, which the two set-up methods call, while CreateShield reads the
 * stored canvas and its sorting order. SetupCanvas or SetCanvas therefore has to come before
 * CreateShield, with the order already set. The shield's ref is shared by its creation and by the
 * clips played on show and hide.
 */
#include "tesk/view/core/Controller.h"

#include "tesk/view/animation/SceneAnimation.h"
#include "tesk/view/animation/UnscaledLegacyAnimation.h"
#include "tesk/view/core/ManagerObject.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

namespace Tesk::View {

engine::Canvas* Controller::Canvas() const
{
    return m_Canvas.Get();
}

void Controller::SetCanvas(engine::Canvas* canvas)
{
    m_Canvas = canvas;
}

engine::Camera* Controller::Camera() const
{
    return m_Camera.Get();
}

// Only stores the camera; the canvas gets its camera from the manager object in the set-up methods
// below.
void Controller::SetCamera(engine::Camera* camera)
{
    m_Camera = camera;
}

void Controller::OnActive(const std::any& /*data*/)
{
}

void Controller::OnReFocus()
{
}

void Controller::OnLostFocus()
{
}

void Controller::OnShown()
{
}

void Controller::OnHidden()
{
}

void Controller::OnKeyBack()
{
    Manager::Close(false);
}

void Controller::OnCreate()
{
    // The manager starts at its first use, and must be listening when this scene's load completes.
    Manager::Object();
}

void Controller::Show(bool managerCallback)
{
    if (SceneAnimation* animation = Animation.Get()) {
        animation->StartShow(managerCallback);
    }
}

void Controller::Hide(bool managerCallback)
{
    SceneAnimation* animation = Animation.Get();
    // A transition that names another controller is treated like a missing one.
    if (animation && animation->GetController() == this) {
        animation->StartHide(managerCallback);
    } else {
        // Nothing would end the hide: the screen is hidden at once, so the shield comes down.
        engine::Log::Format("Screen '{0}' has no transition that names its controller: it hides at once", SceneName());
        if (managerCallback) {
            Manager::OnHidden(this);
        }
    }
    // Played on both paths; without a shield the call does nothing.
    PlayShieldAnimation("ShieldHide");
}

void Controller::PlayShieldAnimation(const std::string& animationName)
{
    engine::SceneObject* shieldObject = m_Shield.Get();
    if (!shieldObject) {
        return;
    }
    auto* player = shieldObject->GetComponent<UnscaledLegacyAnimation>();
    if (!player) {
        player = shieldObject->AddComponent<UnscaledLegacyAnimation>();
    }
    // Play restarts from the new clip, so a hide requested while "ShieldShow" is still running
    // takes over from it. No end callback is needed.
    player->Play(animationName, nullptr);
}

void Controller::CreateShield()
{
    engine::Canvas* canvas = m_Canvas.Get();
    // One shield at most, and none for a canvas of order 0 or below: order 0 gets nothing, order 1
    // gets a shield.
    if (m_Shield.Get() || !canvas || canvas->GetSortingOrder() < 1) {
        return;
    }
    engine::SceneObject* shieldTemplate = engine::Resources::LoadTemplate("Shield");
    if (!shieldTemplate) {
        return;
    }
    engine::SceneObject* shieldObject = engine::SceneObject::Instantiate(shieldTemplate);
    // Stored before the end of this method because PlayShieldAnimation finds the shield through
    // this ref.
    m_Shield = shieldObject;
    shieldObject->SetName("Shield");
    if (auto* image = shieldObject->GetComponent<engine::Image>()) {
        image->SetColor(FullScreen ? glm::vec4(0.0f) : Manager::ShieldColor());
    }
    engine::Transform* transform = shieldObject->GetTransform();
    // The parent comes first, since the sibling index, scale and position set below are all
    // relative to it.
    transform->SetParent(canvas->GetTransform());
    transform->SetSiblingIndex(0);
    transform->SetLocalScale(glm::vec3(1.0f));
    glm::vec3 position = transform->GetLocalPosition();
    position.z = 0.0f;
    transform->SetLocalPosition(position);
    if (auto* rect = dynamic_cast<engine::LayoutRect*>(shieldObject->GetTransform())) {
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax({1.0f, 1.0f});
        rect->SetPivot({0.5f, 0.5f});
        // With the anchors on the canvas corners, these offsets push each edge 2 units outwards:
        // on a 640 × 1136 canvas the shield measures 644 × 1140.
        rect->SetOffsetMax({2.0f, 2.0f});
        rect->SetOffsetMin({-2.0f, -2.0f});
    }
    PlayShieldAnimation("ShieldShow");
}

engine::Canvas* Controller::FindCanvas()
{
    // A canvas given through SetCanvas wins; the children are searched only while the ref is
    // empty.
    if (!m_Canvas.Get()) {
        m_Canvas = GetSceneObject()->GetComponentInChildren<engine::Canvas>(true);
    }
    return m_Canvas.Get();
}

void Controller::SetupCanvas(int sortingOrder)
{
    engine::Canvas* canvas = FindCanvas();
    if (!canvas) {
        return;
    }
    // The order is applied even when there is no manager object; only the camera is then left as
    // it was.
    canvas->SetSortingOrder(sortingOrder);
    if (ManagerObject* object = Manager::Object()) {
        canvas->SetCamera(object->UITopCamera());
    }
}

// Switches the camera alone and leaves the sorting order as SetupCanvas set it.
void Controller::SetupCanvasCamera(bool isTop)
{
    engine::Canvas* canvas = FindCanvas();
    ManagerObject* object = Manager::Object();
    if (!canvas || !object) {
        return;
    }
    canvas->SetCamera(isTop ? object->UITopCamera() : object->UICamera());
}

void Controller::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_Canvas);
    remap.Remap(m_Camera);
    remap.Remap(m_Shield);
    remap.Remap(Animation);
}

} // namespace Tesk::View
