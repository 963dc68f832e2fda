// The platform's list of renames that wait for the next restart, as the
// registry keeps it: read, and put back as it was, so that a test leaves
// nothing behind for the next start of the prefix.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/strings.h"
#include "common/wide.h"

namespace zpk::e2e {

inline const wchar_t* const kSessionManager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline const wchar_t* const kPendingRenames = L"PendingFileRenameOperations";

// The pending renames as the registry keeps them: whether there are any,
// their type and bytes (to put back), and the names in order.
struct PendingRenames {
  bool present = false;
  DWORD type = 0;
  std::vector<BYTE> bytes;

  static PendingRenames Read() {
    PendingRenames pending;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return pending;
    DWORD size = 0;
    if (RegQueryValueExW(key, kPendingRenames, nullptr, &pending.type, nullptr, &size) == ERROR_SUCCESS) {
      pending.bytes.resize(size);
      pending.present = RegQueryValueExW(key, kPendingRenames, nullptr, &pending.type, pending.bytes.data(), &size) ==
                        ERROR_SUCCESS;
      pending.bytes.resize(size);
    }
    RegCloseKey(key);
    return pending;
  }
  // Puts this state back (the test leaves no rename behind for a restart).
  void Restore() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (present)
      RegSetValueExW(key, kPendingRenames, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    else
      RegDeleteValueW(key, kPendingRenames);
    RegCloseKey(key);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const auto* text = reinterpret_cast<const wchar_t*>(bytes.data());
    const size_t count = bytes.size() / sizeof(wchar_t);
    for (size_t at = 0; at < count;) {
      size_t end = at;
      while (end < count && text[end]) ++end;
      if (end > at) names.push_back(Narrow(std::wstring_view(text + at, end - at)));
      at = end + 1;
    }
    return names;
  }
  // Whether the list renames `from` to `to` (the platform keeps them in
  // its own form, "\??\C:\..."; a "!" before the target: replace it).
  bool Renames(const std::string& from, const std::string& to) const {
    const auto endsWith = [](const std::string& text, const std::string& end) {
      return text.size() >= end.size() && SameTextAscii(std::string_view(text).substr(text.size() - end.size()), end);
    };
    const std::vector<std::string> names = Names();
    for (size_t i = 0; i + 1 < names.size(); i += 2)
      if (endsWith(names[i], from) && endsWith(names[i + 1], to)) return true;
    return false;
  }
};

}  // namespace zpk::e2e
