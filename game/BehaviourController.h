#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
struct CastHit;
}

class ObjBase;

// The game's one gesture, straight from the pointer through physics casts (not through the UI):
// press on a piece to pick it up, drag it over the surface tagged "Background", release it onto a
// piece it fits. A release tries the pointer ray's hits, a box cast from the piece along the ray,
// and a box cast down onto the piece, in that order.
class BehaviourController : public engine::Cloneable<BehaviourController> {
public:
    static constexpr const char* BACKGROUND = "Background";

    BehaviourController();
    BehaviourController(const BehaviourController& other);
    ~BehaviourController() override;

    // Input is enabled; set once by the gameplay screen, never cleared.
    bool StartControl = false;

    ObjBase* ObjectCurrent() const;

protected:
    // Every frame: press, all hits, hold, release.
    void OnUpdate() override;

private:
    bool checkObjectMathInArray(const std::vector<engine::CastHit>& raycastHits);
    void Press();
    void Hold();
    void ReleasePointer();
    void LetGo(bool resume);

    engine::Ref<ObjBase> objectCurrent;
    glm::vec3 offset{0.0f};
    // Cast results, kept between frames so that casts do not allocate (the physics header stays
    // out of this one: its ray type meets the camera's).
    struct HitBuffers;
    std::unique_ptr<HitBuffers> m_Buffers;
};

// Keeps its object turned toward a target.
class CanvasLookAt : public engine::Cloneable<CanvasLookAt> {
public:
    engine::Ref<engine::Transform> target;

    void RemapRefs(const engine::RefRemap& remap) override { remap.Remap(target); }

protected:
    // Every frame: face the target when it is alive.
    void OnUpdate() override;
};
