/*
 * A browse dialog that lists the path from a drive's root down to the current folder, followed by
 * that folder's sorted sub-folders. The parallel paths_ vector maps each list row to the folder it
 * stands for. Clicking or entering the list proposes the selected folder plus the setup's short
 * folder name in the edit field. Double-clicking a row moves into that folder, and picking a drive
 * jumps to its root. The caller sets SelectedFolder before ShowModal, FormShow opens the list
 * there if the folder exists, and only OK writes the edit text back into SelectedFolder.
 */
#include "wizard/select_folder_form.h"

#include <algorithm>

#include "common/files.h"
#include "common/strings.h"
#include "common/wide.h"
#include "script/setup_model.h"

namespace zpk {

namespace {

// "C:\Program Files\App" -> "C:\", "C:\Program Files", "C:\Program Files\App".
std::vector<std::string> PathChain(const std::string& folder) {
  std::vector<std::string> chain;
  const std::string path = RemoveBackslash(folder);
  // With fewer than two characters there is no drive letter and colon to take; the empty chain
  // makes SetDirectory return without touching the list.
  if (path.size() < 2) return chain;
  chain.push_back(AddBackslash(path.substr(0, 2)));
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    chain.push_back(path.substr(0, at));
  if (path.size() > 3) chain.push_back(path);
  return chain;
}

}  // namespace

TfSelectFolder::TfSelectFolder()
    : Form({.caption = "Select Folder",
            .clientWidth = 254,
            .clientHeight = 239,
            .border = ui::Border::Dialog,
            .stayOnTop = true,
            .position = ui::Position::ScreenCenter,
            .font = ui::FontHeight("MS Sans Serif", -11)}),
      Label1(this, {8, 8, 240, 13}, {.caption = "Selected Folder:"}),
      edtFol(this, {8, 24, 240, 21}),
      Label2(this, {8, 54, 161, 13}, {.caption = "Folder:"}),
      lbDir(this, {8, 70, 161, 121}),
      Button1(this, {180, 70, 65, 23}, {.caption = "&OK", .isDefault = true}),
      Button2(this, {180, 100, 65, 23}, {.caption = "&Cancel", .isCancel = true, .modalResult = ui::mrCancel}),
      Label3(this, {8, 196, 161, 13}, {.caption = "Drives:"}),
      cmbDr(this, {8, 212, 161, 21}, {.listOnly = true}) {
  Button1.OnClick = [this] {
    SelectedFolder = edtFol.Text();
    SetModalResult(ui::mrOk);
  };
  lbDir.OnClick = [this] { lbDirClick(); };
  lbDir.OnEnter = [this] { lbDirClick(); };
  lbDir.OnDblClick = [this] {
    SetDirectory(SelectedPath());
    lbDirClick();
  };
  cmbDr.OnChange = [this] {
    SetDirectory(AddBackslash(cmbDr.Text().substr(0, 2)));
    lbDirClick();
  };
  FillDrives();
  SetDirectory(GetCurrentDir());
}

void TfSelectFolder::FillDrives() {
  wchar_t buffer[512] = {};
  // The result holds double-null-terminated entries. A length of 0 means failure, and a length at
  // or above the buffer size means the strings did not fit. The loop condition stops on both,
  // leaving the combo empty.
  const DWORD length = GetLogicalDriveStringsW(std::size(buffer) - 1, buffer);
  std::vector<std::string> drives;
  for (const wchar_t* drive = buffer; length && length < std::size(buffer) && *drive; drive += lstrlenW(drive) + 1)
    drives.push_back(LowerCaseAscii(Narrow(std::wstring_view(drive, 2))));
  cmbDr.SetItems(drives);
}

void TfSelectFolder::SetDirectory(const std::string& folder) {
  const std::vector<std::string> chain = PathChain(folder);
  if (chain.empty()) return;
  directory_ = chain.back();
  // paths_ restarts as the chain, so row i of lbDir always maps to paths_[i]: chain rows first,
  // then one row per sub-folder.
  paths_ = chain;
  lbDir.Clear();
  for (size_t level = 0; level < chain.size(); ++level)
    lbDir.Add(std::string(level * 2, ' ') + (level ? ExtractFileName(chain[level]) : chain[level]));
  std::vector<std::string> folders;
  for (const FolderEntry& entry : ListFolder(directory_))
    if (entry.IsFolder) folders.push_back(entry.Name);
  std::sort(folders.begin(), folders.end(),
            [](const std::string& a, const std::string& b) { return LessTextAscii(a, b); });
  for (const std::string& name : folders) {
    lbDir.Add(std::string(chain.size() * 2, ' ') + name);
    paths_.push_back(AddBackslash(directory_) + name);
  }
  // This selects the current folder's own row, the last chain entry. For "C:\A" the chain has two
  // rows, so row 1 is selected.
  lbDir.SetItemIndex(static_cast<int>(chain.size()) - 1);
  // The drive list follows the folder.
  const std::string drive = LowerCaseAscii(directory_.substr(0, 2));
  for (int i = 0; i < cmbDr.Count(); ++i)
    if (cmbDr.Item(i) == drive && cmbDr.ItemIndex() != i) cmbDr.SetItemIndex(i);
}

std::string TfSelectFolder::SelectedPath() const {
  const int index = lbDir.ItemIndex();
  // With no selection (-1) or a row past paths_, the current folder stands in.
  return index >= 0 && static_cast<size_t>(index) < paths_.size() ? paths_[static_cast<size_t>(index)] : directory_;
}

// AddBackslash gives exactly one separator both after a root such as "C:\" and after an ordinary
// folder.
void TfSelectFolder::lbDirClick() { edtFol.SetText(AddBackslash(SelectedPath()) + TheSetup().State.ShortFolderName); }

void TfSelectFolder::FormShow() {
  // A SelectedFolder that does not exist leaves the list where it was, and the edit then shows the
  // list's folder instead.
  if (DirExists(SelectedFolder)) SetDirectory(SelectedFolder);
  edtFol.SetText(directory_);
}

}  // namespace zpk
