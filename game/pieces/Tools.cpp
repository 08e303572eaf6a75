/*
 * Picks the highest entry of a list in one pass, by object position for components and by contact
 * point for cast hits.
 */
#include "game/pieces/Tools.h"

#include "engine/physics/Physics.h"

engine::Component* Tools::GetTransformHighest(std::span<engine::Component* const> allTransform)
{
    engine::Component* best = nullptr;
    float bestHeight = 0.0f;
    for (engine::Component* component : allTransform) {
        if (!component) {
            continue;
        }
        const float height = component->GetTransform()->GetPosition().y;
        // The first candidate is taken whatever its height, so a list lying wholly below 0 still
        // gives a result. For heights -2, -1, -1 the second entry wins, as an equal height does
        // not replace it.
        if (!best || height > bestHeight) {
            best = component;
            bestHeight = height;
        }
    }
    return best;
}

std::optional<engine::CastHit> Tools::GetHitHighest(std::span<const engine::CastHit> raycastHits,
    const engine::Collider* colliderIgnore)
{
    std::optional<engine::CastHit> best;
    for (const engine::CastHit& hit : raycastHits) {
        // With a null colliderIgnore this skips just the hits that carry no collider.
        if (hit.collider == colliderIgnore) {
            continue;
        }
        if (!best || hit.point.y > best->point.y) {
            best = hit;
        }
    }
    return best;
}
