#include "script/folder_names.h"

#include <algorithm>
#include <cstring>

#include "common/strings.h"

namespace zpk {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsFullPath(const std::string& text) {
  if (text.size() >= 3 && IsLetter(text[0]) && text[1] == ':' && text[2] == '\\') return true;
  // \\server\share: both parts present.
  if (text.size() < 5 || text[0] != '\\' || text[1] != '\\') return false;
  const size_t share = text.find('\\', 2);
  return share != std::string::npos && share > 2 && share + 1 < text.size() && text[share + 1] != '\\';
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appends the names of path[from, to) to `out` (which holds a root of
// `floor` characters), each after a "\\"; with `steps`, "." is dropped and
// ".." takes the last name back (never below the floor), without them both
// are refused. False for a name the system would change (a trailing dot or
// blank) or refuse.
bool AppendNames(std::string& out, const std::string& path, size_t from, size_t to, size_t floor, bool steps) {
  while (from <= to) {
    size_t end = from;
    for (; end < to && !IsSeparator(path[end]); ++end)
      if (static_cast<unsigned char>(path[end]) < 32 || std::strchr("<>:\"|?*", path[end])) return false;
    const size_t n = end - from;
    const char last = n ? path[end - 1] : 0;
    if (n && path[from] == '.' && last == '.' && n <= 2) {
      if (!steps || (n == 2 && out.size() <= floor)) return false;
      if (n == 2) out.resize(out.rfind('\\'));
    } else if (n) {
      if (last == '.' || last == ' ') return false;
      out += '\\';
      out.append(path, from, n);
    }
    from = end + 1;
  }
  return true;
}

}  // namespace

bool CanonicalFolder(const std::string& text, std::string& folder) {
  std::string out(1, '\\');
  size_t from = 3;
  if (text.size() >= 3 && IsLetter(text[0]) && text[1] == ':' && IsSeparator(text[2])) {
    out[0] = UpperAscii(text[0]);
    out += ':';
  } else if (text.size() > 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    // "\\server\share": two plain names ("\\?\", "\\.\" are devices).
    int separators = 0;
    for (from = 2; from < text.size() && !(IsSeparator(text[from]) && ++separators == 2);) ++from;
    if (!AppendNames(out, text, 2, from, 0, false) || std::count(out.begin(), out.end(), '\\') != 3) return false;
    ++from;
  } else {
    return false;
  }
  const size_t floor = out.size();
  if (!AppendNames(out, text, from, std::max(from, text.size()), floor, true) || out.size() == floor) return false;
  folder.swap(out);  // a root alone is no folder to install into
  return true;
}

bool IsStartMenuGroup(const std::string& group) {
  std::string out;
  return group.empty() || (!IsSeparator(group[0]) && AppendNames(out, group, 0, group.size(), 0, false) && !out.empty());
}

}  // namespace zpk
