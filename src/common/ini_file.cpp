#include "common/ini_file.h"

#include "common/errors.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/unicode.h"

namespace zpk {

namespace {

// The platform counts the end-of-file byte 0x1A as white space.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Fold(std::string_view name) { return LowerCaseAscii(TrimBlanks(name)); }

// One pair of matching quotes is removed; a value longer than the buffer keeps
// its closing quote (and, when it is exactly one too long, loses its last
// character instead), just as the platform's copy does.
std::string CopyValue(std::string_view value) {
  char quote = 0;
  if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    quote = value.front();
    value.remove_prefix(1);
  }
  std::string out(value.substr(0, IniFile::kMaxValue));
  if (quote && value.size() <= IniFile::kMaxValue + 1 && !out.empty()) out.pop_back();
  return out;
}

}  // namespace

IniFile IniFile::FromFile(const std::string& path) {
  IniFile ini;
  if (FileSizeOf(path) > kMaxFileBytes)
    throw Exception(Format("%s is larger than %d bytes: not read", path.c_str(), static_cast<int>(kMaxFileBytes)));
  if (FileExists(path)) {
    const std::string bytes = ReadWholeFile(path);
    // Each section costs far more memory than its few bytes: a file of
    // countless tiny ones is refused before it is parsed.
    size_t sections = 0;
    bool lineStart = true;
    for (const char c : bytes) {
      if (lineStart && c == '[') ++sections;
      lineStart = c == '\n' || (lineStart && (c == ' ' || c == '\t'));
    }
    if (sections > kMaxSections)
      throw Exception(Format("%s has more than %d sections: not read", path.c_str(), static_cast<int>(kMaxSections)));
    ini.utf8_ = HasUtf8Bom(bytes);
    ini.Parse(DecodeText(bytes));
  }
  return ini;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  first_section_.clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  // Keys before the first header belong to a nameless section.
  sections_.push_back(Section{});
  first_section_.emplace(std::string(), 0);
  Section* current = &sections_.back();

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end;
    while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r')) ++pos;
    if (line.empty()) continue;

    if (line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        Section section;
        section.name = std::string(TrimBlanks(line.substr(1, close - 1)));
        sections_.push_back(std::move(section));
        first_section_.emplace(Fold(sections_.back().name), sections_.size() - 1);
        current = &sections_.back();
        continue;
      }
    }

    Entry entry;
    // A key that begins with a quoted field (a file entry's destination) is
    // split after its closing quote: a folder may hold "=".
    size_t from = 0;
    if (line.front() == '"') {
      for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] != '"') continue;
        if (i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
        } else {
          from = i;
          break;
        }
      }
    }
    const size_t equals = line.find('=', from);
    if (equals == std::string_view::npos) {
      entry.name = std::string(line);
    } else {
      entry.name = std::string(TrimBlanks(line.substr(0, equals)));
      entry.value = std::string(TrimBlanks(line.substr(equals + 1)));
      entry.has_value = true;
    }
    current->first_by_name.emplace(Fold(entry.name), current->entries.size());
    current->entries.push_back(std::move(entry));
  }
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  const auto it = first_section_.find(Fold(name));
  return it == first_section_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (!found) return nullptr;
  const auto it = found->first_by_name.find(Fold(key));
  if (it == found->first_by_name.end()) return nullptr;
  const Entry& entry = found->entries[it->second];
  return entry.has_value ? &entry : nullptr;
}

IniFile::ReadObserver IniFile::Observer = nullptr;

std::string IniFile::Value(std::string_view section, std::string_view key, std::string_view fallback) const {
  const Entry* entry = FindEntry(section, key);
  if (!entry) return std::string(fallback.substr(0, kMaxValue));
  return CopyValue(entry->value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  if (Observer) Observer(section, key, 's', fallback);
  return Value(section, key, fallback);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
  if (Observer) Observer(section, key, 'n', std::to_string(fallback));
  return ScriptIntDef(Value(section, key, ""), fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  if (Observer) Observer(section, key, 'b', fallback ? "1" : "0");
  return ScriptIntDef(Value(section, key, ""), fallback ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
  std::vector<std::string> keys;
  // The platform trims the section name of a read but not of a key list.
  const auto it = first_section_.find(LowerCaseAscii(section));
  if (it == first_section_.end()) return keys;
  const Section* found = &sections_[it->second];
  for (const Entry& entry : found->entries) {
    if (!entry.has_value || entry.name.empty() || entry.name.front() == ';') continue;
    keys.push_back(entry.name);
  }
  return keys;
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindEntry(section, key) != nullptr;
}

}  // namespace zpk
