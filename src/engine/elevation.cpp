/*
 * Decides whether this process does the work or hands it to an elevated restart. The port is asked
 * to run one only when rights are needed and not yet held.
 */
#include "engine/elevation.h"

namespace zpk {

ElevationStep ElevateIfNeeded(bool needed, bool restarted, const std::string& arguments, int refusedCode,
                              const std::string& what, ElevationPort& port) {
  if (!needed || port.Elevated()) return {};
  const std::string refusal = "Setup needs administrator rights to " + what + ", and did not get them";
  // A restart that is still without rights ends with refusedCode instead of asking again.
  if (restarted) return {false, refusedCode, refusal + " (started again with them, it still has none)."};
  std::string cause;
  // The switch goes last: "/DIR=x" gives "/DIR=x /ELEVATED", and empty arguments give the switch
  // alone.
  const std::optional<int> code = port.RunElevated(arguments.empty() ? std::string(kElevatedSwitch)
                                                                     : arguments + " " + kElevatedSwitch,
                                                   cause);
  // The elevated run's exit code, whatever it is, becomes this process's, with no refusal message.
  if (code) return {false, *code, {}};
  return {false, refusedCode, refusal + (cause.empty() ? std::string(".") : " (" + cause + ").")};
}

}  // namespace zpk
