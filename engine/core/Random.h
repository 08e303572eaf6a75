#pragma once

#include <cstdint>
#include <optional>

namespace engine {

// The engine's shared generator. Game code draws from it and never seeds it; tests may. It belongs
// to the running engine, so each new engine starts from an unpredictable seed. With no engine
// running there is no generator: a range gives its low end, and a seed is refused with a log line.
class Random {
public:
    // An integer in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // A float in [min, max], both ends included.
    static float Range(float min, float max);
    // A float in [0, 1].
    static float Value();
    static void InitState(uint32_t seed);
};

// A seeded pseudo-random generator for shuffles. A default-made one takes an unpredictable seed,
// unless a test has fixed one with SetTestSeed for the running engine.
class Prng {
public:
    Prng();
    explicit Prng(uint32_t seed);

    // A non-negative 32-bit integer, below 2^31 - 1.
    int32_t Next();
    // In [0, maxExclusive); 0 when maxExclusive <= 0.
    int32_t Next(int32_t maxExclusive);

    static void SetTestSeed(std::optional<uint32_t> seed);

private:
    uint64_t m_State;
};

} // namespace engine
