#include "shifter/DelayLine.h"

#include <cstring>

#include "shifter/AlignedAlloc.h"

bool DelayLine::resize(int32_t newLength)
{
    release();
    if (newLength <= 0) return false;
    buffer = alignedArray<float>(static_cast<std::size_t>(newLength) + 2);
    if (!buffer) return false;
    // The two spare elements are cleared too, so nothing is ever uninitialised.
    std::memset(buffer, 0, sizeof(float) * (static_cast<std::size_t>(newLength) + 2));
    length = newLength;
    return true;
}

void DelayLine::release()
{
    alignedFree(buffer);
    buffer = nullptr;
    length = 0;
    position = 0;
    output = 0.0f;
}
