// Archive volumes: Setup.zyz, then Setup.z01, Setup.z02, ... Setup.z99, Setup.z100.
#pragma once

#include <string>
#include <string_view>

namespace zpk {

// The next volume's path, formed from the text of `path`: its last two
// characters "yz" (A-Z folded) become "01"; otherwise they are read as a
// number, which is increased by one and written back with at least two
// digits. EConvertError "'%s' is not a valid integer value" when they are
// neither.
std::string NextVolumePath(const std::string& path);

// A volume name from an index line names a file in the package folder and
// nothing else: not empty, no "\", "/" or ":", not "." or "..", and no
// device name (CON, NUL, COM1, ... with or without an extension). A package
// that travelled over a network must not make the setup open a file outside
// its own folder.
bool IsPlainVolumeName(std::string_view name);

// VolumeFolder with a backslash appended (unless empty or already there),
// followed by the volume's file name.
std::string VolumePath(const std::string& folder, const std::string& volume);

}  // namespace zpk
