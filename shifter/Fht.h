#pragma once
// Fht: in-place radix-4 decimation-in-time fast Hartley transform on N
// single-precision floats, N a power of two from 16 to 32768.
//
//   transform: T[m] = sum_n x[n] * cas(2*pi*n*m/N), cas(t) = cos t + sin t.
//   Unscaled in every direction: inverse(forward(x)) == N * x.
//
// Spectrum layout produced by forward() and consumed by inverse(), with
// H = N/2 bins:
//   element k,     k = 0 .. H      : T[k]
//   element H + k, k = 1 .. H - 1  : T[N - k]
// Bin k (0 <= k < H) is the pair (element k, element H + k), read as
// (real, imaginary). For 1 <= k < H that pair is (1 + j) * X[k], X the DFT
// X[k] = sum_n x[n] e^(-2 pi j n k / N):
//   element k = Re X[k] - Im X[k],   element H + k = Re X[k] + Im X[k].
// Bin 0 holds (DC, Nyquist) = (T[0], T[N/2]).
//
// Data arrays passed to transform/forward/inverse hold exactly N floats and
// must be 16-byte aligned (see AlignedAlloc.h). All three work in place.
//
// Thread: init/release on the set-up thread; the transforms on the audio
// thread of the owning voice. Allocation: init only. The transforms never
// allocate, lock or block, and keep no state between calls besides the
// tables. While size == 0 (never initialised, released, or a failed init)
// the transforms leave the data untouched.

#include <cstdint>

struct Fht {
    float* twiddles = nullptr;      // (cos, sin) of i, 2i and 3i times the pass angle; 16-byte aligned
    int16_t* swapPairs = nullptr;   // bit-reversal exchanges as (i, j) pairs, i > j; 16-byte aligned
    int32_t swapCount = 0;          // number of pairs in swapPairs
    int32_t size = 0;               // N; 0 = no tables held
    int32_t oddFirstStage = 0;      // log2(N) mod 2
    float sqrt2 = 0.0f;             // sqrt(2.0f)
    // The same rotations as twiddles, regrouped for four consecutive i at a
    // time (c1 x4, s1 x4, c2 x4, s2 x4, c3 x4, s3 x4) for i = 4 .. g/2 - 1 of
    // every pass; read by the SSE body. 16-byte aligned.
    float* groupedTwiddles = nullptr;
    // For every block size b a pass starts from (4d, 16d, .. N/4; d =
    // 2^oddFirstStage), in increasing b: cas(2*pi*(b-1)*k/b) for k = 0 .. b-1,
    // the Hartley transform of size b of a unit impulse at its last input.
    // Read by inverseLowBins. 16-byte aligned.
    float* leafCas = nullptr;
    // The same rotations regrouped for eight consecutive i (c1 x8, s1 x8, ..
    // s3 x8) for i = 8 .. g/2 - 1 of every pass of span 32 and up; read by
    // the AVX body. 16-byte aligned.
    float* octetTwiddles = nullptr;

    Fht() = default;
    ~Fht();
    Fht(const Fht&) = delete;
    Fht& operator=(const Fht&) = delete;

    // Releases any earlier tables, then builds the tables for N = size.
    // size must be a power of two in 16 .. 32768; any other value, or a
    // failed allocation, returns false and leaves the object with size == 0.
    bool init(int32_t size);

    // Frees the tables (if any) and sets size to 0.
    void release();

    // In-place Hartley transform of N floats (natural order in and out).
    // Runs the AVX body where the processor has AVX, else the SSE body where
    // it has SSE, else the portable one.
    void transform(float* data) const;

    // The bodies behind transform(), public for tests and benchmarks. They
    // perform the same operations in the same order on each element, so
    // their results are bit-identical. Where SSE is not compiled in,
    // transformSse runs the portable body; where the processor (or the
    // system) lacks AVX, transformAvx runs the SSE body.
    void transformPortable(float* data) const;
    void transformSse(float* data) const;
    void transformAvx(float* data) const;
    static bool hasSse();  // true when transformSse really uses SSE
    static bool hasAvx();  // true when transformAvx really uses AVX (checked once, at run time)

    // transform, then reverse elements H+1 .. N-1: real frame -> spectrum.
    void forward(float* data) const;

    // Reverse elements H+1 .. N-1, then transform: spectrum -> N * frame.
    void inverse(float* data) const;

    // inverse() of a spectrum whose bins from `bins` up are zero (bin 0 with
    // its Nyquist value may be anything), equal to it within single-precision
    // rounding. The transform's first passes then work on blocks of at most
    // three non-zero inputs; they are replaced by the closed form of those
    // blocks, and only the passes of large span run. Spectra with more than
    // kMostLowBins bins go through inverse().
    static constexpr int32_t kMostLowBins = 64;
    void inverseLowBins(float* data, int32_t bins) const;

    // The radix-4 passes of span fromSpan (a block size of the first pass
    // times a power of four) and up, on blocks of fromSpan that already
    // hold their transforms. transform() is the permutation, the first pass
    // and passesFrom(4 << oddFirstStage).
    void passesPortable(float* data, int32_t fromSpan) const;
    void passesSse(float* data, int32_t fromSpan) const;
    void passesAvx(float* data, int32_t fromSpan) const;
};
