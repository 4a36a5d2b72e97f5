#pragma once
// The process-wide current sample rate (Hz, single precision). Written by the
// engine's prepare just before the bank's set-up; read by the set-up, the
// wheel rules and the effect's resume. One value for the whole module.

float currentSampleRate();
void setCurrentSampleRate(float sampleRate);
