#pragma once
// A one-line progress bar on stderr, drawn only when stderr is a terminal.
// It redraws only when the shown percentage changes and clears itself at the end.

#include <cstdint>
#include <cstdio>
#include <string>

// "[#########...........]  42%" with `width` cells between the brackets.
std::string formatProgressBar(int64_t done, int64_t total, int width);

class ProgressBar {
public:
    // enabled: draw at all (false with --quiet); the bar also stays hidden unless stderr is a terminal.
    ProgressBar(int64_t total, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(int64_t done);
    void finish(); // clears the line

private:
    int64_t total_;
    bool visible_;
    int shownPercent_ = -1;
};

bool stderrIsTerminal();
