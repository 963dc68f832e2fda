#include "zpkbuild/builder.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <system_error>

#include "common/files.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/inflate.h"
#include "package/lzma.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "zpkbuild/entry_packer.h"
#include "zpkbuild/fs_path.h"
#include "zpkbuild/script_check.h"
#include "zpkbuild/script_rules.h"
#include "zpkbuild/setup_program.h"
#include "zpkbuild/winget_manifest.h"

namespace zpkbuild {

namespace fs = std::filesystem;
using zpk::IndexEntry;

namespace {

// A path of the script (Windows separators) relative to the script's folder.
std::string ResolveSource(const fs::path& folder, std::string relative) {
#if !defined(_WIN32)
  std::replace(relative.begin(), relative.end(), '\\', '/');
#endif
  const fs::path path = FsPath(relative);
  return Utf8Path((path.is_absolute() ? path : folder / path).lexically_normal());
}

// "%appfolder%\bin\a.exe" -> "bin\a.exe"
std::string WithoutLeadingVariable(const std::string& name) {
  if (name.size() > 2 && name[0] == '%') {
    const size_t close = name.find('%', 1);
    if (close != std::string::npos && close + 1 < name.size() && name[close + 1] == '\\') return name.substr(close + 2);
  }
  return name;
}

// The 1-based number of the first line of `bytes` that `bad` holds true
// for, or 0.
size_t FirstLine(std::string_view bytes, const std::function<bool(std::string_view)>& bad) {
  size_t number = 1;
  for (size_t start = 0; start <= bytes.size(); ++number) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (bad(bytes.substr(start, end - start))) return number;
    start = end + 1;
  }
  return 0;
}

// The author's script as UTF-8, decoded once: after the UTF-8 mark, or as it
// is when its bytes are valid UTF-8 (pure ASCII included), else in
// `codepage`. A script that cannot be decoded so is refused at its line.
std::string DecodeScript(const std::string& script, const std::string& bytes, uint32_t codepage) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    throw BuildError(script + ": the script is UTF-16 text; save it as UTF-8");
  if (zpk::HasUtf8Bom(bytes)) {
    const std::string_view text = std::string_view(bytes).substr(zpk::kUtf8Bom.size());
    if (const size_t line = FirstLine(text, [](std::string_view l) { return !zpk::IsValidUtf8(l); }))
      throw BuildError(Where(script, line) +
                       ": the script begins with the UTF-8 byte-order mark, but this line is "
                       "no UTF-8 text");
    return std::string(text);
  }
  if (zpk::IsValidUtf8(bytes)) return bytes;
  bool lossless = false;
  std::string text = zpk::CodePageToUtf8(bytes, codepage, &lossless);
  if (!lossless) {
    const size_t line = FirstLine(bytes, [&](std::string_view l) {
      bool whole = false;
      zpk::CodePageToUtf8(l, codepage, &whole);
      return !whole;
    });
    throw BuildError(Where(script, line) +
                     zpk::Format(": the script is no UTF-8 text, and this line holds bytes that are no characters "
                                 "of code page %u (give the script's code page with --codepage)",
                                 static_cast<unsigned>(codepage)));
  }
  return text;
}

// What the entries packed ahead of the one being written may hold in memory
// in all, in a build on several threads (each entry's share beyond it waits
// in a work file).
constexpr size_t kParallelSpoolMemory = 64 << 20;

// Thrown inside a packing thread to give up an entry when the build stops.
struct StopPacking {};

// The threads a build packs on: the option, else one per core.
size_t JobsFor(const BuildOptions& options) {
  if (options.Jobs > 0) return static_cast<size_t>(options.Jobs);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

// Why the system refused the last file operation, for messages.
std::string SystemReason(int error) { return std::generic_category().message(error); }
// The reason of a failed read: the open's own error number where it kept one.
std::string ReadReason(const zpk::Exception& e) {
  const auto* open = dynamic_cast<const zpk::EFOpenError*>(&e);
  return SystemReason(open && open->SystemError() ? open->SystemError() : errno);
}

struct Planned {
  std::string index;  // "Setup.idx" or "Data.idx"
  std::string name;
  std::string source;  // a file, or empty for the script text
  const std::string* bytes = nullptr;
  int64_t size = 0;
  int component = 0;  // a data entry's component (1, 2, ...); 0 for the start-up entries
};

// What is packed as one stream: an entry, or a solid block of several.
struct Unit {
  std::vector<const Planned*> entries;
  int64_t size = 0;
  bool Block() const { return entries.size() > 1; }
};

// Everything a build decides before it writes: the checked script, what it
// packs, and the problems found.
struct Plan {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;  // what the build set on its own (no warning)
  std::string text;  // the script as packed
  std::vector<Planned> startup;
  std::vector<Planned> data;
  int64_t volume_size = zpk::kMaxVolumeSize;
  int level = 9;
  zpk::Compression method = zpk::Compression::Zlib;
  ProgramIdentity identity;  // what the stamped setup program says of the product
  std::string entryName;     // the uninstall entry's DisplayName
  zpk::ScopeSetting scope = zpk::ScopeSetting::Machine;  // [General] InstallScope
};

// The packed size of an entry (header included), as VolumeWriter packs it.
int64_t PackedSize(const std::string& bytes, int level, zpk::Compression method) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  const int64_t header = static_cast<int64_t>(zpk::kPackedHeaderSize);
  if (level <= 0) return header + size;
  if (method == zpk::Compression::Lzma) {
    size_t at = 0;
    int64_t packed = 0;
    zpk::LzmaEncodePayload(
        level, size,
        [&](uint8_t* buffer, size_t wanted) {
          const size_t n = std::min(wanted, bytes.size() - at);
          std::memcpy(buffer, bytes.data() + at, n);
          at += n;
          return n;
        },
        [&](const uint8_t*, size_t n) { packed += static_cast<int64_t>(n); });
    return header + std::min(packed, size);
  }
  uLongf packed = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<Bytef> out(packed);
  if (compress2(out.data(), &packed, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                level) != Z_OK)
    return header + size;
  return header + std::min<int64_t>(static_cast<int64_t>(packed), size);
}

// A password byte whose scrambled form the script cannot hold: a line end,
// a blank or a control character (blanks would be trimmed, the rest ends or
// breaks the line).
bool Unstorable(char plain) {
  const unsigned char scrambled = static_cast<unsigned char>(plain) ^ 0x96;
  return scrambled < 0x21;
}

// A scrambled value in matching quotes would lose them to the script reader.
bool LosesQuotes(const std::string& scrambled) {
  return scrambled.size() > 1 && (scrambled.front() == '"' || scrambled.front() == '\'') &&
         scrambled.back() == scrambled.front();
}

Plan MakePlan(const BuildOptions& options) {
  const std::string& script = options.Script;
  bool convertible = false;
  zpk::CodePageToUtf8("A", options.CodePage, &convertible);
  if (!convertible)
    throw BuildError(zpk::Format("code page %u cannot be converted on this machine (--codepage)",
                                 static_cast<unsigned>(options.CodePage)));
  if (!zpk::FileExists(script)) throw BuildError(script + ": setup script not found");
  Plan plan;
  std::string bytes;
  try {
    bytes = zpk::ReadWholeFile(script);
  } catch (const zpk::Exception& e) {
    throw BuildError(script + ": cannot be read: " + ReadReason(e));
  }
  plan.text = DecodeScript(script, bytes, options.CodePage);
  const fs::path folder = FsPath(zpk::NativePath(script)).parent_path();
  const zpk::IniFile ini(plan.text);
  const ScriptLines lines(plan.text);  // the author's lines, for messages
  ScriptLines packed(plan.text);       // the packed copy's, for edits
  const auto error = [&](size_t line, const std::string& what) {
    plan.errors.push_back(Where(script, line) + ": " + what);
  };
  CheckScriptText(script, ini, lines, plan.errors, plan.warnings);
  // The setup's own reading takes the script as packed: UTF-8 after its mark.
  CheckScriptRules(script, zpk::IsAscii(plan.text) ? plan.text : std::string(zpk::kUtf8Bom) + plan.text, ini, lines,
                   plan.errors, plan.warnings);

  // Volume size and level: options, then [Build], then the defaults.
  int64_t volume_size = options.VolumeSize;
  if (volume_size < 0 && ini.ValueExists("Build", "VolumeSize")) {
    try {
      volume_size = ParseVolumeSize(ini.ReadString("Build", "VolumeSize", ""));
    } catch (const BuildError& e) {
      error(lines.KeyLine("Build", "VolumeSize"), e.Message());
    }
  }
  plan.volume_size = volume_size < 0 ? zpk::kMaxVolumeSize : volume_size;
  if (options.Level > 9) throw BuildError("level must be 0 to 9");
  int level = options.Level;
  if (level < 0 && ini.ValueExists("Build", "Level")) {
    level = zpk::StrToIntDef(ini.ReadString("Build", "Level", ""), -1);
    if (level < 0 || level > 9) error(lines.KeyLine("Build", "Level"), "Level must be 0 to 9");
  }
  plan.level = level < 0 || level > 9 ? 9 : level;
  std::string method = options.Compression;
  size_t method_line = 0;
  if (method.empty() && ini.ValueExists("Build", "Compression")) {
    method = ini.ReadString("Build", "Compression", "");
    method_line = lines.KeyLine("Build", "Compression");
  }
  if (zpk::SameTextAscii(method, "lzma")) {
    plan.method = zpk::Compression::Lzma;
  } else if (!method.empty() && !zpk::SameTextAscii(method, "zlib")) {
    if (method_line == 0) throw BuildError("compression must be zlib or lzma");
    error(method_line, "Compression must be zlib or lzma");
  }

  // The password: plain from the option or [Build], scrambled into [General]
  // once the rest of the packed script is settled.
  std::string password;
  if (options.HasPassword || ini.ValueExists("Build", "Password")) {
    const std::string plain = options.HasPassword ? options.Password : ini.ReadString("Build", "Password", "");
    const size_t line = options.HasPassword ? 0 : lines.KeyLine("Build", "Password");
    if (ini.ValueExists("General", "Password")) {
      error(lines.KeyLine("General", "Password"),
            "[General] Password is given as well; write the password once, in plain text in [Build] Password "
            "(or --password)");
    } else if (!zpk::IsValidUtf8(plain)) {
      error(line, "the password is no UTF-8 text");
    } else if (plain.size() > zpk::IniFile::kMaxValue) {
      error(line, zpk::Format("the password is longer than %d characters", static_cast<int>(zpk::IniFile::kMaxValue)));
    } else if (std::any_of(plain.begin(), plain.end(), Unstorable) || LosesQuotes(ScramblePassword(plain))) {
      error(line,
            "the password holds a character that the script cannot carry once scrambled (scrambled, it "
            "would be a blank or a control character)");
    } else {
      plan.text = packed.WithoutKey("Build", "Password");
      packed = ScriptLines(plan.text);
      password = plain;
    }
  }

  const auto source_of = [&](const std::string& section, const std::string& key, const std::string& relative) {
    const std::string path = ResolveSource(folder, relative);
    if (!zpk::FileExists(path)) {
      error(lines.KeyLine(section, key), "source file not found: " + path);
      return std::string();
    }
    return path;
  };

  // Data entries, component by component, in the order the setup installs them.
  std::map<std::string, std::pair<std::string, size_t>> by_folded_name;  // -> source, line
  const int components = ComponentsToWalk(ini, lines);
  for (int i = 1; i <= components; ++i) {
    const std::string component = ini.ReadString("Files", "C" + std::to_string(i), "");
    if (component.empty() || !ini.SectionExists(component)) continue;  // reported by the text check
    int64_t sum = 0;
    bool complete = true;
    for (const std::string& key : ini.ReadSectionKeys(component)) {
      if (IsAttributeKey(key) || ini.ReadString(component, key, "") == "NOT") continue;
      const size_t line = lines.KeyLine(component, key);
      const EntryKey fields = SplitEntryKey(key);
      const std::string& name = fields.Fields[0];
      if (!fields.Quoted || name.empty()) continue;  // reported by the text check
      const std::string relative =
          fields.Fields.size() > 1 && !fields.Fields[1].empty() ? fields.Fields[1] : WithoutLeadingVariable(name);
      const std::string source = source_of(component, key, relative);
      if (source.empty()) {
        complete = false;
        continue;
      }
      const int64_t size = zpk::FileSizeOf(source);
      sum += size;
      const auto [it, fresh] = by_folded_name.emplace(zpk::LowerCaseAscii(name), std::make_pair(source, line));
      if (!fresh) {
        if (FsPath(it->second.first) != FsPath(source))
          error(line, "entry '" + name + "' names another file than line " + std::to_string(it->second.second) + " (" +
                          source + ")");
        continue;  // the same file under the same name: packed once
      }
      plan.data.push_back({"Data.idx", name, source, nullptr, size, i});
    }
    // A component without Size gets its files' sum; with --fix-sizes, one
    // whose Size is not the sum gets it too. Either is a note, not a
    // warning: nothing is left for the author to do.
    const bool named = ini.ValueExists(component, "Size");
    const std::string stated = ini.ReadString(component, "Size", "0");
    if (complete && (!named || stated != std::to_string(sum))) {
      const size_t line = lines.KeyLine(component, "Size");
      const std::string where = Where(script, line ? line : lines.SectionLine(component));
      const std::string was = named ? "Size " + stated : "no Size";
      if (!named || options.FixSizes) {
        plan.text = packed.WithValue(component, "Size", std::to_string(sum));
        packed = ScriptLines(plan.text);
        plan.notes.push_back(where + ": component '" + component + "': " + was + "; Size " + std::to_string(sum) +
                             " (what its files unpack to) in the packed script");
      } else {
        plan.warnings.push_back(where + ": component '" + component + "': Size is " + stated +
                                ", its files unpack to " + std::to_string(sum) +
                                " bytes (--fix-sizes writes the sum into the packed script)");
      }
    }
  }

  // The packed script: UTF-8 after its mark as soon as it holds anything
  // beyond ASCII, so that the setup reads it (and the index names) as UTF-8
  // in any code page; a script of ASCII alone stays as every package before
  // had it. The scrambled password is bytes, not text: it does not count.
  const bool utf8 = !zpk::IsAscii(plan.text) || !zpk::IsAscii(password);
  if (!password.empty()) {
    plan.text = packed.WithValue("General", "Password", ScramblePassword(password));
    packed = ScriptLines(plan.text);
  }
  if (utf8) plan.text.insert(0, zpk::kUtf8Bom);

  if (!options.SetupExe.empty() && !zpk::FileExists(options.SetupExe))
    plan.errors.push_back(options.SetupExe + ": setup.exe not found (--setup-exe)");
  if (!options.WingetManifest.empty() && !options.SingleFile)
    plan.errors.push_back("--winget describes one file: give --single-file too");
  plan.scope = zpk::ReadScopeSetting(ini);
  plan.entryName = ini.ReadString("General", "UninstallString", "");
  if (plan.entryName.empty()) plan.entryName = ini.ReadString("General", "Appname", "");
  if (options.SingleFile && options.SetupExe.empty())
    plan.errors.push_back("--single-file needs a setup program: none was found beside zpkbuild (build the Windows "
                          "tree, or give --setup-exe)");
  plan.identity = {.Product = ini.ReadString("General", "Appname", ""),
                   .Publisher = ini.ReadString("General", "Publisher", ""),
                   .Version = ini.ReadString("General", "DisplayVersion", ""),
                   .Copyright = ini.ReadString("General", "Copyright", ""),
                   .IconFile = ""};
  if (const std::string icon = ini.ReadString("General", "SetupIcon", ""); !icon.empty()) {
    plan.identity.IconFile = source_of("General", "SetupIcon", icon);
    std::string head;
    if (!plan.identity.IconFile.empty()) {
      zpk::File file;
      head.resize(4);
      if (!file.Open(plan.identity.IconFile, zpk::File::Mode::Read) || file.Read(head.data(), 4) != 4) head.clear();
    }
    if (!plan.identity.IconFile.empty() && head != std::string("\0\0\1\0", 4))
      error(lines.KeyLine("General", "SetupIcon"), "SetupIcon is not an icon file (.ico): " + plan.identity.IconFile);
  }
  // One file carries one volume.
  if (options.SingleFile && plan.volume_size != zpk::kMaxVolumeSize) {
    plan.notes.push_back(Where(script, lines.KeyLine("Build", "VolumeSize")) +
                         ": one file (--single-file) holds the package in one volume; the volume size is not used");
    plan.volume_size = zpk::kMaxVolumeSize;
  }

  // Start-up entries: the script first, then the texts and pictures.
  plan.startup.push_back({"Setup.idx", "setup.zpk", "", nullptr, 0});
  const std::pair<const char*, const char*> kStartup[] = {
      {"Readme", "//README"}, {"License", "//LICENSE"}, {"Billboard", "//BILLBOARD"}, {"Logo", "//BACKLOGO"}};
  for (const auto& [key, name] : kStartup) {
    const std::string relative = ini.ReadString("Build", key, "");
    if (relative.empty()) continue;
    const std::string source = source_of("Build", key, relative);
    if (source.empty()) continue;
    plan.startup.push_back({"Setup.idx", name, source, nullptr, zpk::FileSizeOf(source)});
    // What the setup makes of a text it shows: said, so that a licence in
    // a code page is no surprise on another system.
    if (std::string_view(key) == "Readme" || std::string_view(key) == "License") {
      const std::string bytes = zpk::ReadWholeFile(source);
      const std::string where = Where(script, lines.KeyLine("Build", key)) + ": " + relative;
      if (zpk::HasUtf8Bom(bytes) || zpk::IsAscii(bytes)) continue;
      plan.notes.push_back(where + (zpk::IsValidUtf8(bytes)
                                        ? ": UTF-8 without the mark; the setup shows it as UTF-8"
                                        : ": no UTF-8; the setup shows it in the user's ANSI code page, right only "
                                          "where that is the one it was written in (save it as UTF-8)"));
    }
  }
  plan.startup[0].size = static_cast<int64_t>(plan.text.size());

  // They must lie in the first volume: measured before any volume is written.
  if (plan.errors.empty()) {
    int64_t packed_startup = 0;
    for (const Planned& p : plan.startup)
      packed_startup += PackedSize(p.source.empty() ? plan.text : zpk::ReadWholeFile(p.source), plan.level, plan.method);
    if (packed_startup > plan.volume_size)
      error(options.VolumeSize < 0 ? lines.KeyLine("Build", "VolumeSize") : 0,
            zpk::Format("the start-up entries (script, readme, licence, pictures) pack into %lld bytes, more than "
                        "the %lld bytes of the first volume; the setup reads them before it can ask for a disk",
                        static_cast<long long>(packed_startup), static_cast<long long>(plan.volume_size)));
  }
  // In the order of the script's lines.
  const auto line_of = [&](const std::string& message) -> size_t {
    if (message.size() <= script.size() + 1 || message.compare(0, script.size(), script) != 0 ||
        message[script.size()] != ':')
      return 0;
    return static_cast<size_t>(std::strtoul(message.c_str() + script.size() + 1, nullptr, 10));
  };
  for (auto* list : {&plan.errors, &plan.warnings, &plan.notes})
    std::stable_sort(list->begin(), list->end(),
                     [&](const std::string& a, const std::string& b) { return line_of(a) < line_of(b); });
  return plan;
}

// The work folder inside the output folder; removed again unless the build
// got to its end, and with it an output folder that the build created.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& out) : out_(out) {
    const fs::path native = FsPath(zpk::NativePath(out));
    std::error_code error;
    for (fs::path p = fs::absolute(native, error).lexically_normal(); !p.empty() && !fs::exists(p, error);
         p = p.parent_path()) {
      created_ = p;
      if (p == p.parent_path()) break;
    }
    fs::create_directories(native, error);
    if (error || !fs::is_directory(native))
      throw BuildError(zpk::NativePath(out) +
                       ": cannot create the output folder: " + (error ? error.message() : SystemReason(ENOTDIR)));
    path_ = zpk::VolumePath(out, "~zpkbuild.work");
    zpk::RemoveTree(path_);
    if (!fs::create_directory(FsPath(zpk::NativePath(path_)), error)) {
      const std::string reason = error ? error.message() : SystemReason(EEXIST);
      Abandon();
      throw BuildError(zpk::NativePath(out) + ": cannot write into the output folder: " + reason);
    }
  }
  ~WorkFolder() {
    if (!done_) Abandon();
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& Path() const { return path_; }
  void Done() {
    zpk::RemoveTree(path_);
    done_ = true;
  }

 private:
  void Abandon() {
    if (!path_.empty()) zpk::RemoveTree(path_);
    if (!created_.empty()) {
      std::error_code ignored;
      fs::remove_all(created_, ignored);
    }
  }
  std::string out_;
  std::string path_;
  fs::path created_;  // the outermost folder the build created, if any
  bool done_ = false;
};

}  // namespace

std::string ScramblePassword(const std::string& plain) {
  std::string scrambled = plain;
  for (char& c : scrambled) c = static_cast<char>(static_cast<unsigned char>(c) ^ 0x96);
  return scrambled;
}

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

CheckResult CheckScript(const BuildOptions& options) {
  Plan plan = MakePlan(options);
  return {std::move(plan.errors), std::move(plan.warnings), std::move(plan.notes)};
}

// The start-up entries each on their own (the setup reads them before
// anything else); an LZMA package's data in solid blocks: the files of one
// component that follow each other, up to kSolidBlockSize together. A
// package over several volumes keeps a stream per file: a block that ran
// on to the next disk would want its first disk back for each of its files.
std::vector<Unit> PackingUnits(const Plan& plan) {
  std::vector<Unit> units;
  for (const Planned& p : plan.startup) units.push_back({{&p}, p.size});
  const bool solid = plan.method == zpk::Compression::Lzma && plan.level > 0 && plan.volume_size == zpk::kMaxVolumeSize;
  for (size_t i = 0; i < plan.data.size();) {
    const Planned& first = plan.data[i];
    if (!solid || first.size >= kSolidBlockSize) {
      units.push_back({{&first}, first.size});
      ++i;
      continue;
    }
    // The component's files from here up to one too large for a block,
    // shared out into blocks of about the same size: they are packed on
    // several threads at once, and a build waits for the largest.
    size_t end = i;
    int64_t sum = 0;
    while (end < plan.data.size() && plan.data[end].component == first.component &&
           plan.data[end].size < kSolidBlockSize)
      sum += plan.data[end++].size;
    const int64_t blocks = (sum + kSolidBlockSize - 1) / kSolidBlockSize;
    const int64_t share = std::max<int64_t>(1, (sum + blocks - 1) / std::max<int64_t>(blocks, 1));
    for (const size_t start = i; i < end; ++i) {
      const Planned& p = plan.data[i];
      if (i > start && units.back().size < share && units.back().size + p.size <= kSolidBlockSize) {
        units.back().entries.push_back(&p);
        units.back().size += p.size;
      } else {
        units.push_back({{&p}, p.size});
      }
    }
  }
  return units;
}

BuildResult BuildPackage(const BuildOptions& options) {
  Plan plan = MakePlan(options);
  if (!plan.errors.empty() || (options.Strict && !plan.warnings.empty()))
    throw ScriptErrors(std::move(plan.errors), std::move(plan.warnings));
  const std::string& script = options.Script;
  plan.startup[0].bytes = &plan.text;
  BuildResult result;
  result.Warnings = plan.warnings;
  result.Notes = plan.notes;

  const std::string out = options.OutDir.empty() ? std::string(".") : options.OutDir;
  WorkFolder work(out);

  // Every entry in the package's order: the start-up ones, then the data,
  // an LZMA package's in solid blocks.
  const std::vector<Unit> order = PackingUnits(plan);
  int64_t total = 0, done = 0;
  for (const Unit& u : order) total += u.size;
  // Turns a failure at an entry into the message that names it.
  const auto at_entry = [&](const Planned& p, const auto& step) {
    try {
      return step();
    } catch (const zpk::EFOpenError& e) {
      throw BuildError(p.source + ": cannot be read: " + ReadReason(e));
    } catch (const zpk::Exception& e) {
      throw BuildError((p.bytes ? script : p.source) + ": " + e.Message());
    }
  };
  // Progress counts the source bytes read; with several jobs it is called
  // from the packing threads, one call at a time.
  std::mutex progress_mutex;
  int64_t read_total = 0;
  const auto pack = [&](const Unit& u, zpk::PackedEntry::Spooling spooling, const std::atomic<bool>* stopping) {
    const Planned& p = *u.entries.front();
    if (options.Progress) {
      std::lock_guard<std::mutex> lock(progress_mutex);
      options.Progress(read_total, total, p.name);
    }
    int64_t seen = 0;
    spooling.on_read = [&, seen](int64_t read) mutable {
      if (stopping && *stopping) throw StopPacking();
      if (!options.Progress) return;
      std::lock_guard<std::mutex> lock(progress_mutex);
      read_total += read - seen;
      seen = read;
      options.Progress(read_total, total, p.name);
    };
    if (u.Block()) {
      std::vector<std::string> paths;
      for (const Planned* e : u.entries) paths.push_back(e->source);
      return at_entry(p, [&] { return zpk::PackedEntry::FromFiles(paths, plan.level, spooling, plan.method); });
    }
    return at_entry(p, [&] {
      return p.bytes ? zpk::PackedEntry::FromBytes(*p.bytes, plan.level, spooling, plan.method)
                     : zpk::PackedEntry::FromFile(p.source, plan.level, spooling, plan.method);
    });
  };

  std::map<std::string, std::vector<std::pair<std::string, IndexEntry>>> indexes{{"Setup.idx", {}}, {"Data.idx", {}}};
  zpk::VolumeWriter volumes(work.Path(), plan.volume_size);
  const int jobs = static_cast<int>(std::min<size_t>(JobsFor(options), order.size()));
  // Declared after the work folder and the volumes: its threads end before
  // either is cleaned up.
  std::unique_ptr<EntryPacker> packer;
  if (jobs > 1) {
    // Each entry ahead holds at most its size or its share of memory, then it
    // waits in a work file; about 64 MB in all, and a limited number of open
    // files (a stored entry keeps its source open until it is written).
    const size_t memory = std::clamp<size_t>(kParallelSpoolMemory / (2 * static_cast<size_t>(jobs)), 1 << 20, 16 << 20);
    std::vector<int64_t> held;
    for (const Unit& u : order) held.push_back(std::min<int64_t>(u.size, static_cast<int64_t>(memory)));
    const size_t max_ahead = std::max<size_t>(static_cast<size_t>(jobs) + 1, std::min<size_t>(8 * jobs, 128));
    packer = std::make_unique<EntryPacker>(
        std::move(held), jobs, max_ahead, static_cast<int64_t>(kParallelSpoolMemory),
        [&, memory](size_t i, const std::atomic<bool>& stopping) {
          const std::string spool = zpk::VolumePath(work.Path(), "~zpkbuild." + std::to_string(i) + ".spool");
          return pack(order[i], {spool, memory, nullptr, true}, &stopping);
        });
  }
  IndexEntry last_startup;
  for (size_t i = 0; i < order.size(); ++i) {
    const Unit& u = order[i];
    const Planned& p = *u.entries.front();
    const std::unique_ptr<zpk::PackedEntry> packed =
        packer ? packer->Take(i) : pack(u, volumes.DefaultSpooling(), nullptr);
    const IndexEntry entry = at_entry(p, [&] { return volumes.Place(*packed); });
    if (i < plan.startup.size()) last_startup = entry;
    if (u.Block()) {
      const std::vector<IndexEntry> entries = packed->BlockEntries(entry);
      for (size_t j = 0; j < u.entries.size(); ++j) indexes[p.index].emplace_back(u.entries[j]->name, entries[j]);
      ++result.Blocks;
    } else {
      indexes[p.index].emplace_back(p.name, entry);
    }
    done += u.size;
    result.UnpackedBytes += u.size;
    result.PackedBytes += entry.PackedSize;
    // Measured before packing; checked again on what was packed.
    if (i + 1 == plan.startup.size() && (last_startup.Volume != zpk::kFirstVolumeName ||
                                         last_startup.Offset + int64_t{last_startup.PackedSize} > plan.volume_size))
      throw BuildError(script + ": the start-up entries (script, readme, licence, pictures) need more than the " +
                       "first volume's " + std::to_string(plan.volume_size) +
                       " bytes; the setup reads them before it can ask for a disk");
  }
  packer.reset();
  if (options.Progress) options.Progress(done, total, "");
  try {
    volumes.Finish();
  } catch (const zpk::Exception& e) {
    throw BuildError(zpk::NativePath(out) + ": " + e.Message());
  }
  for (auto& [name, entries] : indexes) {
    const std::string path = zpk::VolumePath(work.Path(), name);
    try {
      zpk::WriteIndexFile(path, entries);
    } catch (const zpk::Exception& e) {
      throw BuildError(zpk::NativePath(zpk::VolumePath(out, name)) + ": " + e.Message());
    }
    // Every name must find its own line under the setup's lookup rule.
    const zpk::PackageIndex written(zpk::ReadWholeFile(path));
    for (const auto& [entry_name, entry] : entries) {
      const size_t found = written.Find(entry_name);
      if (found == zpk::PackageIndex::kNotFound || written.Line(found) != zpk::FormatIndexLine(entry_name, entry))
        throw BuildError(script + ": entry '" + entry_name + "' would not be found under its own name in " + name +
                         (found == zpk::PackageIndex::kNotFound
                              ? std::string(" (no line matches)")
                              : " (the lookup finds line " + std::to_string(found + 1) + ")"));
    }
  }

  // Everything is sound: the new files replace the old package.
  std::vector<std::string> files = volumes.Volumes();
  files.push_back("Data.idx");
  files.push_back("Setup.idx");
  zpk::ReleaseVolumes();  // a volume this process read from stays open otherwise, and could not be replaced
  if (options.SingleFile) {
    if (volumes.Volumes().size() != 1)
      throw BuildError(script + ": one file holds a package of one volume, at most " +
                       std::to_string(zpk::kMaxVolumeSize) + " bytes packed");
    result.SetupProgram = WriteSingleFile(options.SetupExe, plan.identity, work.Path(), options.SignCommand);
    files = {result.SetupProgram};
  } else if (!options.SetupExe.empty()) {
    WriteFolderSetup(options.SetupExe, plan.identity, work.Path(), files, options.SignCommand);
    result.SetupProgram = "setup.exe";
    files.push_back(result.SetupProgram);
  }
  for (const std::string& name : files)
    if (!zpk::RenameFileTo(zpk::VolumePath(work.Path(), name), zpk::VolumePath(out, name)))
      throw BuildError(zpk::NativePath(zpk::VolumePath(out, name)) + ": cannot be replaced: " + SystemReason(errno));
  // Volumes of an earlier, larger build would only confuse (one file leaves
  // a folder package beside it as it is).
  for (std::string stale = zpk::NextVolumePath(zpk::VolumePath(out, volumes.Volumes().back()));
       !options.SingleFile && zpk::FileExists(stale);
       stale = zpk::NextVolumePath(stale))
    zpk::DeleteFileAt(stale);
  work.Done();
  if (!options.WingetManifest.empty())
    WriteWingetManifest(options.WingetManifest,
                        {plan.identity, plan.entryName, zpk::VolumePath(out, result.SetupProgram), options.WingetUrl,
                         plan.scope});

  result.Volumes = volumes.Volumes();
  result.SetupEntries = static_cast<int>(plan.startup.size());
  result.DataEntries = static_cast<int>(plan.data.size());
  return result;
}

}  // namespace zpkbuild
