// The texts a host shows for the parameters, from the pure display unit: a
// table of values a musician checks by ear and eye, and the 8-character limit
// for any value at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "engine/EffectProgram.h"
#include "engine/ParameterIndex.h"
#include "plugin/ParameterDisplay.h"

namespace {

namespace p = parameterIndex;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct DisplayCase {
    const char* what;
    // An initializer_list does not own its pairs. They live as long as the table the case is
    // written in, so a copy of a case must not outlive that table.
    std::initializer_list<std::pair<int, float>> values; // changes from the defaults
    // Supplies what the stored values cannot decide, such as the wheel target or the span to fall
    // back on when a value is NaN.
    DisplayState state;
    int index;
    const char* display;
};

// The buffer has exactly the permitted characters plus the terminator, and building the string
// relies on that terminator being written.
std::string show(int index, const float* values, const DisplayState& state) {
    char text[kParameterTextChars + 1];
    parameterDisplay(index, values, state, text);
    return text;
}

// The wheel rows follow (position - 0.5) * span, then the snap, then the distance of the origin
// from middle C. With span 24, 0.6 gives 2.4, shown as +2.40 with snap off and +2.00 with it on.
// With span 48, 0.53 gives 1.44, which goes to the nearest multiple of two, +2.00. The lowest end
// with span 2 gives -1, and an origin 24 keys below middle C adds 24, hence +23.00.
TEST(ParameterDisplay, WhatAMusicianReads) {
    const DisplayState plain;
    DisplayState range8;
    range8.rangeSemitones = 8.0f;
    DisplayState range48;
    range48.rangeSemitones = 48.0f;
    // A target of 0.75 on a span of 24 is (0.75 - 0.5) * 24 = 6 semitones, which is what the NaN
    // wheel row must show.
    DisplayState aimed;
    aimed.pitchTarget = 0.75f;

    // Key Orig counts 49 steps from C2, so 0.5 is key 24.5 and reads as C#4 less 50 cents. Key
    // Const counts 128 steps from the same C, which is note 36: 0.25 is 32 keys up, note 68 or
    // G#4; -1 is note -92 or E-9; and infinity acts as 1, note 164 or G#12.
    const DisplayCase cases[] = {
        {"centre, origin on middle C", {}, plain, p::pitchWheel, "0.00"},
        {"seven semitones up on the Range 24 grid", {{p::pitchWheel, 0.5f + 7.0f / 24.0f}}, plain, p::pitchWheel,
         "+7.00"},
        {"snapped to the semitone below", {{p::pitchWheel, 0.52f}}, plain, p::pitchWheel, "0.00"},
        {"snap off shows the fraction", {{p::pitchWheel, 0.6f}, {p::snap, 0.0f}}, plain, p::pitchWheel, "+2.40"},
        {"Range 48 snaps in steps of two", {{p::pitchWheel, 0.53f}, {p::range, 6.0f / 7.0f}}, plain, p::pitchWheel,
         "+2.00"},
        {"an origin an octave down shifts up", {{p::keyOrigin, 12.0f / 49.0f}}, plain, p::pitchWheel, "+12.00"},
        {"formant wheel with its own snap off", {{p::formantWheel, 0.25f}, {p::snapTimbre, 0.0f}}, plain,
         p::formantWheel, "-6.00"},
        {"formant wheel ignores the pitch snap", {{p::formantWheel, 0.6f}, {p::snap, 0.0f}}, plain, p::formantWheel,
         "+2.00"},
        {"lowest end, Range 2, origin low C", {{p::pitchWheel, 0.0f}, {p::range, 0.0f}, {p::keyOrigin, 0.0f}},
         plain, p::pitchWheel, "+23.00"},
        {"NaN keeps the current target", {{p::pitchWheel, kNaN}}, aimed, p::pitchWheel, "+6.00"},
        {"NaN origin has no shift to show", {{p::keyOrigin, kNaN}}, plain, p::pitchWheel, "--"},

        {"Range default", {}, plain, p::range, "+/-12"},
        {"Range smallest", {{p::range, 0.0f}}, plain, p::range, "+/-1"},
        {"Range 1.0 keeps the span in force", {{p::range, 1.0f}}, range48, p::range, "+/-24"},
        {"Range NaN keeps the span in force", {{p::range, kNaN}}, range8, p::range, "+/-4"},
        {"Range 1.0 keeps the wheel's span too", {{p::range, 1.0f}, {p::pitchWheel, 0.0f}}, range8, p::pitchWheel,
         "-4.00"},

        {"Mix default", {}, plain, p::mix, "100.0"},
        {"Mix fraction", {{p::mix, 0.555f}}, plain, p::mix, "55.5"},
        {"Mix beyond 1 acts as 1", {{p::mix, 2.0f}}, plain, p::mix, "100.0"},
        {"Mix below 0 acts as 0", {{p::mix, -kInf}}, plain, p::mix, "0.0"},
        {"Mix NaN", {{p::mix, kNaN}}, plain, p::mix, "--"},

        {"Smooth default glides the wheel in 0.82 s", {}, plain, p::smooth, "0.82"},
        {"Smooth 0", {{p::smooth, 0.0f}}, plain, p::smooth, "0.01"},
        {"Smooth 1", {{p::smoothTimbre, 1.0f}}, plain, p::smoothTimbre, "28.0"},
        {"Smooth NaN", {{p::smooth, kNaN}}, plain, p::smooth, "--"},
        {"Inertia", {{p::inertia, 0.25f}}, plain, p::inertia, "0.25"},
        {"Inertia huge acts as 1", {{p::inertiaTimbre, 3e38f}}, plain, p::inertiaTimbre, "1.00"},
        {"gravity default: physics off", {}, plain, p::gravity, "Off"},
        {"gravity just below 1 is on", {{p::gravity, 0.999f}}, plain, p::gravity, "0.99"},
        {"gravity 0", {{p::gravityTimbre, 0.0f}}, plain, p::gravityTimbre, "0.00"},
        {"gravity NaN: physics off", {{p::gravity, kNaN}}, plain, p::gravity, "Off"},
        {"gravity -inf acts as 0", {{p::gravity, -kInf}}, plain, p::gravity, "0.00"},

        {"Key Orig default", {}, plain, p::keyOrigin, "C4"},
        {"Key Orig lowest", {{p::keyOrigin, 0.0f}}, plain, p::keyOrigin, "C2"},
        {"Key Orig 1.0", {{p::keyOrigin, 1.0f}}, plain, p::keyOrigin, "C#6"},
        {"Key Orig between keys", {{p::keyOrigin, 0.5f}}, plain, p::keyOrigin, "C#4-50"},
        {"Key Const default", {}, plain, p::keyConstant, "C4"},
        {"Key Const eight up", {{p::keyConstant, 0.25f}}, plain, p::keyConstant, "G#4"},
        {"Key Const lowest", {{p::keyConstant, -1.0f}}, plain, p::keyConstant, "E-9"},
        {"Key Const highest", {{p::keyConstant, kInf}}, plain, p::keyConstant, "G#12"},

        {"switch on", {}, plain, p::snap, "On"},
        {"switch off", {}, plain, p::lockWheels, "Off"},
        {"a tiny value is on", {{p::preserveFormants, 0.0001f}}, plain, p::preserveFormants, "On"},
        {"a denormal is on", {{p::constantOn, 1e-45f}}, plain, p::constantOn, "On"},
        {"negative zero is off", {{p::midiWheel, -0.0f}}, plain, p::midiWheel, "Off"},
        {"the keyboard's stored value", {{p::keyboard, 0.5f}}, plain, p::keyboard, "0.50"},
        {"no storage", {}, plain, p::unused, "unused"},
        {"beyond the parameters", {}, plain, 20, ""},
        {"negative index", {}, plain, -1, ""},
    };
    for (const DisplayCase& c : cases) {
        // Built afresh for each row, so one row's changes cannot leak into the next.
        EffectProgram defaults;
        float values[kStoredParameters];
        std::memcpy(values, defaults.value, sizeof values);
        // Applied in the order written, straight into the array. The index is not checked, so a
        // row may only name parameters that have storage.
        for (const auto& [index, value] : c.values)
            values[index] = value;
        // One side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(show(c.index, values, c.state), c.display) << c.what;
    }
}

TEST(ParameterDisplay, Labels) {
    const char* expected[] = {"st", "%", "s", "", "", "", "st", "", "", "", "", "", "st", "s", "", "", "", "", "", ""};
    // The table holds one entry for each index from 0 to 19. The three semitone entries are 0, 6
    // and 12, and the two in seconds are 2 and 13.
    for (int i = 0; i < 20; ++i)
        EXPECT_STREQ(parameterLabel(i), expected[i]) << "parameter " << i;
    // An index outside the table must give an empty string and not a null pointer; EXPECT_STREQ
    // tells the two apart.
    EXPECT_STREQ(parameterLabel(20), "");
    EXPECT_STREQ(parameterLabel(-5), "");
}

TEST(ParameterDisplay, NoTextOverrunsForAnyValue) {
    // Every parameter, with itself and every other value drawn from awkward
    // values and raw bit patterns, and any span a state may hold.
    const float awkward[] = {kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, 1e-45f, -1e-45f, 1.1754942e-38f,
                             3.4028235e38f, -3.4028235e38f, 1.0f, 0.99999994f, 1.0000001f, -1.0f, 0.5f,
                             2147483648.0f, -2147483904.0f, 1e9f, 127.5f};
    // Only the first three are ordinary spans; the rest check that a bad span in the state cannot
    // lengthen a text either.
    const float spans[] = {2.0f, 24.0f, 48.0f, kNaN, kInf, 0.0f, -3e38f};
    // The seed is fixed and the standard defines the sequence of mt19937, so a failure repeats on
    // any platform from the round and seed in its message.
    const uint32_t seed = 20261218u;
    std::mt19937 random(seed);
    for (int round = 0; round < 4000; ++round) {
        float values[kStoredParameters];
        for (float& v : values) {
            if (random() % 2) {
                v = awkward[random() % (sizeof awkward / sizeof awkward[0])];
            } else {
                // Narrowed to exactly 32 bits before the copy, because the generator's result type
                // may be wider than a float. Copying the bits reaches denormals and NaN payloads
                // that arithmetic would seldom produce.
                const uint32_t bits = random();
                std::memcpy(&v, &bits, sizeof v);
            }
        }
        DisplayState state;
        state.rangeSemitones = spans[random() % (sizeof spans / sizeof spans[0])];
        // Drawn from the same awkward values, so a NaN wheel can meet a NaN target and leave the
        // display no usable fallback.
        state.pitchTarget = values[random() % kStoredParameters];
        state.formantTarget = values[random() % kStoredParameters];
        // Runs one step past each end, so the indices without a parameter must respect the buffer
        // too. That makes 22 texts a round.
        for (int index = -1; index <= 20; ++index) {
            char text[32];
            // A filler other than zero makes a missing terminator visible and marks the bytes
            // after the limit. A # within the text, as in C#4, does no harm, since only bytes
            // beyond the limit are compared with it.
            std::memset(text, '#', sizeof text);
            parameterDisplay(index, values, state, text);
            // The terminator must lie within the first nine bytes, eight characters and the zero.
            const void* end = std::memchr(text, '\0', kParameterTextChars + 1);
            ASSERT_NE(end, nullptr) << "parameter " << index << " round " << round << " seed " << seed;
            // Bytes 9 to 31 are the guard zone and must still hold the filler.
            for (size_t b = kParameterTextChars + 1; b < sizeof text; ++b)
                ASSERT_EQ(text[b], '#') << "parameter " << index << " wrote past its buffer, seed " << seed;
        }
    }
}

} // namespace
