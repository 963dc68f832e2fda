#include "script/setup_model.h"

#include "common/errors.h"
#include "common/numbers.h"
#include "script/exit_codes.h"

namespace zpk {

namespace {
SetupModel g_setup;
}  // namespace

SetupModel& TheSetup() { return g_setup; }

void ResetSetup() { g_setup = SetupModel{}; }

ComponentSize ComponentSize::FromText(const std::string& text) {
  ComponentSize size;
  try {
    size.bytes_ = StrToInt64(text);
  } catch (const EConvertError&) {
    size.valid_ = false;
    size.text_ = text;
  }
  return size;
}

int64_t ComponentSize::Bytes() const {
  // The conversion again, for its own error.
  return valid_ ? bytes_ : StrToInt64(text_);
}

}  // namespace zpk

namespace zpk {

void NoteExit(SetupModel& model, int code) {
  // The run's own end (installed, or installed with work left undone) wins
  // over what went before.
  if (code == kExitInstalled || code == kExitIncomplete || model.ExitCode < 0) model.ExitCode = code;
}

int FinalExitCode(const SetupModel& model) { return model.ExitCode < 0 ? kExitCancelled : model.ExitCode; }

}  // namespace zpk
