// TWinReboot: restarts the computer, enabling the shutdown privilege for the
// request.
#pragma once

#include <windows.h>

#include <string>

namespace zpk {

class TWinReboot {
 public:
  // True when the platform accepted the request (EWX_REBOOT and the like).
  bool Reboot(UINT flags);
  // True when the privilege could be adjusted.
  bool SetPrivilege(const std::string& name, bool enable);
};

}  // namespace zpk
