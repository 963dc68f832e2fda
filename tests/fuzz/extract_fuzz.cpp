// Extraction over a package folder made from the input (fuzz_support.h):
// every entry of both indexes is extracted, and a missing next volume is
// resumed once. Whatever the damage, the answer is a result or one of the
// engine's exceptions; no volume outside the package folder is ever opened,
// and a failed extraction leaves no destination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "fuzz_support.h"
#include "package/archive.h"
#include "package/volumes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = zpk::fuzz::ScratchFolder() + "pkg\\";
  const std::string out = zpk::fuzz::ScratchFolder() + "out\\";
  zpk::ReleaseVolumes();  // each input brings its own package
  zpk::fuzz::LayOutPackage(std::string_view(reinterpret_cast<const char*>(data), size), package);
  zpk::RemoveTree(out);
  zpk::ForceFolders(out);
  for (const char* index_name : {"Setup.idx", "Data.idx"}) {
    const std::string index = package + index_name;
    if (!zpk::FileExists(index)) continue;
    int n = 0;
    for (const std::string& name : zpk::fuzz::EntryNames(zpk::ReadWholeFile(index), 8)) {
      const std::string dest = out + std::to_string(n++);
      int result = -1;
      try {
        result = zpk::ExtractPackedFile(index, package, name, out + "temp", dest, false).Result;
        if (result == zpk::kNextVolumeMissing)
          result = zpk::ExtractPackedFile(index, package, name, out + "temp", dest, true).Result;
      } catch (const zpk::Exception&) {
      }
      const std::string& volume = zpk::Archive().SavedVolumePath;
      if (!volume.empty() &&
          (volume.compare(0, package.size(), package) != 0 || !zpk::IsPlainVolumeName(volume.substr(package.size()))))
        std::abort();
      if (result != zpk::kExtracted && result != zpk::kDestExists && zpk::FileExists(dest)) std::abort();
      zpk::Archive().SavedVolumePath.clear();
    }
  }
  return 0;
}
