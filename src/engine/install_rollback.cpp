// The rollback: a run that ends early, or by an exception, undoes what its
// journal holds, the last change first.
#include <exception>
#include <string>

#include "common/errors.h"
#include "common/files.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/system.h"
#include "package/archive.h"
#include "engine/install_run.h"
#include "engine/setup_log.h"
#include "engine/uninstall_plan.h"

namespace zpk {

// Undoes the journal, the last change first, with the gauge running down.
// Never raises: the run's own end (and its exception) stays what it was.
void InstallRun::RollBack() {
  // The folders it made are removed: nothing of this process holds them.
  held_.Release();
  try {
    const size_t total = journal_.Entries().size();
    LogFormat("Rolling back %u changes", static_cast<unsigned>(total));
    ui_.SetStatus(run_text::kRollingBack);
    ui_.SetDetail("");
    ui_.Repaint();
    const int64_t from = gauge_;
    UndoJournal(journal_.Entries(), machine_,
                {.Undone = LogRolledBack,
                 .Failed = LogNotRolledBack,
                 .Step =
                     [&](size_t left) {
                       if (left % 16 != 0) return;
                       SetGauge(total ? from * static_cast<int64_t>(left) / static_cast<int64_t>(total) : 0);
                       ui_.ProcessMessages();
                     },
                 .BeforeFolder =
                     [this](const std::string& folder) {
                       if (SameTextAscii(RemoveBackslash(folder), RemoveBackslash(state_.DestFolder)))
                         journal_.Discard(machine_);
                     }});
    journal_.Discard(machine_);
    SetGauge(0);
  } catch (const std::exception& e) {
    LogFormat("Rolling back stopped: %s", e.what());
  }
}

}  // namespace zpk
