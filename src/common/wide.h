// The Windows side of the UTF-8 inside: every call into the platform takes
// its wide-character function, with texts and paths converted here.
#pragma once

#include <string>
#include <string_view>

namespace zpk {

std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);
// A null-terminated wide text (null gives "").
std::string Narrow(const wchar_t* text);

// A path for the file functions: made absolute, and given the "\\?\" (or
// "\\?\UNC\") form when it is too long for the plain one, so that paths up
// to the platform's limit work while short ones behave exactly as before.
std::wstring LongPath(std::string_view path);

// The path by which the file system names an open object (its final path,
// links resolved), in the plain form; empty when it cannot tell. `handle`
// is a HANDLE.
std::string FinalPathOf(void* handle);

// The path with its short names ("PROGRA~1") in their long form, as the
// file system names it (only the parts that exist); unchanged when it
// cannot tell.
std::string LongForm(const std::string& path);

// A name the platform gave in its "\\?\" form (GetFinalPathNameByHandle),
// in the plain form: "\\?\C:\a" -> "C:\a", "\\?\UNC\s\x" -> "\\s\x".
std::string PlainPath(std::wstring_view path);

}  // namespace zpk
