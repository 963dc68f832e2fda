// The deployment description of a one-file setup in the installer manifest
// format of the common Windows package manager (version 1.6.0): how to run
// it silently and with a log, what its exit codes mean, its scope, and the
// uninstall entry it makes, so that a fleet tool detects it.
//
//   WriteWingetManifest("dist/hello.installer.yaml", {identity, entryName, file, url});
#pragma once

#include <string>

#include "script/install_scope.h"
#include "zpkbuild/setup_program.h"

namespace zpkbuild {

struct WingetInstaller {
  ProgramIdentity Identity;
  std::string EntryName;  // the uninstall entry's DisplayName
  std::string File;       // the one-file setup, for its SHA-256
  std::string Url;        // where it is downloaded from; empty: a placeholder to replace
  // [General] InstallScope: one installer of that scope, or for either one
  // of each (chosen by /ALLUSERS and /CURRENTUSER).
  zpk::ScopeSetting Scope = zpk::ScopeSetting::Machine;
};

// The manifest's text.
std::string WingetManifest(const WingetInstaller& installer);
// "<Publisher>.<Product>" as the manifest's identifier wants it: letters,
// digits and what else a part may hold, each part 1 to 32 characters.
std::string WingetPackageIdentifier(const ProgramIdentity& identity);
// Writes the manifest; BuildError when it cannot.
void WriteWingetManifest(const std::string& path, const WingetInstaller& installer);

}  // namespace zpkbuild
