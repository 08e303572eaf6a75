/*
 * Draws an effect's particles as camera-facing squares through the shared UI batch: corners are
 * built in world space from the camera's right and up axes, queued with Corners, and sent by a
 * closing Flush.
 */
#include "engine/gl/RendererState.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"

namespace engine::gl {

void Renderer::State::DrawParticles(const ParticleEffect& effect, const Camera& camera)
{
    // Quads square to the camera.
    const Transform* view = camera.GetTransform();
    const glm::vec3 right = view->Right();
    const glm::vec3 up = view->Up();
    for (const Particle& particle : effect.Particles()) {
        const float half = particle.size * 0.5f;
        // The negated tests also skip a particle whose size or alpha is NaN.
        if (!(half > 0.0f) || !(particle.color.a > 0.0f)) {
            continue;
        }
        const glm::vec3 r = right * half;
        const glm::vec3 u = up * half;
        const glm::vec3 corners[4] = {particle.position - r - u, particle.position - r + u, particle.position + r + u,
            particle.position + r - u};
        Corners(corners, 0.0f, 0.0f, 1.0f, 1.0f, PackColor(particle.color), disc, 0);
    }
    Flush();
}

} // namespace engine::gl
