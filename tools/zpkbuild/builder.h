// The package builder: turns a setup script and the files it names into
// Setup.idx, Data.idx, Setup.zyz, Setup.z01, ...
//
//   zpkbuild::BuildOptions options;
//   options.Script = "examples/app/setup.zpk";
//   options.OutDir = "out";
//   zpkbuild::BuildResult result = zpkbuild::BuildPackage(options);  // throws BuildError
//
// What goes in:
//  - Setup.idx: the script itself as "setup.zpk", and "//README", "//LICENSE",
//    "//BILLBOARD", "//BACKLOGO" from the keys Readme, License, Billboard,
//    Logo of the script's [Build] section (paths relative to the script).
//  - Data.idx: every file entry of every component section ([Files]
//    Components, C1..Cn; keys other than Desc, Groups, Required, Size,
//    DefaultDir; value "NOT" skipped), under the key's unexpanded first field.
//    The source is the key's second field when given, otherwise the first
//    field without its leading "%variable%\"; both relative to the script.
// [Build] may also hold VolumeSize (bytes, "floppy" or "cd"), Level (0-9),
// Compression ("zlib", the default, or "lzma") and Password (plain text; the packed script gets it scrambled in [General]
// Password and loses the plain line); options given here win. The start-up
// entries are packed first and must fit into Setup.zyz, since the setup reads
// them before it can ask for a disk.
//
// The script is read as UTF-8 when it begins with the UTF-8 byte-order mark
// or its bytes are valid UTF-8, else in the ANSI code page CodePage, and
// decoded once. The packed copy is UTF-8 after the mark whenever it holds a
// character beyond ASCII (and then the index names are UTF-8 too); a script
// of ASCII alone is packed byte for byte as the author wrote it. Source files
// are found by their UTF-8 names.
//
// With a setup program (SetupExe), the build stamps it with the product's
// icon ([General] SetupIcon, an .ico file) and version information
// (Appname, Publisher, DisplayVersion, Copyright) and with the SHA-256 of
// every package file, which the setup checks before it reads any; with
// SingleFile the program carries the package itself (setup_program.h).
//
// The script is checked first (CheckScript); a build with errors throws
// ScriptErrors before anything is written. The package is built in a work
// folder inside OutDir and moved into place only when every step succeeded
// and every entry finds its own index line, so a failed build leaves OutDir
// as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"

namespace zpkbuild {

constexpr int64_t kFloppyVolume = 1457664;
constexpr int64_t kCdVolume = 681574400;
// The most unpacked bytes of one solid block of an LZMA package: larger
// blocks find more of the repeats between files, and cost a setup that
// installs a few files of a component the decoding of those before them.
constexpr int64_t kSolidBlockSize = 256 * 1024 * 1024;

// A package or input error; the message is one line that names the file
// (and the script line where there is one).
class BuildError : public zpk::Exception {
 public:
  using zpk::Exception::Exception;
};

// The errors a script check found (each "script:line: text"); Message() is
// the first of them.
class ScriptErrors : public BuildError {
 public:
  ScriptErrors(std::vector<std::string> errors, std::vector<std::string> warnings)
      : BuildError(errors.empty() ? std::string() : errors.front()),
        Errors(std::move(errors)),
        Warnings(std::move(warnings)) {}
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
};

struct BuildOptions {
  std::string Script;        // the setup script
  std::string OutDir;        // created when missing
  int64_t VolumeSize = -1;   // -1: [Build] VolumeSize, else one volume up to 2 GB
  int Level = -1;            // -1: [Build] Level, else 9
  std::string Compression;   // "zlib" or "lzma"; empty: [Build] Compression, else zlib
  bool FixSizes = false;     // write each component's true Size into the packed script (a missing one always is)
  bool Strict = false;       // warnings count as errors
  bool HasPassword = false;  // Password given here wins over [Build] Password
  std::string Password;      // plain text
  std::string SetupExe;      // stamped and written into OutDir as setup.exe with the package, when given
  bool SingleFile = false;   // one Setup-<product>-<version>.exe that carries the package (needs SetupExe)
  std::string SignCommand;   // run on each program written, "{file}" replaced by its path; empty: unsigned
  std::string WingetManifest;  // with SingleFile: the package manager's installer manifest is written there
  std::string WingetUrl;       // the one file's download address in that manifest (empty: a placeholder)
  uint32_t CodePage = 1252;  // of a script that is not UTF-8; BuildError when this machine cannot convert it
  int Jobs = 0;              // threads that compress entries; 0: one per core. The output is the same for any number
  // Called before each entry is packed and while a large one is packed (done
  // and total in source bytes). With more than one job it is called from the
  // packing threads, one call at a time.
  std::function<void(int64_t done, int64_t total, const std::string& entry)> Progress;
};

struct BuildResult {
  std::vector<std::string> Warnings;  // one line each, naming script and line
  std::vector<std::string> Notes;     // what the build set on its own (sizes), the same way
  std::vector<std::string> Volumes;   // file names, in order (carried inside SetupProgram with SingleFile)
  std::string SetupProgram;           // the setup program's file name in OutDir; empty: none written
  int SetupEntries = 0;
  int DataEntries = 0;
  int64_t UnpackedBytes = 0;
  int64_t PackedBytes = 0;
  int Blocks = 0;  // solid blocks among the data entries' streams
};

// What a build would check, without writing anything: errors (the build
// would stop) and warnings, each "script:line: text".
struct CheckResult {
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
  std::vector<std::string> Notes;  // what a build would set on its own
};
CheckResult CheckScript(const BuildOptions& options);

BuildResult BuildPackage(const BuildOptions& options);

// The password as [General] Password holds it: each byte XOR 0x96.
std::string ScramblePassword(const std::string& plain);

// "floppy", "cd" or a decimal byte count (1 .. 2147483647); BuildError otherwise.
int64_t ParseVolumeSize(const std::string& text);

}  // namespace zpkbuild
