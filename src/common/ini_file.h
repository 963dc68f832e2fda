// The setup script reader: an INI text parsed once, then answered from
// memory with the semantics of the platform's private-profile reader
// (names without regard to case, first duplicate wins, values cut at 1023
// characters, one pair of matching quotes removed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zpk {

class IniFile {
 public:
  // The longest value a read returns (the platform reads into 1024 bytes).
  static constexpr size_t kMaxValue = 1023;

  IniFile() = default;
  explicit IniFile(std::string_view text) { Parse(text); }
  // The largest file FromFile reads: a setup script is a few KB, and one
  // from a damaged package must not make the reader hold gigabytes.
  static constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;
  // The most sections FromFile reads (a script has a few hundred; a
  // million tiny ones would hold more than a gigabyte).
  static constexpr size_t kMaxSections = 100000;

  // A missing or unreadable file reads as an empty one, as the platform's does.
  // Its text is UTF-8 after a byte-order mark, else in the ANSI code page
  // (decoded to UTF-8 here, once).
  // Exception "<path> is larger than 16777216 bytes: not read" beyond
  // kMaxFileBytes, "<path> has more than 100000 sections: not read" beyond
  // kMaxSections.
  static IniFile FromFile(const std::string& path);

  void Parse(std::string_view text);
  // Whether the file began with the UTF-8 byte-order mark: the package's
  // index names are UTF-8 then, else in the ANSI code page.
  bool IsUtf8() const { return utf8_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The script's integer read: "0x"/"0X" as "$", decimal or "$"-hex, else the fallback.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  // An integer read with fallback 1 or 0; true when not 0.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  // Every key of the first section of that name, in file order (lines
  // without "=" and ";" lines are not keys). Never cut at a buffer size.
  std::vector<std::string> ReadSectionKeys(std::string_view section) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Test seam: when set, told of every ReadString ('s'), ReadInteger ('n')
  // and ReadBool ('b') with the fallback given (numbers in decimal), so a
  // test can hold what the engine reads against the table of script keys.
  using ReadObserver = void (*)(std::string_view section, std::string_view key, char kind, std::string_view fallback);
  static ReadObserver Observer;

 private:
  bool utf8_ = false;
  struct Entry {
    std::string name;
    std::string value;
    bool has_value = false;  // false for a line without "="
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> first_by_name;  // folded name -> entries index
  };

  const Section* FindSection(std::string_view name) const;
  const Entry* FindEntry(std::string_view section, std::string_view key) const;
  std::string Value(std::string_view section, std::string_view key, std::string_view fallback) const;

  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> first_section_;  // folded name -> sections_ index
};

}  // namespace zpk
