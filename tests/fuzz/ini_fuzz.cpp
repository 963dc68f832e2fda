// The INI reader over any text: parsing and every kind of read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zpk::IniFile ini(text);
  // Each listed section is read whether or not the input holds it, so reads of absent sections run
  // too.
  for (const char* section : {"", "Files", "General", "Background", "C1"}) {
    for (const std::string& key : ini.ReadSectionKeys(section)) {
      // Results are dropped; each read only has to return, with a default of its own kind.
      ini.ReadString(section, key, "fallback");
      ini.ReadInteger(section, key, 7);
      ini.ReadBool(section, key, true);
      ini.ValueExists(section, key);
    }
    ini.SectionExists(section);
    ini.ReadInteger(section, "Components", 0);
  }
  return 0;
}
