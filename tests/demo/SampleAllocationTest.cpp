// Counts every allocation of the program to show that the sample's frame, with two popups stacked,
// allocates nothing in steady state. The replacement operators serve the whole test program.

#include "tests/demo/SampleFixture.h"

#include "demo/DGameController.h"
#include "demo/DTouch.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace {

std::atomic<bool> g_Counting{false};
std::atomic<long> g_Allocations{0};

void* Allocate(std::size_t size)
{
    if (g_Counting.load(std::memory_order_relaxed)) {
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* memory = std::malloc(size ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (g_Counting.load(std::memory_order_relaxed)) {
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
    const auto align = static_cast<std::size_t>(alignment);
    if (void* memory = std::aligned_alloc(align, (size + align - 1) / align * align)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Counts the allocations from its construction to Count().
class AllocationWindow {
public:
    AllocationWindow()
    {
        g_Allocations = 0;
        g_Counting = true;
    }
    ~AllocationWindow() { g_Counting = false; }
    long Count()
    {
        g_Counting = false;
        return g_Allocations.load();
    }
};

class SampleAllocationTest : public tesk::test::SampleFixture {};

TEST_F(SampleAllocationTest, TwoStackedPopupsAllocateNothingPerFrame)
{
    StartAtTop();
    Click(Find<DTopController>(), "PopupButton");
    Advance(0.6);
    ASSERT_EQ(Tesk::View::Manager::stackCount(), 3);
    Step(5);

    AllocationWindow idle;
    Step(120);
    EXPECT_EQ(idle.Count(), 0);
}

TEST_F(SampleAllocationTest, TurningTheCubeUnderTwoPopupsAllocatesNothingPerFrame)
{
    StartAtTop();
    Tesk::View::Manager::Load("DGame");
    ASSERT_TRUE(StepUntilLoaded<DGameController>());
    Advance(1.1);
    Click(Find<DGameController>(), "PopupButton");
    Advance(0.6);
    ASSERT_EQ(Tesk::View::Manager::stackCount(), 3);
    // One drag first, so every path of the pointer has run once.
    Press(300.0f, 900.0f);
    MoveTo(320.0f, 900.0f);
    Release();
    engine::Transform* cube = Find<DTouch>()->cube();
    ASSERT_TRUE(cube);
    const glm::quat before = cube->GetRotation();

    Press(300.0f, 900.0f);
    AllocationWindow dragging;
    for (int i = 1; i <= 60; ++i) {
        MoveTo(300.0f + 5.0f * static_cast<float>(i), 900.0f);
    }
    const long count = dragging.Count();
    Release();
    EXPECT_EQ(count, 0);
    EXPECT_GT(std::abs(glm::angle(cube->GetRotation() * glm::inverse(before))), 0.1f); // it did turn
}

} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
