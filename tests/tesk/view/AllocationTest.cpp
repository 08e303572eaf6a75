// Counts heap allocations made through operator new, to show that a steady frame of the screen
// framework (two stacked screens, the manager object's per-frame step, the transitions at rest)
// makes none. This program replaces the global operator new and delete, so it runs apart from the
// other tests.

#include "tests/tesk/view/ScreenFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_Counting{false};
std::atomic<long> g_Allocations{0};

void* Allocate(std::size_t size)
{
    if (g_Counting.load(std::memory_order_relaxed)) {
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (g_Counting.load(std::memory_order_relaxed)) {
        g_Allocations.fetch_add(1, std::memory_order_relaxed);
    }
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) {
        return p;
    }
    throw std::bad_alloc();
}

// The allocations made between construction and Count().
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

class FrameworkAllocationTest : public tesk::test::ScreenFixture {
protected:
    void SetUp() override
    {
        RegisterScreen({"GamePlay"});
        RegisterScreen({"Popup", true}); // full screen, so the swipe-back grabs it
        StartWith("GamePlay");
        Advance(1.1);
        Tesk::View::Manager::Add("Popup");
        Advance(0.5);
        Step(10);
        ASSERT_EQ(Tesk::View::Manager::stackCount(), 2);
    }
};

TEST_F(FrameworkAllocationTest, TheCounterCountsAnAllocation)
{
    AllocationWindow window;
    auto* probe = new std::vector<int>(100);
    const long count = window.Count();
    delete probe;
    EXPECT_GE(count, 2); // the vector and its buffer
}

TEST_F(FrameworkAllocationTest, ASteadyFrameWithTwoStackedScreensAllocatesNothing)
{
    AllocationWindow idle;
    Step(60);
    EXPECT_EQ(idle.Count(), 0);
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 2);
}

TEST_F(FrameworkAllocationTest, PointerFramesOverTheTopScreenAllocateNothing)
{
    // A drag of the swipe-back gesture and its slow release, which slides the screen back. Once
    // warmed up by a first one, the pointer step reuses its lists.
    auto drag = [this] {
        Press(100.0f, 960.0f);
        for (int i = 1; i <= 10; ++i) {
            MoveTo(100.0f + 30.0f * static_cast<float>(i), 960.0f);
        }
        Advance(0.3);
        Release();
        Advance(0.5);
    };
    drag();
    engine::LayoutRect* view = View("Popup");
    const float rest = view->GetPosition().x;
    AllocationWindow pointer;
    Press(100.0f, 960.0f);
    for (int i = 1; i <= 10; ++i) {
        MoveTo(100.0f + 30.0f * static_cast<float>(i), 960.0f);
    }
    const float dragged = view->GetPosition().x;
    Advance(0.3);
    Release();
    Advance(0.5);
    EXPECT_EQ(pointer.Count(), 0);
    EXPECT_GT(dragged, rest + 1.0f); // the screen was grabbed and moved
    EXPECT_EQ(Tesk::View::Manager::stackCount(), 2);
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
