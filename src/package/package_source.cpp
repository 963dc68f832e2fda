/*
 * Keeps one process-wide record of the setup's package files (name, SHA-256 and, for files carried
 * inside the program, offset and size) and answers size, existence, read and location queries
 * through it. UsePackageRecord installs a record and drops earlier checks. The queries then hash
 * all carried files in the program once, and each file beside the program when first asked,
 * keeping every file found right held so later reads come from those same bytes. All state sits in
 * one Source behind its monitor. Paths outside the record's folder, or not named in it, fall
 * through to the plain file routines.
 */
#include "package/package_source.h"

#include <algorithm>

#include "common/files.h"
#include "common/numbers.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/threads.h"

namespace zpk {

namespace {

// ParsePackageRecord refuses a record whose first line is anything else, and FormatPackageRecord
// writes it first.
constexpr std::string_view kRecordHeader = "zpk-package 1";

struct Source {
  Monitor lock;  // the read-ahead's thread asks too
  std::string folder;
  std::string program;
  std::vector<PackageFileRecord> files;
  // Recorded files beside the program that were found right, held since.
  struct Checked {
    std::string path;
    HeldFile file;
  };
  std::vector<Checked> checked;
  // Set only once every carried file matched its hash; UsePackageRecord clears it.
  bool carriedChecked = false;
};

Source& TheSource() {
  static Source source;
  return source;
}

EPackageAltered Altered(const std::string& name) {
  return EPackageAltered("The setup file " + name +
                         " is damaged or does not belong to this setup. Please obtain the complete setup again");
}

// The record of a package file by its path; null for other files.
const PackageFileRecord* RecordOf(const Source& source, const std::string& path) {
  // The folder is compared in the form ExtractFilePath gives, case-insensitively for ASCII;
  // CheckPresentPackageFiles joins it straight to a name.
  if (source.files.empty() || !SameTextAscii(ExtractFilePath(path), source.folder)) return nullptr;
  const std::string name = ExtractFileName(path);
  for (const PackageFileRecord& file : source.files)
    if (SameTextAscii(file.Name, name)) return &file;
  return nullptr;
}

// The SHA-256 of `size` bytes from `offset` of a held file; empty when they
// cannot all be read.
std::string HashOf(HeldFile& file, int64_t offset, int64_t size) {
  std::string buffer(1 << 16, '\0');
  Sha256 hash;
  while (size > 0) {
    const int64_t got = file.ReadAt(offset, buffer.data(), static_cast<size_t>(std::min<int64_t>(size, buffer.size())));
    // A short or failed read gives an empty string, which never equals a parsed 64-digit hash, so
    // callers see it as a mismatch.
    if (got <= 0) return std::string();
    hash.Update(buffer.data(), static_cast<size_t>(got));
    offset += got;
    size -= got;
  }
  return hash.Hex();
}

void CheckCarried(Source& source) {
  if (source.carriedChecked) return;
  // With no carried files nothing is held or hashed, and the flag stays false.
  if (std::none_of(source.files.begin(), source.files.end(), [](const PackageFileRecord& f) { return f.Offset >= 0; }))
    return;
  HeldFile program;
  if (!program.Hold(source.program)) throw Altered(ExtractFileName(source.program));
  const int64_t programSize = program.Size();
  for (const PackageFileRecord& file : source.files) {
    if (file.Offset < 0) continue;
    // The bounds are tested by subtraction so Offset + Size cannot overflow: with a 1000-byte
    // program, Offset 900 and Size 200 fails because 200 > 100.
    if (file.Offset > programSize || file.Size > programSize - file.Offset ||
        HashOf(program, file.Offset, file.Size) != file.Sha256)
      throw Altered(ExtractFileName(source.program));
  }
  source.carriedChecked = true;
}

// The held file of a recorded file beside the program that was found right; null when none.
HeldFile* CheckedFile(Source& source, const std::string& path) {
  for (Source::Checked& checked : source.checked)
    if (SameTextAscii(checked.path, path)) return &checked.file;
  return nullptr;
}

// Holds and checks a recorded file beside the program; null when it is not there.
HeldFile* CheckBeside(Source& source, const std::string& path, const PackageFileRecord& record) {
  // A file found right earlier is not hashed again.
  if (HeldFile* held = CheckedFile(source, path)) return held;
  HeldFile held;
  // An absent file is not an error here; a present file that differs throws, so the two cases stay
  // apart.
  if (!held.Hold(path)) return nullptr;
  const int64_t size = held.Size();
  if (size < 0 || HashOf(held, 0, size) != record.Sha256) throw Altered(record.Name);
  source.checked.push_back({path, std::move(held)});
  return &source.checked.back().file;
}

}  // namespace

std::vector<PackageFileRecord> ParsePackageRecord(std::string_view text) {
  const auto damaged = [] { return EPackageAltered("The setup's package record is damaged"); };
  std::vector<PackageFileRecord> files;
  bool header = true;
  for (size_t at = 0; at < text.size();) {
    // A last line without a newline ends at the text's end, since min turns npos into the size.
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Accepts CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (header) {
      if (line != kRecordHeader) throw damaged();
      header = false;
      continue;
    }
    if (line.empty()) continue;
    // Name, hash, and offset and size for a file inside the program.
    std::string_view fields[5];
    size_t count = 0;
    // Fields are split at single spaces, so "a b" and "a  b" differ; stopping at five means any
    // line with five or more fields is refused below.
    for (size_t from = 0; from <= line.size() && count < 5;) {
      const size_t blank = std::min(line.find(' ', from), line.size());
      fields[count++] = line.substr(from, blank - from);
      from = blank + 1;
    }
    // Two fields describe a file beside the program, four a file carried inside it.
    if ((count != 2 && count != 4) || fields[0].empty()) throw damaged();
    PackageFileRecord file{std::string(fields[0]), std::string(fields[1])};
    // Only lowercase hex is accepted, matching what Sha256::Hex is compared against.
    if (file.Sha256.size() != 64 || file.Sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
      throw damaged();
    if (count == 4 && (!TryStrToInt64(fields[2], file.Offset) || !TryStrToInt64(fields[3], file.Size) ||
                       file.Offset < 0 || file.Size < 0))
      throw damaged();
    files.push_back(file);
  }
  // Empty text never passes the header test, so it is refused too.
  if (header) throw damaged();
  return files;
}

std::string FormatPackageRecord(const std::vector<PackageFileRecord>& files) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const PackageFileRecord& file : files) {
    text += file.Name + " " + file.Sha256;
    if (file.Offset >= 0) text += " " + std::to_string(file.Offset) + " " + std::to_string(file.Size);
    text += "\n";
  }
  return text;
}

std::string Sha256OfFile(const std::string& path, int64_t& size) {
  HeldFile file;
  // A file that cannot be held gets size -1 and therefore an empty hash, which becomes
  // EFOpenError.
  size = file.Hold(path) ? file.Size() : -1;
  const std::string hash = size < 0 ? std::string() : HashOf(file, 0, size);
  if (hash.empty()) throw EFOpenError::ForFile(path);
  return hash;
}

void UsePackageRecord(const std::string& folder, const std::string& program, std::vector<PackageFileRecord> files) {
  Source& source = TheSource();
  const Entered guard(source.lock);
  source.folder = folder;
  source.program = program;
  source.files = std::move(files);
  source.checked.clear();
  source.carriedChecked = false;
}

ProgramBytes UninstallerBytes(const std::vector<PackageFileRecord>& files) {
  ProgramBytes bytes;
  for (const PackageFileRecord& file : files) {
    if (file.Offset < 0) continue;
    if (file.Name == "uninstaller") return {file.Offset, file.Size};
    // Without an uninstaller entry, Size ends as the lowest carried offset: carried files at 5000
    // and 8000 give 5000.
    if (bytes.Size < 0 || file.Offset < bytes.Size) bytes.Size = file.Offset;
  }
  return bytes;
}

void CheckPresentPackageFiles() {
  Source& source = TheSource();
  const Entered guard(source.lock);
  CheckCarried(source);
  for (const PackageFileRecord& file : source.files)
    if (file.Offset < 0) CheckBeside(source, source.folder + file.Name, file);
}

int64_t PackageFileSize(const std::string& path) {
  Source& source = TheSource();
  const Entered guard(source.lock);
  const PackageFileRecord* record = RecordOf(source, path);
  if (!record) return FileSizeOf(path);
  if (record->Offset >= 0) {
    CheckCarried(source);
    return record->Size;
  }
  HeldFile* held = CheckBeside(source, path, *record);
  return held ? held->Size() : -1;
}

bool PackageFileExists(const std::string& path) { return PackageFileSize(path) >= 0; }

std::string ReadPackageFile(const std::string& path) {
  // Runs first, under its own lock, so the carried check is made or the beside file is held before
  // the read below.
  const int64_t size = PackageFileSize(path);
  if (size < 0) throw EFOpenError::ForFile(path);
  Source& source = TheSource();
  const Entered guard(source.lock);
  const PackageFileRecord* record = RecordOf(source, path);
  if (!record) return ReadWholeFile(path);
  // Read from what was checked: the held file, or the program.
  HeldFile program;
  HeldFile* from = nullptr;
  if (record->Offset >= 0) {
    if (!program.Hold(source.program)) throw EFOpenError::ForFile(path);
    from = &program;
  } else {
    // Reads from the file held when it was checked, not from a fresh open of the path.
    from = CheckedFile(source, path);
    if (!from) throw EFOpenError::ForFile(path);
  }
  std::string text(static_cast<size_t>(size), '\0');
  // Beside files start at 0; carried files start at their offset in the program.
  const int64_t start = std::max<int64_t>(record->Offset, 0);
  for (int64_t done = 0; done < size;) {
    const int64_t got = from->ReadAt(start + done, text.data() + done, static_cast<size_t>(size - done));
    if (got <= 0) throw EFOpenError::ForFile(path);
    done += got;
  }
  return text;
}

PackageBytes LocatePackageBytes(const std::string& path, int64_t offset) {
  Source& source = TheSource();
  const Entered guard(source.lock);
  const PackageFileRecord* record = RecordOf(source, path);
  // An offset within a carried file becomes one within the program: offset 10 of a file at 4000 is
  // program byte 4010.
  if (record && record->Offset >= 0) return {source.program, record->Offset + offset};
  return {path, offset};
}

void ReleaseCheckedPackageFiles() {
  Source& source = TheSource();
  const Entered guard(source.lock);
  // Lets the held files close; a later query holds and hashes them again.
  source.checked.clear();
}

}  // namespace zpk
