// Reading a shortcut (.lnk) file back through the shell-link object, as the
// system's own shell would (Windows tests; COM initialised by the caller).
#pragma once

#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

namespace zpk::testing {

struct LinkFields {
  std::string path, arguments, workFolder, iconFile, description;
  int iconIndex = -1;
};

// Empty fields when the file cannot be read as a shortcut.
inline LinkFields ReadLink(const std::string& file) {
  LinkFields fields;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return fields;
  IPersistFile* persist = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
  if (persist && SUCCEEDED(persist->Load(wide, STGM_READ))) {
    char buffer[MAX_PATH] = {};
    link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
    fields.path = buffer;
    link->GetArguments(buffer, MAX_PATH);
    fields.arguments = buffer;
    link->GetWorkingDirectory(buffer, MAX_PATH);
    fields.workFolder = buffer;
    link->GetIconLocation(buffer, MAX_PATH, &fields.iconIndex);
    fields.iconFile = buffer;
    link->GetDescription(buffer, MAX_PATH);
    fields.description = buffer;
  }
  if (persist) persist->Release();
  link->Release();
  return fields;
}

}  // namespace zpk::testing
