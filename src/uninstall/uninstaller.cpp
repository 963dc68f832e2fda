/*
 * Runs one uninstall from a command line. RunUninstaller opens the optional log file and hands the
 * parsed command to Uninstall, which takes a per-log lock, checks the undo log, asks, removes
 * through the given UninstallSystem and reports. Each refusal returns its own exit code before
 * anything is removed. In silent mode every box and the window are left out. The lock is held
 * until Uninstall returns.
 */
#include "uninstall/uninstaller.h"

#include <windows.h>

#include <cstdint>

#include "common/errors.h"
#include "common/files.h"
#include "common/strings.h"
#include "common/wide.h"
#include "engine/setup_log.h"
#include "choices/unattended.h"
#include "engine/undo_log.h"
#include "ui/message_box.h"
#include "uninstall/uninstall_form.h"

namespace zpk {

namespace {

// Shows a box, then writes its text and the answer to the setup log, so the log records each
// choice made.
int Box(const std::string& text, UINT flags) {
  const int answer = ui::ShowMessageBox(nullptr, text, kUninstallCaption, flags);
  LogMessage(kUninstallCaption, text, answer, true);
  return answer;
}

void LogResult(const UninstallResult& result) {
  for (const std::string& path : result.Removed) LogFormat("Removed %s", path.c_str());
  for (const std::string& path : result.NotRemoved) LogFormat("Not removed (in use or refused) %s", path.c_str());
  for (const std::string& path : result.Kept) LogFormat("Kept (in the Windows folder) %s", path.c_str());
  for (const std::string& path : result.Refused) LogFormat("Refused (a link or junction) %s", path.c_str());
  for (const std::string& line : result.Skipped) LogFormat("Skipped, no plain full path: %s", line.c_str());
  LogLine(result.KeyRemoved ? "Uninstall entry removed" : "Uninstall entry kept");
  LogLine(result.LogRemoved ? "Undo log removed" : "Undo log kept");
}

int Uninstall(const UninstallCommand& command, UninstallSystem& system);

}  // namespace

UninstallLock::UninstallLock(const std::string& logPath) {
  uint32_t hash = 2166136261u;
  for (char c : LowerCaseAscii(logPath)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const std::string name = Format("zpk-unplenvast-%08x", static_cast<unsigned>(hash));
  // Ownership is asked for at creation: the first uninstaller owns the mutex, and a later one gets
  // the existing mutex with ERROR_ALREADY_EXISTS and without ownership.
  mutex_ = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
  taken_ = mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

UninstallLock::~UninstallLock() {
  if (!mutex_) return;
  // Only the owner releases; a second instance just closes its handle.
  if (!taken_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

std::string UntrustedLogMessage(const std::string& logPath, LogTrust trust) {
  // Any refusal other than Changed gets the missing-entry text.
  const std::string why = trust == LogTrust::Changed
                              ? "The undo log " + logPath + " has been changed since the installation."
                              : "No uninstall entry of this computer names the undo log " + logPath + ".";
  return why + "\r\n\r\nNothing was removed: the uninstaller acts only on an undo log exactly as the setup "
               "recorded it.";
}

std::string UninstallQuestion(const std::string& appName) {
  return "Are you sure you want to remove " + appName + " and all of its components?";
}

int RunUninstaller(const std::string& commandLine, UninstallSystem& system) {
  const UninstallCommand command = ParseUninstallCommand(commandLine);
  // A log file that cannot be opened stops the run with the usage code, before anything is read or
  // asked.
  if (!command.LogFile.empty() && !OpenSetupLog(command.LogFile)) {
    if (!command.Silent) Box("The log " + command.LogFile + " cannot be written.", MB_OK | MB_ICONERROR);
    return kUninstallUsage;
  }
  LogFormat("Uninstaller command line:%s", commandLine.c_str());
  const int code = Uninstall(command, system);
  LogFormat("Exit code %d", code);
  CloseSetupLog();
  return code;
}

namespace {

int Uninstall(const UninstallCommand& command, UninstallSystem& system) {
  if (command.LogPath.empty()) {
    if (!command.Silent) Box("Start the uninstaller with the path of an undo log.", MB_OK | MB_ICONERROR);
    return kUninstallUsage;
  }
  // Held from here to the return, over the whole removal.
  UninstallLock lock(command.LogPath);
  if (lock.TakenByAnother()) {
    if (!command.Silent) Box("The uninstaller is already removing this application.", MB_OK | MB_ICONEXCLAMATION);
    return kUninstallRunning;
  }

  const CheckedUndoLog checked = ReadCheckedUndoLog(command.LogPath, system);
  const std::string& logPath = checked.Path;
  const std::string& text = checked.Text;
  const UndoLogContents& log = checked.Log;
  if (!log.Valid) {
    if (!command.Silent) {
      Box("There is nothing to remove: " + command.LogPath + " is not there or is no undo log.",
          MB_OK | MB_ICONEXCLAMATION);
    }
    return kUninstallNoLog;
  }
  const TrustedLog& trust = checked.Trust;
  if (trust.Trust != LogTrust::Trusted) {
    const std::string why = UntrustedLogMessage(logPath, trust.Trust);
    LogLine(why);
    if (!command.Silent) Box(why, MB_OK | MB_ICONERROR);
    return kUninstallUntrusted;
  }
  // No is the default button; any answer but Yes stops with nothing removed.
  if (!command.Silent && Box(UninstallQuestion(log.AppName), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return kUninstallDeclined;

  UninstallResult result;
  if (command.Silent) {
    result = RunUninstall(logPath, text, trust.KeyName, system);
  } else {
    // The window lives only in this block; the progress callback holds it by reference and is used
    // only inside RunUninstall.
    TfUninstall window;
    window.lblStat.SetCaption("Removing " + log.AppName + "...");
    window.Show();
    result = RunUninstall(logPath, text, trust.KeyName, system, [&window](const std::string& path, int step, int steps) {
      window.ShowStep(path, step, steps);
    });
    window.Hide();
  }
  LogResult(result);
  if (!command.Silent) {
    const std::string report = UninstallReport(result);
    // An empty report leaves nothing to say beyond success, so a short box just names the
    // application.
    if (report.empty()) {
      Box(log.AppName + " was removed.", MB_OK | MB_ICONINFORMATION);
    } else {
      Box(report, MB_OK | (result.Complete() ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    }
  }
  // The exit code follows Complete, not whether a report was shown.
  return result.Complete() ? kUninstallDone : kUninstallIncomplete;
}

}  // namespace

}  // namespace zpk
