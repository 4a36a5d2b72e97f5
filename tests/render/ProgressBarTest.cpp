// The progress bar's text at its edges.
#include <gtest/gtest.h>

#include "tools/sondrel-render/ProgressBar.h"

// Cells and percent round down: 1 of 3 fills 3 cells and shows 33%. Overshoot shows a full bar,
// negative progress an empty one, and a total of 0 counts as complete.
TEST(ProgressBar, FormatsClampedProgress) {
    const struct {
        int64_t done, total;
        const char* text;
    } cases[] = {
        {0, 100, "[..........]   0%"},  {42, 100, "[####......]  42%"}, {100, 100, "[##########] 100%"},
        {150, 100, "[##########] 100%"}, {-5, 100, "[..........]   0%"}, {3, 0, "[##########] 100%"},
        {1, 3, "[###.......]  33%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatProgressBar(c.done, c.total, 10), c.text) << c.done << "/" << c.total;
}
