// The counting allocator sees each way a program can take memory from the heap, once each, on any
// thread and from inside other libraries.

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <malloc.h>

namespace {

using tesk::test::AllocationWindow;
using tesk::test::Escape;

// A compiler may remove an allocation whose block is only freed again, so the pointer goes through
// Escape before the free. The cases that end in free share this path, and the free itself must add
// nothing to the count.
void Keep(void* memory)
{
    Escape(memory);
    std::free(memory);
}

TEST(CountingAllocatorTest, EveryAllocationFunctionCountsOnce)
{
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    struct Case {
        const char* name;
        void (*allocate)();
        long expected;
    };
    // The realloc case expects 2 because the inner malloc of 16 bytes is one allocation and the
    // growth to 4096 is the second.
    const Case cases[] = {
        {"malloc", [] { Keep(std::malloc(24)); }, 1},
        {"calloc", [] { Keep(std::calloc(3, 8)); }, 1},
        {"realloc after malloc", [] { Keep(std::realloc(std::malloc(16), 4096)); }, 2},
        {"aligned_alloc", [] { Keep(std::aligned_alloc(64, 128)); }, 1},
        {"posix_memalign", [] {
             void* memory = nullptr;
             ASSERT_EQ(posix_memalign(&memory, 32, 100), 0);
             Keep(memory);
         }, 1},
        {"memalign", [] { Keep(memalign(16, 40)); }, 1},
        {"valloc", [] { Keep(valloc(10)); }, 1},
        {"strdup, inside the C library", [] { Keep(strdup("sticker")); }, 1},
        {"operator new", [] {
             int* value = new int(3);
             Escape(value);
             delete value;
         }, 1},
        {"aligned operator new", [] {
             // An alignment of 64 is above what plain operator new guarantees on common 64-bit
             // platforms, so this expression picks the overload that takes an alignment.
             struct alignas(64) Wide {
                 char bytes[64];
             };
             Wide* wide = new Wide();
             Escape(wide);
             delete wide;
         }, 1},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the allocations of one case out of the next one's
        // count.
        AllocationWindow window;
        c.allocate();
        EXPECT_EQ(window.Count(), c.expected) << c.name;
    }
}

TEST(CountingAllocatorTest, AllocationsOnAnotherThreadCount)
{
    std::thread worker;
    long seen = 0;
    {
        // Starting the thread allocates too: only the worker's own allocations are checked.
        AllocationWindow window;
        worker = std::thread([] {
            for (int i = 0; i < 50; ++i) {
                Keep(std::malloc(32));
            }
        });
        // The join must come before the count is read, or some of the 50 allocations might not
        // have happened yet.
        worker.join();
        seen = window.Count();
    }
    EXPECT_GE(seen, 50);
}

TEST(CountingAllocatorTest, AWindowTellsApartWhatALibraryAllocatesInsideItself)
{
    {
        AllocationWindow window("libstdc++");
        const std::filesystem::path here = std::filesystem::current_path(); // allocates inside the C++ library
        EXPECT_FALSE(here.empty());
        EXPECT_GE(window.CountInside(), 1);
    }
    // The first window ended with its block, so the path's allocations are not part of the exact
    // count of 1 below.
    AllocationWindow window("libstdc++");
    Keep(std::malloc(8));
    EXPECT_EQ(window.Count(), 1);
    EXPECT_EQ(window.CountInside(), 0) << "the test's own malloc";
}

TEST(CountingAllocatorTest, FreeingCountsNothing)
{
    // The block is taken before the window opens, which leaves the free as the only heap call
    // inside it.
    void* memory = std::malloc(64);
    Escape(memory);
    AllocationWindow window;
    std::free(memory);
    EXPECT_EQ(window.Count(), 0);
}

} // namespace
