// The start-up reader over any setup script, packed at run time into a
// package with a readme, a licence and two pictures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "fuzz_support.h"
#include "package/writer.h"
#include "setup/startup_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string package = zpk::fuzz::ScratchFolder() + "pkg\\";
  const std::string temp = zpk::fuzz::ScratchFolder() + "tmp\\";
  zpk::RemoveTree(package);
  zpk::RemoveTree(temp);
  zpk::ForceFolders(package);
  zpk::ForceFolders(temp);
  zpk::WritePackage(package,
                    {{"Setup.idx", "setup.zpk", std::string(reinterpret_cast<const char*>(data), size)},
                     {"Setup.idx", "//README", "Read me.\r\n"},
                     {"Setup.idx", "//LICENSE", "Licence.\r\n"},
                     {"Setup.idx", "//BILLBOARD", "BM not really a bitmap"},
                     {"Setup.idx", "//BACKLOGO", "GIF89a not really a picture"}},
                    0, 0);

  zpk::StartupEnvironment env;
  env.TempDir = temp;
  env.CurrentDir = "C:\\current";
  env.System.ProgramFiles = "C:\\Program Files";
  env.System.Windows = "C:\\Windows";
  env.System.WindowsSystem = "C:\\Windows\\System32";
  env.System.Temp = "C:\\Temp";
  env.ReadRegistry = [](uint32_t, const std::string& path, const std::string&, std::string& value) {
    value = "C:\\From\\" + path;
    return !path.empty();
  };
  zpk::SetupModel model;
  model.State.SourceFolder = package;
  try {
    zpk::RunStartupReader(model, env);
  } catch (const zpk::Exception&) {
    // the script's own errors (a bad Groups value, a bound passed) are answers
  }
  return 0;
}
