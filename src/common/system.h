// What the engine reads from the running system: folders and registry
// values. The registry exists only on Windows; elsewhere every lookup fails
// and the callers' fallbacks apply.
#pragma once

#include <cstdint>
#include <string>

namespace zpk {

// The predefined root keys, by their numeric values as scripts write them.
constexpr uint32_t kHkeyClassesRoot = 0x80000000u;
constexpr uint32_t kHkeyCurrentUser = 0x80000001u;
constexpr uint32_t kHkeyLocalMachine = 0x80000002u;
constexpr uint32_t kHkeyUsers = 0x80000003u;

// Reads a REG_SZ or REG_EXPAND_SZ value as stored (no environment expansion).
// False when the key cannot be opened for reading, the value is missing or
// has another type.
bool ReadRegistryString(uint32_t root, const std::string& keyPath, const std::string& valueName, std::string& value);

// ProgramFilesDir under HKLM\Software\Microsoft\Windows\CurrentVersion; empty when missing.
std::string GetProgramFilesDir();
// For whom a product is installed: every user of the machine (the
// administrators' folders and keys) or only the user who runs the setup
// (the user's own folders and HKEY_CURRENT_USER).
enum class InstallScope { Machine, User };

// The shell's folders, every one from the platform's known-folder service
// (never from the registry key that the platform keeps for old programs).
// Without a trailing ""; empty when the platform does not say (and off
// Windows).
enum class ShellFolder {
  UserPrograms,      // the user's start-menu Programs
  CommonPrograms,    // the all-users start-menu Programs
  UserProgramFiles,  // the user's own programs folder (in the local application data)
  LocalAppData,      // the user's local application data
};
std::string GetShellFolder(ShellFolder folder);
// The start-menu Programs folder of a scope's shortcuts, with a trailing
// ""; empty when the platform does not say (and off Windows).
std::string GetProgramsDir(InstallScope scope);
// The Windows folder and the system folder, without trailing "\" (empty off Windows).
std::string GetWindowsDir();
std::string GetSystemDir();
// An environment variable's value (empty when unset, and always off Windows).
std::string EnvironmentValue(const std::string& name);
// This program's own file, held open from the start of the process so that
// nobody can change, rename or replace it meanwhile; CopyOwnProgram writes
// the held file's bytes to `path` (false when nothing is held or the copy
// fails). What the setup installs as its uninstaller comes from here, never
// from a copy that others could swap.
void HoldOwnProgram();
bool CopyOwnProgram(const std::string& path);
// What CopyOwnProgram writes: `length` bytes from `offset` (-1: to the end),
// the whole file unless said otherwise. A program that carries its package
// copies the program without it, or the signed uninstaller it carries.
void SetOwnProgramCopy(int64_t offset, int64_t length);
// The running program's own file (empty when the platform does not say).
std::string GetProgramPath();
// The bytes of the running program's data resource (type RCDATA) of this
// name; empty when it has none (and always off Windows).
std::string OwnDataResource(const char* name);
// The running program's own folder with a trailing "\".
std::string GetProgramDir();
// One setup of this engine at a time on the machine: true when this process
// holds the machine-wide lock now (or held it already); false while another
// setup holds it. Held until the process ends (always true off Windows).
bool HoldSetupLock();

// Whether this process runs with administrator rights in force (elevated);
// always true off Windows.
bool RunsElevated();

// This process's id, and whether a process of that id still runs (an id
// the system will not tell about counts as running).
uint32_t CurrentProcessId();
bool ProcessAlive(uint32_t id);
// When a running process started (an opaque stamp that differs between two
// processes that had the same id one after the other); 0 when unknown.
uint64_t ProcessStartTime(uint32_t id);

// `digits` random hex digits from the platform's cryptographic generator
// (lower case); empty when it fails.
std::string RandomHex(size_t digits);

}  // namespace zpk
