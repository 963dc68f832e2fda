// Fakes of the installation run's two ports: a progress window that records
// what it is told and answers from scripts, and a system that keeps the
// registry, INI values, shortcuts and started programs in memory (folders
// and deletions go to the real file system, where the run's files are).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "engine/install_ports.h"

namespace zpk::testing {

// Events, in order: "stat:TEXT", "det:TEXT", "max:N", "gauge:N", "repaint",
// "pump", "check", "ask-cancel", "exists", "box:CAPTION", "bill:PATH",
// "unbill", "place", "debug:LINE", "end:aborted" / "end:closed".
class FakeReporter : public InstallReporter {
 public:
  std::vector<std::string> events;
  std::vector<RunBox> boxes;
  // Called after each event is recorded (a test clicks Cancel, inserts a disk...).
  std::function<void(const std::string& event)> OnEvent;
  // Answers: to "Cancel Installation" (Yes stops), to File Exists, to boxes.
  std::deque<bool> cancelAnswers;
  std::deque<ExistsChoice> existsAnswers;
  std::deque<BoxAnswer> boxAnswers;
  bool cancelRequested = false;
  bool quitPending = false;
  int32_t gaugeMax = -1, gauge = -1;
  std::string status, detail;
  int cancelQuestions = 0;

  void SetStatus(const std::string& text) override {
    status = text;
    Add("stat:" + text);
  }
  void SetDetail(const std::string& text) override {
    detail = text;
    Add("det:" + text);
  }
  void SetGaugeMax(int32_t maximum) override {
    gaugeMax = maximum;
    Add("max:" + std::to_string(maximum));
  }
  void SetGauge(int32_t progress) override {
    gauge = progress;
    Add("gauge:" + std::to_string(progress));
  }
  void Repaint() override { Add("repaint"); }
  void ProcessMessages() override { Add("pump"); }
  bool CheckCancel() override {
    Add("check");
    if (!cancelRequested) return false;
    ++cancelQuestions;
    Add("ask-cancel");
    bool yes = false;
    if (!cancelAnswers.empty()) {
      yes = cancelAnswers.front();
      cancelAnswers.pop_front();
    }
    if (!yes) cancelRequested = false;
    return yes;
  }
  bool QuitPending() override { return quitPending; }
  ExistsChoice AskFileExists() override {
    Add("exists");
    if (existsAnswers.empty()) {
      ADD_FAILURE() << "File Exists asked without an answer";
      return ExistsChoice::Cancel;
    }
    const ExistsChoice answer = existsAnswers.front();
    existsAnswers.pop_front();
    return answer;
  }
  BoxAnswer ShowBox(const RunBox& box) override {
    boxes.push_back(box);
    Add("box:" + box.Caption);
    if (!boxAnswers.empty()) {
      const BoxAnswer answer = boxAnswers.front();
      boxAnswers.pop_front();
      return answer;
    }
    // What Enter gives: the default button.
    if (box.Buttons == BoxButtons::Ok) return kBoxOk;
    if (box.Buttons == BoxButtons::OkCancel) return box.SecondIsDefault ? kBoxCancel : kBoxOk;
    if (box.Buttons == BoxButtons::RetryCancel) return box.SecondIsDefault ? kBoxCancel : kBoxRetry;
    if (box.Buttons == BoxButtons::CancelTryContinue) return box.SecondIsDefault ? kBoxTryAgain : kBoxCancel;
    return box.SecondIsDefault ? kBoxNo : kBoxYes;
  }
  void ShowBillboard(const std::string& path) override { Add("bill:" + path); }
  void HideBillboard() override { Add("unbill"); }
  void MoveToWorkingPlace() override { Add("place"); }
  void AddDebugLine(const std::string& line) override { Add("debug:" + line); }
  void EndRun(bool aborted) override { Add(aborted ? "end:aborted" : "end:closed"); }

  // The events that begin with one of these prefixes, in order.
  std::vector<std::string> Only(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      for (const std::string& p : prefixes)
        if (e.compare(0, p.size(), p) == 0) {
          out.push_back(e);
          break;
        }
    return out;
  }
  size_t Count(const std::string& event) const {
    size_t n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }

 private:
  void Add(const std::string& event) {
    events.push_back(event);
    if (OnEvent) OnEvent(event);
  }
};

class FakeSystem : public InstallSystem {
 public:
  struct Value {
    uint32_t type;
    std::string bytes;
  };
  struct IniWrite {
    std::string file, section, name, value;
  };
  struct Link {
    std::string linkFile, description, target, arguments, workFolder, iconFile;
    int32_t iconIndex;
  };

  PathValues system;
  std::string windowsFolder = "C:\\WINDOWS";
  std::string programsFolder;      // all users' Programs
  std::string userProgramsFolder;  // the user's own Programs
  std::string userProgramFiles = "C:\\Users\\u\\AppData\\Local\\Programs";
  std::set<std::string> undeletable;    // paths DeleteFile refuses
  std::map<std::string, std::string> unreplaceable;  // paths ReplaceExisting refuses, with the cause
  std::vector<std::string> replaced;    // the paths ReplaceExisting was asked to replace, in order
  std::set<std::string> failingLinks;   // link files CreateShellLink cannot save
  bool failCopies = false;              // WriteUninstaller fails
  std::set<std::string> failingKeys;    // key paths (lower case) CreateRegistryKey refuses
  bool failIni = false;                 // every INI write fails
  std::set<std::string> narrowIni;      // INI files that cannot hold what is written to them
  std::string failingString;            // the value name WriteRegistryString refuses
  bool filesForLinks = false;           // links and the uninstaller are written as files too
  std::set<std::string> keys;           // "root|path" in lower case
  std::map<std::string, Value> values;  // "root|path|name" in lower case
  std::vector<IniWrite> iniWrites;
  std::vector<Link> links;
  std::vector<std::string> started;  // command lines
  int64_t programExitCode = 0;       // what every started program answers
  std::vector<std::pair<std::string, std::string>> copies;
  std::vector<std::string> forced;  // ForceFolders calls
  std::vector<std::string> calls;   // every registry call, in order
  std::map<std::string, std::vector<std::string>> holders;  // FileHolders' answers by path
  std::vector<std::pair<std::string, std::string>> atRestart;  // ReplaceAtRestart's (from, to)
  std::string atRestartCause;  // what ReplaceAtRestart answers (empty: scheduled)

  PathValues SystemPathValues() override { return system; }
  std::string WindowsFolder() override { return windowsFolder; }
  std::string ProgramsFolder(InstallScope scope) override {
    return scope == InstallScope::Machine ? programsFolder : userProgramsFolder;
  }
  std::string UserProgramFilesFolder() override { return userProgramFiles; }
  bool DirExists(const std::string& path) override { return zpk::DirExists(path); }
  bool ForceFolders(const std::string& path) override {
    forced.push_back(path);
    return zpk::ForceFolders(path);
  }
  // A refused path is refused at most 50 times: a run that would repeat
  // without end fails instead of hanging.
  bool RemoveFile(const std::string& path) override {
    if (!undeletable.count(path)) {
      DeleteFileAt(path);
    } else if (++refusals > 50) {
      throw Exception("DeleteFile refused 50 times: " + path);
    }
    return !FileExists(path);
  }
  int refusals = 0;
  FileCause ReplaceExisting(const std::string& from, const std::string& to) override {
    replaced.push_back(to);
    if (replaced.size() > 50) throw Exception("ReplaceExisting asked 50 times: " + to);
    const auto refused = unreplaceable.find(to);
    if (refused != unreplaceable.end())
      return refused->second == kFileInUse ? FileCause::HeldByAnotherProgram() : FileCause{false, refused->second};
    return RenameFileTo(from, to) ? FileCause{} : FileCause{false, "rename failed"};
  }
  void CreateRegistryKey(uint32_t root, const std::string& path) override {
    calls.push_back("create " + std::to_string(root) + " " + path);
    std::string key = path.size() && path[0] == '\\' ? path.substr(1) : path;
    if (failingKeys.count(LowerCaseAscii(key)))
      throw ERegistryException(Format("Failed to create key %s", path.c_str()));
    for (size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
      keys.insert(Key(root, key.substr(0, at)));
    keys.insert(Key(root, key));
  }
  bool WriteRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t type,
                          const std::string& bytes) override {
    calls.push_back("value " + std::to_string(root) + " " + path + " [" + name + "]");
    if (!keys.count(Key(root, path))) return false;
    values[Key(root, path) + "|" + LowerCaseAscii(name)] = {type, bytes};
    return true;
  }
  void WriteRegistryString(uint32_t root, const std::string& path, const std::string& name,
                           const std::string& value) override {
    CreateRegistryKey(root, path);
    calls.back() = "string " + std::to_string(root) + " " + path + " [" + name + "]";
    if (!failingString.empty() && SameTextAscii(name, failingString))
      throw ERegistryException(Format("Failed to set data for '%s'", name.c_str()));
    values[Key(root, path) + "|" + LowerCaseAscii(name)] = {1, value + '\0'};
  }
  // The value, or type 0 and no bytes when there is none.
  Value Get(uint32_t root, const std::string& path, const std::string& name) const {
    const auto it = values.find(Key(root, path) + "|" + LowerCaseAscii(name));
    return it == values.end() ? Value{0, ""} : it->second;
  }
  bool HasKey(uint32_t root, const std::string& path) const { return keys.count(Key(root, path)) > 0; }

  // A missing file is created, as the platform's profile service creates
  // it (a bare name, which the platform puts into the Windows folder, is
  // only recorded).
  std::string WriteIniValue(const std::string& file, const std::string& section, const std::string& name,
                            const std::string& value) override {
    if (failIni) throw Exception(Format("Unable to write to %s", file.c_str()));
    if (narrowIni.count(file)) return "the file cannot hold these letters";
    iniWrites.push_back({file, section, name, value});
    ini[IniKey(file, section, name)] = value;
    if (!ExtractFilePath(file).empty() && !FileExists(file))
      WriteWholeFile(file, "[" + section + "]\r\n" + name + "=" + value + "\r\n");
    return std::string();
  }
  bool CreateShellLink(const std::string& linkFile, const std::string& description, const std::string& target,
                       const std::string& arguments, const std::string& workFolder, const std::string& iconFile,
                       int32_t iconIndex) override {
    if (failingLinks.count(linkFile)) return false;
    links.push_back({linkFile, description, target, arguments, workFolder, iconFile, iconIndex});
    if (filesForLinks) WriteWholeFile(linkFile, "link to " + target);
    return true;
  }
  int64_t RunProgram(const std::string& commandLine, uint32_t, const std::function<void()>&) override {
    started.push_back(commandLine);
    return programExitCode;
  }
  bool WriteUninstaller(const std::string& to) override {
    copies.emplace_back("(this program)", to);
    if (filesForLinks && !failCopies) WriteWholeFile(to, "this program");
    return !failCopies;
  }
  bool RegistryKeyExists(uint32_t root, const std::string& path) override { return HasKey(root, Strip(path)); }
  bool ReadRegistryValue(uint32_t root, const std::string& path, const std::string& name, uint32_t& type,
                         std::string& bytes) override {
    const auto it = values.find(Key(root, Strip(path)) + "|" + LowerCaseAscii(name));
    if (it == values.end()) return false;
    type = it->second.type;
    bytes = it->second.bytes;
    return true;
  }
  bool DeleteRegistryValue(uint32_t root, const std::string& path, const std::string& name) override {
    values.erase(Key(root, Strip(path)) + "|" + LowerCaseAscii(name));
    return true;
  }
  // Refused while keys lie below it; its values go with it.
  bool DeleteRegistryKey(uint32_t root, const std::string& path) override {
    const std::string key = Key(root, Strip(path));
    const auto below = keys.lower_bound(key + "\\");
    if (below != keys.end() && below->compare(0, key.size() + 1, key + "\\") == 0) return false;
    keys.erase(key);
    for (auto it = values.lower_bound(key + "|"); it != values.end() && it->first.compare(0, key.size() + 1, key + "|") == 0;)
      it = values.erase(it);
    return true;
  }
  // INI values as the run reads them back: what was written, and `ini` set by a test.
  bool ReadIniValue(const std::string& file, const std::string& section, const std::string& name,
                    std::string& value) override {
    const auto it = ini.find(IniKey(file, section, name));
    if (it == ini.end()) return false;
    value = it->second;
    return true;
  }
  void DeleteIniValue(const std::string& file, const std::string& section, const std::string& name) override {
    if (failIni) throw Exception(Format("Unable to write to %s", file.c_str()));
    iniDeletes.push_back(file + " [" + section + "] " + name);
    ini.erase(IniKey(file, section, name));
  }
  std::map<std::string, std::string> ini;  // IniKey -> value
  std::vector<std::string> iniDeletes;
  static std::string IniKey(const std::string& file, const std::string& section, const std::string& name) {
    return LowerCaseAscii(file + "|" + section + "|" + name);
  }
  // A file's version is in its bytes: a file that begins "version a.b.c.d"
  // has that version, any other has none.
  std::optional<uint64_t> FileVersion(const std::string& path) override {
    if (!FileExists(path)) return std::nullopt;
    const std::string data = ReadWholeFile(path);
    unsigned a, b, c, d;
    if (data.rfind("version ", 0) != 0 || std::sscanf(data.c_str() + 8, "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
      return std::nullopt;
    return (uint64_t{a} << 48) | (uint64_t{b} << 32) | (uint64_t{c} << 16) | d;
  }
  std::vector<std::string> FileHolders(const std::string& path) override {
    const auto it = holders.find(path);
    return it == holders.end() ? std::vector<std::string>{} : it->second;
  }
  std::string ReplaceAtRestart(const std::string& from, const std::string& to) override {
    if (atRestartCause.empty()) atRestart.emplace_back(from, to);
    return atRestartCause;
  }

 private:
  static std::string Strip(const std::string& path) { return path.size() && path[0] == '\\' ? path.substr(1) : path; }
  static std::string Key(uint32_t root, const std::string& path) {
    return std::to_string(root) + "|" + LowerCaseAscii(path);
  }
};

}  // namespace zpk::testing
