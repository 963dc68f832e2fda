// zpkbuild's command line as a function, so that tests see its messages and
// exit codes: 0 success, 1 bad usage, 2 a package or input error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zpkbuild {

// Runs one command line (without the program name), writing results to
// `out` and messages and progress to `err`.
int RunCommandLine(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace zpkbuild
