// zpkbuild: builds, lists, verifies and extracts setup packages.
// Exit codes: 0 success, 1 bad usage, 2 a package or input error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/numbers.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/package_tool.h"

#if defined(_WIN32)
#include <io.h>
#define ZPK_ISATTY _isatty
#define ZPK_FILENO _fileno
#else
#include <unistd.h>
#define ZPK_ISATTY isatty
#define ZPK_FILENO fileno
#endif

namespace {

constexpr int kOk = 0, kUsage = 1, kFailed = 2;

const char* const kMainHelp =
    "usage: zpkbuild COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  build SCRIPT    pack a setup script and its files into a package\n"
    "  list DIR        show the entries of a package's indexes\n"
    "  verify DIR      extract and check every entry of a package\n"
    "  extract DIR     take entries out of a package\n"
    "\n"
    "'zpkbuild COMMAND --help' tells more. Exit codes: 0 success, 1 bad usage,\n"
    "2 a package or input error.\n";

const char* const kBuildHelp =
    "usage: zpkbuild build SCRIPT [-o OUTDIR] [--volume-size BYTES|floppy|cd] [--level 0-9] [--fix-sizes]\n"
    "\n"
    "Writes Setup.idx, Data.idx, Setup.zyz and further volumes (Setup.z01, ...)\n"
    "into OUTDIR (default: the current folder).\n"
    "\n"
    "  Setup.idx  the script as \"setup.zpk\"; \"//README\", \"//LICENSE\", \"//BILLBOARD\",\n"
    "             \"//BACKLOGO\" from [Build] Readme, License, Billboard, Logo\n"
    "  Data.idx   every file entry of every component section, under the\n"
    "             key's first field; the source is the key's second field, or\n"
    "             the first field without its leading %variable%\\\n"
    "\n"
    "Paths are relative to the script's folder. [Build] VolumeSize and Level\n"
    "give defaults; the options win (floppy = 1457664, cd = 681574400 bytes;\n"
    "without either, one volume). --fix-sizes writes each component's true\n"
    "Size (the sum of its files' sizes) into the packed copy of the script.\n";

const char* const kListHelp =
    "usage: zpkbuild list DIR [--index Setup.idx|Data.idx]\n"
    "\n"
    "Shows index, name, volume, offset, packed and unpacked size of every entry.\n";

const char* const kVerifyHelp =
    "usage: zpkbuild verify DIR\n"
    "\n"
    "Extracts every entry of Setup.idx and Data.idx the way the setup does and\n"
    "checks it, and that every name finds its own index line. Exit 0 only when\n"
    "every entry is sound.\n";

const char* const kExtractHelp =
    "usage: zpkbuild extract DIR [--index Setup.idx|Data.idx] NAME --to FILE\n"
    "       zpkbuild extract DIR [--index Setup.idx|Data.idx] -o OUTDIR\n"
    "\n"
    "Takes one entry (to FILE) or every entry (into OUTDIR, by name:\n"
    "\"%appfolder%\\bin\\a.exe\" becomes OUTDIR/appfolder/bin/a.exe) out of the package.\n"
    "Without --index, NAME is looked up in Setup.idx when it is \"setup.zpk\" or\n"
    "begins with \"//\", else in Data.idx; -o takes both indexes. An existing\n"
    "file is not replaced.\n";

int Usage(const char* help, const std::string& problem) {
  std::fprintf(stderr, "zpkbuild: %s\n%s", problem.c_str(), help);
  return kUsage;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// Shows "done/total" on standard error when it is a terminal, at most ten
// times a second.
class Progress {
 public:
  Progress() : enabled_(ZPK_ISATTY(ZPK_FILENO(stderr)) != 0) {}
  ~Progress() { Clear(); }
  void Show(int64_t done, int64_t total, const std::string& what) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    std::fprintf(stderr, "\r%3d%% %-60.60s", percent, what.c_str());
    std::fflush(stderr);
    shown_ = true;
  }
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r%-66s\r", "");
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

int Build(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kBuildHelp, stdout), kOk;
  zpkbuild::BuildOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "-o" && has_value) {
      options.OutDir = args[++i];
    } else if (a == "--volume-size" && has_value) {
      try {
        options.VolumeSize = zpkbuild::ParseVolumeSize(args[++i]);
      } catch (const zpk::Exception& e) {
        return Usage(kBuildHelp, e.Message());
      }
    } else if (a == "--level" && has_value) {
      int32_t level = -1;
      if (!zpk::TryStrToInt(args[++i], level) || level < 0 || level > 9)
        return Usage(kBuildHelp, "--level takes 0 to 9");
      options.Level = level;
    } else if (a == "--fix-sizes") {
      options.FixSizes = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage(kBuildHelp, "unknown or incomplete option " + a);
    } else if (options.Script.empty()) {
      options.Script = a;
    } else {
      return Usage(kBuildHelp, "one script only");
    }
  }
  if (options.Script.empty()) return Usage(kBuildHelp, "no script given");
  Progress progress;
  options.Progress = [&](int64_t done, int64_t total, const std::string& entry) { progress.Show(done, total, entry); };
  const zpkbuild::BuildResult result = zpkbuild::BuildPackage(options);
  progress.Clear();
  for (const std::string& w : result.Warnings) std::fprintf(stderr, "zpkbuild: warning: %s\n", w.c_str());
  std::string volumes;
  for (const std::string& v : result.Volumes) volumes += (volumes.empty() ? "" : ", ") + v;
  std::printf("%d start-up and %d data entries, %lld bytes packed into %lld: %s\n", result.SetupEntries,
              result.DataEntries, static_cast<long long>(result.UnpackedBytes),
              static_cast<long long>(result.PackedBytes), volumes.c_str());
  return kOk;
}

int List(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kListHelp, stdout), kOk;
  std::string dir, index;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--index" && i + 1 < args.size()) {
      index = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      return Usage(kListHelp, "unknown or incomplete option " + args[i]);
    } else if (dir.empty()) {
      dir = args[i];
    } else {
      return Usage(kListHelp, "one folder only");
    }
  }
  if (dir.empty()) return Usage(kListHelp, "no package folder given");
  std::printf("%-9s %-12s %10s %10s %10s  %s\n", "index", "volume", "offset", "packed", "unpacked", "name");
  for (const zpkbuild::ListedEntry& e : zpkbuild::ListPackage(dir, index))
    std::printf("%-9s %-12s %10d %10d %10d  %s\n", e.Index.c_str(), e.Entry.Volume.c_str(), e.Entry.Offset,
                e.Entry.PackedSize, e.Entry.UnpackedSize, e.Name.c_str());
  return kOk;
}

int Verify(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kVerifyHelp, stdout), kOk;
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Usage(kVerifyHelp, "give one package folder");
  Progress progress;
  const std::vector<std::string> problems = zpkbuild::VerifyPackage(args[0], [&](size_t done, size_t total) {
    progress.Show(static_cast<int64_t>(done), static_cast<int64_t>(total), "verifying");
  });
  progress.Clear();
  for (const std::string& p : problems) std::fprintf(stderr, "zpkbuild: %s\n", p.c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "zpkbuild: %s: %zu problem(s)\n", args[0].c_str(), problems.size());
    return kFailed;
  }
  std::printf("%s: every entry is sound (%zu)\n", args[0].c_str(), zpkbuild::ListPackage(args[0]).size());
  return kOk;
}

int Extract(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kExtractHelp, stdout), kOk;
  std::string dir, index, name, to, outdir;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--index" && has_value) {
      index = args[++i];
    } else if (a == "--to" && has_value) {
      to = args[++i];
    } else if (a == "-o" && has_value) {
      outdir = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage(kExtractHelp, "unknown or incomplete option " + a);
    } else if (dir.empty()) {
      dir = a;
    } else if (name.empty()) {
      name = a;
    } else {
      return Usage(kExtractHelp, "too many arguments");
    }
  }
  if (dir.empty()) return Usage(kExtractHelp, "no package folder given");
  if (!index.empty() && index != "Setup.idx" && index != "Data.idx")
    return Usage(kExtractHelp, "--index takes Setup.idx or Data.idx");
  if (!name.empty() && !to.empty() && outdir.empty()) {
    zpkbuild::ExtractEntry(dir, index.empty() ? zpkbuild::DefaultIndexFor(name) : index, name, to);
    return kOk;
  }
  if (name.empty() && to.empty() && !outdir.empty()) {
    size_t count = 0;
    for (const zpkbuild::ListedEntry& e : zpkbuild::ListPackage(dir, index)) {
      zpkbuild::ExtractEntry(dir, e.Index, e.Name, outdir + "/" + zpkbuild::OutputPathFor(e.Name));
      ++count;
    }
    std::printf("%zu entries extracted into %s\n", count, outdir.c_str());
    return kOk;
  }
  return Usage(kExtractHelp, "give NAME --to FILE, or -o OUTDIR");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (all.empty()) return Usage(kMainHelp, "no command given");
  const std::string command = all[0];
  const std::vector<std::string> args(all.begin() + 1, all.end());
  try {
    if (command == "--help" || command == "-h" || command == "help") return std::fputs(kMainHelp, stdout), kOk;
    if (command == "build") return Build(args);
    if (command == "list") return List(args);
    if (command == "verify") return Verify(args);
    if (command == "extract") return Extract(args);
  } catch (const zpk::Exception& e) {
    std::fprintf(stderr, "zpkbuild: %s\n", e.Message().c_str());
    return kFailed;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zpkbuild: %s\n", e.what());
    return kFailed;
  }
  return Usage(kMainHelp, "unknown command " + command);
}
