/*
 * Draws a progress line in place by starting each redraw with a carriage return. update()
 * remembers the last percentage drawn, and finish() uses it to tell whether there is a line to
 * erase, so the destructor may run it a second time without effect.
 */
#include "tools/sondrel-render/ProgressBar.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
constexpr int kBarWidth = 40;
}

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

std::string formatProgressBar(int64_t done, int64_t total, int width) {
    if (total <= 0)
        total = 1;
    if (done < 0)
        done = 0;
    if (done > total)
        done = total;
    // Division rounds down: 42 of 100 at width 40 fills 16 cells, and the last cell fills only
    // when done reaches total.
    int filled = int(done * width / total);
    int percent = int(done * 100 / total);
    std::string bar = "[";
    bar.append(size_t(filled), '#');
    bar.append(size_t(width - filled), '.');
    char tail[8];
    std::snprintf(tail, sizeof tail, "] %3d%%", percent);
    return bar + tail;
}

ProgressBar::ProgressBar(int64_t total, bool enabled) : total_(total), visible_(enabled && stderrIsTerminal()) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t done) {
    if (!visible_)
        return;
    int percent = total_ > 0 ? int(done * 100 / total_) : 100;
    if (percent == shownPercent_)
        return;
    shownPercent_ = percent;
    std::fprintf(stderr, "\r%s", formatProgressBar(done, total_, kBarWidth).c_str());
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!visible_ || shownPercent_ < 0)
        return;
    // The widest line takes 47 columns (1 + 40 + 6 for "] 100%"), so 48 spaces cover it.
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
    std::fflush(stderr);
    shownPercent_ = -1;
}
