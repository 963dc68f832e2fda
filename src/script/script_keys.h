// The sections and keys that the setup reads from its script, with their
// types and the fallbacks it reads them with: one table for the engine (a
// test checks every read of the start-up, the wizard's rules and the run
// against it), zpkbuild's checks and the key table of the author's guide.
#pragma once

#include <string>
#include <vector>

namespace zpk {

enum class KeyType {
  Text,     // as written
  Number,   // the script's integer read: decimal, 0x.../$... hex; anything else reads as the fallback
  Flag,     // a number; on when not 0
  Colour,   // a number 0x00BBGGRR, or 0x800000nn for system colour nn
  Size,     // bytes as a decimal integer; anything else stops the setup
  Groups,   // three characters 0 or 1; the third is converted as a digit
  Keyword,  // one of a few words (the guide says which, and whether case counts)
  Path,     // text with path variables
};

// Which path variables the setup replaces in a key's value: the keys read at
// start-up keep their text, apart from the folders that start-up expands;
// the run reads the script with every variable replaced.
enum class KeyVariables {
  None,
  Startup,     // the first four (%programfiles% to %temp%)
  StartupApp,  // the first four at start-up (after the value is lower-cased), %appfolder% at the end
  All,
};

struct ScriptKey {
  // The section as written; "(component)" for a section that [Files] C<n>
  // names, "Reg#" for Reg1, Reg2, ... (likewise "ini#", "sm#").
  const char* Section;
  // The key; "C#" for C1, C2, ...; "\"destination\",source" for the file
  // entries, which are every other key of a component section.
  const char* Key;
  KeyType Type;
  // What the setup reads when the key is missing: the fallbacks it passes,
  // "|" between several; "(...)" describes one that the script decides.
  const char* Fallbacks;
  KeyVariables Variables = KeyVariables::None;
  // Where the setup shows the fallback when the key is missing (a text the
  // user sees, not a marker); null for the others.
  const char* Shows = nullptr;
};

const std::vector<ScriptKey>& ScriptKeys();

// The table's row for a key of a section as the script names them (a
// numbered section by its number, a component section when `component`,
// whose keys are file entries unless the table names them), or null.
const ScriptKey* FindScriptKey(const std::string& section, const std::string& key, bool component);

// The fallbacks of a row, one by one.
std::vector<std::string> FallbacksOf(const ScriptKey& row);

// "text", "number", ... as the guide names the types.
const char* KeyTypeName(KeyType type);
// "none", "the first four", ... as the guide says which variables are replaced.
const char* KeyVariablesText(KeyVariables variables);

}  // namespace zpk
