// Counts every heap allocation of the program, whichever library makes it and on whichever thread.
// How depends on the build; see the header.

#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <execinfo.h>

namespace {

// Counted at all times, so that windows may overlap: each one reads it from its own start.
constinit std::atomic<long> g_Allocations{0};
// While a window tells a library apart: the part of its file name, and the allocations inside it.
constinit std::atomic<const char*> g_Library{nullptr};
constinit std::atomic<long> g_Inside{0};
constexpr int kStackDepth = 32;

void Count()
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
}

// Whether code of the library is among the return addresses.
bool Inside(void* const* frames, std::size_t count, const char* library)
{
    for (std::size_t i = 0; i < count; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_fname && std::strstr(info.dli_fname, library)) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace tesk::test {

AllocationWindow::AllocationWindow()
    : m_Start(g_Allocations.load())
{
}

AllocationWindow::AllocationWindow(const char* libraryPart)
{
    // The first stack walk may load the unwinder, which allocates: done before the window opens.
    void* frame = nullptr;
    backtrace(&frame, 1);
    g_Library.store(libraryPart);
    m_Attributing = true;
    m_InsideStart = g_Inside.load();
    m_Start = g_Allocations.load();
}

AllocationWindow::~AllocationWindow()
{
    if (m_Attributing) {
        g_Library.store(nullptr);
    }
}

long AllocationWindow::Count() const
{
    return g_Allocations.load() - m_Start;
}

long AllocationWindow::CountInside() const
{
    return m_Attributing ? g_Inside.load() - m_InsideStart : 0;
}

} // namespace tesk::test

#if defined(__SANITIZE_ADDRESS__)

// AddressSanitizer already serves malloc, calloc, realloc, the aligned forms and operator new from
// its own allocator, and calls these hooks for each block it hands out, so nothing is replaced.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

extern "C" std::size_t __asan_get_alloc_stack(void* address, void** trace, std::size_t size, int* threadId);

namespace {

void OnAllocate(const volatile void* memory, std::size_t)
{
    Count();
    if (const char* library = g_Library.load(std::memory_order_relaxed)) {
        // The sanitizer has already recorded where the block was allocated.
        void* frames[kStackDepth];
        int thread = 0;
        const std::size_t depth = __asan_get_alloc_stack(const_cast<void*>(memory), frames, kStackDepth, &thread);
        if (Inside(frames, depth, library)) {
            g_Inside.fetch_add(1, std::memory_order_relaxed);
        }
    }
}
void OnFree(const volatile void*) {}

const int g_Hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree);

} // namespace

#else

// The malloc family, replaced in the program so that every library's calls come here; each counts
// and hands the call to glibc's own entry point. glibc's free takes back what they give, so free is
// left alone, and operator new reaches malloc through the C++ library.
namespace {

// Counts a call and, while a window tells a library apart, looks for it on the stack.
void CountCall()
{
    Count();
    const char* library = g_Library.load(std::memory_order_relaxed);
    // The walk may allocate itself.
    static thread_local bool walking = false;
    if (library && !walking) {
        walking = true;
        void* frames[kStackDepth];
        const int depth = backtrace(frames, kStackDepth);
        if (Inside(frames, static_cast<std::size_t>(depth), library)) {
            g_Inside.fetch_add(1, std::memory_order_relaxed);
        }
        walking = false;
    }
}

} // namespace

extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);

void* malloc(std::size_t size)
{
    CountCall();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    CountCall();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size)
{
    // A realloc to size 0 only frees.
    if (size != 0 || memory == nullptr) {
        CountCall();
    }
    return __libc_realloc(memory, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    CountCall();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    CountCall();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    CountCall();
    void* memory = __libc_memalign(alignment, size);
    if (!memory) {
        return ENOMEM;
    }
    *out = memory;
    return 0;
}

void* valloc(std::size_t size)
{
    CountCall();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size)
{
    CountCall();
    return __libc_pvalloc(size);
}

} // extern "C"

#endif
