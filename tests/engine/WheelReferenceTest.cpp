// Every build computes the same wheel trajectories: the Linux, 32-bit and
// 64-bit Windows builds each recompute them and compare every bit with the
// committed reference (data/wheel-trajectories.txt, written by
// `sondrel-wheel-trajectory --write-reference`). No tolerance: the steps use
// IEEE single and double operations and x87 extended precision, all exactly
// rounded, and the damping power is our own (ExtendedPower.h).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/wheel-trajectory/WheelTrajectory.h"

namespace {

std::vector<std::string> dataLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t comment = line.find(" #");
        lines.push_back(comment == std::string::npos ? line : line.substr(0, comment));
    }
    return lines;
}

TEST(WheelReference, TrajectoriesMatchTheCommittedReferenceBitForBit) {
    const std::string path = std::string(SONDREL_ENGINE_TEST_DATA) + "/wheel-trajectories.txt";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "cannot read " << path;
    std::stringstream content;
    content << file.rdbuf();

    const std::vector<std::string> expected = dataLines(content.str());
    const std::vector<std::string> actual = dataLines(formatWheelReference());
    ASSERT_GT(expected.size(), 100u);
    ASSERT_EQ(actual.size(), expected.size());
    std::string setting;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].rfind("setting ", 0) == 0)
            setting = expected[i];
        ASSERT_EQ(actual[i], expected[i]) << "first difference in " << setting << ", data line " << i;
    }
}

} // namespace
