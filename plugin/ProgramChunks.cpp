#include "plugin/ProgramChunks.h"

#include <cstring>

namespace {

// Q[k]: the float at byte offset 4k of the old program.
float oldValue(const uint8_t* data, int k) {
    float v = 0.0f;
    std::memcpy(&v, data + 4 * k, sizeof v);
    return v;
}

constexpr float kOneSeventh = 0.14285715f;     // a stored Range step k becomes k/7
constexpr float kOneFortyNinth = 0.020408163f; // a stored key number k becomes k/49
constexpr float kOneOver128 = 0.0078125f;      // a stored semitone x becomes (x + 24)/128

} // namespace

bool isOlderProgramLayout(int32_t byteSize) {
    return byteSize == kProgramLayout104 || byteSize == kProgramLayout80 || byteSize == kProgramLayout1100 ||
           byteSize == kProgramLayout1096;
}

bool convertOlderProgram(const uint8_t* data, int32_t byteSize, EffectProgram& program) {
    if (!isOlderProgramLayout(byteSize))
        return false;
    float p[kParameterCount] = {};
    auto q = [data](int k) { return oldValue(data, k); };

    if (byteSize == kProgramLayout104 || byteSize == kProgramLayout80) {
        int direct = byteSize == kProgramLayout104 ? 13 : 12; // P[0..12] or P[0..11]
        for (int k = 0; k < direct; ++k)
            p[k] = q(k);
        if (byteSize == kProgramLayout80)
            p[12] = 0.5f;
        p[16] = byteSize == kProgramLayout104 ? q(16) : 0.0f;
    } else {
        for (int k = 0; k <= 5; ++k)
            p[k] = q(k);
        p[6] = q(6) * kOneSeventh;
        p[7] = q(7);
        p[8] = q(8) * kOneFortyNinth;
        p[9] = (q(9) + 24.0f) * kOneOver128;
        p[10] = byteSize == kProgramLayout1100 ? q(10) : 0.0f;
        p[11] = byteSize == kProgramLayout1100 ? q(11) : 1.0f;
        p[12] = 0.5f;
        p[16] = 0.0f;
    }
    // The formant wheel takes the pitch wheel's motion settings and Snap.
    p[13] = q(2);
    p[14] = q(3);
    p[15] = q(4);
    p[17] = q(7);
    p[18] = 1.0f;
    p[19] = 1.0f;

    for (int i = 0; i < kParameterCount; ++i)
        program.storeValue(i, p[i]);
    return true;
}
