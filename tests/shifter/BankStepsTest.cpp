// The bank's voices share their tables and spread their steps: eight voices
// at one ratio never all run a step in the same block.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BankFixture.h"
#include "SignalTools.h"

namespace {

TEST(BankSteps, EightVoicesAtOneRatioSpreadTheirStepsOverTheHop)
{
    for (float rate : {44100.0f, 192000.0f}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate << ", noise seed 3");
        fixture::Bank b(rate);
        b.constantMode(false);
        b.control.voiceCount = kBankVoices;
        for (BankVoiceControl& v : b.control.voices) {
            v.gain = 1.0f;
            v.semitoneOffset = 0.0f;
        }
        const int n = b.bank.fftSize, block = 256;
        const auto x = testsignal::whiteNoise(static_cast<std::size_t>(4 * n), 3);
        int mostInABlock = 0, inBlock = 0;
        for (std::size_t t = 0; t < x.size(); ++t) {
            b.frame(x[t]);
            int stepped = 0;
            for (ShifterVoice* voice : b.bank.voiceSlots) stepped += voice->analysisCount == 0;
            ASSERT_LE(stepped, 1) << "frame " << t;
            inBlock += stepped;
            if ((t + 1) % block == 0) {
                mostInABlock = std::max(mostInABlock, inBlock);
                inBlock = 0;
            }
        }
        // The hop is N/8 frames: 8 steps spread over it, as many per block
        // as the block's share of the hop.
        EXPECT_LE(mostInABlock, std::max(1, 8 * block / (n / 8)));
        for (ShifterVoice* voice : b.bank.voiceSlots) {
            EXPECT_EQ(voice->fht, b.bank.voiceSlots[0]->fht);
            EXPECT_EQ(voice->analysisWindow, b.bank.voiceSlots[0]->analysisWindow);
        }
    }
}

} // namespace
