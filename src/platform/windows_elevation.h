// The elevation port on Windows: the token's elevation, and the platform's
// request for administrator rights (the "runas" verb) for this program.
#pragma once

#include "engine/elevation.h"

namespace zpk {

class WindowsElevation : public ElevationPort {
 public:
  bool Elevated() override;
  std::optional<int> RunElevated(const std::string& arguments, std::string& cause) override;
};

}  // namespace zpk
