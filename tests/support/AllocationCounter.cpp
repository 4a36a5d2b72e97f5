/*
 * Replaces global operator new and delete, and optionally wraps the C allocation functions, so
 * that requests pass through admit, which counts them and decides whether they may succeed.
 * Admitted C++ requests go on to rawAllocate, which takes memory from the real malloc and so pairs
 * with the std::free in the delete operators. failAfter and failNone steer admit through state
 * shared by all threads, while one of the two counts is kept per thread.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
thread_local std::size_t threadAllocations = 0;
std::atomic<bool> failing{false};
std::atomic<std::size_t> remaining{0};

// Counts one allocation; false when it is to fail.
bool admit()
{
    // Counting comes before the failure check, so refused requests are counted too.
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (!failing.load(std::memory_order_relaxed)) return true;
    std::size_t left = remaining.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so racing threads cannot take the budget below zero: with 2
    // remaining, three callers get two passes and one refusal.
    while (left > 0)
        if (remaining.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
    return false;
}

void* rawAllocate(std::size_t bytes);

} // namespace

#if defined(SONDREL_WRAP_MALLOC)
extern "C" {
void* __real_malloc(std::size_t bytes);
void* __real_calloc(std::size_t count, std::size_t bytes);
void* __real_realloc(void* p, std::size_t bytes);

void* __wrap_malloc(std::size_t bytes) { return admit() ? __real_malloc(bytes) : nullptr; }
void* __wrap_calloc(std::size_t count, std::size_t bytes) { return admit() ? __real_calloc(count, bytes) : nullptr; }
// A refusal leaves p untouched, so the caller still owns the old block, as with a real failed
// realloc.
void* __wrap_realloc(void* p, std::size_t bytes) { return admit() ? __real_realloc(p, bytes) : nullptr; }
}
namespace {
// Calling plain malloc here would land in __wrap_malloc and charge one operator new twice. A size
// of 0 becomes 1 because malloc(0) may return null, which would look like a failure.
void* rawAllocate(std::size_t bytes) { return __real_malloc(bytes == 0 ? 1 : bytes); }
} // namespace
#else
namespace {
void* rawAllocate(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
} // namespace
#endif

namespace allocationCounter {

std::size_t count() { return allocations.load(std::memory_order_relaxed); }

std::size_t onThisThread() { return threadAllocations; }

bool mallocHooked()
{
#if defined(SONDREL_WRAP_MALLOC)
    return true;
#else
    return false;
#endif
}

// failAfter(2) passes the next two requests, from whichever threads, and refuses the third;
// failAfter(0) refuses at once.
void failAfter(std::size_t allowed)
{
    remaining.store(allowed, std::memory_order_relaxed);
    failing.store(true, std::memory_order_relaxed);
}

void failNone() { failing.store(false, std::memory_order_relaxed); }

} // namespace allocationCounter

void* operator new(std::size_t bytes)
{
    void* p = admit() ? rawAllocate(bytes) : nullptr;
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t bytes) { return ::operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return admit() ? rawAllocate(bytes) : nullptr; }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    return admit() ? rawAllocate(bytes) : nullptr;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
