/*
 * Checks the two random sources: the shared Random functions and separate Prng generators. The
 * fixture tests draw many values and compare them with bounds, or compare whole sequences from
 * equal and different seeds. The last two tests make their own engines, or none, because the
 * Random state and the Prng test seed exist only while an engine runs.
 */
#include "engine/core/Random.h"

#include "tests/engine/store/LogCapture.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

class RandomTest : public tesk::test::EngineFixture {};

TEST_F(RandomTest, IntegerRangeExcludesItsUpperEnd)
{
    Random::InitState(1234);
    std::array<int, 4> seen{};
    // The asserts come before the index on purpose: value + 1 maps -1..2 to slots 0..3, and a
    // value outside the range would write past the array. An even spread gives about 1000 per
    // slot, so 800 leaves room for chance.
    for (int i = 0; i < 4000; ++i) {
        const int value = Random::Range(-1, 3);
        ASSERT_GE(value, -1);
        ASSERT_LT(value, 3);
        ++seen[static_cast<size_t>(value + 1)];
    }
    // Every value of the range comes up, so the bounds are not just too narrow.
    for (int count : seen) {
        EXPECT_GT(count, 800);
    }
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST_F(RandomTest, FloatRangeStaysWithinItsEnds)
{
    Random::InitState(99);
    // Both start outside the range on the wrong side, so the first draw replaces them.
    float low = 10;
    float high = -10;
    for (int i = 0; i < 20000; ++i) {
        const float value = Random::Range(-2.0f, 0.5f);
        ASSERT_GE(value, -2.0f);
        ASSERT_LE(value, 0.5f);
        low = std::min(low, value);
        high = std::max(high, value);
        const float unit = Random::Value();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);
    }
    // Each margin of 0.01 is 0.4% of the 2.5 wide range, so about 80 of the 20000 draws should
    // land in it.
    EXPECT_LT(low, -1.99f);
    EXPECT_GT(high, 0.49f);
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

// Takes the generator by reference, so a second call goes on where the first stopped.
std::vector<int32_t> Draw(Prng& prng, int count)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(prng.Next());
    }
    return values;
}

TEST_F(RandomTest, PrngWithATestSeedRepeatsAndStaysNonNegative)
{
    // Both generators are constructed while the seed is set, and it is cleared before the first
    // draw: a generator takes the seed at construction.
    Prng::SetTestSeed(42);
    Prng first;
    Prng second;
    Prng::SetTestSeed(std::nullopt);
    const std::vector<int32_t> a = Draw(first, 1000);
    EXPECT_EQ(Draw(second, 1000), a);
    for (int32_t value : a) {
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 2147483647);
    }
    Prng seeded(42);
    EXPECT_EQ(Draw(seeded, 1000), a) << "the test seed is the seed";
    Prng other(43);
    EXPECT_NE(Draw(other, 1000), a);

    Prng bounded(7);
    for (int i = 0; i < 1000; ++i) {
        const int32_t value = bounded.Next(6);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 6);
    }
    EXPECT_EQ(bounded.Next(0), 0);
    EXPECT_EQ(bounded.Next(-5), 0);
}

TEST(RandomRunTest, ATestSeedBelongsToItsEngine)
{
    {
        Engine first(std::make_unique<HeadlessPlatform>());
        Prng::SetTestSeed(42);
    }
    // Had the seed 42 outlived its engine, both generators would start alike and their 16 draws
    // would match.
    Engine second(std::make_unique<HeadlessPlatform>());
    Prng a;
    Prng b;
    EXPECT_NE(Draw(a, 16), Draw(b, 16));
}

TEST(RandomRunTest, WithoutAnEngineRangesGiveTheirLowEndAndSeedsAreRefused)
{
    test::LogCapture log;
    ASSERT_EQ(Engine::Current(), nullptr);
    EXPECT_EQ(Random::Range(3, 9), 3);
    EXPECT_EQ(Random::Range(-1.5f, 2.0f), -1.5f);
    EXPECT_EQ(Random::Value(), 0.0f);
    Random::InitState(1);
    Prng::SetTestSeed(1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Random: InitState without a running engine is ignored",
                               "Random: SetTestSeed without a running engine is ignored"}));
}

} // namespace
} // namespace engine
