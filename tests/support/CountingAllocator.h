#pragma once

// Counts the heap allocations of a test program, to show that a piece of per-frame work makes none.
// Every allocation is seen, whichever library makes it and on whichever thread: operator new, malloc,
// calloc, realloc and the aligned forms (aligned_alloc, posix_memalign, memalign, valloc).
//
// A program gets the counting by adding CountingAllocator.cpp to its sources. Under
// AddressSanitizer (the test build) that file installs the sanitizer's allocation hook, which its
// allocator calls for every block it gives out; in a build without it, the file replaces the malloc
// family for the whole program, each call counted and handed to glibc's own entry point
// (__libc_malloc and the others). Either way it cannot go into a library that other test programs
// link, as it would count in all of them.

namespace tesk::test {

// The allocations made since the window began. Windows may overlap: each one counts from its own
// start, on a counter that never stops.
class AllocationWindow {
public:
    AllocationWindow();
    // Also tells apart the allocations made inside code of a shared library whose file name, or
    // whose function's symbol, contains part: a GL driver allocates inside its own calls, out of
    // our reach, and Bullet's solver ("btSequentialImpulseConstraintSolver") grows its own arrays.
    // The code is looked for on each allocation's stack, which sees it surely where it calls the
    // allocator itself. One such window may be open at a time.
    explicit AllocationWindow(const char* part);
    ~AllocationWindow();
    AllocationWindow(const AllocationWindow&) = delete;
    AllocationWindow& operator=(const AllocationWindow&) = delete;

    long Count() const;
    // The part of Count() made inside the named code; 0 for a window that names none.
    long CountInside() const;

private:
    long m_Start;
    long m_InsideStart = 0;
    bool m_Attributing = false;
};

// Keeps the compiler from proving an allocation unused and leaving it out.
inline void Escape(void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

} // namespace tesk::test
