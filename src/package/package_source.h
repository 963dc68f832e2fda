// Where the setup reads its package files from (Setup.idx, Data.idx and
// the volumes), and whether they are the ones its builder recorded.
//
// A setup program stamped by the builder carries a record, one line a file:
//
//   zpk-package 1
//   Setup.idx <sha256>                  a file beside the program
//   Setup.zyz <sha256> <offset> <size>  bytes inside the program itself
//   uninstaller <sha256> <offset> <size> the signed uninstaller it carries
//
// Without a record (a setup program of other writers, or of builds before
// records) every package file is the file of its name beside the program,
// read as it is. With one, a recorded file is read only after its bytes
// were found to have the recorded SHA-256, and it is held so that nobody can
// change it after the check; a file the record places inside the program is
// read there, and a file of that name beside the program is never looked at.
//
//   UsePackageRecord(folder, program, ParsePackageRecord(text));
//   CheckPresentPackageFiles();              // throws EPackageAltered
//   int64_t size = PackageFileSize(folder + "Setup.zyz");
//   PackageBytes at = LocatePackageBytes(folder + "Setup.zyz", offset);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

namespace zpk {

// A package file is not the one the setup was built with: changed, cut
// short, from another build, or missing where the program should carry it.
class EPackageAltered : public Exception {
 public:
  using Exception::Exception;
};

struct PackageFileRecord {
  std::string Name;    // "Setup.idx", "Setup.zyz", "Setup.z01", ...
  std::string Sha256;  // 64 lower-case hex digits
  int64_t Offset = -1;  // inside the program; -1: a file beside it
  int64_t Size = -1;
};

// The record's lines; EPackageAltered when the text is not a record (a
// program that says it carries a package but cannot say where is not run).
std::vector<PackageFileRecord> ParsePackageRecord(std::string_view text);
// The record as the builder writes it.
std::string FormatPackageRecord(const std::vector<PackageFileRecord>& files);
// The SHA-256 a record holds for a whole file, read in blocks (a volume may
// be 2 GB), and its size; EFOpenError when it cannot be read whole.
std::string Sha256OfFile(const std::string& path, int64_t& size);

// From now on the package files in `folder` are read through the record;
// `program` is the file that carries the ones with an offset. An empty
// record forgets an earlier one.
void UsePackageRecord(const std::string& folder, const std::string& program, std::vector<PackageFileRecord> files);
// Where in the program lies the uninstaller the run installs: the signed one
// it carries ("uninstaller"), else the program without the package it
// carries, else the whole program (Size -1).
struct ProgramBytes {
  int64_t Offset = 0;
  int64_t Size = -1;
};
ProgramBytes UninstallerBytes(const std::vector<PackageFileRecord>& files);

// Checks every recorded file that is there now (all of them, for a package
// the program carries); throws EPackageAltered for the first that differs.
// The run calls it before it extracts anything.
void CheckPresentPackageFiles();

// The size of a package file, -1 when it is not there. A recorded file
// beside the program is checked (once, then held) before its size is given;
// EPackageAltered when it differs.
int64_t PackageFileSize(const std::string& path);
bool PackageFileExists(const std::string& path);
// The whole of a (small) package file, an index: EFOpenError when it cannot be read.
std::string ReadPackageFile(const std::string& path);

// Where the byte at `offset` of a package file lies: in the file itself, or
// in the program that carries it.
struct PackageBytes {
  std::string Path;
  int64_t Offset = 0;
};
PackageBytes LocatePackageBytes(const std::string& path, int64_t offset);

// Lets go of the checked files beside the program (the user may change
// disks now); each is checked again when it is next read.
void ReleaseCheckedPackageFiles();

}  // namespace zpk
