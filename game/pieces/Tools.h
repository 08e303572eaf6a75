#pragma once

#include "engine/core/Component.h"

#include <optional>
#include <span>

namespace engine {
class Collider;
struct CastHit;
} // namespace engine

// Search helpers over arrays.
class Tools {
public:
    // The component whose object stands highest; the first of equal heights wins; null when empty.
    static engine::Component* GetTransformHighest(std::span<engine::Component* const> allTransform);
    // The hit with the highest point among those not on colliderIgnore; the first of equal heights.
    static std::optional<engine::CastHit> GetHitHighest(std::span<const engine::CastHit> raycastHits,
        const engine::Collider* colliderIgnore);
};
