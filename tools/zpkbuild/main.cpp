// zpkbuild: builds, checks, lists, verifies and extracts setup packages.
#include <cstdio>
#include <string>
#include <vector>

#include "zpkbuild/cli.h"

int main(int argc, char** argv) {
  return zpkbuild::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
