#include "demo/DTouch.h"

#include "tesk/touch/TouchUtils.h"

#include "engine/core/Input.h"
#include "engine/render/Camera.h"

void DTouch::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_Cube);
}

void DTouch::OnUpdate()
{
    const glm::vec2 pointer = engine::Input::PointerPosition();
    const glm::vec3 current(pointer.x, pointer.y, 0.0f);
    if (engine::Input::GetPointerDown()) {
        // However far the last drag ended from here, the press itself turns nothing.
        m_CurrentMousePosition = current;
        return;
    }
    if (engine::Input::GetPointer()) {
        // Both missing pieces are quietly skipped by the turn itself.
        Tesk::Touch::TouchUtils::RotateByDragging(m_Cube.Get(), m_CurrentMousePosition, current, engine::Camera::Main());
        m_CurrentMousePosition = current;
    }
}
