#pragma once
// The whole sondrel-render run: command line in, exit status out. Messages go
// to the given streams (the listing and the summary to `out`, errors to `err`).

#include <cstdio>
#include <string>
#include <vector>

int runRenderTool(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
