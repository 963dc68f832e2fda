// TfSelectFolder: the "Select Folder" browse dialog of the Destination page:
// the selected folder's edit field, a directory list (the path from the
// drive's root down to the current folder, then its sub-folders) and the
// drive list. Picking a folder proposes the application's short folder name
// below it.
#pragma once

#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/list_controls.h"
#include "ui/std_controls.h"

namespace zpk {

class TfSelectFolder : public ui::Form {
 public:
  TfSelectFolder();

  // Set by the caller before showing, read afterwards.
  std::string SelectedFolder;

  ui::Label Label1;
  ui::Edit edtFol;
  ui::Label Label2;
  ui::ListBox lbDir;
  ui::Button Button1;  // "&OK"
  ui::Button Button2;  // "&Cancel"
  ui::Label Label3;
  ui::ComboBox cmbDr;

  // The directory list's current folder (ending in "\" only for a drive root).
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& folder);
  // The folder of the list's selected entry, else the current folder.
  std::string SelectedPath() const;
  void lbDirClick();

 protected:
  void FormShow() override;

 private:
  void FillDrives();
  std::string directory_;
  std::vector<std::string> paths_;  // the folder of each list entry
};

}  // namespace zpk
