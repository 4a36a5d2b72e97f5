#include "shifter/AlignedAlloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t alignment = 16;
// Room to move the block up to the next multiple of 16 and, below it, to
// keep the heap's address: 20 bytes with 4-byte pointers, 24 with 8-byte ones.
constexpr std::size_t extraBytes = alignment + sizeof(void*);

std::atomic<std::size_t> blocksHeld{0};

} // namespace

void* alignedAlloc(std::size_t bytes)
{
    if (bytes > static_cast<std::size_t>(-1) - extraBytes) return nullptr;
    void* raw = std::malloc(bytes + extraBytes);
    if (!raw) return nullptr;
    // The largest multiple of 16 not above raw + extraBytes lies at least
    // sizeof(void*) bytes above raw, so the slot below it is ours, and the
    // block still ends within the request.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (base + extraBytes) & ~static_cast<std::uintptr_t>(alignment - 1);
    unsigned char* block = reinterpret_cast<unsigned char*>(aligned);
    std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
    blocksHeld.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void alignedFree(void* block)
{
    if (!block) return;
    void* raw;
    std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
    std::free(raw);
    blocksHeld.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t alignedBlocksHeld() { return blocksHeld.load(std::memory_order_relaxed); }
