#include "script/setup_model.h"

#include "script/exit_codes.h"

namespace zpk {

namespace {
SetupModel g_setup;
}  // namespace

SetupModel& TheSetup() { return g_setup; }

void ResetSetup() { g_setup = SetupModel{}; }

}  // namespace zpk

namespace zpk {

void NoteExit(SetupModel& model, int code) {
  // The run's own end (installed, or installed with work left undone) wins
  // over what went before.
  if (code == kExitInstalled || code == kExitIncomplete || model.ExitCode < 0) model.ExitCode = code;
}

int FinalExitCode(const SetupModel& model) { return model.ExitCode < 0 ? kExitCancelled : model.ExitCode; }

}  // namespace zpk
