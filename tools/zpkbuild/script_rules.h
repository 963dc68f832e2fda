// The checks that take the setup's own view of the script: its start-up
// reading and page rules run over the script (the portable setup, with the
// system faked), its table of keys and its path variables. Each finding
// names the script line, the section and the key.
#pragma once

#include <string>
#include <vector>

#include "common/ini_file.h"
#include "zpkbuild/script_check.h"

namespace zpkbuild {

// Appends to `errors` what the setup would refuse and to `warnings` what it
// would do otherwise than the script plainly means. `text` is the script as
// the setup gets it (UTF-8 after the mark when it holds anything beyond
// ASCII); `ini` and `lines` read its UTF-8 text.
void CheckScriptRules(const std::string& script, const std::string& text, const zpk::IniFile& ini,
                      const ScriptLines& lines, std::vector<std::string>& errors, std::vector<std::string>& warnings);

}  // namespace zpkbuild
