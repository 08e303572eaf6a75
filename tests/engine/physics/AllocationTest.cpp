// Counts every allocation of the program, ours and Bullet's, to show that a world in steady state
// steps and casts without allocating. The replacement operators serve the whole test program.

#include "tests/engine/physics/PhysicsFixture.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_Counting{false};
std::atomic<long> g_Allocations{0};

void* Allocate(std::size_t size)
{
    if (g_Counting.load(std::memory_order_relaxed)) {
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return std::malloc(size ? size : 1);
}

void* AllocateAligned(std::size_t size, std::size_t alignment)
{
    if (g_Counting.load(std::memory_order_relaxed)) {
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* BulletAllocate(size_t size)
{
    return Allocate(size);
}

void BulletFree(void* memory)
{
    std::free(memory);
}

// Bullet's aligned allocator keeps the block it got, so switching before or after its first use
// frees each block with the function of the same family.
const bool g_BulletCounted = (btAlignedAllocSetCustom(BulletAllocate, BulletFree), true);

} // namespace

void* operator new(std::size_t size)
{
    if (void* memory = Allocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* memory = AllocateAligned(size, static_cast<std::size_t>(alignment))) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace engine::test {
namespace {

TEST_F(PhysicsTest, SteadyStateStepsAndCastsAllocateNothing)
{
    ASSERT_TRUE(g_BulletCounted);
    Floor();
    for (int i = 0; i < 25; ++i) {
        DynamicBox("Box", {2.0f * static_cast<float>(i % 5) - 4.0f, 1.0f + 0.3f * static_cast<float>(i), 2.0f * static_cast<float>(i / 5) - 4.0f});
    }
    // A sphere on the path of the sideways box cast, met through Bullet's own sweep.
    Make("Ball", {6.0f, 0.5f, -4.0f})->AddComponent<SphereCollider>();
    SceneObject* trigger = StaticBox("Trigger", {0.0f, 3.0f, 0.0f});
    ColliderOf(trigger)->SetTrigger(true);
    // Grazes a row of boxes on every pass: pairs are made and dropped, nothing is pushed.
    SceneObject* sweeper = DynamicBox("Sweeper", {-6.0f, 0.5f, -3.0f}, {0.5f, 0.5f, 0.5f});
    Body(sweeper)->SetKinematic(true);

    PhysicsWorld& world = PhysicsWorld::Get();
    std::vector<CastHit> hits;
    hits.reserve(64);
    int frame = 0;
    // One pass a second, there and back, so that every pass repeats the one before.
    auto frameOfWork = [&] {
        const float phase = static_cast<float>(frame % 50) / 50.0f;
        const float x = -6.0f + 12.0f * (phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase);
        Place(sweeper, {x, 0.5f, -3.0f + 0.3f});
        world.Simulate(0.02f);
        CastHit hit;
        Physics::Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, hit);
        Physics::RaycastAll({-10.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, hits);
        Physics::BoxCastAll({0.0f, 10.0f, 0.0f}, glm::vec3(0.35f), {0.0f, -1.0f, 0.0f}, glm::quat(1, 0, 0, 0), hits);
        Physics::BoxCastAll({-4.0f, 0.5f, -4.0f}, glm::vec3(0.6f), {1.0f, 0.0f, 0.0f}, glm::quat(1, 0, 0, 0), hits);
        ++frame;
    };
    for (int i = 0; i < 300; ++i) {
        frameOfWork();
    }
    ASSERT_GE(hits.size(), 3u) << "the last box cast met something";
    ASSERT_TRUE(std::any_of(hits.begin(), hits.end(), [](const CastHit& h) { return h.collider->GetSceneObject()->GetName() == "Ball"; }));

    g_Allocations = 0;
    g_Counting = true;
    for (int i = 0; i < 200; ++i) {
        frameOfWork();
    }
    g_Counting = false;
    EXPECT_EQ(g_Allocations.load(), 0);
}

} // namespace
} // namespace engine::test
