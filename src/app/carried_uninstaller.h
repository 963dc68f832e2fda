// The uninstaller that setup.exe carries: unplenvast.exe, gzip-compressed, as
// the resource kCarriedUninstallerId of the running program.
#pragma once

#include <string>

namespace zpk {

constexpr int kCarriedUninstallerId = 501;

// Writes the carried uninstaller, inflated, to path. False (and nothing
// written) when the program carries none or the data is damaged; the file
// appears only once it is complete.
bool WriteCarriedUninstaller(const std::string& path);

}  // namespace zpk
