#include "package/package_source.h"

#include <algorithm>
#include <map>
#include <memory>

#include "common/files.h"
#include "common/numbers.h"
#include "common/sha256.h"
#include "common/strings.h"
#include "common/threads.h"

namespace zpk {

namespace {

constexpr std::string_view kRecordHeader = "zpk-package 1";

struct Source {
  Monitor lock;  // the read-ahead's thread asks too
  std::string folder;
  std::string program;
  std::vector<PackageFileRecord> files;
  // Recorded files beside the program that were found right, held since;
  // by lower-case path.
  std::map<std::string, std::unique_ptr<HeldFile>> checked;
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
    if (got <= 0) return std::string();
    hash.Update(buffer.data(), static_cast<size_t>(got));
    offset += got;
    size -= got;
  }
  return hash.Hex();
}

void CheckCarried(Source& source) {
  if (source.carriedChecked) return;
  if (std::none_of(source.files.begin(), source.files.end(), [](const PackageFileRecord& f) { return f.Offset >= 0; }))
    return;
  HeldFile program;
  if (!program.Hold(source.program)) throw Altered(ExtractFileName(source.program));
  const int64_t programSize = program.Size();
  for (const PackageFileRecord& file : source.files) {
    if (file.Offset < 0) continue;
    if (file.Offset > programSize || file.Size > programSize - file.Offset ||
        HashOf(program, file.Offset, file.Size) != file.Sha256)
      throw Altered(ExtractFileName(source.program));
  }
  source.carriedChecked = true;
}

// Holds and checks a recorded file beside the program; false when it is not there.
bool CheckBeside(Source& source, const std::string& path, const PackageFileRecord& record) {
  const std::string key = LowerCaseAscii(path);
  if (source.checked.count(key)) return true;
  auto held = std::make_unique<HeldFile>();
  if (!held->Hold(path)) return false;
  const int64_t size = held->Size();
  if (size < 0 || HashOf(*held, 0, size) != record.Sha256) throw Altered(record.Name);
  source.checked.emplace(key, std::move(held));
  return true;
}

}  // namespace

namespace {

// The text's fields separated by spaces.
std::vector<std::string> FieldsOf(std::string_view line) {
  std::vector<std::string> fields;
  for (size_t at = 0; at < line.size();) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) fields.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

}  // namespace

std::vector<PackageFileRecord> ParsePackageRecord(std::string_view text) {
  const EPackageAltered damaged("The setup's package record is damaged");
  std::vector<PackageFileRecord> files;
  bool header = true;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (header) {
      if (line != kRecordHeader) throw damaged;
      header = false;
      continue;
    }
    if (line.empty()) continue;
    const std::vector<std::string> fields = FieldsOf(line);
    if (fields.size() != 2 && fields.size() != 4) throw damaged;
    PackageFileRecord file{fields[0], fields[1]};
    if (file.Sha256.size() != 64 || file.Sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
      throw damaged;
    if (fields.size() == 4 && (!TryStrToInt64(fields[2], file.Offset) || !TryStrToInt64(fields[3], file.Size) ||
                               file.Offset < 0 || file.Size < 0))
      throw damaged;
    files.push_back(file);
  }
  if (header) throw damaged;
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
  if (!CheckBeside(source, path, *record)) return -1;
  return source.checked.at(LowerCaseAscii(path))->Size();
}

bool PackageFileExists(const std::string& path) { return PackageFileSize(path) >= 0; }

std::string ReadPackageFile(const std::string& path) {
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
    from = source.checked.at(LowerCaseAscii(path)).get();
  }
  std::string text(static_cast<size_t>(size), '\0');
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
  if (record && record->Offset >= 0) return {source.program, record->Offset + offset};
  return {path, offset};
}

void ReleaseCheckedPackageFiles() {
  Source& source = TheSource();
  const Entered guard(source.lock);
  source.checked.clear();
}

}  // namespace zpk
