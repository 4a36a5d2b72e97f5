#pragma once
// The chunk layouts a host saves and restores.
//
// Program chunk: the 108-byte EffectProgram image (20 little-endian floats,
// then the 28-byte name). Bank chunk: 112 bytes, the engine's reservedWord
// followed by the program. Four older program layouts are recognised by their
// exact size alone (104, 80, 1100 and 1096 bytes) and converted into the
// current values; a conversion never changes the program's name.
//
// Pure functions on caller-owned memory; no allocation, any thread.

#include <cstdint>

#include "engine/EffectProgram.h"

constexpr int32_t kProgramChunkSize = 108;
constexpr int32_t kBankChunkSize = 112;

// Sizes of the older program layouts.
constexpr int32_t kProgramLayout104 = 104;
constexpr int32_t kProgramLayout80 = 80;
constexpr int32_t kProgramLayout1100 = 1100;
constexpr int32_t kProgramLayout1096 = 1096;

bool isOlderProgramLayout(int32_t byteSize);

// Converts an older program of byteSize bytes into program's 20 values
// (through storeValue). Answers false, changing nothing, for any other size.
bool convertOlderProgram(const uint8_t* data, int32_t byteSize, EffectProgram& program);
