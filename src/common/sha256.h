// SHA-256 of a byte string: how the setup seals the undo log it wrote, so
// that the uninstaller can tell that log from one somebody edited since.
#pragma once

#include <string>
#include <string_view>

namespace zpk {

// The 64 lower-case hex digits of the SHA-256 of data.
std::string Sha256Hex(std::string_view data);

}  // namespace zpk
