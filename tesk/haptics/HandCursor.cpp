/*
 * Moves its own object under the pointer when a message asks for it, using the manager's top UI
 * camera. The camera is looked up on demand and kept in a Ref, while the hand image is only hidden
 * at start.
 */
#include "tesk/haptics/HandCursor.h"

#include "tesk/view/core/Manager.h"
#include "tesk/view/core/ManagerObject.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"

void HandCursor::SetHandImage(engine::Image* image)
{
    m_HandImage = image;
}

void HandCursor::OnStart()
{
    if (engine::Image* image = m_HandImage.Get()) {
        image->GetSceneObject()->SetActive(false);
    }
}

engine::Camera* HandCursor::m_UICamera()
{
    if (!uiCamera.Get()) {
        Tesk::View::ManagerObject* manager = Tesk::View::Manager::Object();
        uiCamera = manager ? manager->UITopCamera() : nullptr;
    }
    return uiCamera.Get();
}

void HandCursor::RefreshHandPosition()
{
    engine::Camera* camera = m_UICamera();
    // Without the manager object's template there is no camera to place the hand by.
    if (!camera) {
        return;
    }
    const glm::vec2 pointer = engine::Input::PointerPosition();
    engine::Transform* transform = GetTransform();
    transform->SetPosition(camera->ScreenToWorldPoint({pointer.x, pointer.y, 0.0f}));
    glm::vec3 local = transform->GetLocalPosition();
    // The conversion also sets a depth, so local z is put back to 0 to keep the hand on its
    // parent's plane.
    local.z = 0.0f;
    transform->SetLocalPosition(local);
}

bool HandCursor::OnMessage(std::string_view name, const engine::MessageArg& /*arg*/)
{
    if (name == "RefreshHandPosition") {
        RefreshHandPosition();
        return true;
    }
    // Tells the sender that the name was not handled here.
    return false;
}

void HandCursor::RemapRefs(const engine::RefRemap& remap)
{
    // The camera is left out because it is only a cached lookup that m_UICamera fills from the
    // manager.
    remap.Remap(m_HandImage);
}
