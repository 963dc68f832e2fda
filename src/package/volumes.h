// Archive volumes: Setup.zyz, then Setup.z01, Setup.z02, ... Setup.z99, Setup.z100.
#pragma once

#include <string>

namespace zpk {

// The next volume's path, formed from the text of `path`: its last two
// characters "yz" (A-Z folded) become "01"; otherwise they are read as a
// number, which is increased by one and written back with at least two
// digits. EConvertError "'%s' is not a valid integer value" when they are
// neither.
std::string NextVolumePath(const std::string& path);

// VolumeFolder with a backslash appended (unless empty or already there),
// followed by the volume's file name.
std::string VolumePath(const std::string& folder, const std::string& volume);

}  // namespace zpk
