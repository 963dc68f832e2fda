// Calls that not every system has, or that live in libraries a setup must
// not import (Windows only): taken by name at run time.
#pragma once

#if defined(_WIN32)
#include <windows.h>

namespace zpk {

// A library of the system folder, loaded by its full path, never by name: a
// setup runs from a downloads folder, where anybody may have put a DLL of
// that name (an import would load it before WinMain, as administrator).
// Null when this system has none.
HMODULE SystemLibrary(const wchar_t* name);

// An entry point of `library` as `Function`; null when either is missing.
template <typename Function>
Function LibraryEntry(HMODULE library, const char* name) {
  return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace zpk

#endif  // _WIN32
