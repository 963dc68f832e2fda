/*
 * Decides the overwrite rule "older" from two optional 64-bit file versions and logs the decision.
 * NewerVersionReplaces reads both versions through the system port, lets NewerReplaces decide, and
 * writes both versions to the log through VersionText.
 */
#include "engine/install_versions.h"

#include "common/errors.h"
#include "engine/setup_log.h"

namespace zpk {

std::string VersionText(std::optional<uint64_t> version) {
  if (!version) return "none";
  const uint64_t v = *version;
  return Format("%u.%u.%u.%u", static_cast<unsigned>(v >> 48), static_cast<unsigned>((v >> 32) & 0xFFFF),
                static_cast<unsigned>((v >> 16) & 0xFFFF), static_cast<unsigned>(v & 0xFFFF));
}

bool NewerReplaces(std::optional<uint64_t> existing, std::optional<uint64_t> incoming) {
  // Without an existing version the answer is true whatever the incoming one is. Otherwise it
  // takes a present and strictly greater incoming version, so an equal version, or none, keeps the
  // file.
  if (!existing) return true;
  return incoming && *incoming > *existing;
}

bool NewerVersionReplaces(InstallSystem& system, const std::string& dest, const std::string& side) {
  const std::optional<uint64_t> existing = system.FileVersion(dest);
  const std::optional<uint64_t> incoming = system.FileVersion(side);
  const bool replaces = NewerReplaces(existing, incoming);
  // The four texts follow the same case order as NewerReplaces, so the logged reason always
  // matches the returned decision.
  const char* why = !existing   ? "the installed file has no version, replaced"
                    : replaces  ? "newer, replaced"
                    : incoming ? "not newer, the installed file stays"
                                : "the new file has no version, the installed file stays";
  LogFormat("File %s: overwrite rule older; installed version %s, new version %s: %s", dest.c_str(),
            VersionText(existing).c_str(), VersionText(incoming).c_str(), why);
  return replaces;
}

}  // namespace zpk
