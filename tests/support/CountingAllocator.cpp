// Counts every heap allocation of the program, whichever library makes it and on whichever thread.
// How depends on the build; see the header.

#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

// Counted at all times, so that windows may overlap: each one reads it from its own start.
constinit std::atomic<long> g_Allocations{0};

void Count()
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace tesk::test {

AllocationWindow::AllocationWindow()
    : m_Start(g_Allocations.load())
{
}

long AllocationWindow::Count() const
{
    return g_Allocations.load() - m_Start;
}

} // namespace tesk::test

#if defined(__SANITIZE_ADDRESS__)

// AddressSanitizer already serves malloc, calloc, realloc, the aligned forms and operator new from
// its own allocator, and calls these hooks for each block it hands out, so nothing is replaced.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void OnAllocate(const volatile void*, std::size_t) { Count(); }
void OnFree(const volatile void*) {}

const int g_Hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree);

} // namespace

#else

// The malloc family, replaced in the program so that every library's calls come here; each counts
// and hands the call to glibc's own entry point. glibc's free takes back what they give, so free is
// left alone, and operator new reaches malloc through the C++ library.
extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size)
{
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size)
{
    // A realloc to size 0 only frees.
    if (size != 0 || memory == nullptr) {
        Count();
    }
    return __libc_realloc(memory, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    Count();
    void* memory = __libc_memalign(alignment, size);
    if (!memory) {
        return ENOMEM;
    }
    *out = memory;
    return 0;
}

void* valloc(std::size_t size)
{
    Count();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size)
{
    Count();
    return __libc_pvalloc(size);
}

} // extern "C"

#endif
