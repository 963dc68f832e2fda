// Text helpers shared by every subsystem. Texts are 8-bit ANSI; case folding
// touches the ASCII letters only, as the package and script rules require.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zpk {

// Appends "\" unless the text is empty or already ends in one.
std::string AddBackslash(std::string_view path);
// Removes one trailing "\" when present.
std::string RemoveBackslash(std::string_view path);
// Puts `piece` in front of `text` until it is at least `length` long
// (PadString("7", 3, "0") == "007").
std::string PadString(std::string_view text, size_t length, std::string_view piece);
// Replaces every occurrence of `from`, case-sensitively, left to right,
// resuming behind each inserted value (so inserted text is never re-matched).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

char LowerAscii(char c);
char UpperAscii(char c);
std::string LowerCaseAscii(std::string_view text);
std::string UpperCaseAscii(std::string_view text);
// Equality with A-Z and a-z folded together; no other byte is folded.
bool SameTextAscii(std::string_view a, std::string_view b);
// Orders names A-Z without regard to ASCII case (folder lists).
bool LessTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);

// Blanks and control characters (<= ' ') removed from both ends.
std::string Trim(std::string_view text);

// Folder part with its trailing "\" ("C:\a\b.txt" -> "C:\a\"); "" without one.
std::string ExtractFilePath(std::string_view path);
// Name part after the last "\" or ":".
std::string ExtractFileName(std::string_view path);

std::vector<std::string> SplitLines(std::string_view text);

}  // namespace zpk
