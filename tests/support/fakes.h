// Fakes shared by the tests: a registry held in a map, read through the
// same function shape as the real registry reads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/strings.h"

namespace zpk::testing {

class FakeRegistry {
 public:
  // Key paths and value names match without regard to case, as the
  // registry's do.
  void Set(uint32_t root, const std::string& path, const std::string& name, const std::string& value) {
    values_[Key(root, path, name)] = value;
  }
  bool Read(uint32_t root, const std::string& path, const std::string& name, std::string& value) const {
    const auto it = values_.find(Key(root, path, name));
    if (it == values_.end()) return false;
    value = it->second;
    return true;
  }
  std::function<bool(uint32_t, const std::string&, const std::string&, std::string&)> Reader() const {
    return [this](uint32_t root, const std::string& path, const std::string& name, std::string& value) {
      return Read(root, path, name, value);
    };
  }

 private:
  static std::string Key(uint32_t root, const std::string& path, const std::string& name) {
    return std::to_string(root) + "|" + LowerCaseAscii(path) + "|" + LowerCaseAscii(name);
  }
  std::map<std::string, std::string> values_;
};

}  // namespace zpk::testing
