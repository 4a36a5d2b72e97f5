#pragma once
// A millisecond tick count for the editor's idle timing. It wraps around
// after about 49.7 days: compare ticks by unsigned difference. Any thread.

#include <cstdint>

uint32_t tickCountMilliseconds();
