// setup.exe without the wizard (/SILENT, /VERYSILENT): the start-up
// reading, the choices from the switches, and the run, with the progress
// window alone (/SILENT) or no window at all (/VERYSILENT).
#pragma once

#include "common/system.h"
#include "script/setup_switches.h"

namespace zpk {

// Answers the exit code (setup/exit_codes.h); everything decided is logged.
int RunUnattended(const SetupSwitches& switches, InstallScope scope);

}  // namespace zpk
