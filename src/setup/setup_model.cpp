/*
 * Holds the process's one SetupModel; ResetSetup replaces it with a default one.
 */
#include "setup/setup_model.h"

namespace zpk {

namespace {
SetupModel g_setup;
}  // namespace

SetupModel& TheSetup() { return g_setup; }

void ResetSetup() { g_setup = SetupModel{}; }

}  // namespace zpk
