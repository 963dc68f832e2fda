// What zpkbuild does with a built package: list its indexes, verify every
// entry through the setup engine's own ExtractPackedFile, extract entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/index.h"

namespace zpkbuild {

// A scratch folder of this process under the temporary folder (`tag` tells
// two apart), removed again with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag = "");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Ends in a separator.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct ListedEntry {
  std::string Index;  // "Setup.idx" or "Data.idx"
  size_t Line = 0;    // 0-based line of the index
  std::string Name;
  zpk::IndexEntry Entry;
};

// The entries of both indexes of the package in `dir` (an index that is
// missing lists nothing), or of the one index file `only_index` in `dir`.
// BuildError when no index exists or a line cannot be read as name, one
// separator character (any: "*" from our writer, "=" from others), volume
// "*" offset "*" packed "*" unpacked. Where the name's end is ambiguous, the
// split whose volume lies in `dir` is taken.
std::vector<ListedEntry> ListPackage(const std::string& dir, const std::string& only_index = "");

// Extracts every entry of both indexes into a scratch folder and checks it;
// also that each name finds its own line. Returns one line per problem.
std::vector<std::string> VerifyPackage(const std::string& dir,
                                       const std::function<void(size_t done, size_t total)>& progress = {});

// Extracts one entry through ExtractPackedFile to `dest` (its folder is
// created). BuildError "no such entry" when no line holds the name itself
// followed by its separator (a line that only begins with it does not count), else with the
// exception's message or the meaning of the result (for a missing volume,
// its path) when that fails.
// `keep_open`: the volume and solid block stay open for the next entry
// (ReleaseVolumes closes them).
void ExtractEntry(const std::string& dir, const std::string& index, const std::string& name, const std::string& dest,
                  bool keep_open = false);

// The entries' positions in the order their bytes lie in the package: a
// solid block's entries one after the other, from its start.
std::vector<size_t> InPackageOrder(const std::vector<ListedEntry>& entries);

// The index a name is looked up in when none is given: start-up names
// ("setup.zpk", "//...") in Setup.idx, the rest in Data.idx.
std::string DefaultIndexFor(const std::string& name);

// A relative output path for an entry name, safe to join to a folder:
// "%appfolder%\bin\a.exe" -> "appfolder/bin/a.exe", "//README" -> "README";
// empty, "." and ".." parts and drive letters are dropped.
std::string OutputPathFor(const std::string& name);

}  // namespace zpkbuild
