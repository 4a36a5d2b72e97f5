#pragma once
// Host-facing names of the 20 parameters. Indices 0..17 have names of their
// own; every other index (18, 19, out of range, negative) is "NONE".

#include <cstdint>

const char* parameterName(int32_t index);
