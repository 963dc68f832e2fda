// std::filesystem paths from and to the UTF-8 texts the program keeps: on
// Windows through the one conversion point (a narrow path there would be read
// in the ANSI code page), elsewhere the bytes as they are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include "common/wide.h"
#endif

namespace zpkbuild {

inline std::filesystem::path FsPath(std::string_view utf8) {
#if defined(_WIN32)
  return std::filesystem::path(zpk::Wide(utf8));
#else
  return std::filesystem::path(utf8);
#endif
}

inline std::string Utf8Path(const std::filesystem::path& path) {
#if defined(_WIN32)
  return zpk::Narrow(path.native());
#else
  return path.native();
#endif
}

}  // namespace zpkbuild
