#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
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
        auto* block = static_cast<FreeBlock*>(memory);
        block->next = m_Free[chunk->sizeClass];
        m_Free[chunk->sizeClass] = block;
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        std::uintptr_t begin;
        std::size_t sizeClass;
    };

    bool Grow(std::size_t sizeClass)
    {
        char* memory = static_cast<char*>(std::malloc(kChunkBytes));
        if (!memory) {
            return false;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(memory);
        const auto at = std::upper_bound(m_Chunks.begin(), m_Chunks.end(), begin,
            [](std::uintptr_t address, const Chunk& chunk) { return address < chunk.begin; });
        m_Chunks.insert(at, Chunk{begin, sizeClass});
        const std::size_t blockBytes = (sizeClass + 1) * kGranule;
        for (std::size_t offset = kChunkBytes / blockBytes * blockBytes; offset > 0;) {
            offset -= blockBytes;
            auto* block = reinterpret_cast<FreeBlock*>(memory + offset);
            block->next = m_Free[sizeClass];
            m_Free[sizeClass] = block;
        }
        return true;
    }

    // The chunk that holds the block, or null for a block from the heap.
    const Chunk* Find(void* memory) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(memory);
        const auto after = std::upper_bound(m_Chunks.begin(), m_Chunks.end(), address,
            [](std::uintptr_t a, const Chunk& chunk) { return a < chunk.begin; });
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
