#include "zpkbuild/package_tool.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>
#include <tuple>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "package/archive.h"
#include "package/volumes.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/fs_path.h"

#if defined(_WIN32)
#include <process.h>
#define ZPK_GETPID _getpid
#else
#include <unistd.h>
#define ZPK_GETPID getpid
#endif

namespace zpkbuild {

namespace fs = std::filesystem;

namespace {

// The volume names that lie in the package folder, A-Z folded (the setup
// runs on Windows, where file names match without regard to case).
std::set<std::string> VolumesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const zpk::FolderEntry& entry : zpk::ListFolder(dir))
    if (!entry.IsFolder) names.insert(zpk::LowerCaseAscii(entry.Name));
  return names;
}

// An entry line is name, one separator character that the setup skips
// without looking at it, volume "*" offset "*" packed "*" unpacked (and "*lzma" for LZMA). The
// volume ends at the third "*" from the right; where the name ends is
// ambiguous, since any character may separate them (our writer uses "*",
// others "="). The split whose volume lies in the package folder wins (the
// longest such volume); without one, the last "*" before the volume, else
// the last character that no file name of ours holds. npos when nothing fits.
size_t NameLength(std::string_view line, const std::set<std::string>& volumes) {
  // The method mark, and a solid block's start and check after it.
  if (const size_t mark = line.rfind(zpk::kLzmaMark); mark != std::string_view::npos) {
    const std::string_view tail = line.substr(mark + zpk::kLzmaMark.size());
    if (tail.empty() || (tail.front() == '*' && std::count(tail.begin(), tail.end(), '*') == 2)) line = line.substr(0, mark);
  }
  size_t cut = line.size();
  for (int stars = 0; stars < 3; ++stars) {
    if (cut == 0 || (cut = line.rfind('*', cut - 1)) == std::string_view::npos) return std::string_view::npos;
  }
  const std::string_view head = line.substr(0, cut);  // name, separator, volume
  for (size_t length = 1; length + 1 < head.size(); ++length)
    if (volumes.count(zpk::LowerCaseAscii(std::string(head.substr(length + 1)))) != 0) return length;
  if (const size_t star = head.rfind('*'); star != std::string_view::npos && star > 0) return star;
  const size_t other = head.find_last_not_of(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-");
  return other == std::string_view::npos || other == 0 || other + 1 == head.size() ? std::string_view::npos : other;
}

// Paths as the host shows them ("\" -> "/" on POSIX).
std::string Shown(const std::string& path) { return zpk::NativePath(path); }

std::string VolumeMissingText(const std::string& dir, const std::string& index, const std::string& name) {
  const auto kept = zpk::PackageIndex::Load(zpk::VolumePath(dir, index));
  const size_t line = kept ? kept->Find(name) : zpk::PackageIndex::kNotFound;
  if (line == zpk::PackageIndex::kNotFound) return "volume missing";
  return "volume missing: " + Shown(zpk::VolumePath(dir, zpk::ParseIndexLine(kept->Line(line), name.size()).Volume));
}

// Runs one extraction; "" on success, else what went wrong.
std::string TryExtract(const std::string& dir, const std::string& index, const std::string& name,
                       const std::string& temp, const std::string& dest) {
  try {
    const zpk::Extraction got = zpk::ExtractPackedFile(zpk::VolumePath(dir, index), dir, name, temp, dest, false);
    const zpk::ExtractionResult rc = got.Result;
    if (rc == zpk::kExtracted) return "";
    zpk::DeleteFileAt(temp);  // an interrupted entry is not resumed here
    if (rc == zpk::kVolumeMissing) return VolumeMissingText(dir, index, name);
    if (rc == zpk::kDestExists) return Shown(dest) + " exists";
    if (rc == zpk::kIndexMissing) return Shown(zpk::VolumePath(dir, index)) + " does not exist";
    if (rc == zpk::kNextVolumeMissing) return "next volume missing: " + Shown(got.Volume);
    if (rc == zpk::kEntryMissing) return "no such entry";
    return zpk::DescribeExtraction(got);
  } catch (const zpk::Exception& e) {
    return e.Message();
  }
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& tag)
    : path_(zpk::GetTempDir() + "zpkbuild-" + std::to_string(ZPK_GETPID()) + tag) {
  std::error_code ignored;
  fs::remove_all(FsPath(zpk::NativePath(path_)), ignored);
  if (!zpk::ForceFolders(path_)) throw BuildError(path_ + ": cannot create a scratch folder");
  path_ = zpk::AddBackslash(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(FsPath(zpk::NativePath(path_)), ignored);
}

std::string DefaultIndexFor(const std::string& name) {
  return zpk::SameTextAscii(name, "setup.zpk") || name.starts_with("//") ? "Setup.idx" : "Data.idx";
}

std::string OutputPathFor(const std::string& name) {
  std::string out;
  std::string part;
  const auto flush = [&] {
    if (part.size() == 2 && part[1] == ':') part.clear();  // a drive
    if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
    part.clear();
  };
  for (const char c : name) {
    if (c == '\\' || c == '/') {
      flush();
    } else if (c != '%') {
      part += c;
    }
  }
  flush();
  return out.empty() ? "entry" : out;
}

std::vector<ListedEntry> ListPackage(const std::string& dir, const std::string& onlyIndex) {
  std::vector<ListedEntry> listed;
  bool any = false;
  std::vector<std::string> indexes = {"Setup.idx", "Data.idx"};
  if (!onlyIndex.empty()) {
    if (!zpk::FileExists(zpk::VolumePath(dir, onlyIndex)))
      throw BuildError(Shown(zpk::VolumePath(dir, onlyIndex)) + ": no such index file");
    indexes = {onlyIndex};
  }
  for (const std::string& index : indexes) {
    const std::string path = zpk::VolumePath(dir, index);
    if (!zpk::FileExists(path)) continue;
    any = true;
    const auto kept = zpk::PackageIndex::Load(path);
    if (!kept) throw BuildError(Shown(path) + ": cannot be read");
    const std::set<std::string> volumes = VolumesIn(dir);
    for (size_t i = 0; i < kept->LineCount(); ++i) {
      const std::string line(kept->Line(i));
      const size_t cut = NameLength(line, volumes);
      if (cut == std::string::npos)
        throw BuildError(Shown(path) + ":" + std::to_string(i + 1) + ": not an entry line: " + line);
      ListedEntry entry;
      entry.Index = index;
      entry.Line = i;
      entry.Name = line.substr(0, cut);
      try {
        entry.Entry = zpk::ParseIndexLine(line, entry.Name.size());
      } catch (const zpk::Exception& e) {
        throw BuildError(Shown(path) + ":" + std::to_string(i + 1) + ": " + e.Message());
      }
      listed.push_back(std::move(entry));
    }
  }
  if (!any) throw BuildError(dir + ": no Setup.idx or Data.idx here");
  return listed;
}

std::vector<std::string> VerifyPackage(const std::string& dir, const std::function<void(size_t, size_t)>& progress) {
  const std::vector<ListedEntry> entries = ListPackage(dir);
  std::vector<std::string> problems;
  for (const char* index : {"Setup.idx", "Data.idx"})
    if (!zpk::FileExists(zpk::VolumePath(dir, index)))
      problems.push_back(Shown(zpk::VolumePath(dir, index)) + ": missing");
  ScratchFolder scratch;
  // Taken in the order of their bytes, so that a solid block is decoded
  // once for all its entries; the problems are told in the lines' order.
  std::vector<std::pair<size_t, std::string>> found_problems;
  const std::vector<size_t> order = InPackageOrder(entries);
  for (size_t n = 0; n < order.size(); ++n) {
    if (progress) progress(n, entries.size());
    const size_t i = order[n];
    const ListedEntry& e = entries[i];
    const auto problem = [&](const std::string& text) { found_problems.emplace_back(i, text); };
    const std::string where =
        Shown(zpk::VolumePath(dir, e.Index)) + ":" + std::to_string(e.Line + 1) + ": '" + e.Name + "': ";
    const auto kept = zpk::PackageIndex::Load(zpk::VolumePath(dir, e.Index));
    const size_t found = kept->Find(e.Name);
    if (found != e.Line) {
      problem(where + "the lookup finds line " + std::to_string(found + 1) + " instead");
      continue;
    }
    const std::string dest = scratch.Path() + "entry";
    const std::string error = TryExtract(dir, e.Index, e.Name, scratch.Path() + "_zpk.tmp", dest);
    if (!error.empty()) {
      problem(where + error);
    } else if (zpk::FileSizeOf(dest) != e.Entry.UnpackedSize) {
      problem(where + "extracted size differs from the index");
    }
    zpk::DeleteFileAt(dest);
  }
  zpk::ReleaseVolumes();
  std::stable_sort(found_problems.begin(), found_problems.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, text] : found_problems) problems.push_back(std::move(text));
  if (progress) progress(entries.size(), entries.size());
  return problems;
}

std::vector<size_t> InPackageOrder(const std::vector<ListedEntry>& entries) {
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const zpk::IndexEntry &x = entries[a].Entry, &y = entries[b].Entry;
    return std::tie(entries[a].Index, x.Volume, x.Offset, x.BlockStart) <
           std::tie(entries[b].Index, y.Volume, y.Offset, y.BlockStart);
  });
  return order;
}

void ExtractEntry(const std::string& dir, const std::string& index, const std::string& name, const std::string& dest,
                  bool keep_open) {
  const fs::path parent = FsPath(zpk::NativePath(dest)).parent_path();
  std::error_code error_code;
  if (!parent.empty() && !fs::is_directory(parent) && !fs::create_directories(parent, error_code))
    throw BuildError(Utf8Path(parent) + ": cannot create the folder: " + error_code.message());
  // The setup's lookup also takes a line that merely begins with the name;
  // only a line whose whole name it is (followed by any one separator)
  // counts here.
  const std::string index_path = zpk::VolumePath(dir, index);
  if (const auto kept = zpk::PackageIndex::Load(index_path)) {
    const size_t found = kept->Find(name);
    if (found == zpk::PackageIndex::kNotFound || NameLength(kept->Line(found), VolumesIn(dir)) != name.size())
      throw BuildError(Shown(index_path) + ": '" + name + "': no such entry");
  }
  const std::string temp = zpk::GetTempDir() + "zpkbuild-" + std::to_string(ZPK_GETPID()) + ".tmp";
  const std::string error = TryExtract(dir, index, name, temp, dest);
  if (!keep_open || !error.empty()) zpk::ReleaseVolumes();
  if (!error.empty()) throw BuildError(Shown(zpk::VolumePath(dir, index)) + ": '" + name + "': " + error);
}

}  // namespace zpkbuild
