/*
 * Checks the text of a setup script before it is packed, and edits it line by line. ScriptLines
 * splits the text once into raw lines and records the 0-based lines of section headers and keys
 * under folded names. KeyLine and SectionLine turn those into 1-based numbers, which Where prints
 * as script:line. WithValue and WithoutKey build new text from the stored lines and leave the
 * object unchanged. CheckScriptText reads values through the IniFile and positions through
 * ScriptLines, so both must come from the same text; it appends messages to the caller's vectors.
 * KeyTableMarkdown renders the setup's key table.
 */
#include "zpkbuild/script_check.h"

#include <algorithm>
#include <set>

#include "common/errors.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/unicode.h"
#include "script/install_scope.h"
#include "script/script_keys.h"

namespace zpkbuild {

namespace {

// The script reader counts 0x1A as a blank, as the platform's does.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

// Blanks go only from the two ends and inner blanks stay, so "  a b\r" becomes "a b"; an all-blank
// text gives an empty string.
std::string TrimBlanks(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && IsBlank(text[from])) ++from;
  while (to > from && IsBlank(text[to - 1])) --to;
  return text.substr(from, to - from);
}

// Section and key names are compared in this form, trimmed and ASCII lower-cased, so "[ Files ]"
// and "[files]" match.
std::string Fold(const std::string& name) { return zpk::LowerCaseAscii(TrimBlanks(name)); }

// The builder's own section; the setup never reads it.
const std::vector<std::string> kBuildKeys = {"Readme",     "License", "Billboard", "Logo",
                                             "VolumeSize", "Level",   "Password", "Compression"};

// Keys of [General] that only the builder reads: the setup program's icon
// and a line of its version information.
const std::vector<std::string> kBuilderGeneralKeys = {"SetupIcon", "Copyright"};

// Sections and keys that the setup reads (its table of script keys), by
// folded name; keys of the numbered sections (Reg1, ini1, sm1, ...) are
// under "reg#", "ini#", "sm#".
const std::map<std::string, std::vector<std::string>>& KnownKeys() {
  // Built once, on the first call. Rows whose section starts with '(' describe component sections,
  // whose names the script chooses, so they are left out. A section that the table lists in
  // several rows collects all its keys under one folded name.
  static const std::map<std::string, std::vector<std::string>> kKnown = [] {
    std::map<std::string, std::vector<std::string>> known = {{"build", kBuildKeys}};
    for (const zpk::ScriptKey& row : zpk::ScriptKeys())
      if (row.Section[0] != '(') known[zpk::LowerCaseAscii(row.Section)].push_back(row.Key);
    for (const std::string& key : kBuilderGeneralKeys) known["general"].push_back(key);
    return known;
  }();
  return kKnown;
}

// The count keys and the sections they number: [Registry] Regs -> Reg1 ...
struct CountKey {
  const char* section;
  const char* key;
  const char* prefix;
  const char* known;  // the KnownKeys entry of the numbered sections
};
// A count key's value N makes [prefix1]..[prefixN] known sections, and a numbered section beyond N
// is reported as never read. The prefix is lower-cased before it is compared with folded names
// ("Reg" -> "reg").
constexpr CountKey kCountKeys[] = {
    {"Registry", "Regs", "Reg", "reg#"}, {"ini", "inis", "ini", "ini#"}, {"Startmenu", "sms", "sm", "sm#"}};

// Edit distance, for "did you mean" (names are short).
size_t Distance(const std::string& a, const std::string& b) {
  // Levenshtein distance kept in a single row: row[j] holds the distance between the first i
  // characters of a and the first j of b, and diagonal carries the previous row's row[j-1].
  // Example: "requred" against "required" gives 1, one insertion.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::string Suggestion(const std::string& name, const std::vector<std::string>& known) {
  // Both sides are lower-cased, so a difference of case alone never counts as an edit.
  const std::string folded = zpk::LowerCaseAscii(name);
  std::string best;
  // Only names within two edits qualify. On a tie the earlier name in known wins, because the
  // comparison is strict. When no name is close the result is empty, so callers append it
  // unconditionally.
  size_t best_distance = 3;  // at most two edits away
  for (const std::string& k : known) {
    const size_t d = Distance(folded, zpk::LowerCaseAscii(k));
    if (d < best_distance) best_distance = d, best = k;
  }
  return best.empty() ? "" : " (did you mean " + best + "?)";
}

// A name as a message shows it: control characters as \xNN.
std::string Shown(const std::string& name) {
  std::string out;
  // Bytes 0x00-0x1F and 0x7F become \xNN so that a stray tab or carriage return is visible in a
  // one-line message. Bytes from 0x80 up pass unchanged, which leaves UTF-8 intact.
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      out += zpk::Format("\\x%02X", u);
    else
      out += c;
  }
  return out;
}

// "Reg12" with prefix "Reg" -> 12; 0 when the name is not prefix + number.
int32_t NumberAfter(const std::string& folded, const std::string& prefix) {
  // The name must be longer than the prefix, so digits is never empty and digits[0] is valid.
  if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = folded.substr(prefix.size());
  // A leading zero ("reg012") or more than nine digits gives 0. Every accepted number therefore
  // fits std::stoi without overflow, and each numbered section has a single spelling.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0' || digits.size() > 9) return 0;
  return std::stoi(digits);
}

// A path as long as it gets with the default folder and typical
// system folders; the user's own texts count as empty.
std::string ExpandedForLength(const std::string& name, const zpk::IniFile& ini) {
  // Typical values of the system folders, used only to estimate a length, never to resolve a real
  // path.
  static const std::pair<const char*, const char*> kSystem[] = {
      {"%programfiles%", "C:\\Program Files"},
      {"%windows%", "C:\\Windows"},
      {"%windowssystem%", "C:\\Windows\\System32"},
      {"%temp%", "C:\\Users\\Username\\AppData\\Local\\Temp"}};
  std::string folder = ini.ReadString("Files", "DefaultFolder", "");
  // A DefaultFolder of "**reg" (in any case) names no folder itself, so DF_ERSATZ is measured in
  // its place.
  if (zpk::LowerCaseAscii(folder) == "**reg") folder = ini.ReadString("Files", "DF_ERSATZ", "");
  // The folder's own variables are expanded before it replaces %appfolder%, so a folder of
  // "%programfiles%\App" counts as "C:\Program Files\App".
  for (const auto& [variable, value] : kSystem) folder = zpk::ReplaceAll(folder, variable, value);
  std::string text = name;
  for (const auto& [variable, value] : kSystem) text = zpk::ReplaceAll(text, variable, value);
  // RemoveBackslash keeps "%appfolder%\x.exe" from getting a doubled backslash.
  text = zpk::ReplaceAll(text, "%appfolder%", zpk::RemoveBackslash(folder));
  // Texts that the user types during setup are unknown here. They count as zero characters, which
  // gives the shortest length the path can have.
  for (const char* user : {"%username%", "%companyname%", "%serial%"}) text = zpk::ReplaceAll(text, user, "");
  text = zpk::ReplaceAll(text, "%windowsdrive%", "C:");
  text = zpk::ReplaceAll(text, "%sourcepath%", "D:");
  return zpk::ReplaceAll(text, "%sourcedrive%", "D:");
}

// setup.exe takes paths up to the platform's 32,767 characters, but a
// shortcut's target, working folder and icon go through the shell's link
// interface, which still holds at most MAX_PATH - 1 characters.
constexpr size_t kMaxLinkPath = 259;

// Characters as the platform counts them (UTF-16 units), not UTF-8 bytes.
size_t Characters(const std::string& text) { return zpk::Utf8ToUtf16(text).size(); }

// Lines and lengths for messages (Format's %d; they are small).
int Int(size_t value) { return static_cast<int>(value); }

}  // namespace

// Lines are split on '\n' only, and a '\r' before it stays in the stored line; WithValue and Join
// rely on that to keep CRLF endings. Because the loop runs while start <= size, a text ending in
// '\n' gives a last empty line, and an empty text gives one empty line.
ScriptLines::ScriptLines(const std::string& text) {
  std::string section;
  size_t number = 0;
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines_.push_back(text.substr(start, end - start));
    const std::string line = TrimBlanks(lines_.back());
    // A header needs '[' first and a ']' somewhere, and its name runs to the last ']'. A '[' line
    // without ']' is recorded as neither a header nor a key.
    if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
      section = Fold(line.substr(1, line.rfind(']') - 1));
      sections_.emplace(section, number);
    } else if (const size_t eq = line.find('='); eq != std::string::npos && line.front() != ';') {
      // The section's folded name and the key's are joined by '\n', which no single line can
      // contain, so two different pairs never give the same string. Keys before any header are
      // filed under the empty section name.
      keys_.emplace(section + "\n" + Fold(line.substr(0, eq)), number);
    }
    start = end + 1;
  }
}

size_t ScriptLines::KeyLine(const std::string& section, const std::string& key) const {
  const auto it = keys_.find(Fold(section) + "\n" + Fold(key));
  // Stored numbers are 0-based, and adding 1 gives the line as editors count it. That leaves 0
  // free to mean absent, and Where then prints no position.
  return it == keys_.end() ? 0 : it->second + 1;
}

size_t ScriptLines::SectionLine(const std::string& section) const {
  const auto it = sections_.find(Fold(section));
  return it == sections_.end() ? 0 : it->second + 1;
}

// Joining with '\n' reverses the constructor's split; the '\r' kept in each line restores CRLF
// endings.
std::string ScriptLines::Join(const std::vector<std::string>& lines) const {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

std::string ScriptLines::WithValue(const std::string& section, const std::string& key, const std::string& value) const {
  std::vector<std::string> lines = lines_;
  // A script whose first line ends in '\r' is taken as CRLF text, and every new line copies that
  // ending.
  const std::string eol = !lines.empty() && !lines[0].empty() && lines[0].back() == '\r' ? "\r" : "";
  if (const size_t at = KeyLine(section, key); at != 0) {
    // The line is rewritten as key=value with the key spelt as passed, which drops any
    // indentation; the line's own '\r' is kept.
    lines[at - 1] = key + "=" + value + (lines[at - 1].ends_with("\r") ? "\r" : "");
  } else if (const size_t header = SectionLine(section); header != 0) {
    // header is 1-based, so as an index it points at the line just after the header, and the new
    // key becomes the section's first line.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header), key + "=" + value + eol);
  } else {
    // A trailing blank line is dropped and an empty one is pushed after the new section. The text
    // then ends in exactly one line break instead of gaining a blank line each time a section is
    // appended.
    if (!lines.empty() && TrimBlanks(lines.back()).empty()) lines.pop_back();
    lines.push_back("[" + section + "]" + eol);
    lines.push_back(key + "=" + value + eol);
    lines.push_back("");
  }
  return Join(lines);
}

std::string ScriptLines::WithoutKey(const std::string& section, const std::string& key) const {
  // Every line of the key goes, also from a repeated section: the packed
  // copy must not keep what the author meant to leave out.
  std::vector<std::string> lines;
  std::string current;
  for (const std::string& raw : lines_) {
    const std::string line = TrimBlanks(raw);
    const size_t eq = line.find('=');
    // Sections are tracked by the same header rule as in the constructor. The line.front() test
    // below is reached only when '=' was found, so the line is not empty.
    if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos)
      current = Fold(line.substr(1, line.rfind(']') - 1));
    else if (eq != std::string::npos && line.front() != ';' && current == Fold(section) &&
             Fold(line.substr(0, eq)) == Fold(key))
      continue;
    // Every other line is kept exactly as stored, with comments, blanks and the keys of other
    // sections.
    lines.push_back(raw);
  }
  return Join(lines);
}

// Fields split on commas outside double quotes; inside quotes a doubled quote is one literal quote
// and commas stay. Quoted ends true only when the first field opens with a quote before any other
// character and that quote closes: "\"a.txt\",x" gives {"a.txt","x"} and Quoted. Both "a\"b\"" and
// an unclosed "\"a" give Quoted false. Fields always holds at least one element, possibly empty.
EntryKey SplitEntryKey(const std::string& key) {
  EntryKey entry;
  entry.Fields.emplace_back();
  bool quoted = false, opened = false;
  // Blanks outside quotes count only between the field's other characters,
  // so "read me.txt" keeps its blank and " a.txt " loses both.
  std::string blanks;
  // started marks that the current field has a character. Leading blanks are therefore dropped,
  // and pending blanks are added only when more text follows them.
  bool started = false;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (quoted) {
      if (c == '"' && i + 1 < key.size() && key[i + 1] == '"') {
        entry.Fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
        if (entry.Fields.size() == 1) entry.Quoted = true;
      } else {
        entry.Fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
      if (entry.Fields.size() == 1 && !started) opened = true;
      if (started) entry.Fields.back() += blanks;
      blanks.clear();
      started = true;
    } else if (c == ',') {
      entry.Fields.emplace_back();
      blanks.clear();
      started = false;
    } else if (c == ' ' || c == '\t') {
      if (started) blanks += c;
    } else {
      entry.Fields.back() += blanks;
      entry.Fields.back() += c;
      blanks.clear();
      started = true;
    }
  }
  // opened is needed as well: a quote that opens and closes after other characters of the first
  // field, as in a"b", does not make the entry quoted.
  entry.Quoted = entry.Quoted && opened;
  return entry;
}

bool IsAttributeKey(const std::string& key) {
  // The attribute names that a component section may hold beside its file entries, compared
  // without case; every other key there is taken as a file entry.
  static const std::set<std::string> kAttributes = {"desc", "groups", "required", "size", "defaultdir"};
  return kAttributes.count(zpk::LowerCaseAscii(key)) != 0;
}

std::string Where(const std::string& script, size_t line) {
  // A line of 0 means no position, and the result is then just the script name.
  return line ? script + ":" + std::to_string(line) : script;
}

int ComponentsToWalk(const zpk::IniFile& ini, const ScriptLines& lines) {
  size_t sections = 0;
  for (const std::string& line : lines.Lines()) {
    const std::string t = TrimBlanks(line);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) ++sections;
  }
  // The count is clamped to 0..the number of section headers, so a huge or negative value cannot
  // drive a long or negative walk: Components=50 with 4 headers gives 4.
  return std::clamp<int64_t>(ini.ReadInteger("Files", "Components", 0), 0, static_cast<int64_t>(sections));
}

void CheckScriptText(const std::string& script, const zpk::IniFile& ini, const ScriptLines& lines,
                     std::vector<std::string>& errors, std::vector<std::string>& warnings) {
  const auto error = [&](size_t line, const std::string& what) { errors.push_back(Where(script, line) + ": " + what); };
  const auto warning = [&](size_t line, const std::string& what) {
    warnings.push_back(Where(script, line) + ": " + what);
  };

  // The product is what names its uninstall entry: a version in its name
  // makes every release a product of its own, with an entry and an undo log
  // of its own beside the last one's.
  const std::string appName = TrimBlanks(ini.ReadString("General", "Appname", ""));
  // Only the last blank-separated word is examined, and a name without a blank is never flagged.
  // "Sample v2.1" and "Sample 2.1.3" warn. "Sample v2" does not, since it has no dot, and "Sample
  // 2." does not either.
  if (const size_t blank = appName.rfind(' '); blank != std::string::npos) {
    std::string last = appName.substr(blank + 1);
    if (!last.empty() && (last[0] == 'v' || last[0] == 'V')) last.erase(0, 1);
    const bool version = last.find('.') != std::string::npos && last.front() != '.' && last.back() != '.' &&
                         last.find_first_not_of("0123456789.") == std::string::npos;
    if (version)
      warning(lines.KeyLine("General", "Appname"),
              "Appname '" + appName + "' ends in a version number: the uninstall entry is named by Appname, so the "
              "next version would install as a second product; name the product alone and give its version in "
              "[General] DisplayVersion");
  }

  // For whom: the value the setup knows, and nothing for the machine's keys
  // in a package installed for one user (who cannot write there).
  const std::string scopeText = ini.ReadString("General", "InstallScope", "machine");
  // A missing InstallScope reads as "machine"; any text the parser rejects is an error.
  const std::optional<zpk::ScopeSetting> scope = zpk::ParseScopeSetting(scopeText);
  if (!scope) {
    error(lines.KeyLine("General", "InstallScope"),
          "InstallScope is '" + Shown(scopeText) + "': machine, user or either");
  } else if (const int32_t entry = zpk::FirstMachineRegistryEntry(ini); entry != 0 && *scope != zpk::ScopeSetting::Machine) {
    const std::string section = "Reg" + std::to_string(entry);
    const std::string why = "[" + section + "] writes to the computer's keys (HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT), "
                            "which an install for one user cannot change";
    // With scope user the package can never install, so this is an error. With scope either the
    // setup can still install for the machine, so it is only a warning.
    if (*scope == zpk::ScopeSetting::User)
      error(lines.SectionLine(section), why + ": write under HKEY_CURRENT_USER (Software\\Classes for file types), "
                                              "or make InstallScope machine");
    else
      warning(lines.SectionLine(section), why + ": the setup refuses to install it for one user (InstallScope is "
                                                "either)");
  }

  // The components: every C<i> up to Components must name a section.
  std::map<std::string, int> components;  // folded section name -> number
  const size_t components_line = lines.KeyLine("Files", "Components");
  // Headers are counted by the same rule as in ComponentsToWalk; the result is the upper bound for
  // every count key.
  int32_t sections = 0;
  for (const std::string& line : lines.Lines()) {
    const std::string t = TrimBlanks(line);
    if (!t.empty() && t.front() == '[' && t.find(']') != std::string::npos) ++sections;
  }
  // A count is read as the setup reads it; one that two fallbacks read
  // differently is not a number.
  const auto count_of = [&](const char* section, const char* key) -> int32_t {
    // Reading with the defaults 0 and 1 tells an unparsable value from a real number: a text like
    // "three" gives 0 and then 1, so it is reported and counts as 0. A count above the number of
    // headers, such as 7 with 5 sections, is also reported and counts as 0. A negative count
    // passes, and the loops then run zero times.
    const int32_t a = ini.ReadInteger(section, key, 0), b = ini.ReadInteger(section, key, 1);
    if (ini.ValueExists(section, key) && a != b) {
      error(lines.KeyLine(section, key),
            zpk::Format("[%s] %s is '%s', not a number", section, key, ini.ReadString(section, key, "").c_str()));
      return 0;
    }
    if (a > sections) {
      error(lines.KeyLine(section, key),
            zpk::Format("[%s] %s is %d, but the script has only %d sections", section, key, a, sections));
      return 0;
    }
    return a;
  };
  const int32_t component_count = count_of("Files", "Components");
  // Each C<i> up to the count must exist and name an existing section. Each match is recorded
  // under its folded name, with its number.
  for (int32_t i = 1; i <= component_count; ++i) {
    const std::string key = "C" + std::to_string(i);
    if (!ini.ValueExists("Files", key)) {
      error(components_line,
            zpk::Format("[Files] Components is %d, but [Files] has no %s", component_count, key.c_str()));
      continue;
    }
    const std::string name = ini.ReadString("Files", key, "");
    if (name.empty() || !ini.SectionExists(name)) {
      error(lines.KeyLine("Files", key),
            zpk::Format("[Files] %s names section [%s], which the script does not have", key.c_str(), name.c_str()));
      continue;
    }
    components.emplace(Fold(name), i);
  }

  // Sections that [Files] names count as components for the checks below,
  // whatever the count says; a C<n> beyond the count is never offered.
  const bool counted = ini.ValueExists("Files", "Components");
  for (const std::string& key : ini.ReadSectionKeys("Files")) {
    // NumberAfter rejects "C0" and "C01", so only C followed by a plain positive number counts
    // here.
    const int32_t n = NumberAfter(zpk::LowerCaseAscii(key), "c");
    if (n <= 0 || !ini.ValueExists("Files", key)) continue;
    const std::string name = ini.ReadString("Files", key, "");
    // emplace does not overwrite, so a section matched in the counted loop keeps its number, and a
    // section named only here gets 0.
    components.emplace(Fold(name), 0);
    if (!counted)
      warning(lines.KeyLine("Files", key),
              zpk::Format("[Files] %s is given, but [Files] Components is missing: the setup counts 1 component "
                          "for its lists and 0 for the space figures; write Components",
                          key.c_str()));
    else if (n > component_count)
      warning(lines.KeyLine("Files", key),
              zpk::Format("[Files] %s is beyond [Files] Components=%d: the setup never offers or installs "
                          "component [%s]; raise Components",
                          key.c_str(), component_count, name.c_str()));
  }

  std::map<std::string, int32_t> counts;  // numbered prefix -> count
  // Each count is stored under its lower-cased prefix ("reg", "ini", "sm"). The line loop and the
  // shortcut check read it there, and a count reported as wrong reads as 0.
  for (const CountKey& c : kCountKeys) {
    const int32_t n = count_of(c.section, c.key);
    counts[zpk::LowerCaseAscii(c.prefix)] = n;
    // Every numbered section up to the count must exist; a missing one is reported at the line of
    // the count key.
    for (int32_t i = 1; i <= n; ++i)
      if (!ini.SectionExists(c.prefix + std::to_string(i)))
        error(lines.KeyLine(c.section, c.key),
              zpk::Format("[%s] %s is %d, but the script has no section [%s%d]", c.section, c.key, n, c.prefix, i));
  }

  // Line by line: headers, stray lines, repeated sections and keys, keys
  // that nothing reads, file entries.
  std::map<std::string, size_t> seen_sections;  // folded -> 1-based line
  std::map<std::string, size_t> seen_keys;      // folded key of the current section -> line
  std::map<std::string, size_t> seen_entries;   // folded entry name in the current component -> line
  std::string section;                          // as written
  bool in_repeat = false, any = false;
  std::vector<std::string> known_keys;
  bool known_section = false, is_component = false;
  const auto& known = KnownKeys();
  // Candidates for a section suggestion: Build, then each plain section of the key table once, in
  // table order. Numbered ("#") and component ("(") rows are left out. The duplicate test compares
  // names exactly.
  std::vector<std::string> known_sections = {"Build"};
  for (const zpk::ScriptKey& row : zpk::ScriptKeys())
    if (std::string_view(row.Section).find_first_of("(#") == std::string_view::npos &&
        std::find(known_sections.begin(), known_sections.end(), row.Section) == known_sections.end())
      known_sections.push_back(row.Section);
  for (size_t index = 0; index < lines.Lines().size(); ++index) {
    const size_t number = index + 1;
    const std::string line = TrimBlanks(lines.Lines()[index]);
    if (line.empty() || line.front() == ';') continue;
    any = true;
    if (line.front() == '[') {
      // The name runs to the last ']', as in ScriptLines.
      const size_t close = line.rfind(']');
      if (close == std::string::npos) {
        error(number, "section header without ']': " + Shown(line));
        continue;
      }
      section = TrimBlanks(line.substr(1, close - 1));
      const std::string folded = Fold(section);
      // Keys and file entries are tracked per section, so the same key may appear in different
      // sections.
      seen_keys.clear();
      seen_entries.clear();
      const auto [it, fresh] = seen_sections.emplace(folded, number);
      // A repeated section is reported once, at its header. in_repeat then skips all of its lines,
      // since the setup never reads them.
      in_repeat = !fresh;
      if (in_repeat) {
        warning(number, zpk::Format("section [%s] appears again (first at line %d); the setup reads only the first",
                                    section.c_str(), Int(it->second)));
        continue;
      }
      is_component = components.count(folded) != 0;
      known_section = false;
      known_keys.clear();
      if (const auto k = known.find(folded); k != known.end()) {
        known_section = true;
        known_keys = k->second;
      }
      for (const CountKey& c : kCountKeys) {
        const int32_t n = NumberAfter(folded, zpk::LowerCaseAscii(c.prefix));
        // A numbered section counts as known only within its count: with Regs=2, [Reg3] stays
        // unknown and is reported together with the count.
        if (n > 0 && n <= counts[zpk::LowerCaseAscii(c.prefix)]) known_section = true, known_keys = known.at(c.known);
      }
      if (!known_section && !is_component) {
        std::string why = " is never read by the setup";
        for (const CountKey& c : kCountKeys)
          if (NumberAfter(folded, zpk::LowerCaseAscii(c.prefix)) > 0)
            why = zpk::Format(" is never read by the setup: [%s] %s is %d", c.section, c.key,
                              counts[zpk::LowerCaseAscii(c.prefix)]);
        // The count message takes precedence; a suggestion is added only when the name does not
        // look numbered.
        if (why == " is never read by the setup") why += Suggestion(section, known_sections);
        warning(number, "section [" + section + "]" + why);
      }
      continue;
    }
    if (in_repeat) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      warning(number, "line ignored: neither [section] nor key=value: " + Shown(line));
      continue;
    }
    const std::string key = TrimBlanks(line.substr(0, equals));
    // No header has been seen yet, so the key belongs to no section.
    if (seen_sections.empty()) {
      warning(number, "key '" + Shown(key) + "' stands before any section; the setup never reads it");
      continue;
    }
    // The key is recorded before the branch, so duplicates are found by folded key text both for
    // file entries and for plain keys.
    const auto [first, fresh] = seen_keys.emplace(Fold(key), number);
    // In a component section every key except the attributes is a file entry; attribute keys fall
    // through to the plain-key checks below.
    if (is_component && !IsAttributeKey(key)) {
      const EntryKey entry = SplitEntryKey(key);
      const std::string& name = entry.Fields[0];
      // A suggestion is offered only when the key holds no quote at all, since such a key may be a
      // misspelt attribute.
      if (!entry.Quoted || name.empty()) {
        // Unquoted, it may be a misspelt attribute ("Requred").
        error(number, "file entry without its destination in double quotes: " + Shown(key) +
                          (key.find('"') == std::string::npos
                               ? Suggestion(key, {"Desc", "Groups", "Required", "Size", "DefaultDir"})
                               : std::string()));
        continue;
      }
      if (!fresh) {
        error(number, zpk::Format("file entry '%s' appears twice in [%s] (first at line %d)", Shown(name).c_str(),
                                  section.c_str(), Int(first->second)));
        continue;
      }
      // Entries are also compared by their destination name without case. This catches the same
      // file written with different fields, such as "\"a.txt\",x" and "\"A.TXT\",y".
      if (const auto [other, new_name] = seen_entries.emplace(zpk::LowerCaseAscii(name), number); !new_name) {
        error(number, zpk::Format("file entry '%s' appears twice in [%s] (first at line %d)", Shown(name).c_str(),
                                  section.c_str(), Int(other->second)));
        continue;
      }
      const std::string value = ini.ReadString(section, key, "");
      // The value is compared exactly, so "self" gets the warning although it differs only in
      // case.
      if (value != "" && value != "SELF" && value != "COPY1" && value != "NOT")
        warning(number, zpk::Format("[%s] %s is '%s', not SELF, COPY1 or NOT (compared as written): the setup "
                                    "copies the file as a plain one",
                                    section.c_str(), Shown(key).c_str(), Shown(value).c_str()));
      if (name.find('*') != std::string::npos)
        error(number, "entry name '" + Shown(name) + "' holds '*', which ends a name in the package index");
      const auto control = std::find_if(name.begin(), name.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
      if (control != name.end())
        error(number, zpk::Format("entry name '%s' holds the control character 0x%02X", Shown(name).c_str(),
                                  static_cast<unsigned char>(*control)));
      if (name.find("..\\") != std::string::npos || name.find("../") != std::string::npos)
        warning(number, "destination '" + Shown(name) +
                            "' holds '..\\', so it can reach outside its folder; name the folder itself");
      continue;
    }
    if (!fresh) {
      warning(number, zpk::Format("[%s] %s is given again (first at line %d); the setup reads only the first",
                                  section.c_str(), Shown(key).c_str(), Int(first->second)));
      continue;
    }
    // Sections that are neither in the key table nor numbered within a count get no key check;
    // that includes component sections, whose attribute keys reach this line.
    if (!known_section) continue;  // already reported as a section
    const std::string folded = zpk::LowerCaseAscii(key);
    const bool listed = std::any_of(known_keys.begin(), known_keys.end(),
                                    [&](const std::string& k) { return zpk::LowerCaseAscii(k) == folded; });
    // The C<n> keys of [Files] are not in the key table, so they are accepted here by their shape.
    const bool component_key = Fold(section) == "files" && NumberAfter(folded, "c") > 0;
    if (!listed && !component_key)
      warning(number, "[" + section + "] " + Shown(key) + " is never read by the setup" + Suggestion(key, known_keys));
  }
  // Shortcut paths are measured for each [sm<i>] within the count. counts["sm"] is 0 when that
  // count was reported as wrong, and nothing is measured then.
  for (int32_t i = 1; i <= counts["sm"]; ++i) {
    const std::string shortcut = "sm" + std::to_string(i);
    for (const char* key : {"to", "workdir", "iconfile"}) {
      if (!ini.ValueExists(shortcut, key)) continue;
      // The length is counted in UTF-16 units after ExpandedForLength, that is with the typical
      // system folders and with the user's texts counted as empty.
      const size_t length = Characters(ExpandedForLength(ini.ReadString(shortcut, key, ""), ini));
      if (length > kMaxLinkPath)
        warning(lines.KeyLine(shortcut, key),
                zpk::Format("[%s] %s is %d characters long with the default folder; a shortcut takes at most %d: "
                            "shorten it or [Files] DefaultFolder",
                            shortcut.c_str(), key, Int(length), Int(kMaxLinkPath)));
    }
  }
  if (!any) warning(0, "the script is empty: the setup would show defaults and install nothing");
}

// Each row of the setup's key table becomes one line of a Markdown table, in table order.
std::string KeyTableMarkdown() {
  // "Reg#" -> "[Reg<n>]", "C#" -> "C<n>"; a component's section by its role.
  const auto numbered = [](std::string name) { return zpk::ReplaceAll(name, "#", "<n>"); };
  std::string table =
      "| section | key | type | when missing, the setup reads | path variables replaced |\n"
      "|---|---|---|---|---|\n";
  for (const zpk::ScriptKey& row : zpk::ScriptKeys()) {
    const std::string section =
        row.Section[0] == '(' ? std::string("a component's section") : "`[" + numbered(row.Section) + "]`";
    std::string fallbacks;
    for (const std::string& one : zpk::FallbacksOf(row)) {
      // An empty fallback is shown as "empty". One that starts with '(' is a description, shown
      // with its first and last characters dropped. Any other is a literal value, shown in
      // backticks.
      const std::string shown = one.empty() ? "empty" : one[0] == '(' ? one.substr(1, one.size() - 2) : "`" + one + "`";
      fallbacks += (fallbacks.empty() ? "" : " or ") + shown;
    }
    // The text from Shows, when present, is appended in parentheses after the fallbacks.
    if (row.Shows) fallbacks += std::string(" (shown: ") + row.Shows + ")";
    table += "| " + section + " | `" + numbered(row.Key) + "` | " + zpk::KeyTypeName(row.Type) + " | " + fallbacks +
             " | " + zpk::KeyVariablesText(row.Variables) + " |\n";
  }
  return table;
}

}  // namespace zpkbuild
