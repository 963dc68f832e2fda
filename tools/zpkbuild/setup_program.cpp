/*
 * Produces the setup program that ships with a package. It reads the built setup.exe, stamps it
 * with the product's icon, its version strings and a ZPKPACKAGE record of the package files,
 * writes the result, and can sign it by running a shell command. WriteFolderSetup records only the
 * names and SHA-256 hashes of files that lie beside setup.exe. WriteSingleFile also records
 * offsets and sizes, then appends those files after the stamped program. A file is signed only
 * once its bytes are final, and every read, write or sign failure becomes a BuildError that names
 * the file.
 */
#include "zpkbuild/setup_program.h"

#include <cstdlib>
#include <filesystem>

#include "common/files.h"
#include "common/strings.h"
#include "common/system.h"
#include "package/package_source.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/fs_path.h"
#include "zpkbuild/pe_resources.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

// The setup.exe of the build trees this builder was built with, relative to
// the builder's folder (or absolute, when the build was told one).
#ifndef ZPK_BUILT_SETUP_EXE
#define ZPK_BUILT_SETUP_EXE ""
#endif

namespace zpkbuild {

namespace fs = std::filesystem;

namespace {

// The SHA-256 of a package file as its record holds it, and its size.
std::string HashOfFile(const std::string& path, int64_t& size) {
  // The size comes back through the reference; callers that only record the hash discard it.
  try {
    return zpk::Sha256OfFile(path, size);
  } catch (const zpk::Exception&) {
    throw BuildError(zpk::NativePath(path) + ": cannot be read");
  }
}

ProgramStamp StampOf(const ProgramIdentity& identity) {
  ProgramStamp stamp;
  if (!identity.IconFile.empty()) {
    try {
      stamp.Icon = zpk::ReadWholeFile(identity.IconFile);
    } catch (const zpk::Exception& e) {
      throw BuildError(zpk::NativePath(identity.IconFile) + ": cannot be read: " + e.Message());
    }
  }
  // Version strings are always written, even when the identity's fields are empty; the icon is set
  // only when a SetupIcon was given.
  stamp.HasVersion = true;
  stamp.Version.ProductName = identity.Product;
  stamp.Version.CompanyName = identity.Publisher;
  stamp.Version.FileDescription = identity.Product + " Setup";
  stamp.Version.FileVersion = identity.Version;
  stamp.Version.ProductVersion = identity.Version;
  stamp.Version.LegalCopyright = identity.Copyright;
  return stamp;
}

std::string ReadProgram(const std::string& setupExe) {
  try {
    return zpk::ReadWholeFile(setupExe);
  } catch (const zpk::Exception& e) {
    throw BuildError(zpk::NativePath(setupExe) + ": cannot be read: " + e.Message());
  }
}

void WriteProgram(const std::string& path, const std::string& bytes) {
  try {
    zpk::WriteWholeFile(path, bytes);
  } catch (const zpk::Exception& e) {
    throw BuildError(zpk::NativePath(path) + ": " + e.Message());
  }
}

// The path as one word of the shell that runs the signing command.
std::string Quoted(const std::string& path) {
#if defined(_WIN32)
  return "\"" + path + "\"";
#else
  std::string quoted = "'";
  // POSIX single quotes cannot be escaped inside, so each quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

}  // namespace

// Candidates are tried in order: first the installed layout beside bin, then the build tree. With
// ZPK_BUILT_SETUP_EXE empty, the second candidate is the folder itself, which is not a regular
// file. An absolute value replaces the folder when appended. The error_code keeps a missing path
// from throwing.
std::string FindCarriedSetupExe() {
  std::error_code error;
  const std::string self = zpk::GetProgramPath();
  if (self.empty()) return std::string();
  const fs::path folder = FsPath(zpk::NativePath(self)).parent_path();
  for (const fs::path& candidate : {folder / ".." / "share" / "zpk" / "setup.exe", folder / ZPK_BUILT_SETUP_EXE})
    if (fs::is_regular_file(candidate, error)) return Utf8Path(candidate.lexically_normal());
  return std::string();
}

std::string SingleFileName(const ProgramIdentity& identity) {
  const auto part = [](const std::string& text) {
    std::string made;
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      // Control characters, path and wildcard characters, and spaces each become '-'.
      made += u < 0x20 || std::string_view("\\/:*?\"<>| ").find(c) != std::string_view::npos ? '-' : c;
    }
    // A name may not end in a dot or a blank on Windows.
    while (!made.empty() && (made.back() == '.' || made.back() == '-')) made.pop_back();
    return made;
  };
  const std::string product = part(identity.Product);
  // A product named with its version ("Notes 2.1") does not say it twice.
  const std::string version =
      product.size() > identity.Version.size() && product.ends_with("-" + part(identity.Version))
          ? std::string()
          : part(identity.Version);
  // Example: Product "Notes 2.1" with Version "2.1" gives part "Notes-2.1", which already ends in
  // "-2.1", so the name is Setup-Notes-2.1.exe. With Product "Notes" the version is appended,
  // giving the same name. An empty product gives Setup-package-<version>.exe.
  return "Setup-" + (product.empty() ? std::string("package") : product) + (version.empty() ? "" : "-" + version) +
         ".exe";
}

void SignFile(const std::string& command, const std::string& path) {
  if (command.find("{file}") == std::string::npos) throw BuildError("--sign-command: the command does not name {file}");
  const std::string line = zpk::ReplaceAll(command, "{file}", Quoted(zpk::NativePath(path)));
  // Flushes every C output stream so that text printed earlier appears before the command's own
  // output.
  std::fflush(nullptr);
  const int status = std::system(line.c_str());
#if defined(_WIN32)
  const int code = status;
#else
  // On POSIX, -1 means the shell could not be started, and death by signal N is reported as 128 +
  // N, in the shell's manner.
  const int code = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  if (code != 0)
    throw BuildError(zpk::NativePath(path) + ": the signing command failed (exit code " + std::to_string(code) +
                     "): " + line);
  // A zero exit is not enough: the command must also leave a non-empty file at the path.
  if (zpk::FileSizeOf(path) <= 0)
    throw BuildError(zpk::NativePath(path) + ": the signing command left no file: " + line);
}

void WriteFolderSetup(const std::string& setupExe, const ProgramIdentity& identity, const std::string& work,
                      const std::vector<std::string>& packageFiles, const std::string& signCommand) {
  std::vector<zpk::PackageFileRecord> record;
  for (const std::string& name : packageFiles) {
    int64_t size = 0;
    // Only the name and hash are recorded here; the size is unused because the files stay
    // separate.
    record.push_back({name, HashOfFile(zpk::VolumePath(work, name), size)});
  }
  ProgramStamp stamp = StampOf(identity);
  // The record is set after StampOf because StampOf leaves Data empty.
  stamp.Data = {{"ZPKPACKAGE", zpk::FormatPackageRecord(record)}};
  const std::string path = zpk::VolumePath(work, "setup.exe");
  WriteProgram(path, StampProgram(ReadProgram(setupExe), stamp));
  if (!signCommand.empty()) SignFile(signCommand, path);
}

std::string WriteSingleFile(const std::string& setupExe, const ProgramIdentity& identity, const std::string& work,
                            const std::string& signCommand) {
  const std::string base = ReadProgram(setupExe);
  ProgramStamp stamp = StampOf(identity);

  // What the single file carries after the program, in order.
  struct Part {
    std::string name, path;
    int64_t size = 0;
    std::string sha256;
  };
  std::vector<Part> parts;
  // This order is the order the parts are appended, so it also fixes their offsets.
  for (const char* name : {"Setup.idx", "Data.idx", zpk::kFirstVolumeName}) {
    Part part{name, zpk::VolumePath(work, name), 0, ""};
    part.sha256 = HashOfFile(part.path, part.size);
    parts.push_back(part);
  }
  // A signed file's uninstaller is signed too: the program copied from the
  // file itself would lose the signature, which covers the whole file.
  if (!signCommand.empty()) {
    Part part{"uninstaller", zpk::VolumePath(work, "uninstaller.exe"), 0, ""};
    // The uninstaller is stamped before stamp.Data is set, so it carries identity and icon but no
    // package record. It is hashed after signing, so the record matches the signed bytes.
    WriteProgram(part.path, StampProgram(base, stamp));
    SignFile(signCommand, part.path);
    part.sha256 = HashOfFile(part.path, part.size);
    parts.push_back(part);
  }

  // The record's offsets follow the stamped program, whose size the
  // record's own length may change: stamp until the two agree.
  std::string program;
  int64_t start = 0;
  // Fixed-point search. Round 0 places the parts from offset 0. If the stamped program is, say,
  // 40960 bytes, start becomes 40960 and the record is rebuilt. Once a stamping comes out exactly
  // start bytes long, the offsets are true.
  for (int round = 0; round < 4; ++round) {
    std::vector<zpk::PackageFileRecord> record;
    int64_t at = start;
    for (const Part& part : parts) {
      record.push_back({part.name, part.sha256, at, part.size});
      at += part.size;
    }
    stamp.Data = {{"ZPKPACKAGE", zpk::FormatPackageRecord(record)}};
    program = StampProgram(base, stamp);
    if (static_cast<int64_t>(program.size()) == start) break;
    start = static_cast<int64_t>(program.size());
  }
  // Four rounds without agreement leave the record's offsets wrong, so the build stops.
  if (static_cast<int64_t>(program.size()) != start) throw BuildError("the package record does not settle");

  const std::string name = SingleFileName(identity);
  const std::string path = zpk::VolumePath(work, name);
  try {
    zpk::File out(path, zpk::File::Mode::Create);
    out.Write(program);
    // Copies in 64 KiB blocks, so package volumes are never held whole in memory.
    std::string buffer(1 << 16, '\0');
    for (const Part& part : parts) {
      zpk::File in(part.path, zpk::File::Mode::Read);
      for (size_t got; (got = in.Read(buffer.data(), buffer.size())) != 0;) out.Write(buffer.data(), got);
    }
    // Flush is inside the try, so a failed final write also surfaces as a BuildError naming the
    // output.
    out.Flush();
  } catch (const zpk::Exception& e) {
    throw BuildError(zpk::NativePath(path) + ": " + e.Message());
  }
  if (!signCommand.empty()) {
    // The separate uninstaller is already inside the single file; it is removed before the whole
    // file is signed.
    zpk::DeleteFileAt(zpk::VolumePath(work, "uninstaller.exe"));
    SignFile(signCommand, path);
  }
  return name;
}

}  // namespace zpkbuild
