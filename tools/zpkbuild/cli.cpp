// zpkbuild's command line: builds, checks, lists, verifies and extracts
// setup packages. Exit codes: 0 success, 1 bad usage, 2 a package or input
// error.
#include "zpkbuild/cli.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "package/archive.h"
#include "zpkbuild/builder.h"
#include "zpkbuild/package_tool.h"
#include "zpkbuild/script_check.h"
#include "zpkbuild/setup_program.h"

#if defined(_WIN32)
#include <io.h>
#define ZPK_ISATTY _isatty
#define ZPK_FILENO _fileno
#else
#include <unistd.h>
#define ZPK_ISATTY isatty
#define ZPK_FILENO fileno
#endif

namespace zpkbuild {

namespace {

constexpr const char* kVersion = "zpkbuild 1.0";

// Where the command's output and messages go (tests give files).
FILE* g_out = stdout;
// RunCommandLine reassigns both at the start of every call, so each helper below writes to the
// streams of the command line being run without taking them as parameters.
FILE* g_err = stderr;

// Usage is the only source of kUsage; kFailed comes from failed checks, builds and verifications,
// and from any exception that RunCommandLine catches.
constexpr int kOk = 0, kUsage = 1, kFailed = 2;

// Printed to g_out when help is asked for, and to g_err after the problem line when RunCommandLine
// gets no command or an unknown one.
const char* const kMainHelp =
    "usage: zpkbuild COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  build SCRIPT    pack a setup script and its files into a package\n"
    "  check SCRIPT    check a setup script and its files without building\n"
    "  list DIR        show the entries of a package's indexes\n"
    "  verify DIR      extract and check every entry of a package\n"
    "  extract DIR     take entries out of a package\n"
    "  keys            print the table of the script keys the setup reads (Markdown)\n"
    "\n"
    "'zpkbuild COMMAND --help' tells more; --version shows the version.\n"
    "Exit codes: 0 success, 1 bad usage,\n"
    "2 a package or input error.\n";

const char* const kBuildHelp =
    "usage: zpkbuild build SCRIPT [-o OUTDIR] [--volume-size BYTES|floppy|cd] [--level 0-9]\n"
    "                      [--compression zlib|lzma] [--fix-sizes] [--password TEXT] [--strict] [--setup-exe FILE]\n"
    "                      [--single-file] [--sign-command CMD] [--winget FILE [--winget-url URL]]\n"
    "                      [--codepage N] [--jobs N]\n"
    "\n"
    "Checks the script as 'zpkbuild check' does, then writes Setup.idx, Data.idx,\n"
    "Setup.zyz and further volumes (Setup.z01, ...) into OUTDIR (default: the\n"
    "current folder). The package is built beside and replaces the old one only\n"
    "when everything succeeded: a failed build leaves OUTDIR as it was.\n"
    "\n"
    "  Setup.idx  the script as \"setup.zpk\"; \"//README\", \"//LICENSE\", \"//BILLBOARD\",\n"
    "             \"//BACKLOGO\" from [Build] Readme, License, Billboard, Logo\n"
    "  Data.idx   every file entry of every component section, under the\n"
    "             key's first field; the source is the key's second field, or\n"
    "             the first field without its leading %variable%\\\n"
    "\n"
    "Paths are relative to the script's folder. [Build] VolumeSize, Level and\n"
    "Compression give defaults; the options win (floppy = 1457664, cd = 681574400 bytes;\n"
    "without either, one volume). A component without Size gets its true Size\n"
    "(the sum of its files' sizes) in the packed copy of the script; --fix-sizes\n"
    "sets it there for every component whose Size differs. Each is a note, not a\n"
    "warning.\n"
    "--compression lzma packs entries with LZMA: a smaller package (a third\n"
    "smaller for program code), several times the build time; zlib is the default.\n"
    "--password (or [Build] Password) gives the setup password in plain text; the\n"
    "packed script holds it scrambled. --strict makes warnings errors.\n"
    "The setup program built with zpkbuild (--version names it) goes into OUTDIR\n"
    "as setup.exe; --setup-exe FILE takes another. It is stamped with the\n"
    "product's icon ([General] SetupIcon, an .ico file) and version information\n"
    "(Appname, Publisher, DisplayVersion, Copyright), and with the SHA-256 of\n"
    "each package file: the setup refuses a volume that was changed, cut short\n"
    "or comes from another build before it writes anything.\n"
    "--single-file writes one Setup-<product>-<version>.exe that carries the\n"
    "package instead (one volume), and nothing else.\n"
    "--sign-command CMD signs each program written: CMD is run by the shell with\n"
    "{file} replaced by the file to sign in place (see the guide for a line for\n"
    "osslsigncode). With --single-file the uninstaller it installs is signed too.\n"
    "--winget FILE (with --single-file) writes the installer manifest that the\n"
    "common Windows package manager takes: silent and logging switches, what each\n"
    "exit code means, scope, the uninstall entry's name, publisher and version,\n"
    "and the file's SHA-256; --winget-url gives its download address.\n"
    "--jobs N compresses entries on N threads (default: one per core; 1 to 256);\n"
    "the package is the same, byte for byte, whatever N is.\n";

const char* const kCheckHelp =
    "usage: zpkbuild check SCRIPT [--volume-size BYTES|floppy|cd] [--level 0-9] [--password TEXT] [--strict]\n"
    "                      [--fix-sizes] [--codepage N]\n"
    "\n"
    "Checks the script and its files as 'zpkbuild build' does first, and writes\n"
    "nothing. Errors (exit 2) are what cannot work; warnings are legal but\n"
    "suspicious, each with the script line and what to do. --strict makes\n"
    "warnings errors (for CI). Notes say what a build would set on its own:\n"
    "the Size of a component without one, and with --fix-sizes every Size that\n"
    "is not the sum of its files.\n";

const char* const kKeysHelp =
    "usage: zpkbuild keys\n"
    "\n"
    "Prints the table of the script's sections and keys that the setup reads,\n"
    "with each key's type, what the setup takes when it is missing and which\n"
    "path variables it replaces in it (Markdown, as the author's guide shows it).\n";

// How build and check read the script, for both helps.
const char* const kEncodingHelp =
    "The script is read as UTF-8 when it begins with the UTF-8 byte-order mark\n"
    "or its bytes are valid UTF-8, else in the ANSI code page --codepage N\n"
    "(default 1252; 1250 Central European, 1251 Cyrillic, 932 Japanese, ...).\n"
    "The packed script is UTF-8 with the mark when it holds any character beyond\n"
    "ASCII, and its file names in Data.idx are then UTF-8; a script of ASCII\n"
    "alone is packed as it is. Source files are found by their UTF-8 names.\n";

const char* const kListHelp =
    "usage: zpkbuild list DIR [--index FILE]\n"
    "\n"
    "Shows every entry of Setup.idx and Data.idx, or of the one index file FILE\n"
    "in DIR, one line each with these columns: index, volume, offset, packed\n"
    "size, unpacked size, method (zlib, lzma, or solid for an entry of an LZMA\n"
    "solid block, whose volume, offset and packed size are the block's; a stored\n"
    "entry counts as zlib), name. Lines written with any separator character\n"
    "between name and volume are read, as the setup reads them.\n";

const char* const kVerifyHelp =
    "usage: zpkbuild verify DIR\n"
    "\n"
    "Extracts every entry of Setup.idx and Data.idx the way the setup does and\n"
    "checks it, and that every name finds its own index line. Exit 0 only when\n"
    "every entry is sound.\n";

const char* const kExtractHelp =
    "usage: zpkbuild extract DIR [--index FILE] NAME --to FILE\n"
    "       zpkbuild extract DIR [--index FILE] -o OUTDIR\n"
    "\n"
    "Takes one entry (to FILE) or every entry (into OUTDIR, by name:\n"
    "\"%appfolder%\\bin\\a.exe\" becomes OUTDIR/appfolder/bin/a.exe) out of the package.\n"
    "Without --index, NAME is looked up in Setup.idx when it is \"setup.zpk\" or\n"
    "begins with \"//\", else in Data.idx; -o takes both indexes. An existing\n"
    "file is not replaced.\n";

// A command's help with the part that several commands share.
std::string HelpOf(const char* help) { return std::string(help) + "\n" + kEncodingHelp; }

// Writes the problem and then the whole help to g_err and returns exit code 1; for example
// 'zpkbuild list' gives 'zpkbuild: no package folder given' followed by kListHelp.
int Usage(const char* help, const std::string& problem) {
  std::fprintf(g_err, "zpkbuild: %s\n%s", problem.c_str(), help);
  return kUsage;
}

// Looks at every argument, values included, and the commands call it before parsing, so 'build
// a.ini --password --help' prints the build help rather than taking '--help' as the password.
bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// Shows "done/total" on standard error when it is a terminal, at most ten
// times a second.
class Progress {
 public:
  // Decided once per object from the g_err of this command line, so output to a file or pipe shows
  // no progress at all.
  Progress() : enabled_(ZPK_ISATTY(ZPK_FILENO(g_err)) != 0) {}
  ~Progress() { Clear(); }
  void Show(int64_t done, int64_t total, const std::string& what) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // Calls within 100 ms of the last drawn one are skipped, except when done has reached total,
    // so the final 100% is always drawn.
    if (done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    // Integer percentage: done 3 of total 8 gives 300/8 = 37; a total of zero or less shows 100
    // instead of dividing by zero.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    // The carriage return redraws on the same line, and the name is padded and cut to exactly 60
    // columns so a shorter name fully covers a longer earlier one.
    std::fprintf(g_err, "\r%3d%% %-60.60s", percent, what.c_str());
    std::fflush(g_err);
    shown_ = true;
  }
  void Clear() {
    // Blanks the 65 columns that Show writes (5 for the percentage, 60 for the name) and returns
    // to the start of the line, so the next message begins on a clean line; nothing is written
    // when Show never printed.
    if (shown_) std::fprintf(g_err, "\r%-66s\r", "");
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// The options of build and check; an empty text when they are sound, else
// what is wrong.
std::string ParseBuildOptions(const std::vector<std::string>& args, bool building, BuildOptions& options) {
  // Each option that takes a value consumes the next argument through ++i; arguments are handled
  // in the order given, and a repeated option overwrites the earlier value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option given last, without its value, fails every branch that needs has_value and ends in
    // the unknown or incomplete option message.
    const bool has_value = i + 1 < args.size();
    // Options that only build knows also need building, so check rejects them the same way: 'check
    // a.ini -o out' gives 'unknown or incomplete option -o'.
    if (a == "-o" && has_value && building) {
      options.OutDir = args[++i];
    } else if (a == "--volume-size" && has_value) {
      try {
        // The message of the exception that ParseVolumeSize throws for a text it rejects becomes
        // the usage problem.
        options.VolumeSize = ParseVolumeSize(args[++i]);
      } catch (const zpk::Exception& e) {
        return e.Message();
      }
    } else if (a == "--level" && has_value) {
      int32_t level = -1;
      if (!zpk::TryStrToInt(args[++i], level) || level < 0 || level > 9) return "--level takes 0 to 9";
      options.Level = level;
    } else if (a == "--compression" && has_value) {
      options.Compression = args[++i];
      if (options.Compression != "zlib" && options.Compression != "lzma") return "--compression takes zlib or lzma";
    } else if (a == "--setup-exe" && has_value && building) {
      options.SetupExe = args[++i];
    } else if (a == "--winget" && has_value && building) {
      options.WingetManifest = args[++i];
    } else if (a == "--winget-url" && has_value && building) {
      options.WingetUrl = args[++i];
      if (options.WingetUrl.rfind("https://", 0) != 0 && options.WingetUrl.rfind("http://", 0) != 0)
        return "--winget-url takes an http:// or https:// address";
    } else if (a == "--single-file" && building) {
      options.SingleFile = true;
    } else if (a == "--sign-command" && has_value && building) {
      options.SignCommand = args[++i];
      if (options.SignCommand.find("{file}") == std::string::npos)
        return "--sign-command must name {file}, the file to sign in place";
    } else if (a == "--jobs" && has_value && building) {
      int32_t jobs = 0;
      if (!zpk::TryStrToInt(args[++i], jobs) || jobs < 1 || jobs > 256) return "--jobs takes 1 to 256";
      options.Jobs = jobs;
    } else if (a == "--fix-sizes") {
      options.FixSizes = true;
    } else if (a == "--codepage" && has_value) {
      int32_t codepage = 0;
      if (!zpk::TryStrToInt(args[++i], codepage) || codepage <= 0 || codepage > 65535)
        return "--codepage takes a code page number, such as 1252 or 1251";
      options.CodePage = static_cast<uint32_t>(codepage);
    } else if (a == "--strict") {
      options.Strict = true;
    } else if (a == "--password" && has_value) {
      // HasPassword records that the option was given, so an empty TEXT still counts as a password
      // given.
      options.HasPassword = true;
      options.Password = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return "unknown or incomplete option " + a;
    } else if (options.Script.empty()) {
      options.Script = a;
    } else {
      return "one script only";
    }
  }
  return options.Script.empty() ? "no script given" : "";
}

void PrintNotes(const std::vector<std::string>& notes) {
  for (const std::string& n : notes) std::fprintf(g_err, "zpkbuild: note: %s\n", n.c_str());
}

void PrintFindings(const std::vector<std::string>& errors, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) std::fprintf(g_err, "zpkbuild: warning: %s\n", w.c_str());
  for (const std::string& e : errors) std::fprintf(g_err, "zpkbuild: error: %s\n", e.c_str());
}

// The closing line of a check that failed: exit code 2.
int Failed(const BuildOptions& options, size_t errors, size_t warnings) {
  // For example 'zpkbuild: a.ini: 0 error(s), 2 warning(s) (--strict: warnings count as errors)';
  // the suffix appears only under --strict with at least one warning, which explains a failure
  // with no errors.
  std::fprintf(g_err, "zpkbuild: %s: %zu error(s), %zu warning(s)%s\n", options.Script.c_str(), errors, warnings,
               options.Strict && warnings ? " (--strict: warnings count as errors)" : "");
  return kFailed;
}

int Check(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(HelpOf(kCheckHelp).c_str(), g_out), kOk;
  BuildOptions options;
  if (const std::string problem = ParseBuildOptions(args, false, options); !problem.empty())
    return Usage(HelpOf(kCheckHelp).c_str(), problem);
  const CheckResult result = CheckScript(options);
  PrintNotes(result.Notes);
  PrintFindings(result.Errors, result.Warnings);
  // Fails on any error, or under --strict on any warning; notes never make a check fail.
  if (!result.Errors.empty() || (options.Strict && !result.Warnings.empty()))
    return Failed(options, result.Errors.size(), result.Warnings.size());
  std::fprintf(g_out, "%s: no errors, %zu warning(s)\n", options.Script.c_str(), result.Warnings.size());
  return kOk;
}

int Build(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(HelpOf(kBuildHelp).c_str(), g_out), kOk;
  BuildOptions options;
  if (const std::string problem = ParseBuildOptions(args, true, options); !problem.empty())
    return Usage(HelpOf(kBuildHelp).c_str(), problem);
  // Without --setup-exe, the setup program found beside zpkbuild is used; FindCarriedSetupExe may
  // return an empty text, which the note at the end reports.
  const bool carried = options.SetupExe.empty();
  if (carried) options.SetupExe = FindCarriedSetupExe();
  Progress progress;
  // The callback captures progress by reference, which holds because BuildPackage runs and returns
  // within this function.
  options.Progress = [&](int64_t done, int64_t total, const std::string& entry) { progress.Show(done, total, entry); };
  BuildResult result;
  try {
    result = BuildPackage(options);
  } catch (const ScriptErrors& e) {
    progress.Clear();
    PrintFindings(e.Errors, e.Warnings);
    return Failed(options, e.Errors.size(), e.Warnings.size());
  }
  progress.Clear();
  PrintNotes(result.Notes);
  for (const std::string& w : result.Warnings) std::fprintf(g_err, "zpkbuild: warning: %s\n", w.c_str());
  std::string volumes;
  // Joins the volume names with ', ' and no leading separator: two volumes A and B give 'A, B'.
  for (const std::string& v : result.Volumes) volumes += (volumes.empty() ? "" : ", ") + v;
  std::string program;
  // With --single-file the summary names the one program written; otherwise it mentions setup.exe
  // only when the result names a setup program.
  if (options.SingleFile)
    program = ", in one file: " + result.SetupProgram;
  else if (!result.SetupProgram.empty())
    program = ", with setup.exe";
  if (!result.SetupProgram.empty() && !options.SignCommand.empty()) program += " (signed)";
  // Mentioned only when solid blocks were made: 1 gives ' (1 solid block)', 3 gives ' (3 solid
  // blocks)'.
  const std::string blocks =
      result.Blocks == 0 ? std::string()
                         : zpk::Format(" (%d solid block%s)", result.Blocks, result.Blocks == 1 ? "" : "s");
  // The byte counts are cast to long long so that %lld matches whatever type int64_t is on the
  // platform.
  std::fprintf(g_out, "%d start-up and %d data entries%s, %lld bytes packed into %lld: %s%s\n", result.SetupEntries,
               result.DataEntries, blocks.c_str(), static_cast<long long>(result.UnpackedBytes),
               static_cast<long long>(result.PackedBytes), volumes.c_str(), program.c_str());
  // The note appears only when zpkbuild itself had to find the setup program and the build
  // produced none; a --setup-exe given on the command line never leads to it.
  if (carried && result.SetupProgram.empty())
    std::fprintf(g_err, "zpkbuild: note: no setup program was found beside zpkbuild (build the Windows tree, or give "
                        "--setup-exe): put a setup.exe beside the package yourself\n");
  return kOk;
}

// The builder's version and the setup program it ships packages with.
int Version() {
  const std::string setup = FindCarriedSetupExe();
  std::fprintf(g_out, "%s\nsetup program: %s\n", kVersion,
               setup.empty() ? "none found (build the Windows tree, or give --setup-exe)" : setup.c_str());
  return kOk;
}

int List(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kListHelp, g_out), kOk;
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
  // The header is written before ListPackage reads anything, so when ListPackage throws, the
  // header is already on g_out ahead of the error message.
  if (dir.empty()) return Usage(kListHelp, "no package folder given");
  std::fprintf(g_out, "%-9s %-12s %10s %10s %10s %-6s  %s\n", "index", "volume", "offset", "packed", "unpacked",
               "method", "name");
  // InBlock is tested first, so an entry in an LZMA solid block shows 'solid'; an entry of any
  // method other than LZMA shows 'zlib', stored ones included.
  for (const ListedEntry& e : ListPackage(dir, index))
    std::fprintf(g_out, "%-9s %-12s %10d %10d %10d %-6s  %s\n", e.Index.c_str(), e.Entry.Volume.c_str(), e.Entry.Offset,
                 e.Entry.PackedSize, e.Entry.UnpackedSize, e.Entry.InBlock                             ? "solid"
                 : e.Entry.Method == zpk::Compression::Lzma ? "lzma"
                                                            : "zlib",
                 e.Name.c_str());
  return kOk;
}

int Verify(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kVerifyHelp, g_out), kOk;
  // Exactly one argument, and it must not look like an option: 'verify' alone or 'verify a b' both
  // give the usage message.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return Usage(kVerifyHelp, "give one package folder");
  Progress progress;
  // VerifyPackage counts in size_t; the values are widened to int64_t for Progress, whose
  // percentage uses done*100/total.
  const std::vector<std::string> problems = VerifyPackage(args[0], [&](size_t done, size_t total) {
    progress.Show(static_cast<int64_t>(done), static_cast<int64_t>(total), "verifying");
  });
  progress.Clear();
  for (const std::string& p : problems) std::fprintf(g_err, "zpkbuild: %s\n", p.c_str());
  if (!problems.empty()) {
    std::fprintf(g_err, "zpkbuild: %s: %zu problem(s)\n", args[0].c_str(), problems.size());
    return kFailed;
  }
  std::fprintf(g_out, "%s: every entry is sound (%zu)\n", args[0].c_str(), ListPackage(args[0]).size());
  return kOk;
}

int Extract(const std::vector<std::string>& args) {
  if (WantsHelp(args)) return std::fputs(kExtractHelp, g_out), kOk;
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
  // One-entry mode needs NAME and --to and no -o; without --index, 'setup.zpk' or a name beginning
  // with '//' is sought in Setup.idx and any other name in Data.idx.
  if (!name.empty() && !to.empty() && outdir.empty()) {
    ExtractEntry(dir, index.empty() ? DefaultIndexFor(name) : index, name, to);
    return kOk;
  }
  // All-entries mode needs -o alone; NAME or --to given with it falls through to the usage message
  // below.
  if (name.empty() && to.empty() && !outdir.empty()) {
    size_t count = 0;
    const std::vector<ListedEntry> entries = ListPackage(dir, index);
    // Entries are extracted sorted by index, volume, offset and block start, the order of their
    // bytes, rather than in the order of the index lines.
    for (const size_t i : InPackageOrder(entries)) {
      const ListedEntry& e = entries[i];
      // OutputPathFor turns the name into a relative path, e.g. '%appfolder%\bin\a.exe' into
      // 'appfolder/bin/a.exe'; true keeps the volumes open across entries, and they are released
      // once after the loop.
      ExtractEntry(dir, e.Index, e.Name, outdir + "/" + OutputPathFor(e.Name), true);
      ++count;
    }
    zpk::ReleaseVolumes();
    std::fprintf(g_out, "%zu entries extracted into %s\n", count, outdir.c_str());
    return kOk;
  }
  // Reached by any other mix, such as NAME without --to, or --to together with -o.
  return Usage(kExtractHelp, "give NAME --to FILE, or -o OUTDIR");
}

}  // namespace

// The streams are set before anything else, so that even a missing command is reported on the
// given err.
int RunCommandLine(const std::vector<std::string>& all, FILE* out, FILE* err) {
  g_out = out;
  g_err = err;
  if (all.empty()) return Usage(kMainHelp, "no command given");
  const std::string command = all[0];
  const std::vector<std::string> args(all.begin() + 1, all.end());
  // An exception from any command becomes a message on g_err and exit code 2: a zpk::Exception
  // through Message(), any other standard exception through what().
  try {
    // Help is recognised here only as the first word; after a command, each command checks for it
    // itself.
    if (command == "--help" || command == "-h" || command == "help") return std::fputs(kMainHelp, g_out), kOk;
    if (command == "--version" || command == "version") return Version();
    if (command == "build") return Build(args);
    if (command == "check") return Check(args);
    if (command == "list") return List(args);
    if (command == "verify") return Verify(args);
    if (command == "extract") return Extract(args);
    // keys has no function of its own: it prints the text of KeyTableMarkdown, and any argument
    // other than a help request is a usage error.
    if (command == "keys") {
      if (WantsHelp(args)) return std::fputs(kKeysHelp, g_out), kOk;
      if (!args.empty()) return Usage(kKeysHelp, "keys takes no arguments");
      return std::fputs(KeyTableMarkdown().c_str(), g_out), kOk;
    }
  } catch (const zpk::Exception& e) {
    std::fprintf(g_err, "zpkbuild: %s\n", e.Message().c_str());
    return kFailed;
  } catch (const std::exception& e) {
    std::fprintf(g_err, "zpkbuild: %s\n", e.what());
    return kFailed;
  }
  return Usage(kMainHelp, "unknown command " + command);
}

}  // namespace zpkbuild
