#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// One particle, in world space.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f; // seconds since the burst
    float size = 0.0f;
    glm::vec4 color{1.0f};
};

struct ParticleSettings {
    int count = 20;         // particles per burst
    float lifetime = 1.0f;  // seconds each particle lives
    float speed = 1.0f;     // world units per second
    float size = 0.1f;      // world units
    glm::vec4 colorStart{1.0f};
    glm::vec4 colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
};

struct ParticleSettingsError {
    std::string field; // as the JSON field is named
    std::string message;
};
// Why the settings cannot make a burst (count outside 1 to ParticleEffect::kMaxCount, a lifetime
// that is not positive, a negative speed or size, anything not finite), or nothing.
std::optional<ParticleSettingsError> ParticleSettingsProblem(const ParticleSettings& settings);

// A burst of particles: Play sends `count` particles out from the object's world position in
// directions spread evenly over the sphere, all at the same speed; each lives `lifetime` seconds
// of game time (a time scale of 0 freezes them), its colour going from colorStart to colorEnd over
// its life. The effect plays until every particle has died.
//
// Storage is fixed when the settings are set: playing and simulating never allocate.
class ParticleEffect : public Cloneable<ParticleEffect> {
public:
    static constexpr int kMaxCount = 4096;

    ParticleEffect();
    explicit ParticleEffect(const ParticleSettings& settings);

    const ParticleSettings& GetSettings() const { return m_Settings; }
    // Stops the effect and sizes the storage. Settings with a problem are refused with a log line
    // and the old ones stay; returns whether they were taken.
    bool SetSettings(const ParticleSettings& settings);

    bool IsPlaying() const { return m_Alive > 0; }
    // A new burst from where the object is now; a burst still playing is dropped first. The
    // particles first move in the frame after the one in which Play was called.
    void Play();
    // Every particle goes at once.
    void Stop() { m_Alive = 0; }

    // The living particles, for the renderer.
    std::span<const Particle> Particles() const { return {m_Particles.data(), m_Alive}; }

    // Advances every living particle by seconds of game time and drops those whose life is over.
    void Simulate(float seconds);

    // Runs every frame while enabled on an active object: simulates on the frame's game-time delta.
    void OnUpdate() override;

private:
    ParticleSettings m_Settings;
    std::vector<Particle> m_Particles; // m_Settings.count long; the first m_Alive are living
    size_t m_Alive = 0;
    int64_t m_PlayedFrame = -1;
};

} // namespace engine
