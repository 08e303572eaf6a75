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
// While a window tells some code apart: the part of its name, and the allocations inside it.
constinit std::atomic<const char*> g_Part{nullptr};
constinit std::atomic<long> g_Inside{0};
constexpr int kStackDepth = 32;

// Whether the named code is among the return addresses: its library's file name or its symbol.
bool Inside(void* const* frames, std::size_t count, const char* part)
{
    for (std::size_t i = 0; i < count; ++i) {
        Dl_info info;
        if (!dladdr(frames[i], &info)) {
            continue;
        }
        if ((info.dli_fname && std::strstr(info.dli_fname, part)) || (info.dli_sname && std::strstr(info.dli_sname, part))) {
            return true;
        }
    }
    return false;
}

// Counts an allocation and, while a window tells some code apart, looks for it on the stack.
void Count()
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    const char* part = g_Part.load(std::memory_order_relaxed);
    // The walk may allocate itself.
    static thread_local bool walking = false;
    if (part && !walking) {
        walking = true;
        void* frames[kStackDepth];
        const int depth = backtrace(frames, kStackDepth);
        if (Inside(frames, static_cast<std::size_t>(depth), part)) {
            g_Inside.fetch_add(1, std::memory_order_relaxed);
        }
        walking = false;
    }
}

} // namespace

namespace tesk::test {

AllocationWindow::AllocationWindow()
    : m_Start(g_Allocations.load())
{
}

AllocationWindow::AllocationWindow(const char* part)
{
    // The first stack walk may load the unwinder, which allocates: done before the window opens.
    void* frame = nullptr;
    backtrace(&frame, 1);
    g_Part.store(part);
    m_Attributing = true;
    m_InsideStart = g_Inside.load();
    m_Start = g_Allocations.load();
}

AllocationWindow::~AllocationWindow()
{
    if (m_Attributing) {
        g_Part.store(nullptr);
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
