#include "ShifterBank.h"

#include "ShifterVoice.h"

// Until the voices exist the bank is never ready, so the engine writes silence.
ShifterBank::ShifterBank(AudioEngine* owner) : engine(owner) {}

ShifterBank::~ShifterBank() = default;

void ShifterBank::setSampleRate() { ready = false; }

void ShifterBank::processFrame(const float*, float*, int) {}
