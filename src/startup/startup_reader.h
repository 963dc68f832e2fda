// The start-up reader: runs once, on the main window's first show. Creates
// the private temporary folder, extracts the script and the start-up entries
// and reads the start-up sections into the Setup state and the looks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "install/path_variables.h"
#include "startup/setup_state.h"

namespace zpk {

// What the reader takes from the system; tests pass their own.
struct StartupEnvironment {
  std::string TempDir;     // ends in a separator (GetTempDir)
  std::string CurrentDir;  // fallback of DF_ERSATZ
  PathValues System;       // the four start-up path variables' values
  std::function<bool(uint32_t root, const std::string& path, const std::string& name, std::string& value)> ReadRegistry;
};
StartupEnvironment CurrentStartupEnvironment();

// Where the reader's results go; the main window applies them.
struct StartupOutputs {
  SetupState& State;
  BackgroundLook& Look;
  SetupTypeTexts& Types;
  ComponentLists& Components;
  bool LookRead = false;  // set once [Background] has been read
};

// The text of the box shown when the script cannot be extracted.
std::string ScriptErrorMessage(int extraction_result);

// Runs every step in order. Returns the script's Extraction result: 1 when
// the script was read; anything else means the reader stopped after the
// temporary folder (the caller shows ScriptErrorMessage). Exceptions from the
// extraction and the Groups conversion propagate with whatever was set so far.
int RunStartupReader(StartupOutputs& out, const StartupEnvironment& env);

// Step 1 alone: the first of "_zpktmp.000" to "_zpktmp.999" that does not
// exist (or 999), created; returned with a trailing "\".
std::string MakeTempFolder(const std::string& temp_dir);

}  // namespace zpk
