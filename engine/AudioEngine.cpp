#include "AudioEngine.h"

#include "shifter/ShifterBank.h"

AudioEngine::AudioEngine() : bank(new ShifterBank(this)) { ready.store(1, std::memory_order_relaxed); }

AudioEngine::~AudioEngine() { delete bank; }
