/*
 * Runs bursts of particles in an array whose first m_Alive entries are the living ones. Accepted
 * settings size the array and reset that count, Play refills the entries and sets the count to the
 * full size, and Simulate ages the living and shrinks the count as they expire. OnUpdate feeds
 * Simulate the frame's game time, except in the frame in which Play ran. Refused settings leave
 * the array and a running burst as they were.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/Engine.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

bool Finite(const glm::vec4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

} // namespace

std::optional<ParticleSettingsError> ParticleSettingsProblem(const ParticleSettings& settings)
{
    if (settings.count < 1 || settings.count > ParticleEffect::kMaxCount) {
        return ParticleSettingsError{"count", Format("must be 1 to {0}, got {1}", ParticleEffect::kMaxCount, settings.count)};
    }
    // The finite test is needed beside the range test: NaN compares false, so lifetime <= 0 alone
    // would let it through.
    if (!std::isfinite(settings.lifetime) || settings.lifetime <= 0.0f) {
        return ParticleSettingsError{"lifetime", Format("must be positive, got {0}", settings.lifetime)};
    }
    if (!std::isfinite(settings.speed) || settings.speed < 0.0f) {
        return ParticleSettingsError{"speed", Format("must be 0 or more, got {0}", settings.speed)};
    }
    if (!std::isfinite(settings.size) || settings.size < 0.0f) {
        return ParticleSettingsError{"size", Format("must be 0 or more, got {0}", settings.size)};
    }
    if (!Finite(settings.colorStart)) {
        return ParticleSettingsError{"colorStart", "must be finite"};
    }
    if (!Finite(settings.colorEnd)) {
        return ParticleSettingsError{"colorEnd", "must be finite"};
    }
    return std::nullopt;
}

ParticleEffect::ParticleEffect()
    : m_Particles(static_cast<size_t>(m_Settings.count))
{
}

// Delegating first sets up the default settings and matching storage, which remain in force when
// the given ones are refused.
ParticleEffect::ParticleEffect(const ParticleSettings& settings)
    : ParticleEffect()
{
    SetSettings(settings);
}

bool ParticleEffect::SetSettings(const ParticleSettings& settings)
{
    if (const auto problem = ParticleSettingsProblem(settings)) {
        Log::Format("ParticleEffect on \"{0}\": settings refused: {1} {2}",
            GetSceneObject() ? GetSceneObject()->GetName() : std::string("(none)"), problem->field, problem->message);
        return false;
    }
    m_Settings = settings;
    m_Alive = 0;
    m_Particles.assign(static_cast<size_t>(settings.count), Particle{});
    return true;
}

void ParticleEffect::Play()
{
    const glm::vec3 origin = GetTransform() ? GetTransform()->GetPosition() : glm::vec3(0.0f);
    for (Particle& particle : m_Particles) {
        // Uniform over the sphere: z uniform in [-1, 1], the turn around z uniform.
        const float z = Random::Range(-1.0f, 1.0f);
        const float turn = Random::Range(0.0f, 6.28318531f);
        // The radius of the unit sphere's circle at height z, which gives the direction length 1:
        // z = 0.6 gives 0.8.
        const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 direction(ring * std::cos(turn), ring * std::sin(turn), z);
        particle.position = origin;
        particle.velocity = direction * m_Settings.speed;
        particle.age = 0.0f;
        particle.size = m_Settings.size;
        particle.color = m_Settings.colorStart;
    }
    m_Alive = m_Particles.size();
    Engine* engine = Engine::Current();
    m_PlayedFrame = engine ? engine->GetTime().frameCount : -1;
}

void ParticleEffect::Simulate(float seconds)
{
    if (seconds <= 0.0f || !std::isfinite(seconds)) {
        return;
    }
    const float lifetime = m_Settings.lifetime;
    size_t i = 0;
    while (i < m_Alive) {
        Particle& particle = m_Particles[i];
        particle.age += seconds;
        if (particle.age >= lifetime) {
            // Swapped out of the living range; order among particles carries no meaning.
            std::swap(particle, m_Particles[m_Alive - 1]);
            --m_Alive;
            // i stays where it is, because this slot now holds a particle not yet advanced, unless
            // the expired one was the last living.
            continue;
        }
        particle.position += particle.velocity * seconds;
        // Age is below lifetime here, so the mix factor stays under 1: age 0.5 of 2 seconds gives
        // 0.25.
        particle.color = glm::mix(m_Settings.colorStart, m_Settings.colorEnd, particle.age / lifetime);
        ++i;
    }
}

void ParticleEffect::OnUpdate()
{
    const TimeState& time = Engine::Get().GetTime();
    // A burst started earlier in this frame has not lived through any of it yet.
    if (time.frameCount == m_PlayedFrame) {
        return;
    }
    Simulate(static_cast<float>(time.gameDelta));
}

} // namespace engine
