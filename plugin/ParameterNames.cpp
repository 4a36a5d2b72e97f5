/*
 * Answers a parameter's name from a constant table, with one fallback text for the rest.
 */
#include "plugin/ParameterNames.h"

namespace {

constexpr const char* kNames[18] = {
    "Sondrel",        "Mix",          "Smooth",         "Inertia",     "gravity",          "internal 1",
    "Range",          "Snap",         "Key Orig",       "Key Const",   "Preserve formants", "Constant on",
    "Quellin",        "Smooth timbre", "Inertia timbre", "Gravity timbre", "Lock wheels",    "Snap timbre",
};

} // namespace

const char* parameterName(int32_t index) {
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative indices too.
    if (static_cast<uint32_t>(index) < 18u)
        return kNames[index];
    return "NONE";
}
