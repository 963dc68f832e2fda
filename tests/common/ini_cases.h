// Awkward INI inputs with what the platform's private-profile reader answers
// for them (recorded under Wine). The reader's own test checks our class
// against the answers; the Windows build also checks them against the
// platform itself, so a recorded answer cannot drift from the real one.
#pragma once

#include <string>
#include <vector>

namespace zpk::testing {

// Default passed to every read in the table: an expected value equal to it means no key was found,
// which keeps a missing key apart from an empty value (the "empty values" case expects "" for k
// and this for missing).
constexpr const char* kDefault = "<dflt>";

// One ReadString call: section and key as the caller passes them, which may differ in case or
// blanks from the file, and the exact string that comes back, possibly kDefault.
struct IniRead {
  const char* section;
  const char* key;
  std::string expected;
};

// Expected key list of one section, in file order: duplicate names each appear, as k and K do, ;
// lines and lines without = are left out, and a section not found gives an empty list.
struct IniKeyList {
  const char* section;
  std::vector<std::string> expected;
};

// text reaches the reader byte for byte, CR, LF and 0x1A included; name labels the failure
// messages of both tests that replay the table.
struct IniCase {
  const char* name;
  std::string text;
  std::vector<IniRead> reads;
  std::vector<IniKeyList> key_lists;
};

// Built afresh on each call, so each test gets its own copy.
inline std::vector<IniCase> AwkwardIniCases() {
  // Lengths around the 1023-character cut: a1023 fits exactly, b1024 is one over and ends in c so
  // the expected value shows that last character dropped, and d1500 is far over; the quoted q and
  // r show how quote removal and the cut combine.
  const std::string a1023(1023, 'a');
  const std::string b1024 = std::string(1023, 'b') + "c";
  const std::string d1500(1500, 'd');
  return {
      {"case of names",
       "[General]\r\nAppName=Demo\r\n",
       {{"general", "appname", "Demo"}, {"GENERAL", "APPNAME", "Demo"}},
       {{"gEnErAl", {"AppName"}}}},
      {"duplicate sections: only the first is seen",
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nx=3\r\nz=4\r\n",
       {{"A", "x", "1"}, {"A", "z", kDefault}, {"B", "y", "2"}},
       {{"A", {"x"}}, {"a", {"x"}}}},
      {"duplicate keys: first value, both listed",
       "[A]\r\nk=first\r\nK=second\r\nj=1\r\n",
       {{"A", "k", "first"}, {"A", "j", "1"}},
       {{"A", {"k", "K", "j"}}}},
      {"blanks around = and values",
       "[A]\r\n  key one  =   value two  \r\n\tk2\t=\tv\t\r\n",
       {{"A", "key one", "value two"}, {"A", "k2", "v"}, {"A", " key one ", "value two"}},
       {{"A", {"key one", "k2"}}}},
      {"blanks around section names: trimmed for reads, not for key lists",
       "  [ Spaced ]  \r\nk=1\r\n[Tight]\r\nk=2\r\n",
       {{"Spaced", "k", "1"}, {" Spaced ", "k", "1"}, {" Tight ", "k", "2"}},
       {{" Spaced ", {}}, {"Spaced", {"k"}}, {"Tight", {"k"}}}},
      {"quoted values: one matching pair removed",
       "[Q]\r\nd=\"double\"\r\ns='single'\r\nm=\"mixed'\r\no=\"\r\ne=\"\"\r\ni=a\"b\"\r\nh=\"a\"b\"\r\n"
       "p=  \"  padded  \"  \r\n",
       {{"Q", "d", "double"},
        {"Q", "s", "single"},
        {"Q", "m", "\"mixed'"},
        {"Q", "o", "\""},
        {"Q", "e", ""},
        {"Q", "i", "a\"b\""},
        {"Q", "h", "a\"b"},
        {"Q", "p", "  padded  "}},
       {{"Q", {"d", "s", "m", "o", "e", "i", "h", "p"}}}},
      {"; lines: readable by name, not listed",
       "[C]\r\n;k=commented\r\nk=real\r\n; note\r\n  ;x=1\r\nj=2 ; not a comment\r\n",
       {{"C", ";k", "commented"}, {"C", "k", "real"}, {"C", "j", "2 ; not a comment"}, {"C", "x", kDefault}},
       {{"C", {"k", "j"}}}},
      {"lines without = are no keys",
       "[N]\r\njust words\r\nk=v\r\nkey only\r\n",
       {{"N", "just words", kDefault}, {"N", "k", "v"}},
       {{"N", {"k"}}}},
      {"a line without = before the same key with one",
       "[N]\r\nk\r\nk=1\r\nj=2\r\nj\r\n",
       {{"N", "k", kDefault}, {"N", "j", "2"}},  // the first line of the name wins, and it has no value
       {{"N", {"k", "j"}}}},
      {"LF-only line ends",
       "[L]\nk1=a\nk2=b\n[M]\nk=c\n",
       {{"L", "k1", "a"}, {"L", "k2", "b"}, {"M", "k", "c"}},
       {{"L", {"k1", "k2"}}, {"M", {"k"}}}},
      {"CR-only line ends", "[L]\rk1=a\rk2=b\r", {{"L", "k1", "a"}, {"L", "k2", "b"}}, {{"L", {"k1", "k2"}}}},
      {"values of 1023 characters and more",
       "[V]\r\na=" + a1023 + "\r\nb=" + b1024 + "\r\nc=" + d1500 + "\r\nq=\"" + a1023 + "\"\r\nr=\"" + b1024 + "\"\r\n",
       {{"V", "a", a1023},
        {"V", "b", b1024.substr(0, 1023)},
        {"V", "c", d1500.substr(0, 1023)},
        {"V", "q", a1023.substr(0, 1022)},  // the cut drops the closing quote, then one more
        {"V", "r", b1024.substr(0, 1023)}},
       {{"V", {"a", "b", "c", "q", "r"}}}},
      {"empty values",
       "[E]\r\nk=\r\nj =   \r\n",
       {{"E", "k", ""}, {"E", "j", ""}, {"E", "missing", kDefault}},
       {{"E", {"k", "j"}}}},
      {"missing section and key", "[S]\r\nk=v\r\n", {{"T", "k", kDefault}, {"S", "other", kDefault}}, {{"T", {}}}},
      {"keys before any section belong to none",
       "k=v\r\n[S]\r\nj=w\r\n",
       {{"S", "j", "w"}, {"S", "k", kDefault}},
       {{"S", {"j"}}}},
      {"brackets: the last ] closes, no ] is no header",
       "[A]]\r\nk=1\r\n[B\r\nk=2\r\n[C] tail\r\nk=3\r\n",
       {{"A]", "k", "1"}, {"A", "k", kDefault}, {"B", "k", kDefault}, {"C", "k", "3"}, {"C] tail", "k", kDefault}},
       {{"A]", {"k", "k"}}, {"C", {"k"}}}},
      {"= inside values and quotes in keys",
       "[A]\r\nk=a=b\r\n\"q,1\"=x\r\n",
       {{"A", "k", "a=b"}, {"A", "\"q,1\"", "x"}},
       {{"A", {"k", "\"q,1\""}}}},
      {"end-of-file byte counts as a blank", "[A]\r\nk=v\x1a\r\n\x1a", {{"A", "k", "v"}}, {{"A", {"k"}}}},
  };
}

}  // namespace zpk::testing
