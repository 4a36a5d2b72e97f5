#pragma once
// Four single-precision lanes for the shifter's per-bin loops: a thin layer
// over SSE/SSE2 on x86 (32- and 64-bit) and a plain-array body elsewhere.
// Loads and stores are aligned: pointers must be 16-byte aligned.
//
// reciprocal() is the processor's approximate reciprocal on x86 (relative
// error at most 1.5 * 2^-12, exact results differ between processors); the
// portable body divides exactly. Every other operation is one correctly
// rounded IEEE single-precision operation per lane, identical on both bodies.

#include <cstdint>

// SONDREL_SIMD_SSE may be predefined to 0 to build the portable body on x86.
#ifndef SONDREL_SIMD_SSE
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define SONDREL_SIMD_SSE 1
#else
#define SONDREL_SIMD_SSE 0
#endif
#endif

#if SONDREL_SIMD_SSE
#include <emmintrin.h>
#else
#include <cmath>
#endif

namespace simd {

#if SONDREL_SIMD_SSE

struct Float4 {
    __m128 v;
};

inline Float4 load(const float* p) { return {_mm_load_ps(p)}; }
inline void store(float* p, Float4 a) { _mm_store_ps(p, a.v); }
inline Float4 splat(float x) { return {_mm_set1_ps(x)}; }
inline Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator/(Float4 a, Float4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline Float4 squareRoot(Float4 a) { return {_mm_sqrt_ps(a.v)}; }
inline Float4 reciprocal(Float4 a) { return {_mm_rcp_ps(a.v)}; }
// The larger of a and b per lane (b where a is NaN).
inline Float4 maximum(Float4 a, Float4 b) { return {_mm_max_ps(a.v, b.v)}; }

// Lane mask: all ones where the int32 lane at p (16-byte aligned) is zero.
struct Mask4 {
    __m128 v;
};
inline Mask4 isZero(const int32_t* p)
{
    const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(x, _mm_setzero_si128()))};
}
// where mask: a, elsewhere: b.
inline Float4 select(Mask4 m, Float4 a, Float4 b)
{
    return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))};
}
// True when any lane of a is greater than the same lane of b (NaN never is).
inline bool anyGreater(Float4 a, Float4 b) { return _mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)) != 0; }

#else

struct Float4 {
    float v[4];
};

inline Float4 load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void store(float* p, Float4 a)
{
    for (int i = 0; i < 4; ++i) p[i] = a.v[i];
}
inline Float4 splat(float x) { return {{x, x, x, x}}; }
#define SONDREL_SIMD_LANEWISE(expr)                                                                                    \
    Float4 r;                                                                                                          \
    for (int i = 0; i < 4; ++i) r.v[i] = (expr);                                                                       \
    return r
inline Float4 operator+(Float4 a, Float4 b) { SONDREL_SIMD_LANEWISE(a.v[i] + b.v[i]); }
inline Float4 operator-(Float4 a, Float4 b) { SONDREL_SIMD_LANEWISE(a.v[i] - b.v[i]); }
inline Float4 operator*(Float4 a, Float4 b) { SONDREL_SIMD_LANEWISE(a.v[i] * b.v[i]); }
inline Float4 operator/(Float4 a, Float4 b) { SONDREL_SIMD_LANEWISE(a.v[i] / b.v[i]); }
inline Float4 squareRoot(Float4 a) { SONDREL_SIMD_LANEWISE(std::sqrt(a.v[i])); }
inline Float4 reciprocal(Float4 a) { SONDREL_SIMD_LANEWISE(1.0f / a.v[i]); }
inline Float4 maximum(Float4 a, Float4 b) { SONDREL_SIMD_LANEWISE(a.v[i] > b.v[i] ? a.v[i] : b.v[i]); }

struct Mask4 {
    bool v[4];
};
inline Mask4 isZero(const int32_t* p) { return {{p[0] == 0, p[1] == 0, p[2] == 0, p[3] == 0}}; }
inline Float4 select(Mask4 m, Float4 a, Float4 b) { SONDREL_SIMD_LANEWISE(m.v[i] ? a.v[i] : b.v[i]); }
inline bool anyGreater(Float4 a, Float4 b) { return a.v[0] > b.v[0] || a.v[1] > b.v[1] || a.v[2] > b.v[2] || a.v[3] > b.v[3]; }
#undef SONDREL_SIMD_LANEWISE

#endif

} // namespace simd
