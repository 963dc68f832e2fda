/*
 * Writes a winget installer manifest in YAML for a one-file setup. It hashes the setup file and
 * builds a package identifier from the publisher and product. It then emits silent, progress,
 * location and log switches, maps each of the setup's exit codes to a manager response, and adds
 * the uninstall entry. For Machine or User scope, the scope and switches appear once at top level
 * beside a single installer. For Either scope, two installers are emitted, each with its own scope
 * and a Custom switch that selects it.
 */
#include "zpkbuild/winget_manifest.h"

#include <algorithm>

#include "common/files.h"
#include "common/strings.h"
#include "package/package_source.h"
#include "script/exit_codes.h"
#include "zpkbuild/builder.h"

namespace zpkbuild {

namespace {

// A YAML scalar in single quotes: nothing in it is read as syntax.
std::string Quoted(const std::string& text) { return "'" + zpk::ReplaceAll(text, "'", "''") + "'"; }

// One part of the identifier: no dot, blank, path or wildcard character,
// control character; at most 32 characters (UTF-8 sequences kept whole).
std::string IdentifierPart(const std::string& text) {
  // Only single-byte characters are tested and dropped; multi-byte sequences are copied whole.
  // Dropped characters do not count toward the 32, so "Acme Corp." becomes "AcmeCorp".
  std::string part;
  size_t characters = 0;
  for (size_t i = 0; i < text.size() && characters < 32;) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The length comes from the UTF-8 lead byte. It is clamped on the next line so that a sequence
    // cut off at the end of the text does not read past it.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    length = std::min(length, text.size() - i);
    if (length == 1 && (c < 0x20 || std::string_view(". \\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)) {
      ++i;
      continue;
    }
    part += text.substr(i, length);
    i += length;
    ++characters;
  }
  return part;
}

// The exit codes and what they mean to a package manager.
struct ReturnCode {
  int code;
  const char* response;
};
// Entries are written in this order under ExpectedReturnCodes; several codes may share one
// response.
constexpr ReturnCode kReturnCodes[] = {
    {zpk::kExitFailed, "contactSupport"},
    {zpk::kExitBadSwitches, "invalidParameter"},
    {zpk::kExitPackageDamaged, "contactSupport"},
    {zpk::kExitCancelled, "cancelledByUser"},
    {zpk::kExitAborted, "contactSupport"},  // a question answered with abort: a missing volume, say
    {zpk::kExitUserData, "invalidParameter"},
    {zpk::kExitNoSpace, "diskFull"},
    {zpk::kExitRestartSuppressed, "rebootRequiredToFinish"},
    {zpk::kExitAlreadyRunning, "installInProgress"},
    {zpk::kExitIncomplete, "contactSupport"},
    {zpk::kExitPackageAltered, "contactSupport"},
    {zpk::kExitNotElevated, "cancelledByUser"},  // the request for administrator rights declined
};

// The switches of one installer (for either scope, with the scope's own).
std::string Switches(const std::string& indent, const char* scopeSwitch) {
  std::string y = indent + "InstallerSwitches:\n";
  y += indent + "  Silent: '/VERYSILENT /SUPPRESSMSGBOXES /NORESTART'\n";
  y += indent + "  SilentWithProgress: '/SILENT /SUPPRESSMSGBOXES /NORESTART'\n";
  // The double quotes sit inside the YAML single quotes, so a path substituted for <INSTALLPATH>
  // or <LOGPATH> stays one argument even with spaces.
  y += indent + "  InstallLocation: '\"/DIR=<INSTALLPATH>\"'\n";
  y += indent + "  Log: '\"/LOG=<LOGPATH>\"'\n";
  // Custom is written only for the per-installer blocks of Either scope, where it carries
  // /ALLUSERS or /CURRENTUSER.
  if (scopeSwitch) y += indent + "  Custom: '" + scopeSwitch + "'\n";
  return y;
}

}  // namespace

// An empty part after filtering falls back to "Unknown" or "Product". Example: Publisher "Acme
// Inc." with Product "Hello World" gives "AcmeInc.HelloWorld".
std::string WingetPackageIdentifier(const ProgramIdentity& identity) {
  const std::string publisher = IdentifierPart(identity.Publisher), product = IdentifierPart(identity.Product);
  return (publisher.empty() ? std::string("Unknown") : publisher) + "." +
         (product.empty() ? std::string("Product") : product);
}

std::string WingetManifest(const WingetInstaller& installer) {
  const ProgramIdentity& id = installer.Identity;
  // Read in blocks, as the file may be as large as its package.
  std::string sha;
  try {
    int64_t size = 0;
    // The hash is upper-cased and written unquoted, since it holds only hex digits.
    sha = zpk::UpperCaseAscii(zpk::Sha256OfFile(installer.File, size));
  } catch (const zpk::Exception& e) {
    throw BuildError(zpk::NativePath(installer.File) + ": " + e.Message());
  }
  const std::string url =
      installer.Url.empty() ? "https://download.example.invalid/" + zpk::ExtractFileName(installer.File) : installer.Url;
  std::string y;
  y += "# The installer manifest of " + id.Product + " " + id.Version + ", written by zpkbuild.\n";
  if (installer.Url.empty()) y += "# InstallerUrl is a placeholder: put in the address the file is downloaded from.\n";
  y += "# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.1.6.0.schema.json\n";
  y += "PackageIdentifier: " + Quoted(WingetPackageIdentifier(id)) + "\n";
  // An empty version is written as 1.0 here, while the AppsAndFeatures DisplayVersion below is
  // simply omitted.
  y += "PackageVersion: " + Quoted(id.Version.empty() ? std::string("1.0") : id.Version) + "\n";
  y += "InstallerType: exe\n";
  // A machine's install starts without rights and asks for them itself.
  if (installer.Scope == zpk::ScopeSetting::Machine) y += "Scope: machine\nElevationRequirement: elevatesSelf\n";
  if (installer.Scope == zpk::ScopeSetting::User) y += "Scope: user\n";
  y += "InstallModes:\n  - interactive\n  - silent\n  - silentWithProgress\n";
  // Either scope puts no switches at top level; each installer gets its own in the lambda below.
  if (installer.Scope != zpk::ScopeSetting::Either) y += Switches("", nullptr);
  y += "ExpectedReturnCodes:\n";
  for (const ReturnCode& c : kReturnCodes)
    y += "  - InstallerReturnCode: " + std::to_string(c.code) + "\n    ReturnResponse: " + c.response + "\n";
  y += "UpgradeBehavior: install\n";
  y += "AppsAndFeaturesEntries:\n";
  y += "  - DisplayName: " + Quoted(installer.EntryName) + "\n";
  if (!id.Publisher.empty()) y += "    Publisher: " + Quoted(id.Publisher) + "\n";
  if (!id.Version.empty()) y += "    DisplayVersion: " + Quoted(id.Version) + "\n";
  y += "Installers:\n";
  const auto one = [&](const char* scope, const char* scopeSwitch, bool elevates) {
    y += "  - Architecture: x64\n";
    if (scope) y += std::string("    Scope: ") + scope + "\n";
    if (elevates) y += "    ElevationRequirement: elevatesSelf\n";
    y += "    InstallerUrl: " + Quoted(url) + "\n";
    y += "    InstallerSha256: " + sha + "\n";
    if (scopeSwitch) y += Switches("    ", scopeSwitch);
  };
  if (installer.Scope == zpk::ScopeSetting::Either) {
    // Only the machine installer declares elevatesSelf, because the user install needs no
    // administrator rights.
    one("machine", "/ALLUSERS", true);
    one("user", "/CURRENTUSER", false);
  } else {
    one(nullptr, nullptr, false);
  }
  y += "ManifestType: installer\n";
  y += "ManifestVersion: 1.6.0\n";
  return y;
}

void WriteWingetManifest(const std::string& path, const WingetInstaller& installer) {
  // The manifest, including the file hash, is built before the output is opened, so a hashing
  // failure writes nothing.
  const std::string text = WingetManifest(installer);
  try {
    zpk::WriteWholeFile(path, text);
  } catch (const zpk::Exception& e) {
    throw BuildError(zpk::NativePath(path) + ": " + e.Message());
  }
}

}  // namespace zpkbuild
