/*
 * Narrows the Windows tick count to 32 unsigned bits, so differences survive its wrap.
 */
#include <windows.h>

#include "platform/TickCount.h"

uint32_t tickCountMilliseconds() { return static_cast<uint32_t>(GetTickCount()); }
