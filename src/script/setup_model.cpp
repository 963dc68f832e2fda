#include "script/setup_model.h"

#include <memory>

#include "common/numbers.h"
#include "script/exit_codes.h"

namespace zpk {

namespace {
SetupModel g_setup;
}  // namespace

SetupModel& TheSetup() { return g_setup; }

// Made anew in its place: assigning a fresh model would build a second one
// and move every member across.
void ResetSetup() {
  std::destroy_at(&g_setup);
  std::construct_at(&g_setup);
}

ComponentSize ComponentSize::FromText(const std::string& text) {
  ComponentSize size;
  if (!TryStrToInt64(text, size.bytes_)) {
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
