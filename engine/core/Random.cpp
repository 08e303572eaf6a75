/*
 * Draws random numbers from two separate sources. Random uses one Mersenne Twister kept in a
 * module of the current engine, so its callers share a single sequence that ends with that engine.
 * Prng carries its own 64-bit state and looks at the module only when default-made, to find a test
 * seed. Reseeding one therefore leaves the other's sequence alone.
 */
#include "engine/core/Random.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <cmath>
#include <limits>
#include <random>

namespace engine {

namespace {

// The generators of one run.
struct RandomState : EngineModule {
    std::mt19937 shared{std::random_device{}()};
    std::optional<uint32_t> testSeed;
};

RandomState* State()
{
    return Engine::CurrentModule<RandomState>();
}

RandomState* StateToSeed(std::string_view call)
{
    RandomState* state = State();
    if (!state) {
        Log::Format("Random: {0} without a running engine is ignored", call);
    }
    return state;
}

uint64_t SplitMix(uint64_t& state)
{
    // The state itself only moves by this odd constant, so it passes through all 2^64 values
    // before repeating; the mixing works on the copy z.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

int Random::Range(int min, int maxExclusive)
{
    RandomState* state = State();
    if (maxExclusive <= min || !state) {
        return min;
    }
    // The distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
    std::uniform_int_distribution<int> distribution(min, maxExclusive - 1);
    return distribution(state->shared);
}

float Random::Range(float min, float max)
{
    RandomState* state = State();
    if (max <= min || !state) {
        return min;
    }
    // The upper end is included: draw from [min, next float above max) and clamp.
    std::uniform_real_distribution<float> distribution(min, std::nextafter(max, std::numeric_limits<float>::max()));
    const float value = distribution(state->shared);
    return value > max ? max : value;
}

float Random::Value()
{
    return Range(0.0f, 1.0f);
}

void Random::InitState(uint32_t seed)
{
    if (RandomState* state = StateToSeed("InitState")) {
        state->shared.seed(seed);
    }
}

Prng::Prng()
{
    const RandomState* state = State();
    // With a test seed set, each default-made Prng starts from the same state and gives the same
    // sequence.
    m_State = state && state->testSeed ? *state->testSeed : (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
}

Prng::Prng(uint32_t seed)
    : m_State(seed)
{
}

int32_t Prng::Next()
{
    // 2^31 - 1 values, so the result is never int32 max, like the usual shuffle generators.
    return static_cast<int32_t>(SplitMix(m_State) % 2147483647u);
}

int32_t Prng::Next(int32_t maxExclusive)
{
    if (maxExclusive <= 0) {
        return 0;
    }
    return static_cast<int32_t>(SplitMix(m_State) % static_cast<uint64_t>(maxExclusive));
}

void Prng::SetTestSeed(std::optional<uint32_t> seed)
{
    if (RandomState* state = StateToSeed("SetTestSeed")) {
        state->testSeed = seed;
    }
}

} // namespace engine
