// The index parser and lookup over any text: every name found must be one
// whose line really begins with it (A-Z folded), and the first such line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/errors.h"
#include "common/strings.h"
#include "fuzz_support.h"
#include "package/index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const zpk::PackageIndex index(text);
    for (const std::string& name : zpk::fuzz::EntryNames(text, 16)) {
      const size_t line = index.Find(name);
      const std::string key = zpk::LowerCaseAscii(name);
      size_t expected = zpk::PackageIndex::kNotFound;
      for (size_t i = 0; i < index.LineCount(); ++i)
        if (zpk::LowerCaseAscii(index.Line(i).substr(0, key.size())) == key) {
          expected = i;
          break;
        }
      if (line != expected) std::abort();
      if (line != zpk::PackageIndex::kNotFound) {
        try {
          zpk::ParseIndexLine(index.Line(line), name.size());
        } catch (const zpk::EConvertError&) {
        }
      }
    }
  } catch (const zpk::Exception&) {
    // a refused index (beyond the bounds) is an answer
  }
  return 0;
}
