/*
 * Builds the six setup windows into unique pointers and publishes raw pointers to them in one
 * namespace-wide SetupForms, which Forms() hands out to the rest of the program; the destructor
 * frees them in reverse order and clears that table.
 */
#include "startup/setup_app.h"

#include <cstring>

#include "install/close_form.h"
#include "install/exists_form.h"
#include "install/progress_form.h"
#include "startup/main_form.h"
#include "ui/form.h"
#include "wizard/select_folder_form.h"
#include "wizard/wizard_form.h"

namespace zpk {

namespace {
SetupForms g_forms;
}  // namespace

const SetupForms& Forms() { return g_forms; }

SetupApplication::SetupApplication(bool debugMode) {
  main_ = std::make_unique<TfMain>(debugMode);
  g_forms.Main = main_.get();
  ui::Form::SetMainForm(main_.get());
  wizard_ = std::make_unique<TfWizard>();
  g_forms.Wizard = wizard_.get();
  progress_ = std::make_unique<TfProgress>();
  g_forms.Progress = progress_.get();
  selectFolder_ = std::make_unique<TfSelectFolder>();
  g_forms.SelectFolder = selectFolder_.get();
  close_ = std::make_unique<TfClose>();
  g_forms.Close = close_.get();
  // TfExists is given progress_->Exists, so TfProgress must already have been created here.
  exists_ = std::make_unique<TfExists>(progress_->Exists);
  g_forms.Exists = exists_.get();
}

SetupApplication::~SetupApplication() {
  exists_.reset();
  close_.reset();
  selectFolder_.reset();
  progress_.reset();
  wizard_.reset();
  // The main-form link is dropped before TfMain itself is destroyed.
  ui::Form::SetMainForm(nullptr);
  main_.reset();
  // Resets every pointer, so Forms() gives nulls once the windows are gone.
  g_forms = SetupForms{};
}

bool IsDebugSwitch(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "/debug") == 0; }

}  // namespace zpk
