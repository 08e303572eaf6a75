#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine::physics_detail {
namespace {

// Blocks up to kLargest bytes come in steps of kGranule, which keeps every block as aligned as
// malloc's; Bullet aligns within the block itself.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 512;
constexpr std::size_t kClasses = kLargest / kGranule;
constexpr std::size_t kChunkBytes = 16 * 1024;

class Pool {
public:
    void* Allocate(std::size_t size)
    {
        if (size > kLargest) {
            return std::malloc(size);
        }
        const std::size_t sizeClass = size == 0 ? 0 : (size - 1) / kGranule;
        std::lock_guard lock(m_Mutex);
        if (!m_Free[sizeClass] && !Grow(sizeClass)) {
            return nullptr;
        }
        FreeBlock* block = m_Free[sizeClass];
        ASAN_UNPOISON_MEMORY_REGION(block, BlockBytes(sizeClass));
        m_Free[sizeClass] = block->next;
        return block;
    }

    void Free(void* memory)
    {
        if (!memory) {
            return;
        }
        std::unique_lock lock(m_Mutex);
        const Chunk* chunk = Find(memory);
        if (!chunk) {
            lock.unlock();
            std::free(memory);
            return;
        }
        Push(static_cast<FreeBlock*>(memory), chunk->sizeClass);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        std::uintptr_t begin;
        std::size_t sizeClass;
    };

    static constexpr std::size_t BlockBytes(std::size_t sizeClass) { return (sizeClass + 1) * kGranule; }

    // A block on its free list is poisoned, so that the sanitizer still sees a use after free.
    void Push(FreeBlock* block, std::size_t sizeClass)
    {
        block->next = m_Free[sizeClass];
        m_Free[sizeClass] = block;
        ASAN_POISON_MEMORY_REGION(block, BlockBytes(sizeClass));
    }

    bool Grow(std::size_t sizeClass)
    {
        char* memory = static_cast<char*>(std::malloc(kChunkBytes));
        if (!memory) {
            return false;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(memory);
        m_Chunks.insert(After(begin), Chunk{begin, sizeClass});
        const std::size_t blockBytes = BlockBytes(sizeClass);
        for (std::size_t offset = kChunkBytes / blockBytes * blockBytes; offset > 0;) {
            offset -= blockBytes;
            Push(reinterpret_cast<FreeBlock*>(memory + offset), sizeClass);
        }
        return true;
    }

    // The first chunk that begins after the address.
    std::vector<Chunk>::const_iterator After(std::uintptr_t address) const
    {
        return std::upper_bound(m_Chunks.begin(), m_Chunks.end(), address,
            [](std::uintptr_t a, const Chunk& chunk) { return a < chunk.begin; });
    }

    // The chunk that holds the block, or null for a block from the heap.
    const Chunk* Find(void* memory) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(memory);
        const auto after = After(address);
        if (after == m_Chunks.begin()) {
            return nullptr;
        }
        const Chunk& chunk = *(after - 1);
        return address < chunk.begin + kChunkBytes ? &chunk : nullptr;
    }

    std::mutex m_Mutex;
    std::array<FreeBlock*, kClasses> m_Free{};
    std::vector<Chunk> m_Chunks; // by address
};

// Never destroyed: Bullet objects with static lifetime may free their blocks during exit.
Pool& ThePool()
{
    static Pool* pool = new Pool();
    return *pool;
}

void* Allocate(std::size_t size) { return ThePool().Allocate(size); }
void Free(void* memory) { ThePool().Free(memory); }

} // namespace

void UsePooledBulletMemory()
{
    static const bool routed = [] {
        btAlignedAllocSetCustom(Allocate, Free);
        return true;
    }();
    (void)routed;
}

} // namespace engine::physics_detail
