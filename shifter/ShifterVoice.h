#pragma once
// ShifterVoice: one complete one- or two-channel phase-vocoder pitch and
// formant shifter with a fixed latency of fftSize samples.
//
// Method: a resampling phase vocoder. Pitching up (ratio r >= 1) it analyses
// the last N input samples every N/8 samples and writes each resynthesised
// frame back compressed to L = N/r samples every L/8 samples; pitching down
// it analyses the oldest N*r samples of the input ring stretched to N, every
// (N*r)/8 samples, and writes each frame back unchanged. Below about 500 Hz
// the resynthesis uses the long window of N samples, above about 800 Hz a
// window of N/4 samples, with a raised-cosine crossover between.
//
// Contract
// - Sizes: N = fftSize is 2048, 4096 or 8192 (any power of two 16..32768
//   works); H = N/2 bins in the Fht layout (see Fht.h).
// - Threads: construction, destruction and reset() on the set-up thread;
//   processFrame, restart() and every frame routine on the audio thread only.
// - Allocation: the constructor allocates everything (16-byte aligned). If
//   any allocation fails the voice stays `ready == false` and its
//   processFrame does nothing. Nothing else allocates, locks or blocks.
// - Latency: at ratio 1 every input sample leaves exactly N calls later.
// - Inputs per call: targetRatio (pitch ratio, expected within 1e-10 .. 96)
//   and formantRatio (envelope resampling ratio, 1.0 = no correction), both
//   written by the bank before processFrame.
//
// The record is plain: every member and every step is public so that the
// bank and the tests can reach the state directly.

#include <cstdint>

struct Fht;

struct ShifterVoice {
    bool silent = false;             // last synthesis found every bin below the silence threshold
    float epsilon = 1e-18f;          // added to powers and to the envelope smoothing
    int32_t fftSize = 0;             // N
    int32_t outputMask = 0;          // 2N - 1
    int32_t inputMask = 0;           // N - 1
    int32_t halfSize = 0;            // H
    int32_t baseBins = 0;            // H
    float formantRatio = 1.0f;       // set per frame by the bank; 1.0 = no correction
    float appliedFormantRatio = 1.0f; // formantRatio as it was at the last analysis
    int32_t analysisHop = 0;         // input samples between analysis steps
    float frameGain = 0.0f;          // 0.26/N
    float overlapFactor = 8.0f;      // frame span / hop
    bool ready = false;              // construction finished with every array allocated
    int32_t inputPos = 0;            // next write index of the input rings, 0 .. N-1
    int32_t outputPos = 0;           // output-ring index of the current sample, 0 .. 2N-1
    int32_t analysisCount = 0;
    int32_t synthesisCount = 0;
    int32_t stepStagger = 0;         // where reset() starts both counters (staggerSteps)
    // From N = kGridFrom up the bank keeps its voices' steps apart. Every
    // frame it sets gridClock, which is a multiple of N/8 on the frames
    // where this voice's steps of the N/8 clock belong: the analyses pitching
    // up, the syntheses pitching down, both at ratio 1. Ratio changes move
    // that clock off its place; it returns by at most N/4096 samples a hop
    // (1/512 of the hop: a timing change far below what the phase step
    // makes audible).
    static constexpr int32_t kGridFrom = 4096;
    uint32_t gridClock = 0;
    float currentRatio = 1.0f;       // ratio the frame geometry is set for
    float targetRatio = 1.0f;        // ratio requested for the current sample
    int32_t synthesisLength = 0;     // L
    int32_t activeBins = 0;          // bins processed for the current ratio
    int32_t synthesisHop = 0;        // samples until the next synthesis step
    int32_t overlapLength = 0;       // V: part of a synthesis frame that is added; the rest is stored
    // The hops are whole samples, but the frame spacing they stand for is
    // not: pitching up by r the synthesis frames are N/(8r) apart, pitching
    // down the analysis frames N*r/8. Each clock keeps the exact spacing and
    // how far the step that just ran lies from its exact place, so that the
    // whole-sample hops average to it and each frame is read or written at
    // its exact place (the phase advance between frames then matches the
    // resampling at every ratio; at ratio 1 both are N/8 and every offset 0).
    double analysisStride = 0.0;     // exact input samples between analysis frames
    double synthesisStride = 0.0;    // exact output samples between synthesis frames
    float analysisLead = 0.0f;       // 0 .. 1: exact place of the last analysis frame after its step
    float synthesisLag = 0.0f;       // 0 .. 1: exact place of the last synthesis frame before its step
    float* inputRing[2] = {};        // N each
    float* outputRing[2] = {};       // 2N each
    float* lowFrame[2] = {};         // N + 1 each: analysis frame, spectrum, low-band synthesis frame
    float* highFrame[2] = {};        // N + 1 each: high-band synthesis frame
    float* magnitude[2] = {};        // H + 1 each
    float* phaseStep[2] = {};        // N each, bin layout: phase advance, or the current phasor at an onset
    float* formantMagnitude[2] = {}; // H + 1 each
    float* lastPhasor[2] = {};       // N each: unit phasors of the previous analysis
    float* synthPhasor[2] = {};      // N each: running synthesis phasors
    float* bandTaper = nullptr;      // H: low-band weight per bin
    float* analysisWindow = nullptr; // N + 1 (element N is 0): square-root Hann over the frame
    float* synthesisWindow = nullptr; // N + 1 (element N is 0): completes the short Hann of the high band
    float* prevMagnitudeSum = nullptr; // H: magnitude summed over channels, latest analysis
    float* growth = nullptr;         // H + 1: magnitude sum, growth ratio; envelope work array
    float* secondEnvelope = nullptr; // H + 1: envelope work array of channel 1
    float* envelopeWork[2] = {};     // H each: the envelopes in the smoothing's lane layout
    float* envelopeLaneCoeff = nullptr;       // H: envelopeCoeff in the lane layout (EnvelopeSmoothing.h)
    float* envelopeForwardProduct = nullptr;  // H: its running products per segment, upwards
    float* envelopeBackwardProduct = nullptr; // H: and downwards
    int32_t* onsetAge = nullptr;     // H: analyses since the last onset; 0 = onset now
    // The partials of the latest analysis: bins partialEnd[i-1] .. partialEnd[i]-1
    // (from bin 1 for i = 0) rise to the peak partialPeak[i] and fall from it.
    int32_t* partialPeak = nullptr;  // H
    int32_t* partialEnd = nullptr;   // H
    int32_t partialCount = 0;
    // Per bin below partialBins: 1 + the index of its partial, or 0 for bin 0
    // and the peaks, which keep their phasors. lockRecord holds four floats
    // per such number: the rotation (real, imaginary) and an all-ones mask
    // where the partial is locked (slot 0 never is).
    int32_t* partialSlot = nullptr;  // H + 8
    float* lockRecord = nullptr;     // 4 * (H + 1)
    int32_t partialBins = 0;         // bins of the analysis that found the partials; 0 without any
    uint64_t* risingBits = nullptr;  // H/64 + 1: work array of spreadOnsets and findPartials
    float* ratioHistory = nullptr;   // N: targetRatio per input sample, indexed like the input ring
    float* onsetThreshold = nullptr; // H: growth threshold per bin
    float* envelopeCoeff = nullptr;  // H: envelope smoothing coefficient per bin
    float peakSplitBin = 0.0f;       // B of the onset spreading (integral value)
    Fht* fht = nullptr;              // transform of size N (owned unless sharedTables)
    // Pitching down by r, an analysis frame holds N*r input samples stretched
    // to N, and only its lowest H*r bins are used. From N = 4096 up (the high
    // rates) the analysis then takes every (N/M)-th sample of that frame and a
    // transform of M points, the smallest power of two not below N*r: the
    // same bins at a fraction of the cost. shortFht[b] has 2^b points
    // (b = 4 .. log2(N) - 1; owned unless sharedTables; null below N = 4096).
    static constexpr int32_t kShortAnalysisFrom = 4096;
    static constexpr int kShortSizes = 16;
    Fht* shortFht[kShortSizes] = {};
    int32_t analysisSize = 0;        // M: points of the analysis transform for the current ratio (N at r >= 1)
    int32_t channels = 2;            // channels processed by the last call
    float rateScale = 1.0f;          // sample rate / reference rate of its range
    float tableRate = 0.0f;          // the sample rate (Hz) the per-bin tables are built for

    // Set-up thread. N a power of two, rateScale as the bank computes it;
    // sampleRate (Hz) sets the per-bin tables. With tablesFrom (a ready voice
    // of the same N and rate, which must outlive this one) the voice reads
    // that voice's transform and read-only tables instead of building its own.
    ShifterVoice(int32_t fftSize, float rateScale, float sampleRate, const ShifterVoice* tablesFrom = nullptr);
    ~ShifterVoice();
    ShifterVoice(const ShifterVoice&) = delete;
    ShifterVoice& operator=(const ShifterVoice&) = delete;

    // Clears the signal state (rings, spectra, onset state); keeps the
    // synthesis phasors, positions, ratios and tables.
    void reset();
    // Audio thread. Silences the rings of the channels in use and refills the
    // ratio history; counters, phasors and positions stay.
    void restart();
    // Set-up thread, on a voice at ratio 1: its steps fall `slot` eighths of
    // a hop (of `slots`) later than those of slot 0, so that voices built
    // together do not all run their steps in the same call. The latency
    // stays N: analysis and synthesis still fall on the same call.
    void staggerSteps(int32_t slot, int32_t slots);
    void startCounters();
    // Audio thread. Clears everything channel ch holds, for a channel that
    // rejoins after calls without it.
    void restartChannel(int32_t ch);

    // Audio thread. in: `channels` samples, out: receives `channels` samples,
    // channels 1 or 2. Does nothing when the voice is not ready.
    void processFrame(const float* in, float* out, int32_t channels);

    // Streaming steps (ShifterVoiceStream.cpp).
    void analysisStep();
    void synthesisStep();
    void reconfigure(); // frame geometry for targetRatio; clears the output ring between old and new L
    void startAnalysisInterval();  // the lead of the step that runs now, and the next analysisHop
    void startSynthesisInterval(); // the lag of the step that runs now, its overlap, and the next synthesisHop
    void planSynthesisHop();
    void planAnalysisHop();
    // Samples to add to a hop of the N/8 clock that starts from the step
    // `since` frames ago, to bring the next step towards its grid place.
    int32_t gridCorrection(int32_t since) const;
    void placeOnGrid(); // restart(): the N/8 clock's next step on its grid place

    // Frame work (ShifterVoiceFrame.cpp).
    void analyseFrames();      // forward transforms, then measureBins
    void analyseShortFrames(int32_t m); // the same from M-point frames in highFrame (ShifterVoiceStream.cpp)
    void measureBins();        // magnitudes, growth ratios, onsets, onset spreading
    void spreadOnsets();
    void findPartials();       // partialPeak, partialEnd from the magnitude sum
    void computePhaseSteps(int32_t ch);
    void advancePhasors(int32_t ch, int32_t from); // synthPhasor of the active bins from `from` (a multiple of 4), one synthesis step on
    // advancePhasors from 0, then each partial's bins take their phases from
    // its peak; the bins below the returned count (a multiple of 4) are also
    // scaled and split into the bands as synthesizeFrames does, and quiet is
    // cleared if any of them is heard.
    int32_t advanceLockAndSplit(int32_t ch, bool& quiet);
    void synthesizeFrames(int32_t ch); // leaves time frames in lowFrame[ch] and highFrame[ch]
    // Pitching up far enough that a compressed frame ends before the high
    // band's window begins, the high band adds nothing; its inverse
    // transform is then left out (set by synthesisStep).
    bool highBandHeard = true;
    bool highBandReachesOutput() const;

    // Formant correction (ShifterVoiceFormant.cpp): rebuilds formantMagnitude
    // from magnitude with the envelope read at formantRatio times the bin.
    void correctFormants();
    void limitGain(); // bounds the correction's gain per bin and per frame

    // Set-up tables (ShifterVoiceSetup.cpp).
    void buildOnsetTable(float sampleRate);
    void buildBandTaper(float sampleRate);
    void buildEnvelopeCoefficients();
    void buildWindows();

    bool sharedTables = false; // the transform and the read-only tables belong to another voice

private:
    bool allocateArrays();
    void releaseArrays();
    bool allocateTables();
    bool buildShortTransforms();
    void releaseTables();
};
