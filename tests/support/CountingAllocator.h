#pragma once

// Counts the heap allocations of a test program, to show that a piece of per-frame work makes none.
// A program gets the counting by adding CountingAllocator.cpp to its sources: that file replaces
// every form of the global operator new and delete, so it cannot go into a library that other
// test programs link.

#include <cstddef>

namespace tesk::test {

// The allocations made since the window began. Windows may overlap: each one counts from its own
// start, on a counter that never stops.
class AllocationWindow {
public:
    AllocationWindow();
    long Count() const;

private:
    long m_Start;
};

// Keeps the compiler from proving an allocation unused and leaving it out.
inline void Escape(void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

// A malloc and free pair that counts like operator new, for a library with its own allocator hook.
// CountedAllocate returns nullptr when out of memory.
void* CountedAllocate(std::size_t size) noexcept;
void CountedFree(void* memory) noexcept;

} // namespace tesk::test
