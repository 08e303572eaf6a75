#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <glm/glm.hpp>

namespace engine {
class Transform;
}

// Turns an object as the player drags the primary pointer across the screen, seen through the
// main camera: each held frame turns it by the pointer's movement since the frame before.
class DTouch : public engine::Cloneable<DTouch> {
public:
    // Scene set-up: the object that the drag turns.
    void SetCube(engine::Transform* cube) { m_Cube = cube; }
    engine::Transform* cube() const { return m_Cube.Get(); }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Every frame: a press only remembers where it went down; a held pointer turns the object.
    void OnUpdate() override;

private:
    engine::Ref<engine::Transform> m_Cube;
    glm::vec3 m_CurrentMousePosition{0.0f}; // screen pixels, the previous sample
};
