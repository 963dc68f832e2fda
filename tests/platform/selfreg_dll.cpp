// A library for the self-registration tests: its DllRegisterServer writes a
// marker file beside the library ("<library path>.registered").
#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer() {
  HMODULE self = nullptr;
  // Looking up the module by this function's address gives this library rather than the host
  // program. UNCHANGED_REFCOUNT means no FreeLibrary is needed.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&DllRegisterServer), &self);
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  // length is the count GetModuleFileNameA returned, so the marker name has no trailing zeros.
  const std::string marker = std::string(path, length) + ".registered";
  HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  DWORD written = 0;
  WriteFile(file, "registered", 10, &written, nullptr);
  CloseHandle(file);
  return S_OK;
}

// Unregistering does nothing and reports success.
extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() { return S_OK; }
