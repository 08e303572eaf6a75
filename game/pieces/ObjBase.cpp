/*
 * Keeps the state and physics that both kinds of play piece share. OnCreate looks up the body and
 * collider, which the other methods then reach through references that may be null. The held and
 * matched marks decide what PlayPhysics does, and the held mark also suspends the per-frame fall
 * reset. CheckObjectCanMatch gathers candidates with a box cast and leaves the verdict, and the
 * start of a match, to the subclass's CheckShadowIsMatch.
 */
#include "game/pieces/ObjBase.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"

struct ObjBase::HitBuffer {
    std::vector<engine::CastHit> hits;
};

ObjBase::ObjBase()
    : localPositionToCheckObjectIsHidden{glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(0.003f, 0.0f, -0.001f),
          glm::vec3(-0.003f, 0.0f, -0.001f), glm::vec3(0.0f, 0.003f, -0.001f), glm::vec3(0.0f, -0.003f, -0.001f)}
    , m_Hits(std::make_unique<HitBuffer>())
{
}

ObjBase::~ObjBase() = default;

// A copy is a fresh piece: no held or matched state and no looked-up parts of the original.
ObjBase::ObjBase(const ObjBase& other)
    : engine::Component(other)
    , localPositionToCheckObjectIsHidden(other.localPositionToCheckObjectIsHidden)
    , m_Hits(std::make_unique<HitBuffer>())
{
}

engine::RigidBody* ObjBase::Body() const
{
    return rigidbody.Get();
}

engine::Collider* ObjBase::PieceCollider() const
{
    return collider.Get();
}

void ObjBase::OnCreate()
{
    rigidbody = GetComponent<engine::RigidBody>();
    collider = GetComponent<engine::Collider>();
    // The box cast meets every piece at once on a full board; sized once so casts do not allocate.
    m_Hits->hits.reserve(64);
}

void ObjBase::PlayPhysics(bool isPlay)
{
    if (IsOnSelected) {
        return;
    }
    engine::RigidBody* body = rigidbody.Get();
    engine::Collider* shape = collider.Get();
    // A matched piece ignores isPlay: resuming the board must not make it dynamic or solid again
    // while its match sequence moves it.
    if (m_IsOnMatchEffect) {
        if (body) {
            body->SetKinematic(true);
        }
        if (shape) {
            shape->SetEnabled(false);
        }
        return;
    }
    if (body) {
        body->SetKinematic(!isPlay);
    }
    if (shape) {
        shape->SetTrigger(!isPlay);
    }
}

void ObjBase::OnSelected()
{
    IsOnSelected = true;
    engine::Transform* transform = GetTransform();
    transform->SetPosition(transform->GetPosition() + glm::vec3(0.0f, kLiftHeight, 0.0f));
}

void ObjBase::OnDeselected()
{
    IsOnSelected = false;
}

void ObjBase::OnMatch(Silhouette* /*shadow*/)
{
    // The mark must be set before the call, since PlayPhysics picks its matched branch by it; with
    // the mark unset, false would merely pause the piece and leave its collider on.
    m_IsOnMatchEffect = true;
    PlayPhysics(false);
}

void ObjBase::OnMisMatch(Silhouette* /*shadow*/)
{
    m_IsOnMatchEffect = true;
    if (engine::RigidBody* body = rigidbody.Get()) {
        body->SetConstraints(engine::BodyConstraints::FreezeRotation);
    }
}

// The returned reference is the piece's own buffer, so the next cast by this piece overwrites it.
const std::vector<engine::CastHit>& ObjBase::CheckBoxCastAll()
{
    const glm::vec3 center = GetTransform()->GetPosition() + glm::vec3(0.0f, 10.0f, 0.0f);
    engine::Physics::BoxCastAll(center, glm::vec3(0.35f), glm::vec3(0.0f, -1.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), m_Hits->hits);
    return m_Hits->hits;
}

bool ObjBase::CheckObjectCanMatch()
{
    const std::vector<engine::CastHit>& hits = CheckBoxCastAll();
    // A match may start tweens that cast again; walk by index over the hits as they were.
    const size_t count = hits.size();
    for (size_t i = 0; i < count && i < hits.size(); ++i) {
        engine::Transform* hitTransform = hits[i].transform;
        // The cast can report this piece too; that is harmless, because each subclass accepts only
        // the opposite class.
        ObjBase* piece = hitTransform ? PieceOf(hitTransform->GetSceneObject()) : nullptr;
        if (piece && CheckShadowIsMatch(piece)) {
            return true;
        }
    }
    return false;
}

// Sends one ray straight up from each probe and judges just the hit it returns. A hit on this
// piece, on objCheck or on something that is no piece does not count as cover. With three probes
// under other pieces the result is true; with two it is false.
bool ObjBase::IsHidden(ObjBase* objCheck)
{
    engine::Transform* transform = GetTransform();
    int count = 0;
    for (const glm::vec3& probe : localPositionToCheckObjectIsHidden) {
        const glm::vec3 origin = transform->TransformPoint(probe);
        engine::CastHit hit;
        if (!engine::Physics::Raycast(origin, glm::vec3(0.0f, 1.0f, 0.0f), hit) || !hit.collider) {
            continue;
        }
        ObjBase* piece = PieceOf(hit.collider->GetSceneObject());
        if (piece && piece != this && piece != objCheck) {
            ++count;
        }
    }
    return count > 2;
}

void ObjBase::OnUpdate()
{
    ResetFall();
}

void ObjBase::ResetFall()
{
    if (IsOnSelected) {
        return;
    }
    engine::Transform* transform = GetTransform();
    const glm::vec3 position = transform->GetPosition();
    // A piece at y -0.7 is put back at height 0 with x and z kept; one at exactly the limit is
    // left alone. The velocity is cleared first so that it does not carry on with the speed of its
    // fall.
    if (position.y < limitYValue) {
        if (engine::RigidBody* body = rigidbody.Get()) {
            body->SetLinearVelocity(glm::vec3(0.0f));
        }
        transform->SetPosition(glm::vec3(position.x, 0.0f, position.z));
    }
}

ObjBase* PieceOf(const engine::SceneObject* object)
{
    return object ? object->GetComponent<ObjBase>() : nullptr;
}
