#include "zpkbuild/builder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "package/volumes.h"
#include "package/writer.h"

namespace zpkbuild {

namespace fs = std::filesystem;
using zpk::IndexEntry;

namespace {

// Where each section and key of the script stands (1-based lines), for
// messages; the first occurrence wins, as in the script reader.
class ScriptLines {
 public:
  explicit ScriptLines(const std::string& text) {
    std::string section;
    size_t number = 0;
    for (size_t start = 0; start <= text.size(); ++number) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines_.push_back(text.substr(start, end - start));
      const std::string line = zpk::Trim(lines_.back());
      if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
        section = zpk::LowerCaseAscii(zpk::Trim(line.substr(1, line.rfind(']') - 1)));
        sections_.emplace(section, number);
      } else if (const size_t eq = line.find('='); eq != std::string::npos) {
        keys_.emplace(section + "\n" + zpk::LowerCaseAscii(zpk::Trim(line.substr(0, eq))), number);
      }
      start = end + 1;
    }
  }
  // 1-based line of the key, or 0.
  size_t KeyLine(const std::string& section, const std::string& key) const {
    const auto it = keys_.find(zpk::LowerCaseAscii(section) + "\n" + zpk::LowerCaseAscii(key));
    return it == keys_.end() ? 0 : it->second + 1;
  }
  size_t SectionLine(const std::string& section) const {
    const auto it = sections_.find(zpk::LowerCaseAscii(section));
    return it == sections_.end() ? 0 : it->second + 1;
  }
  // The text with `key` of `section` set to `value` (added after the section
  // header when missing); line ends are kept as they are.
  std::string WithValue(const std::string& section, const std::string& key, const std::string& value) const {
    std::vector<std::string> lines = lines_;
    const std::string eol = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r" : "";
    if (const size_t at = KeyLine(section, key); at != 0) {
      lines[at - 1] = key + "=" + value + (lines[at - 1].ends_with("\r") ? "\r" : "");
    } else if (const size_t header = SectionLine(section); header != 0) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header), key + "=" + value + eol);
    }
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
  }
  void Replace(const std::string& text) { *this = ScriptLines(text); }

 private:
  std::vector<std::string> lines_;
  std::map<std::string, size_t> sections_;
  std::map<std::string, size_t> keys_;
};

// A file entry key: comma-separated fields, the first in double quotes
// (a doubled quote inside stands for one); blanks outside quotes ignored.
std::vector<std::string> SplitKeyFields(const std::string& key) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (quoted) {
      if (c == '"' && i + 1 < key.size() && key[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != ' ' && c != '\t') {
      fields.back() += c;
    }
  }
  return fields;
}

// "%appfolder%\bin\a.exe" -> "bin\a.exe"
std::string WithoutLeadingVariable(const std::string& name) {
  if (name.size() > 2 && name[0] == '%') {
    const size_t close = name.find('%', 1);
    if (close != std::string::npos && close + 1 < name.size() && name[close + 1] == '\\') return name.substr(close + 2);
  }
  return name;
}

// A path of the script (Windows separators) relative to the script's folder.
std::string ResolveSource(const fs::path& folder, std::string relative) {
#if !defined(_WIN32)
  std::replace(relative.begin(), relative.end(), '\\', '/');
#endif
  const fs::path path(relative);
  return (path.is_absolute() ? path : folder / path).lexically_normal().string();
}

std::string Where(const std::string& script, size_t line) {
  return line ? script + ":" + std::to_string(line) : script;
}

struct Planned {
  std::string index;  // "Setup.idx" or "Data.idx"
  std::string name;
  std::string source;  // a file, or empty for the script text
  const std::string* bytes = nullptr;
  int64_t size = 0;
};

bool IsAttributeKey(const std::string& key) {
  static const std::set<std::string> kAttributes = {"desc", "groups", "required", "size", "defaultdir"};
  return kAttributes.count(zpk::LowerCaseAscii(key)) != 0;
}

}  // namespace

int64_t ParseVolumeSize(const std::string& text) {
  const std::string t = zpk::LowerCaseAscii(zpk::Trim(text));
  if (t == "floppy") return kFloppyVolume;
  if (t == "cd") return kCdVolume;
  int64_t value = 0;
  if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos ||
      (value = std::stoll(t)) < 1 || value > zpk::kMaxVolumeSize)
    throw BuildError("invalid volume size '" + text + "' (bytes from 1 to 2147483647, floppy or cd)");
  return value;
}

BuildResult BuildPackage(const BuildOptions& options) {
  const std::string& script = options.Script;
  if (!zpk::FileExists(script)) throw BuildError(script + ": setup script not found");
  std::string text;
  try {
    text = zpk::ReadWholeFile(script);
  } catch (const zpk::Exception& e) {
    throw BuildError(script + ": " + e.Message());
  }
  const fs::path folder = fs::path(zpk::NativePath(script)).parent_path();
  const zpk::IniFile ini(text);
  ScriptLines lines(text);
  BuildResult result;

  // Volume size and level: options, then [Build], then the defaults.
  int64_t volume_size = options.VolumeSize;
  if (volume_size < 0 && ini.ValueExists("Build", "VolumeSize")) {
    try {
      volume_size = ParseVolumeSize(ini.ReadString("Build", "VolumeSize", ""));
    } catch (const BuildError& e) {
      throw BuildError(Where(script, lines.KeyLine("Build", "VolumeSize")) + ": " + e.Message());
    }
  }
  if (volume_size < 0) volume_size = zpk::kMaxVolumeSize;
  int level = options.Level;
  if (level < 0 && ini.ValueExists("Build", "Level")) {
    level = zpk::StrToIntDef(ini.ReadString("Build", "Level", ""), -1);
    if (level < 0 || level > 9)
      throw BuildError(Where(script, lines.KeyLine("Build", "Level")) + ": Level must be 0 to 9");
  }
  if (level < 0) level = 9;
  if (level > 9) throw BuildError("level must be 0 to 9");

  const auto source_of = [&](const std::string& section, const std::string& key, const std::string& relative) {
    const std::string path = ResolveSource(folder, relative);
    if (!zpk::FileExists(path))
      throw BuildError(Where(script, lines.KeyLine(section, key)) + ": source file not found: " + path);
    return path;
  };

  // Data entries, component by component, in the order the setup installs them.
  std::vector<Planned> data;
  std::map<std::string, std::pair<std::string, size_t>> by_folded_name;  // -> source, line
  const int components = ini.ReadInteger("Files", "Components", 0);
  for (int i = 1; i <= components; ++i) {
    const std::string component = ini.ReadString("Files", "C" + std::to_string(i), "");
    if (component.empty() || !ini.SectionExists(component)) {
      result.Warnings.push_back(Where(script, lines.KeyLine("Files", "C" + std::to_string(i))) + ": component " +
                                std::to_string(i) + " has no section '" + component + "'");
      continue;
    }
    int64_t sum = 0;
    for (const std::string& key : ini.ReadSectionKeys(component)) {
      if (IsAttributeKey(key) || ini.ReadString(component, key, "") == "NOT") continue;
      const size_t line = lines.KeyLine(component, key);
      const std::vector<std::string> fields = SplitKeyFields(key);
      const std::string& name = fields[0];
      if (name.empty()) throw BuildError(Where(script, line) + ": file entry without a destination: " + key);
      const std::string relative = fields.size() > 1 && !fields[1].empty() ? fields[1] : WithoutLeadingVariable(name);
      const std::string source = source_of(component, key, relative);
      const int64_t size = zpk::FileSizeOf(source);
      sum += size;
      const auto [it, fresh] = by_folded_name.emplace(zpk::LowerCaseAscii(name), std::make_pair(source, line));
      if (!fresh) {
        if (fs::path(it->second.first) != fs::path(source))
          throw BuildError(Where(script, line) + ": entry '" + name + "' names another file than line " +
                           std::to_string(it->second.second) + " (" + source + ")");
        continue;  // the same file under the same name: packed once
      }
      data.push_back({"Data.idx", name, source, nullptr, size});
    }
    const std::string stated = ini.ReadString(component, "Size", "0");
    if (stated != std::to_string(sum)) {
      const size_t line = lines.KeyLine(component, "Size");
      const std::string where = Where(script, line ? line : lines.SectionLine(component));
      if (options.FixSizes) {
        text = lines.WithValue(component, "Size", std::to_string(sum));
        lines.Replace(text);
        result.Warnings.push_back(where + ": component '" + component + "': Size " + stated + " set to " +
                                  std::to_string(sum) + " in the packed script");
      } else {
        result.Warnings.push_back(where + ": component '" + component + "': Size is " + stated +
                                  ", its files unpack to " + std::to_string(sum) + " bytes");
      }
    }
  }

  // Start-up entries: the script first, then the texts and pictures.
  std::vector<Planned> startup;
  startup.push_back({"Setup.idx", "setup.zpk", "", &text, static_cast<int64_t>(text.size())});
  const std::pair<const char*, const char*> kStartup[] = {
      {"Readme", "//README"}, {"License", "//LICENSE"}, {"Billboard", "//BILLBOARD"}, {"Logo", "//BACKLOGO"}};
  for (const auto& [key, name] : kStartup) {
    const std::string relative = ini.ReadString("Build", key, "");
    if (relative.empty()) continue;
    const std::string source = source_of("Build", key, relative);
    startup.push_back({"Setup.idx", name, source, nullptr, zpk::FileSizeOf(source)});
  }

  const std::string out = options.OutDir.empty() ? std::string(".") : options.OutDir;
  if (!zpk::ForceFolders(out)) throw BuildError(out + ": cannot create the output folder");

  int64_t total = 0, done = 0;
  for (const auto* list : {&startup, &data})
    for (const Planned& p : *list) total += p.size;
  std::map<std::string, std::vector<std::pair<std::string, IndexEntry>>> indexes{{"Setup.idx", {}}, {"Data.idx", {}}};
  zpk::VolumeWriter volumes(out, volume_size);
  IndexEntry last_startup;
  for (const auto* list : {&startup, &data}) {
    for (const Planned& p : *list) {
      if (options.Progress) options.Progress(done, total, p.name);
      IndexEntry entry;
      try {
        entry = p.bytes ? volumes.AddBytes(*p.bytes, level) : volumes.AddFile(p.source, level);
      } catch (const zpk::Exception& e) {
        throw BuildError((p.bytes ? script : p.source) + ": " + e.Message());
      }
      if (list == &startup) last_startup = entry;
      indexes[p.index].emplace_back(p.name, entry);
      done += p.size;
      result.UnpackedBytes += p.size;
      result.PackedBytes += entry.PackedSize;
    }
    if (list == &startup && (last_startup.Volume != zpk::kFirstVolumeName ||
                             last_startup.Offset + int64_t{last_startup.PackedSize} > volume_size))
      throw BuildError(script + ": the start-up entries (script, readme, licence, pictures) need more than the " +
                       "first volume's " + std::to_string(volume_size) +
                       " bytes; the setup reads them before it can ask for a disk");
  }
  if (options.Progress) options.Progress(done, total, "");
  try {
    volumes.Finish();
  } catch (const zpk::Exception& e) {
    throw BuildError(out + ": " + e.Message());
  }
  for (auto& [name, entries] : indexes) {
    try {
      zpk::WriteIndexFile(zpk::VolumePath(out, name), std::move(entries));
    } catch (const zpk::Exception& e) {
      throw BuildError(zpk::NativePath(zpk::VolumePath(out, name)) + ": " + e.Message());
    }
  }
  // Volumes of an earlier, larger build would only confuse.
  for (std::string stale = zpk::NextVolumePath(zpk::VolumePath(out, volumes.Volumes().back())); zpk::FileExists(stale);
       stale = zpk::NextVolumePath(stale))
    zpk::DeleteFileAt(stale);

  result.Volumes = volumes.Volumes();
  result.SetupEntries = static_cast<int>(startup.size());
  result.DataEntries = static_cast<int>(data.size());
  return result;
}

}  // namespace zpkbuild
