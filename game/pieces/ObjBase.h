#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <array>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Collider;
class RigidBody;
struct CastHit;
} // namespace engine

class Silhouette;

// A play piece: the one piece component that the level build adds to a spawned model. It owns the
// piece's physics switches, the lift when picked up, the fall reset, the cover test and the
// matching rules (in its two subclasses). Pieces are told apart by exact class, never by
// derivation.
class ObjBase : public engine::Component {
public:
    static constexpr float limitYValue = -0.65f;
    static constexpr float kLiftHeight = 0.8f;

    ObjBase();
    ObjBase(const ObjBase& other);
    ~ObjBase() override;

    // Held: kinematic stays as it is. Matched: kinematic with the collider off. Otherwise running
    // (dynamic, solid) or paused (kinematic, a trigger that casts still report).
    virtual void PlayPhysics(bool isPlay);
    // Picked up by the pointer: marked held and lifted.
    virtual void OnSelected();
    // True when this piece and obj form a fitting pair; the match has then been started.
    virtual bool CheckShadowIsMatch(ObjBase* obj) = 0;
    // The downward try: a box cast from above onto this piece, matched against what it meets.
    virtual bool CheckObjectCanMatch();
    // Marks the piece matched and pauses it; shadow is not used by the base.
    virtual void OnMatch(Silhouette* shadow);
    // The mismatch reaction's slots: nothing in the game calls them.
    virtual bool CheckIsonMisMatch(const std::vector<ObjBase*>& listObj) = 0;
    virtual void OnMisMatch(Silhouette* shadow);
    // Let go by the pointer: only the held mark goes; height and physics stay.
    virtual void OnDeselected();

    // Whether pieces other than objCheck cover 3 or more of this piece's 5 probe points.
    bool IsHidden(ObjBase* objCheck);

    bool IsOnMatchEffect() const { return m_IsOnMatchEffect; }
    void SetIsOnMatchEffect(bool value) { m_IsOnMatchEffect = value; }
    bool IsSelected() const { return IsOnSelected; }

    engine::RigidBody* Body() const;
    engine::Collider* PieceCollider() const;

    const std::array<glm::vec3, 5>& ProbePoints() const { return localPositionToCheckObjectIsHidden; }

protected:
    // Runs when the component is added to its spawned model: finds the body and the first collider
    // on the same object (the spawner adds the body before the piece).
    void OnCreate() override;
    // Every frame: the fall reset.
    void OnUpdate() override;

    engine::Ref<engine::RigidBody> rigidbody;
    engine::Ref<engine::Collider> collider;
    bool IsOnSelected = false;

private:
    void ResetFall();
    // All hits of a box cast from 10 above the piece straight down.
    const std::vector<engine::CastHit>& CheckBoxCastAll();

    bool m_IsOnMatchEffect = false;
    std::array<glm::vec3, 5> localPositionToCheckObjectIsHidden;
    // Cast results, kept between casts so that they do not allocate (the physics header stays out
    // of this one: its ray type meets the camera's).
    struct HitBuffer;
    std::unique_ptr<HitBuffer> m_Hits;
};

// The piece component on an object, or null.
ObjBase* PieceOf(const engine::SceneObject* object);
