// A new version installed into another folder than the product's own:
// the installation there is removed first (the wizard has asked the user;
// unattended it is the rule), so that one uninstall entry never stands for
// two installations.
#pragma once

#include "script/setup_model.h"

namespace zpk {

// True when the run may go on: nothing to remove, or removed completely.
// False (logged, and said in an error box) when the earlier installation
// could not be removed completely: nothing is installed then.
bool RemoveEarlierInstallationFirst(const SetupState& state);

}  // namespace zpk
