#pragma once
// Test-only allocation hooks: the test executable replaces the global
// operator new/delete (and, where the test target asks for it with
// SONDREL_WRAP_MALLOC, wraps malloc/calloc/realloc at link time), counts every
// allocation, and can make allocations fail on purpose. Plug-in modules the
// test program loads use its operator new too.

#include <cstddef>

namespace allocationCounter {

// Allocations (operator new of any form, and malloc/calloc/realloc where
// wrapped) since the program started.
std::size_t count();

// The same, counted on the calling thread only: for tests whose host or
// library threads allocate meanwhile.
std::size_t onThisThread();

// True when plain malloc calls are hooked as well (native Linux builds).
bool mallocHooked();

// After `allowed` more allocations, every allocation fails (nothrow new and
// malloc return null, throwing new throws) until failNone().
void failAfter(std::size_t allowed);
void failNone();

} // namespace allocationCounter
