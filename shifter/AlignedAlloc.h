#pragma once
// Aligned allocation for the shifter's float arrays and tables.
//
// Every block returned is 16-byte aligned, so that SSE code may use aligned
// loads and stores on it. The block is carved out of an ordinary heap request
// that is 16 + sizeof(void*) bytes larger; the heap's own address is kept in
// the pointer-sized slot just below the aligned block, and alignedFree reads
// it back from there. Blocks must therefore be released with alignedFree,
// never with free or delete.
//
// Thread: any. Allocates: yes (set-up only; never call from the audio path).

#include <cstddef>

// A 16-byte aligned block of at least `bytes` bytes (contents uninitialised),
// or nullptr when memory is short or the size cannot be represented.
// Never throws. A request of 0 bytes still returns a valid, freeable block.
void* alignedAlloc(std::size_t bytes);

// Releases a block from alignedAlloc. Accepts nullptr (does nothing).
void alignedFree(void* block);

// Number of blocks obtained from alignedAlloc and not yet freed, process-wide
// (a diagnostic for leak and ownership checks; relaxed atomic count).
std::size_t alignedBlocksHeld();

// alignedAlloc(count * sizeof(T)) cast to T*, or nullptr on failure
// (including when count * sizeof(T) would overflow). No constructors run:
// intended for plain arithmetic types.
template <typename T>
T* alignedArray(std::size_t count)
{
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
    return static_cast<T*>(alignedAlloc(count * sizeof(T)));
}
