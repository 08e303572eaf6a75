/*
 * Checks a particle burst by playing it in an engine stepped by hand and comparing the live
 * particles with what their age predicts. The fixture sets the frame step to 0.1 s, so a number of
 * Step calls turns directly into an age, and ExpectParticlesAtAge works out distance, speed, size
 * and colour from that age and the effect's current settings. Around that check the tests vary the
 * time scale, Stop and repeated Play, the moment within a frame at which Play is called, and the
 * settings. m_Origin is where the burst should start, so it has to move together with the object.
 */
#include "engine/render/ParticleEffect.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"

#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using engine::Particle;
using engine::ParticleEffect;
using engine::ParticleSettings;
using engine::SceneObject;

ParticleSettings Burst()
{
    ParticleSettings settings;
    settings.count = 30;
    settings.lifetime = 0.45f;
    settings.speed = 2.0f;
    settings.size = 0.25f;
    settings.colorStart = {1.0f, 0.5f, 0.0f, 1.0f};
    settings.colorEnd = {0.0f, 0.5f, 1.0f, 0.0f};
    return settings;
}

class ParticleEffectTest : public tesk::test::EngineFixture {
protected:
    ParticleEffectTest()
    {
        Platform().SetFrameStep(0.1);
        // A fixed seed keeps the random directions, and so the mean length tested below, the same
        // from run to run.
        engine::Random::InitState(7);
        Step();
        m_Object = SceneObject::Create("Burst");
        m_Object->GetTransform()->SetPosition(m_Origin);
        m_Effect = m_Object->AddComponent<ParticleEffect>(Burst());
    }

    // Every particle where, and as, its age says.
    void ExpectParticlesAtAge(float age)
    {
        const ParticleSettings settings = m_Effect->GetSettings();
        // An empty list passes this loop unchecked, so pair the call with a check of the count or
        // of IsPlaying.
        for (const Particle& p : m_Effect->Particles()) {
            ASSERT_NEAR(p.age, age, 1e-5f);
            // Straight flight at constant speed: at age 0.2 a particle is 2.0 * 0.2 = 0.4 units
            // from the origin, whatever its direction.
            ASSERT_NEAR(glm::length(p.position - m_Origin), settings.speed * age, 1e-4f);
            ASSERT_NEAR(glm::length(p.velocity), settings.speed, 1e-4f);
            ASSERT_EQ(p.size, settings.size);
            // At age 0.2 the fraction is 0.2 / 0.45 = 0.444, so red has fallen to 0.556, blue has
            // risen to 0.444 and green stays at 0.5.
            const glm::vec4 expected = glm::mix(settings.colorStart, settings.colorEnd, age / settings.lifetime);
            for (int i = 0; i < 4; ++i) {
                ASSERT_NEAR(p.color[i], expected[i], 1e-5f);
            }
        }
    }

    glm::vec3 m_Origin{1.0f, 2.0f, 3.0f};
    SceneObject* m_Object = nullptr;
    ParticleEffect* m_Effect = nullptr;
};

TEST_F(ParticleEffectTest, ABurstFliesOutAgesAndEndsAfterItsLifetime)
{
    EXPECT_FALSE(m_Effect->IsPlaying());
    EXPECT_TRUE(m_Effect->Particles().empty());
    m_Effect->Play();
    EXPECT_TRUE(m_Effect->IsPlaying());
    ASSERT_EQ(m_Effect->Particles().size(), 30u);
    ExpectParticlesAtAge(0.0f);

    Step(2);
    ExpectParticlesAtAge(0.2f);
    // Directions spread over the sphere: their mean is far shorter than one.
    glm::vec3 mean(0.0f);
    for (const Particle& p : m_Effect->Particles()) {
        mean += glm::normalize(p.velocity) / 30.0f;
    }
    // Thirty equal directions would give length 1; thirty independent ones give about 1 / sqrt(30)
    // = 0.18.
    EXPECT_LT(glm::length(mean), 0.5f);

    Step(2);
    ExpectParticlesAtAge(0.4f);
    EXPECT_TRUE(m_Effect->IsPlaying());
    // The fifth step brings the age to 0.5, past the lifetime of 0.45; at 0.4 the burst was still
    // alive.
    Step();
    EXPECT_FALSE(m_Effect->IsPlaying()) << "every particle has lived its 0.45 s";
    EXPECT_TRUE(m_Effect->Particles().empty());
}

TEST_F(ParticleEffectTest, TimeScaleZeroFreezesTheBurst)
{
    m_Effect->Play();
    Step(2);
    engine::Time::SetTimeScale(0.0f);
    // Unscaled, these 20 frames would be 2 s, more than four lifetimes.
    Step(20);
    EXPECT_TRUE(m_Effect->IsPlaying());
    ExpectParticlesAtAge(0.2f);
    engine::Time::SetTimeScale(0.5f);
    // Two frames at half speed add 2 * 0.1 * 0.5 = 0.1 s to the age.
    Step(2);
    ExpectParticlesAtAge(0.3f);
    engine::Time::SetTimeScale(1.0f);
}

TEST_F(ParticleEffectTest, StopEndsAtOnceAndPlayStartsOverFromWhereTheObjectIs)
{
    m_Effect->Play();
    // Kept to show at the end that neither Stop nor a later Play moves the particles to another
    // buffer.
    const Particle* storage = m_Effect->Particles().data();
    Step(3);
    m_Effect->Stop();
    EXPECT_FALSE(m_Effect->IsPlaying());
    EXPECT_TRUE(m_Effect->Particles().empty());
    Step();
    EXPECT_FALSE(m_Effect->IsPlaying());

    // ExpectParticlesAtAge measures from m_Origin, so it changes along with the object's position.
    m_Origin = {-4.0f, 0.0f, 0.0f};
    m_Object->GetTransform()->SetPosition(m_Origin);
    m_Effect->Play();
    Step();
    m_Effect->Play(); // while playing: a fresh burst
    ASSERT_EQ(m_Effect->Particles().size(), 30u);
    ExpectParticlesAtAge(0.0f);
    EXPECT_EQ(m_Effect->Particles().data(), storage) << "the same storage every burst";
}

TEST_F(ParticleEffectTest, ABurstPlayedDuringAFrameFirstMovesInTheNext)
{
    // Steps before the effect in creation order, as a game controller would.
    struct Trigger : engine::Cloneable<Trigger> {
        ParticleEffect* effect = nullptr;
        bool fire = false;
        void OnUpdate() override
        {
            if (fire) {
                effect->Play();
                // One shot: firing again in the second Step would restart the burst and hold its
                // age at 0.
                fire = false;
            }
        }
    };
    SceneObject* controller = SceneObject::Create("Controller");
    Trigger* trigger = controller->AddComponent<Trigger>();
    // The fixture's burst was created before the controller. Replacing it puts the effect after
    // the trigger, the order in which a new burst could wrongly age within the frame that played
    // it.
    SceneObject::Destroy(m_Object);
    Step();
    m_Object = SceneObject::Create("Burst");
    m_Object->GetTransform()->SetPosition(m_Origin);
    m_Effect = m_Object->AddComponent<ParticleEffect>(Burst());
    trigger->effect = m_Effect;
    trigger->fire = true;
    Step();
    ASSERT_TRUE(m_Effect->IsPlaying());
    ExpectParticlesAtAge(0.0f);
    Step();
    ExpectParticlesAtAge(0.1f);
}

TEST_F(ParticleEffectTest, BadSettingsAreRefusedAndTheOldOnesKept)
{
    // The field name is the one the log line must give, and spoil breaks just that field of
    // otherwise good settings.
    struct Case {
        const char* field;
        void (*spoil)(ParticleSettings&);
    };
    const Case cases[] = {
        {"count", [](ParticleSettings& s) { s.count = 0; }},
        {"count", [](ParticleSettings& s) { s.count = ParticleEffect::kMaxCount + 1; }},
        {"lifetime", [](ParticleSettings& s) { s.lifetime = 0.0f; }},
        {"speed", [](ParticleSettings& s) { s.speed = -1.0f; }},
        {"size", [](ParticleSettings& s) { s.size = std::numeric_limits<float>::infinity(); }},
        {"colorEnd", [](ParticleSettings& s) { s.colorEnd.w = std::numeric_limits<float>::quiet_NaN(); }},
    };
    m_Effect->Play();
    for (const Case& c : cases) {
        // Cleared for each case, so that the single line counted below belongs to this refusal.
        ClearLog();
        ParticleSettings settings = Burst();
        c.spoil(settings);
        EXPECT_FALSE(m_Effect->SetSettings(settings)) << c.field;
        ASSERT_EQ(LogLines().size(), 1u) << c.field;
        EXPECT_NE(LogLines()[0].find(std::string("\"Burst\": settings refused: ") + c.field), std::string::npos)
            << LogLines()[0];
        EXPECT_EQ(m_Effect->GetSettings().count, 30);
    }
    EXPECT_TRUE(m_Effect->IsPlaying()) << "a refused change leaves the burst alone";

    ParticleSettings bigger = Burst();
    bigger.count = 100;
    EXPECT_TRUE(m_Effect->SetSettings(bigger));
    // Accepted settings end the running burst, unlike refused ones; the new count shows at the
    // next Play.
    EXPECT_FALSE(m_Effect->IsPlaying());
    m_Effect->Play();
    EXPECT_EQ(m_Effect->Particles().size(), 100u);
}

} // namespace
