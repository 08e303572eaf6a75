/*
 * Lets the pointer pick up a piece, drag it across the background and drop it on a match. Each
 * frame handles a press first, then casts the pointer's ray once; holding and releasing both read
 * that one list of hits. The held piece links the steps: a press sets it, holding moves it and
 * letting go clears it. Nothing runs until StartControl is set. A separate small component at the
 * end keeps its transform turned towards a target.
 */
#include "game/BehaviourController.h"

#include "game/GamePlayController.h"
#include "game/PointerRay.h"
#include "game/pieces/ObjBase.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"



namespace {

// Sized for a full board, so the casts of a frame do not allocate.
constexpr size_t kHitCapacity = 256;

ObjBase* PieceOnCollider(const engine::CastHit& hit)
{
    return hit.collider ? PieceOf(hit.collider->GetSceneObject()) : nullptr;
}

} // namespace

// The two lists are separate so that the box cast on release leaves the pointer's hits intact.
struct BehaviourController::HitBuffers {
    HitBuffers()
    {
        hits.reserve(kHitCapacity);
        boxHits.reserve(kHitCapacity);
    }
    std::vector<engine::CastHit> hits;
    std::vector<engine::CastHit> boxHits;
};

BehaviourController::BehaviourController()
    : m_Buffers(std::make_unique<HitBuffers>())
{
}

// Defined here because destroying the unique_ptr needs the complete HitBuffers type.
BehaviourController::~BehaviourController() = default;

// A copy gets buffers of its own and takes over StartControl, but not the held piece.
BehaviourController::BehaviourController(const BehaviourController& other)
    : engine::Cloneable<BehaviourController>(other)
    , StartControl(other.StartControl)
    , m_Buffers(std::make_unique<HitBuffers>())
{
}

ObjBase* BehaviourController::ObjectCurrent() const
{
    return objectCurrent.Get();
}

void BehaviourController::OnUpdate()
{
    if (!StartControl) {
        return;
    }
    if (engine::Input::GetPointerDown()) {
        Press();
    }
    PointerRayResult ray;
    if (MainCameraPointerRay(ray)) {
        engine::Physics::RaycastAll(ray.origin, ray.direction, m_Buffers->hits);
    } else {
        // Without a ray the old hits must go, or holding and releasing would act on an earlier
        // frame's.
        m_Buffers->hits.clear();
    }
    if (engine::Input::GetPointer()) {
        if (!objectCurrent.Get()) {
            return;
        }
        Hold();
    }
    if (engine::Input::GetPointerUp()) {
        ReleasePointer();
    }
}

void BehaviourController::Press()
{
    GamePlayController* game = GamePlayController::instance();
    // A press while a piece is still held means its release was lost: let it go first, as a
    // release without a match would.
    if (objectCurrent.Get()) {
        LetGo(true);
    }
    PointerRayResult ray;
    if (!game || !MainCameraPointerRay(ray)) {
        return;
    }
    engine::CastHit hit;
    if (!engine::Physics::Raycast(ray.origin, ray.direction, hit)) {
        return;
    }
    ObjBase* piece = PieceOnCollider(hit);
    if (!piece || piece->IsOnMatchEffect()) {
        return;
    }
    game->PlayPhysicsAllObject(false);
    objectCurrent = piece;
    piece->OnSelected();
    // Keeps the piece from jumping its centre to the pointer: a piece at x = 2 grabbed at x = 1.5
    // has an offset of 0.5, so a background hit at x = 3 puts it at 3.5.
    offset = piece->GetTransform()->GetPosition() - hit.point;
}

void BehaviourController::Hold()
{
    // Used without a null check, so the caller must make sure that a piece is held, as OnUpdate
    // does.
    ObjBase* piece = objectCurrent.Get();
    engine::Transform* transform = piece->GetTransform();
    const glm::vec3 current = transform->GetPosition();
    glm::vec3 target(0.0f);
    // Takes the first background hit in the list, passing over pieces and other colliders. The
    // piece keeps its height and moves only in x and z; with no background hit it stays where it
    // is.
    for (const engine::CastHit& hit : m_Buffers->hits) {
        if (hit.collider && hit.collider->CompareTag(BACKGROUND)) {
            target = glm::vec3(hit.point.x + offset.x, current.y, hit.point.z + offset.z);
            break;
        }
    }
    // The engine's vector equality: closer than this counts as the zero vector, meaning no target.
    if (glm::dot(target, target) < 9.9999994e-11f) {
        target = current;
    }
    transform->SetPosition(target);
}

void BehaviourController::ReleasePointer()
{
    offset = glm::vec3(0.0f);
    GamePlayController* game = GamePlayController::instance();
    ObjBase* piece = objectCurrent.Get();
    if (!piece) {
        if (game) {
            game->PlayPhysicsAllObject(true);
        }
        return;
    }
    // Three match tests run in turn, and the first to succeed ends the release: what lies under
    // the pointer, what lies along the pointer's direction from the piece itself, and the piece's
    // own check.
    if (checkObjectMathInArray(m_Buffers->hits)) {
        engine::Log::Write("Complete By Raycast From Mouse Position");
        LetGo(false);
        return;
    }
    PointerRayResult ray;
    if (MainCameraPointerRay(ray)) {
        engine::Transform* transform = piece->GetTransform();
        // Starting from the piece instead of the pointer covers a piece that was grabbed away from
        // its centre.
        engine::Physics::BoxCastAll(transform->GetPosition(), glm::vec3(0.25f), ray.direction, transform->GetRotation(), m_Buffers->boxHits);
        if (checkObjectMathInArray(m_Buffers->boxHits)) {
            engine::Log::Write("Complete By Raycast From currentObject");
            LetGo(false);
            return;
        }
    }
    if (piece->CheckObjectCanMatch()) {
        engine::Log::Write("Complete By Object Check Down");
        LetGo(false);
        return;
    }
    LetGo(true);
}

// Physics stopped by Press starts again only when resume is true. After a match the callers pass
// false, so it is not restarted here.
void BehaviourController::LetGo(bool resume)
{
    if (ObjBase* piece = objectCurrent.Get()) {
        // The piece is told before the reference is cleared; one that no longer exists is skipped.
        piece->OnDeselected();
    }
    objectCurrent.Reset();
    if (resume) {
        if (GamePlayController* game = GamePlayController::instance()) {
            game->PlayPhysicsAllObject(true);
        }
    }
}

bool BehaviourController::checkObjectMathInArray(const std::vector<engine::CastHit>& raycastHits)
{
    ObjBase* held = objectCurrent.Get();
    if (!held) {
        return false;
    }
    for (size_t i = 0; i < raycastHits.size(); ++i) {
        // Hits that belong to no piece, such as the background, are passed over.
        ObjBase* piece = PieceOnCollider(raycastHits[i]);
        if (piece && held->CheckShadowIsMatch(piece)) {
            return true;
        }
    }
    return false;
}

void CanvasLookAt::OnUpdate()
{
    if (engine::Transform* goal = target.Get()) {
        GetTransform()->LookAt(goal->GetPosition(), glm::vec3(0.0f, 1.0f, 0.0f));
    }
}
