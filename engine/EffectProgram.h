#pragma once
// The single program: 20 parameter values and a name. Its memory image is the
// 108-byte program chunk a host saves and restores, so the layout is fixed:
// value[0..19] as little-endian IEEE floats at offset 0, name at offset 80.
//
// Threads: values are written by the host's threads and read by the audio
// thread. Access them through loadValue/storeValue (relaxed atomic 32-bit
// accesses) so the record itself stays a plain, trivially copyable image.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr int kParameterCount = 20;   // host-visible parameters
constexpr int kStoredParameters = 19; // indices 0..18 have storage; 19 reads back as 0
constexpr int kProgramNameSize = 28;  // including the terminating zero

struct EffectProgram {
    float value[kParameterCount] = {0.5f, 1.0f, 0.5f,        0.5f,        1.0f, 0.0f, 0.71428573f,
                                    1.0f, 0.48979592f, 0.1875f, 0.0f,   1.0f, 0.5f, 0.5f,
                                    0.5f, 1.0f, 0.0f,        1.0f,        1.0f, 1.0f};
    char name[kProgramNameSize] = "Default";

    float loadValue(int index) const {
        // atomic_ref needs a non-const object; the load does not modify it.
        return std::atomic_ref<float>(const_cast<float&>(value[index])).load(std::memory_order_relaxed);
    }
    void storeValue(int index, float v) {
        std::atomic_ref<float>(value[index]).store(v, std::memory_order_relaxed);
    }
};

static_assert(sizeof(EffectProgram) == 108, "the program chunk is 108 bytes");
static_assert(offsetof(EffectProgram, name) == 80, "the name follows the 20 values");
static_assert(std::is_trivially_copyable_v<EffectProgram>, "the program is a raw memory image");
static_assert(std::atomic_ref<float>::is_always_lock_free, "parameter stores must be single 32-bit writes");
