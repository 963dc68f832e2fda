// zpkinstallbench: the Windows half of the whole-install benchmark in
// scripts/bench, run under Wine in the same prefix as the installers.
//   zpkinstallbench run SECONDS FOLDER COMMANDLINE
//       starts COMMANDLINE in FOLDER and waits for it (ended after SECONDS);
//       prints "started <local time> seconds <wall time> exit <code> peak <bytes>",
//       the peak the process's working set reached (polled while it runs)
//   zpkinstallbench files PACKAGE DEST
//       creates every Data.idx entry of PACKAGE under DEST empty, the way
//       ExtractPackedFile creates a destination; prints "seconds <time>"
//   zpkinstallbench plain-files PACKAGE DEST
//       the same files created (or truncated) under their names, all alike:
//       what creating them costs at the least
//   zpkinstallbench extract PACKAGE DEST
//       ExtractPackedFile over every Data.idx entry into DEST, the index read
//       from memory as the setup reads it; prints "seconds <time>"
// "%appfolder%" at the start of an entry name stands for DEST; entries go in
// pack order, as an installation of the whole package copies them.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "package/archive.h"
#include "package/index.h"
#include "zpkbuild/package_tool.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string WithBackslash(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder : folder + "\\";
}

// The installer's log stamps its lines in local time: the start is given in
// the same form, so that the two can be subtracted.
std::string LocalStamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return text;
}

int Run(const std::string& seconds, const std::string& folder, std::string commandLine) {
  const DWORD limit = static_cast<DWORD>(std::stoul(seconds) * 1000);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const std::string started = LocalStamp();
  const auto start = Clock::now();
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    std::fprintf(stderr, "zpkinstallbench: cannot start %s (error %lu)\n", commandLine.c_str(), GetLastError());
    return 2;
  }
  // The peak working set, asked for every few milliseconds while the
  // process lives (the system keeps its own peak, so a short rise between
  // two polls still counts; after the end it cannot be asked).
  DWORD waited = WAIT_TIMEOUT;
  SIZE_T peak = 0;
  while (waited == WAIT_TIMEOUT && Seconds(start) * 1000 < limit) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
      peak = std::max(peak, counters.PeakWorkingSetSize);
    waited = WaitForSingleObject(process.hProcess, 5);
  }
  const double elapsed = Seconds(start);
  int rc = 0;
  if (waited != WAIT_OBJECT_0) {
    // Only the process started here is ended.
    TerminateProcess(process.hProcess, 255);
    WaitForSingleObject(process.hProcess, 10000);
    std::fprintf(stderr, "zpkinstallbench: still running after %s s, ended: %s\n", seconds.c_str(),
                 commandLine.c_str());
    rc = 3;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("started %s seconds %.6f exit %lu peak %llu\n", started.c_str(), elapsed, code,
              static_cast<unsigned long long>(peak));
  return rc;
}

// The Data.idx entries in the order of the volumes' bytes.
std::vector<zpkbuild::ListedEntry> EntriesInPackOrder(const std::string& package) {
  std::vector<zpkbuild::ListedEntry> entries = zpkbuild::ListPackage(package, "Data.idx");
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.Entry.Volume != b.Entry.Volume ? a.Entry.Volume < b.Entry.Volume : a.Entry.Offset < b.Entry.Offset;
  });
  return entries;
}

std::string Destination(const std::string& name, const std::string& dest) {
  const std::string prefix = "%appfolder%";
  if (name.compare(0, prefix.size(), prefix) != 0) throw std::runtime_error("entry outside %appfolder%: " + name);
  return dest + name.substr(prefix.size());
}

enum class Work { Files, PlainFiles, Extract };

// Creating empty files and extracting share everything but the bytes: the
// run's folder check, then the destination check, and the file made as
// ExtractPackedFile makes it: created exclusively under its name for an
// entry checked in memory, the exclusive side file and its rename for a
// larger one.
int Files(const std::string& package, const std::string& dest, Work work) {
  const auto entries = EntriesInPackOrder(package);
  const std::string folder = WithBackslash(package);
  const std::string temp = zpk::GetTempDir() + "_zpkbench.~";
  // As the setup reads its copy of the index: from memory, not the file.
  if (work == Work::Extract) zpk::PackageIndex::Adopt(folder + "Data.idx", zpk::ReadWholeFile(folder + "Data.idx"));
  const auto start = Clock::now();
  for (const auto& entry : entries) {
    const std::string path = Destination(entry.Name, dest);
    const std::string parent = zpk::RemoveBackslash(zpk::ExtractFilePath(path));
    if (!zpk::DirExists(parent)) zpk::ForceFolders(parent);
    if (work == Work::Extract) {
      const zpk::Extraction got = zpk::ExtractPackedFile(folder + "Data.idx", folder, entry.Name, temp, path, false);
      if (got.Result != zpk::kExtracted) throw std::runtime_error(entry.Name + ": " + zpk::DescribeExtraction(got));
    } else if (work == Work::PlainFiles) {
      zpk::File(path, zpk::File::Mode::Create).Close();
    } else if (entry.Entry.UnpackedSize <= zpk::kWholeInMemory) {
      if (zpk::FileExists(path)) throw std::runtime_error(path + " exists already");
      zpk::File(path, zpk::File::Mode::CreateNew).Close();
    } else {
      if (zpk::FileExists(path)) throw std::runtime_error(path + " exists already");
      zpk::File file;
      std::string side;
      if (!zpk::CreateUniqueFile(WithBackslash(parent), "~zpk", file, side))
        throw std::runtime_error("cannot create a file in " + parent);
      file.Close();
      if (!zpk::RenameFileTo(side, path)) throw std::runtime_error("cannot rename " + side + " to " + path);
    }
  }
  std::printf("seconds %.6f files %zu\n", Seconds(start), entries.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 4 && a[0] == "run") return Run(a[1], a[2], a[3]);
    if (a.size() == 3 && a[0] == "files") return Files(a[1], a[2], Work::Files);
    if (a.size() == 3 && a[0] == "plain-files") return Files(a[1], a[2], Work::PlainFiles);
    if (a.size() == 3 && a[0] == "extract") return Files(a[1], a[2], Work::Extract);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zpkinstallbench: %s\n", e.what());
    return 2;
  }
  std::fprintf(stderr,
               "usage: zpkinstallbench run SECONDS FOLDER COMMANDLINE | files|plain-files|extract PACKAGE DEST\n");
  return 1;
}
