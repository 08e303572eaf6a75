#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class RigidBody;

namespace physics_detail {
struct ColliderRecord;
}

// What a collider asks the physics world to build, in the space of its object with the object's
// world scale already applied.
struct ShapeDescription {
    enum class Kind { Box, Sphere, ConvexHull };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};                // box
    float radius = 0.5f;                         // sphere
    const std::vector<glm::vec3>* points = nullptr; // convex hull, unscaled
    glm::vec3 scale{1.0f};                       // convex hull: applied to every point
};

// The shape of an object for the physics world and for casts. It belongs to the nearest rigid body
// on its object or a parent; with none it is static.
//
// Enabled (the component's flag, on an object active in the hierarchy): simulated and seen by
// casts. Disabled: invisible to both, from the next fixed step or cast.
// Trigger: no contact response (bodies pass through it), still reported by every cast.
class Collider : public Component {
public:
    Collider() = default;
    // A copy carries the settings, never the simulation state of the original.
    Collider(const Collider& other);
    ~Collider() override;

    bool IsTrigger() const { return m_Trigger; }
    void SetTrigger(bool trigger);

    // The tag of the collider's object.
    const std::string& GetTag() const;
    bool CompareTag(std::string_view tag) const;

    // The body this collider belongs to: the first rigid body on its object or a parent, or null.
    RigidBody* GetAttachedRigidBody() const;

    // Hooks ---------------------------------------------------------------------------------------
    // Runs when the component is created: joins the physics world of the current engine, seen from
    // the next fixed step or cast.
    void OnCreate() override;
    // Runs when the component or its object goes: leaves the world at once.
    void OnDestroy() override;

    // For the physics world: fills out with the shape at the given world scale; false when the
    // collider has no usable shape (then it is left out of the world).
    virtual bool DescribeShape(const glm::vec3& scale, ShapeDescription& out) const = 0;

protected:
    // A subclass calls this when a setting that shapes the collider changes.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    void Leave();

    bool m_Trigger = false;
    physics_detail::ColliderRecord* m_Record = nullptr;
};

} // namespace engine
