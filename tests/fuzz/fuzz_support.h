// Shared by the fuzz targets and the seed writer: a scratch folder of the
// process's own, and the one input form of the package targets (a package
// folder laid out as length-prefixed files), so that seeds made by the
// packed-format writer and mutated by the fuzzer mean the same thing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace zpk::fuzz {

// The files of a package folder, in the order the input gives them.
inline const std::vector<std::string>& PackageFileNames() {
  static const std::vector<std::string> names = {"Setup.idx", "Data.idx", "Setup.zyz", "Setup.z01", "Setup.z02"};
  return names;
}

// A folder under the temporary directory, unique to the process, removed at
// exit; ends in "\" (Windows conventions, mapped by common/files).
inline const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder runs after
  // the destructors of statics made before it was registered.
  static const std::string* const folder = [] {
    const auto* path = new std::string(GetTempDir() + "zpk_fuzz." + std::to_string(::getpid()) + "\\");
    RemoveTree(*path);
    ForceFolders(*path);
    std::atexit([] { RemoveTree(ScratchFolder()); });
    return path;
  }();
  return *folder;
}

// Input -> folder: for each name of PackageFileNames, a 4-byte little-endian
// length (taken modulo what is left) and that many bytes; input that ends
// first leaves the remaining files out.
inline void LayOutPackage(std::string_view input, const std::string& folder) {
  RemoveTree(folder);
  ForceFolders(folder);
  for (const std::string& name : PackageFileNames()) {
    if (input.size() < 4) break;
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<uint8_t>(input[i]);
    input.remove_prefix(4);
    length %= static_cast<uint32_t>(input.size() + 1);
    WriteWholeFile(folder + name, input.substr(0, length));
    input.remove_prefix(length);
  }
}

// Folder -> input, for the seeds: the files of PackageFileNames that exist.
inline std::string PackPackage(const std::string& folder) {
  std::string out;
  for (const std::string& name : PackageFileNames()) {
    if (!FileExists(folder + name)) break;
    const std::string data = ReadWholeFile(folder + name);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
    out += data;
  }
  return out;
}

// The entry names of an index text: each line up to its first "*" (the
// writer's separator), at most `limit` of them.
inline std::vector<std::string> EntryNames(std::string_view index, size_t limit) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < index.size() && names.size() < limit) {
    size_t end = index.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = index.size();
    const std::string_view line = index.substr(start, end - start);
    const size_t star = line.find('*');
    if (star != std::string_view::npos && star > 0) names.emplace_back(line.substr(0, star));
    start = end + 1;
  }
  return names;
}

}  // namespace zpk::fuzz
