#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// Position, rotation and scale of a scene object, relative to its parent. World: y up,
// left-handed, z forward. Euler angles are degrees, applied roll (z), then pitch (x), then yaw (y).
// The hierarchy itself (parent, children, sibling order) is the scene object's; the transform
// reads and changes it.
class Transform : public Cloneable<Transform> {
public:
    // Local pose --------------------------------------------------------------------------------
    const glm::vec3& GetLocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(const glm::vec3& position) { m_LocalPosition = position; }
    const glm::quat& GetLocalRotation() const { return m_LocalRotation; }
    void SetLocalRotation(const glm::quat& rotation) { m_LocalRotation = glm::normalize(rotation); }
    const glm::vec3& GetLocalScale() const { return m_LocalScale; }
    void SetLocalScale(const glm::vec3& scale) { m_LocalScale = scale; }
    glm::vec3 GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    // World pose ---------------------------------------------------------------------------------
    glm::vec3 GetPosition() const;
    void SetPosition(const glm::vec3& position);
    glm::quat GetRotation() const;
    void SetRotation(const glm::quat& rotation);
    glm::vec3 GetEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    // World scale, exact without rotations under non-uniform scale, approximate with them.
    glm::vec3 GetLossyScale() const;
    void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    glm::vec3 Forward() const { return GetRotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return GetRotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return GetRotation() * glm::vec3(0, 1, 0); }

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

    // Space conversions --------------------------------------------------------------------------
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    // Directions ignore scale; vectors do not.
    glm::vec3 TransformDirection(const glm::vec3& local) const { return GetRotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const;
    glm::vec3 TransformVector(const glm::vec3& local) const;
    glm::vec3 InverseTransformVector(const glm::vec3& world) const;

    // Motion ---------------------------------------------------------------------------------------
    // Turns about a world axis through a world point, moving the position with it.
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    // Turns by Euler angles in local space (the rotation is applied after the current one).
    void Rotate(const glm::vec3& degrees);
    // Points forward at the target with the given world up (the up is kept as near as possible).
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Hierarchy ------------------------------------------------------------------------------------
    Transform* GetParent() const;
    // Moves under parent (null: to the root of the object's scene). With worldPositionStays the
    // world pose is kept; otherwise the local pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Transform* ancestor) const;
    // The first child (depth first) named name, or null.
    Transform* Find(std::string_view name) const;

private:
    glm::vec3 m_LocalPosition{0.0f};
    glm::quat m_LocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_LocalScale{1.0f};
};

// Euler helpers in the engine's convention (degrees; roll z, then pitch x, then yaw y).
glm::quat QuatFromEuler(const glm::vec3& degrees);
// Angles in [0, 360).
glm::vec3 EulerFromQuat(const glm::quat& rotation);

} // namespace engine

#include "engine/core/SceneObject.h"
