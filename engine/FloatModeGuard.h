#pragma once
// FloatModeGuard: the engine's floating-point mode for the span of one scope.
//
// On entry it saves the thread's SSE control word (MXCSR) and sets
// flush-to-zero (0x8000) and denormals-are-zero (0x0040) on top of it; the
// caller's exception masks and rounding mode stay as they were. It also puts
// the x87 unit's precision control to 64-bit mantissas, because the wheel
// rules compute in `long double` and some hosts run with 53-bit precision
// (the Windows default), which would make the results differ between hosts.
// On exit both words are restored exactly.
//
// Stack only, no allocation, any thread. A no-op on processors other than x86.

#include <cstddef>
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define SONDREL_HAS_MXCSR 1
#endif

class FloatModeGuard {
public:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    FloatModeGuard() {
#ifdef SONDREL_HAS_MXCSR
        savedCsr = _mm_getcsr();
        _mm_setcsr(savedCsr | kFlushToZero | kDenormalsAreZero);
#endif
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
        __asm__ volatile("fnstcw %0" : "=m"(savedX87));
        const uint16_t extended = static_cast<uint16_t>(savedX87 | kX87PrecisionMask);
        if (extended != savedX87)
            __asm__ volatile("fldcw %0" : : "m"(extended));
#endif
    }

    ~FloatModeGuard() {
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
        uint16_t now;
        __asm__ volatile("fnstcw %0" : "=m"(now));
        if (now != savedX87)
            __asm__ volatile("fldcw %0" : : "m"(savedX87));
#endif
#ifdef SONDREL_HAS_MXCSR
        _mm_setcsr(savedCsr);
#endif
    }

    FloatModeGuard(const FloatModeGuard&) = delete;
    FloatModeGuard& operator=(const FloatModeGuard&) = delete;
    static void* operator new(std::size_t) = delete;
    static void* operator new[](std::size_t) = delete;

private:
    static constexpr uint16_t kX87PrecisionMask = 0x0300; // precision control = 64-bit mantissa
    [[maybe_unused]] unsigned savedCsr = 0;
    [[maybe_unused]] uint16_t savedX87 = 0;
};
