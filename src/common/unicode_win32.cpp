// Conversions between UTF-8 and the platform's wide characters and code pages.
#include <windows.h>

#include "common/unicode.h"
#include "common/wide.h"

namespace zpk {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Wide(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size());
}

std::string Narrow(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::string Narrow(const wchar_t* text) { return text ? Narrow(std::wstring_view(text)) : std::string(); }

std::wstring LongPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.empty()) return wide;
  // CreateDirectory's plain limit (MAX_PATH less room for an 8.3 name) is
  // the lowest of the file functions'.
  constexpr size_t kPlainLimit = MAX_PATH - 12;
  // Making a full path absolute never lengthens it: a short one, the run's
  // usual case, needs no question to the system on every file call.
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  const bool absolute = (wide.size() > 2 && wide[1] == L':' && separator(wide[2])) ||
                        (wide.size() > 1 && separator(wide[0]) && separator(wide[1]));
  if (absolute && wide.size() < kPlainLimit) return wide;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  if (full.size() < kPlainLimit) return wide;
  if (full.rfind(L"\\\\.\\", 0) == 0) return wide;  // a device keeps its own form
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string PlainPath(std::wstring_view path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Narrow(path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) return Narrow(path.substr(4));
  return Narrow(path);
}

uint32_t AnsiCodePage() { return GetACP(); }

std::string CodePageToUtf8(std::string_view bytes, uint32_t codepage, bool* lossless) {
  if (lossless) *lossless = true;
  if (bytes.empty()) return std::string();
  const UINT page = codepage ? codepage : CP_ACP;
  const int size = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) {
    if (lossless) *lossless = false;
    return std::string();
  }
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  if (lossless) *lossless = wide.find(L'\xFFFD') == std::wstring::npos;
  return Narrow(wide);
}

std::string Utf8ToCodePage(std::string_view text, uint32_t codepage, bool* lossless) {
  if (lossless) *lossless = true;
  const std::wstring wide = Wide(text);
  if (wide.empty()) return std::string();
  const UINT page = codepage ? codepage : CP_ACP;
  // No best fit: "Ｇ" must not quietly become "G".
  BOOL defaulted = FALSE;
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int size = WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  if (size <= 0) {
    if (lossless) *lossless = false;
    return std::string();
  }
  std::string bytes(size, '\0');
  WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                      &defaulted);
  if (lossless) *lossless = !defaulted;
  return bytes;
}

}  // namespace zpk
