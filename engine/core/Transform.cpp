/*
 * Does the position, rotation and scale arithmetic of the scene tree. Local values are what is
 * stored; world values are worked out on each call by going up through the parents, and world
 * setters convert their input into the parent's space. A change to a parent therefore shows at
 * once in its descendants, at a cost that grows with depth. The tree itself belongs to
 * SceneObject, which the hierarchy methods ask; a transform without an object acts as one without
 * a parent.
 */
#include "engine/core/Transform.h"

#include "engine/core/SceneObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Brings an angle into the range from 0 up to but not including 360. fmod keeps the sign, so -90
// stays -90 and then becomes 270, while 725 becomes 5.
float Wrap360(float degrees)
{
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // fmod of a tiny negative value plus 360 rounds to exactly 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

} // namespace

glm::quat QuatFromEuler(const glm::vec3& degrees)
{
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat yaw = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat pitch = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat roll = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
    // EulerFromQuat takes apart this same order, so the two have to change together.
    return glm::normalize(yaw * pitch * roll);
}

glm::vec3 EulerFromQuat(const glm::quat& rotation)
{
    // The matrix of yaw * pitch * roll: m[row][col]; glm stores columns, so m[r][c] = M[c][r].
    const glm::mat3 M = glm::mat3_cast(glm::normalize(rotation));
    auto m = [&](int row, int col) { return M[col][row]; };
    // In this rotation order, element (1, 2) is minus the sine of the pitch. Rounding can push it
    // just past 1, where asin would give NaN, hence the clamp.
    const float sinPitch = std::clamp(-m(1, 2), -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw;
    float roll;
    // Both arguments of each atan2 below carry a factor of cos(pitch), so near 90 degrees they
    // shrink to noise. The limit is reached at about 89.7 degrees.
    if (std::abs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m(0, 2), m(2, 2));
        roll = std::atan2(m(1, 0), m(1, 1));
    } else {
        // Looking straight up or down: roll and yaw turn about the same axis; put it all in yaw.
        yaw = std::atan2(-m(2, 0), m(0, 0));
        roll = 0.0f;
    }
    // Pitch is wrapped as well, so a pitch of -30 reads back as 330.
    return {Wrap360(glm::degrees(pitch)), Wrap360(glm::degrees(yaw)), Wrap360(glm::degrees(roll))};
}

glm::vec3 Transform::GetLocalEulerAngles() const
{
    return EulerFromQuat(m_LocalRotation);
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees)
{
    m_LocalRotation = QuatFromEuler(degrees);
}

glm::mat4 Transform::LocalMatrix() const
{
    // A point is scaled first, then turned, then moved: with scale 2, no rotation and position (1,
    // 0, 0), the point (1, 0, 0) lands on (3, 0, 0).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), m_LocalPosition);
    m *= glm::mat4_cast(m_LocalRotation);
    return glm::scale(m, m_LocalScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const
{
    const Transform* parent = GetParent();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::GetPosition() const
{
    const Transform* parent = GetParent();
    // The local position is a point in the parent's space, so this transform's own rotation and
    // scale play no part.
    return parent ? parent->TransformPoint(m_LocalPosition) : m_LocalPosition;
}

void Transform::SetPosition(const glm::vec3& position)
{
    const Transform* parent = GetParent();
    m_LocalPosition = parent ? parent->InverseTransformPoint(position) : position;
}

glm::quat Transform::GetRotation() const
{
    const Transform* parent = GetParent();
    return parent ? glm::normalize(parent->GetRotation() * m_LocalRotation) : m_LocalRotation;
}

void Transform::SetRotation(const glm::quat& rotation)
{
    const Transform* parent = GetParent();
    const glm::quat world = glm::normalize(rotation);
    // Solves parent * local = world for local; the inverse has to stand on the left, as quaternion
    // products don't commute.
    m_LocalRotation = parent ? glm::normalize(glm::inverse(parent->GetRotation()) * world) : world;
}

glm::vec3 Transform::GetEulerAngles() const
{
    return EulerFromQuat(GetRotation());
}

void Transform::SetEulerAngles(const glm::vec3& degrees)
{
    SetRotation(QuatFromEuler(degrees));
}

// Multiplies the scales axis by axis and leaves rotations out. Under a turned parent with uneven
// scale the true result can be a shear, which three factors can't express, so the value is then
// approximate.
glm::vec3 Transform::GetLossyScale() const
{
    const Transform* parent = GetParent();
    return parent ? parent->GetLossyScale() * m_LocalScale : m_LocalScale;
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation)
{
    SetPosition(position);
    SetRotation(rotation);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const
{
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const
{
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const
{
    // Uses rotation alone, so the length is kept, unlike InverseTransformVector, which also
    // applies scale.
    return glm::inverse(GetRotation()) * world;
}

glm::vec3 Transform::TransformVector(const glm::vec3& local) const
{
    // A w of 0 drops the translation but keeps rotation and scale.
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 0.0f));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& world) const
{
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 0.0f));
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees)
{
    // A zero axis can't be normalized, so the call does nothing.
    if (glm::length(axis) == 0.0f) {
        return;
    }
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // Turns the offset from point, then adds point back: 90 degrees about z around the origin
    // takes (1, 0, 0) to (0, 1, 0).
    SetPosition(point + turn * (GetPosition() - point));
    // turn stands on the left because the axis is given in world space.
    SetRotation(turn * GetRotation());
}

void Transform::Rotate(const glm::vec3& degrees)
{
    // Multiplying on the right turns about the object's own axes. Normalizing keeps rounding
    // errors from building up over repeated calls.
    m_LocalRotation = glm::normalize(m_LocalRotation * QuatFromEuler(degrees));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp)
{
    const glm::vec3 forward = target - GetPosition();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(forward) < 1e-6f) {
        return;
    }
    const glm::vec3 f = glm::normalize(forward);
    glm::vec3 right = glm::cross(worldUp, f);
    if (glm::length(right) < 1e-6f) {
        // Up and forward are parallel: any right at a right angle to forward will do.
        right = glm::cross(std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    }
    right = glm::normalize(right);
    // f and right are unit vectors at a right angle, so up needs no normalizing. It may differ
    // from worldUp, which only steers the roll.
    const glm::vec3 up = glm::cross(f, right);
    glm::mat3 basis;
    // The columns are where local x, y and z end up, so local +z points at the target.
    basis[0] = right;
    basis[1] = up;
    basis[2] = f;
    SetRotation(glm::quat_cast(basis));
}

Transform* Transform::GetParent() const
{
    const SceneObject* object = GetSceneObject();
    const SceneObject* parent = object ? object->GetParent() : nullptr;
    return parent ? parent->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    SceneObject* object = GetSceneObject();
    if (!object) {
        return;
    }
    // Read before the move, because world values are worked out through the old parent.
    const glm::vec3 position = GetPosition();
    const glm::quat rotation = GetRotation();
    const glm::vec3 scale = GetLossyScale();
    if (!object->SetParentObject(parent ? parent->GetSceneObject() : nullptr)) {
        return;
    }
    // Otherwise the local values stay, and the object shifts in the world along with its new
    // parent's frame.
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        const Transform* newParent = GetParent();
        const glm::vec3 parentScale = newParent ? newParent->GetLossyScale() : glm::vec3(1.0f);
        // Divides out the new parent's scale: a world scale of 6 under a parent scale of 2 gives
        // 3. Where the parent's scale is 0, the world value is taken as it is.
        m_LocalScale = glm::vec3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
            parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
            parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
    }
}

int Transform::ChildCount() const
{
    const SceneObject* object = GetSceneObject();
    return object ? static_cast<int>(object->Children().size()) : 0;
}

Transform* Transform::GetChild(int index) const
{
    const SceneObject* object = GetSceneObject();
    if (!object || index < 0 || index >= static_cast<int>(object->Children().size())) {
        return nullptr;
    }
    return object->Children()[static_cast<size_t>(index)]->GetTransform();
}

int Transform::GetSiblingIndex() const
{
    const SceneObject* object = GetSceneObject();
    return object ? object->GetSiblingIndex() : 0;
}

void Transform::SetSiblingIndex(int index)
{
    if (SceneObject* object = GetSceneObject()) {
        object->SetSiblingIndex(index);
    }
}

void Transform::SetAsLastSibling()
{
    // Counts on SceneObject::SetSiblingIndex to clamp this to the end of the list; 1 << 30 still
    // fits in a 32-bit int.
    SetSiblingIndex(1 << 30);
}

void Transform::SetAsFirstSibling()
{
    SetSiblingIndex(0);
}

bool Transform::IsChildOf(const Transform* ancestor) const
{
    // Starts at this transform, so it counts as a child of itself; a null ancestor gives false.
    for (const Transform* t = this; t; t = t->GetParent()) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

// Searches each child's whole subtree before the next child: with children A and X, and another X
// under A, the one under A is found. This transform's own name is not tested, and inactive objects
// are included.
Transform* Transform::Find(std::string_view name) const
{
    const SceneObject* object = GetSceneObject();
    if (!object) {
        return nullptr;
    }
    for (SceneObject* child : object->Children()) {
        if (child->GetName() == name) {
            return child->GetTransform();
        }
        if (Transform* found = child->GetTransform()->Find(name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace engine
