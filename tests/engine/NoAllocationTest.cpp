// processBlock, note-on/off and parameter stores never allocate: the global
// allocation functions of this test program count the calls made while a
// counting scope is open on the calling thread.

#include <cstdlib>
#include <new>

#include "EngineTestSupport.h"

namespace {
// Replaces the program's global allocation functions with counting ones and runs the engine's
// audio path between switching the count on and off. Both variables are per thread, so allocations
// on other threads do not disturb a test. A test must switch counting off before its expectations,
// since the test framework may allocate while reporting.
thread_local bool counting = false;
thread_local long allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    if (counting)
        ++allocations;
    // malloc(0) may return null, which would look like a failed allocation, so a size of zero asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Memory now comes from malloc, so the delete forms must be replaced as well and hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace engineTest;

namespace {

TEST(NoAllocation, TheCounterSeesAllocations) {
    counting = true;
    allocations = 0;
    // Through volatile pointers, so that the compiler cannot leave the pairs out.
    int* volatile plain = new int(1);
    float* volatile quiet = new (std::nothrow) float[4];
    counting = false;
    delete plain;
    delete[] quiet;
    EXPECT_EQ(allocations, 2);
}

TEST(NoAllocation, BlocksNotesAndParameterChangesAllocateNothing) {
    for (float constantOn : {1.0f, 0.0f}) {
        auto engine = preparedEngine(96000.0f);
        std::vector<float> left(512, 0.25f), right(512, -0.25f), outLeft(512), outRight(512);
        const float* in[2] = {left.data(), right.data()};
        float* out[2] = {outLeft.data(), outRight.data()};

        // Counting starts only after the engine and buffers exist, as building them allocates.
        counting = true;
        allocations = 0;
        engine->storeParameter(11, constantOn);
        for (int block = 0; block < 40; ++block) {
            engine->storeParameter(0, block % 2 ? 0.2f : 0.8f);
            engine->storeParameter(4, 0.3f);
            // Steps through all seven Range entries, 0/7 to 6/7, so the span changes while notes
            // sound.
            engine->storeParameter(6, static_cast<float>(block % 7) / 7.0f);
            if (block % 5 == 0)
                engine->noteOn(55 + block % 12);
            // Releases the note started three blocks earlier: block 5 plays 55 + 5 = 60, and block
            // 8 releases 55 + (8 - 3) = 60.
            if (block % 5 == 3)
                engine->noteOff(55 + (block - 3) % 12);
            if (block == 20)
                engine->reapplyAll.store(1);
            engine->processBlock(in, out, block % 3 == 0 ? 1 : 2, 2, block == 10 ? 0 : 512);
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << (constantOn != 0.0f ? "constant mode" : "eight-voice mode");
    }
}

} // namespace
