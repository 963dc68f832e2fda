// The overwrite rule "older" (/OVERWRITE=older, the unattended default): an
// existing file with a version resource is replaced only by a newer version;
// an equal or older one, or one without a version, leaves it in place. An
// existing file without a version resource is replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/install_ports.h"

namespace zpk {

// A fixed file version as the log writes it ("2.0.0.0"), or "none".
std::string VersionText(std::optional<uint64_t> version);

// The rule itself: whether the new file replaces the existing one.
bool NewerReplaces(std::optional<uint64_t> existing, std::optional<uint64_t> incoming);

// The rule for the existing file `dest` and the complete new file `side`
// beside it, both versions read through the system port; logs the rule,
// both versions and the decision.
bool NewerVersionReplaces(InstallSystem& system, const std::string& dest, const std::string& side);

}  // namespace zpk
