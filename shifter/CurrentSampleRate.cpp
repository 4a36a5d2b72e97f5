/*
 * Holds the rate in a relaxed atomic: reads never tear, but order no other data.
 */
#include "CurrentSampleRate.h"

#include <atomic>

namespace {
std::atomic<float> processSampleRate{44100.0f};
}

float currentSampleRate() { return processSampleRate.load(std::memory_order_relaxed); }

void setCurrentSampleRate(float sampleRate) { processSampleRate.store(sampleRate, std::memory_order_relaxed); }
