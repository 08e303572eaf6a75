// Counts heap allocations made through operator new, to show that a steady frame makes none.
// This program replaces the global operator new and delete, so it runs apart from the other tests.

#include "tests/support/EngineFixture.h"

#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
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

// Keeps the compiler from proving an allocation unused and leaving it out.
void Escape(void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace engine {
namespace {

// A typical per-frame component whose step has nothing to do this frame.
class Idle : public Cloneable<Idle> {
public:
    void OnUpdate() override { ++updates; }
    static inline long updates = 0;
};

Routine WaitsLong()
{
    co_await WaitSeconds{1000.0f};
}

Routine WaitsEveryFrame(long* resumes)
{
    for (;;) {
        co_await WaitFrames{};
        ++*resumes;
    }
}

class Waiter : public Cloneable<Waiter> {
public:
    void OnStart() override
    {
        StartRoutine(WaitsLong());
        StartRoutine(WaitsEveryFrame(&resumes));
    }
    long resumes = 0;
};

using FrameAllocationTest = tesk::test::EngineFixture;

TEST_F(FrameAllocationTest, CounterSeesAllocationsInItsWindow)
{
    AllocationWindow window;
    std::vector<int>* values = new std::vector<int>(100);
    Escape(values);
    delete values;
    EXPECT_GE(window.Count(), 2) << "the replaced operator new is not the one in use";
}

TEST_F(FrameAllocationTest, SteadyFramesMakeNoHeapAllocations)
{
    Waiter* waiter = nullptr;
    LoadScene("Crowd", [&](Scene) {
        for (int i = 0; i < 300; ++i) {
            SceneObject* object = SceneObject::Create("Piece");
            object->AddComponent<Idle>();
            if (i % 10 == 0) {
                object->AddComponent<Idle>();
            }
            if (i % 50 == 0) {
                SceneObject::Create("Child")->GetTransform()->SetParent(object->GetTransform());
            }
        }
        waiter = SceneObject::Create("Waiter")->AddComponent<Waiter>();
    });
    Step(10); // warm-up: the load, the starts, the first routine waits

    const long updatesBefore = Idle::updates;
    const long resumesBefore = waiter->resumes;
    constexpr int kFrames = 120;
    AllocationWindow window;
    for (int i = 0; i < kFrames; ++i) {
        Engine().Step();
    }
    const long allocations = window.Count();
    EXPECT_EQ(allocations, 0);
    // The frames did their work: every component stepped and the routine resumed each frame.
    EXPECT_EQ(Idle::updates - updatesBefore, 330L * kFrames);
    EXPECT_EQ(waiter->resumes - resumesBefore, kFrames);
}

} // namespace
} // namespace engine
