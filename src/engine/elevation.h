// Administrator rights when an install needs them: the program starts
// without them (so that an install for one user needs none) and, where the
// work is the whole machine's, starts itself again with them, waits, and
// ends with that run's exit code. The platform's side is a port, so that
// the decision is tested without a system that asks.
#pragma once

#include <optional>
#include <string>

namespace zpk {

class ElevationPort {
 public:
  virtual ~ElevationPort() = default;
  // Whether this process has administrator rights in force.
  virtual bool Elevated() = 0;
  // Starts this program again with administrator rights (the platform asks
  // the user for them) with exactly these arguments and waits for its end:
  // its exit code; none when the user declined or it could not start (the
  // cause, in the user's words, in `cause`).
  virtual std::optional<int> RunElevated(const std::string& arguments, std::string& cause) = 0;
};

// The switch that marks the elevated restart: a run started with it that
// still has no rights ends instead of asking again (where the platform
// grants none, asking would never end).
constexpr const char* kElevatedSwitch = "/ELEVATED";

struct ElevationStep {
  bool GoOn = true;         // this process does the work
  int ExitCode = 0;         // otherwise: the elevated run's exit code, or refusedCode
  std::string Refusal;      // the message when the rights were refused
};

// `needed`: the work needs administrator rights. `restarted`: this process
// is the elevated restart (kElevatedSwitch was given). `arguments`: this
// process's own, passed on whole, followed by kElevatedSwitch.
// `refusedCode`: the exit code when no rights come. `what`: the work, for the
// message ("install Notes for all users of this computer").
ElevationStep ElevateIfNeeded(bool needed, bool restarted, const std::string& arguments, int refusedCode,
                              const std::string& what, ElevationPort& port);

}  // namespace zpk
