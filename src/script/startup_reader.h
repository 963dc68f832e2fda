// The start-up reader: runs once, on the main window's first show. Creates
// the private temporary folder, extracts the script and the start-up entries
// and reads the start-up sections into the Setup state and the looks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/errors.h"
#include "common/ini_file.h"
#include "script/path_variables.h"
#include "script/setup_model.h"

namespace zpk {

// The most components a script may list: [Files] Components decides how
// many list entries are made (and later how many passes the wizard's rules
// and the run make), so a damaged script must not make it billions.
constexpr int32_t kMaxComponents = 10000;

// [Files] Components read with `fallback`; Exception "The setup script is
// damaged: [Files] Components is N, more than 10000" above kMaxComponents.
// Every reader of the count goes through here.
int32_t ReadComponentCount(const IniFile& script, int32_t fallback);

// What the reader takes from the system; tests pass their own.
struct StartupEnvironment {
  std::string TempDir;     // ends in a separator (GetTempDir)
  std::string CurrentDir;  // fallback of DF_ERSATZ
  PathValues System;       // the four start-up path variables' values
  std::string UserProgramFiles;  // the user's own programs folder (a per-user install's default)
  std::function<bool(uint32_t root, const std::string& path, const std::string& name, std::string& value)> ReadRegistry;
};
StartupEnvironment CurrentStartupEnvironment();

// The packed script alone, read before the windows (for whom the product is
// installed): extracted into a work folder of its own, which is removed
// again. Empty when it cannot be read (the start-up reader says why later).
IniFile ReadPackedScript(const std::string& sourceFolder, const std::string& tempDir);

// The text of the box shown when the script cannot be extracted.
std::string ScriptErrorMessage(int extractionResult);

// Runs every step in order into the model (its SourceFolder and DebugMode set
// before). Returns the script's Extraction result: 1 when the script was
// read; anything else means the reader stopped after the temporary folder
// (the caller shows ScriptErrorMessage). Exceptions from the script's
// extraction, the readme's and licence's, and the Groups conversion (whose
// message names the component's Groups key on a second line) propagate with
// whatever was set so far; the pictures' extraction is not checked. A
// [Files] Components above kMaxComponents is an Exception "The setup script
// is damaged: [Files] Components is N, more than 10000" (the lists emptied,
// ComponentCount not set); so is a script above IniFile::kMaxFileBytes.
int RunStartupReader(SetupModel& model, const StartupEnvironment& env);

// Where a picture named by the script lies: TempFolder + name, or empty when
// the name is empty or would leave the temporary folder (a "..", a drive, a
// leading "" or "/", a UNC path, a name ending in a separator).
std::string PictureFile(const std::string& tempFolder, const std::string& name);

// The start-up's first step alone: a new private work folder "_zpktmp." + 16 random hex digits
// (common/files.h CreateWorkFolder), returned with a trailing "\"; the
// folders that killed runs left there are removed on the way. The temporary
// folder may be shared (C:\Windows\Temp under deployment tools), so the
// name is never predictable and never reused. Throws ETempFolderError when
// no folder can be created: the setup cannot go on.
class ETempFolderError : public Exception {
 public:
  using Exception::Exception;
};
constexpr const char* kTempFolderPrefix = "_zpktmp.";
std::string MakeTempFolder(const std::string& tempDir);

}  // namespace zpk
