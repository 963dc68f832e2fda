// The setup program a build ships: the one built with this builder (found
// without being told), stamped with the product's icon and version and with
// the record of the package it belongs to, written beside the package or as
// one file that carries it, and signed by the author's own command.
//
//   const std::string exe = FindCarriedSetupExe();  // empty when none
//   WriteFolderSetup(exe, identity, work, {"Setup.zyz", "Data.idx", "Setup.idx"}, signCommand);
//   const std::string name = WriteSingleFile(exe, identity, work, signCommand);
#pragma once

#include <string>
#include <vector>

namespace zpkbuild {

// What the stamped program says of the product, from the script.
struct ProgramIdentity {
  std::string Product;    // [General] Appname
  std::string Publisher;  // [General] Publisher
  std::string Version;    // [General] DisplayVersion
  std::string Copyright;  // [General] Copyright
  std::string IconFile;   // [General] SetupIcon, resolved; empty: none
};

// The setup.exe built with this builder: the installed one
// (<prefix>/share/zpk/setup.exe beside <prefix>/bin), else the one of the
// build trees it was built with; empty when there is none.
std::string FindCarriedSetupExe();

// "Setup-<product>-<version>.exe" (without a version: "Setup-<product>.exe"),
// with the characters a file name cannot hold and blanks made "-".
std::string SingleFileName(const ProgramIdentity& identity);

// Runs the author's signing command with "{file}" replaced by `path` (quoted
// for the shell); BuildError when it fails or leaves no file.
void SignFile(const std::string& command, const std::string& path);

// Writes `work`/setup.exe: `setupExe` stamped with the identity and the
// SHA-256 of each of `packageFiles` (in `work`), then signed when a command is given.
void WriteFolderSetup(const std::string& setupExe, const ProgramIdentity& identity, const std::string& work,
                      const std::vector<std::string>& packageFiles, const std::string& signCommand);

// Writes `work`/SingleFileName(identity): the stamped program, followed by
// Setup.idx, Data.idx and Setup.zyz from `work` (one volume) and, when it is
// signed, the signed uninstaller; its record says where each lies. Answers
// the file's name.
std::string WriteSingleFile(const std::string& setupExe, const ProgramIdentity& identity, const std::string& work,
                            const std::string& signCommand);

}  // namespace zpkbuild
