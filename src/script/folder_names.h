// The folders a user or a switch names: the destination and the start-menu
// group, checked and made canonical before anything uses them.
#pragma once

#include <string>

namespace zpk {

// The destination as typed is taken only when it is a full path: a drive
// letter with ":\" or a "\\server\share" path.
bool IsFullPath(const std::string& text);
// The destination as every later step uses it: a full path to a folder below
// the root ("/" read as "\"), with "." and ".." resolved, doubled "\"
// merged and no trailing "\". False (folder unchanged) for anything else: no
// full path, ".." above the root, a name that ends in a dot or a blank (the
// system would drop them), a character no file name may hold, a device path
// ("\\?\", "\\.\").
bool CanonicalFolder(const std::string& text, std::string& folder);
// The start-menu group names a folder inside the Programs folder: relative,
// without drive, without "." or ".." and without names the system would
// change. Empty is the Programs folder itself.
bool IsStartMenuGroup(const std::string& group);

}  // namespace zpk
