// The builder's script handling over any setup script, in a folder that
// holds a few source files for it to name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "fuzz_support.h"
#include "zpkbuild/builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = zpk::fuzz::ScratchFolder() + "src\\";
  const std::string out = zpk::fuzz::ScratchFolder() + "out\\";
  static const bool laid_out = [&] {
    zpk::ForceFolders(source + "bin");
    zpk::ForceFolders(source + "media");
    zpk::WriteWholeFile(source + "bin\\notes.exe", std::string(3000, 'x'));
    zpk::WriteWholeFile(source + "tips.txt", "tips\r\n");
    zpk::WriteWholeFile(source + "media\\readme.txt", "readme\r\n");
    return true;
  }();
  (void)laid_out;
  zpk::WriteWholeFile(source + "setup.zpk", std::string_view(reinterpret_cast<const char*>(data), size));
  zpk::RemoveTree(out);
  zpkbuild::BuildOptions options;
  options.Script = source + "setup.zpk";
  options.OutDir = out;
  try {
    zpkbuild::BuildPackage(options);
  } catch (const zpk::Exception&) {
    // BuildError and the engine's own: a script refused with a message
  }
  return 0;
}
