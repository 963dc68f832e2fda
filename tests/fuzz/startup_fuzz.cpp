// The start-up reader over any setup script, packed at run time into a
// package with a readme, a licence and two pictures; then the wizard's page
// rules over what it read, for every setup type.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "fuzz_support.h"
#include "package/archive.h"
#include "package/writer.h"
#include "script/startup_reader.h"
#include "choices/wizard_rules.h"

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
    if (zpk::RunStartupReader(model, env) != zpk::kExtracted) return 0;
  } catch (const zpk::Exception&) {
    return 0;  // the script's own errors (a bad Groups value, a bound passed) are answers
  }
  const zpk::IniFile script = zpk::IniFile::FromFile(model.State.TempFolder + "Setup.zpk");
  for (const zpk::SetupType type : {zpk::SetupType::Typical, zpk::SetupType::Minimal, zpk::SetupType::Custom}) {
    model.State.Type = type;
    try {
      zpk::ChooseComponents(script, model);
      zpk::SummaryLines(script, model);
      zpk::NeededMegabytes(model.Components, model.State.ComponentCount);
    } catch (const zpk::Exception&) {
      // EConvertError for a Size that is no number
    }
  }
  return 0;
}
