// The setup script as the builder sees it: where each section and key
// stands, the fields of a file entry, and the checks that need only the
// script's text (the builder adds those that need its files).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "common/ini_file.h"

namespace zpkbuild {

// Where each section and key of the script stands (1-based lines), for
// messages and for edits of the packed copy; the first occurrence wins, as
// in the script reader.
class ScriptLines {
 public:
  explicit ScriptLines(const std::string& text);
  // 1-based line of the key, or 0.
  size_t KeyLine(const std::string& section, const std::string& key) const;
  size_t SectionLine(const std::string& section) const;
  // The text with `key` of `section` set to `value` (added after the section
  // header when missing, and a section added at the end when that is
  // missing too); line ends are kept as they are.
  std::string WithValue(const std::string& section, const std::string& key, const std::string& value) const;
  // The text without any line of `key` in `section`.
  std::string WithoutKey(const std::string& section, const std::string& key) const;
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::string Join(const std::vector<std::string>& lines) const;

  std::vector<std::string> lines_;  // without their "\n"
  std::map<std::string, size_t> sections_;
  std::map<std::string, size_t> keys_;
};

// A file entry key: comma-separated fields, the first in double quotes (a
// doubled quote inside stands for one); blanks around a field are ignored,
// blanks inside it kept, quoted or not.
struct EntryKey {
  std::vector<std::string> Fields;
  bool Quoted = false;  // the first field began with a quote and it was closed
};
EntryKey SplitEntryKey(const std::string& key);

// Desc, Groups, Required, Size, DefaultDir: a component's own keys, not files.
bool IsAttributeKey(const std::string& key);

// "script:line" (or the script alone for line 0).
std::string Where(const std::string& script, size_t line);

// The checks on the text alone, appended to `errors` and `warnings`.
void CheckScriptText(const std::string& script, const zpk::IniFile& ini, const ScriptLines& lines,
                     std::vector<std::string>& errors, std::vector<std::string>& warnings);

// How many components the builder may walk: [Files] Components, but never
// more than the script has sections (CheckScriptText reports that case).
int ComponentsToWalk(const zpk::IniFile& ini, const ScriptLines& lines);

// The key table of the author's guide, made from the setup's table of
// script keys (Markdown, one row per key; `zpkbuild keys` prints it).
std::string KeyTableMarkdown();

}  // namespace zpkbuild
