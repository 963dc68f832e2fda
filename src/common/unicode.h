// Texts are UTF-8 inside the program. These conversions are the only place
// where UTF-8 meets UTF-16 (the platform's side) or an 8-bit code page (old
// scripts, packages and logs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zpk {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A byte that is not part of a well-formed sequence (overlong forms and
// encoded surrogates included) becomes U+FFFD, one per byte.
std::u16string Utf8ToUtf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

bool IsValidUtf8(std::string_view text);
bool IsAscii(std::string_view text);
bool HasUtf8Bom(std::string_view text);

// Windows-1252 bytes as UTF-8 (the five unassigned bytes map to the C1
// controls of the same value, as the platform does).
std::string Cp1252ToUtf8(std::string_view bytes);
// And back: a character outside 1252 becomes "?" (lossless then false).
std::string Utf8ToCp1252(std::string_view text, bool* lossless = nullptr);

// The system's ANSI code page (1252 off Windows) and conversions through a
// code page: 0 means the ANSI one. Bytes or characters the code page lacks
// become "?" (to the code page) or U+FFFD (from it); `lossless` (when given)
// says whether none did. Off Windows code pages other than 1252 go through
// the C library's iconv; an unknown one converts nothing and is lossy.
uint32_t AnsiCodePage();
std::string CodePageToUtf8(std::string_view bytes, uint32_t codepage, bool* lossless = nullptr);
std::string Utf8ToCodePage(std::string_view text, uint32_t codepage, bool* lossless = nullptr);

// Text read from a script, a package index, a readme or a log: UTF-8 after
// the byte-order mark (which is taken off), else the ANSI code page's bytes.
std::string DecodeText(std::string_view bytes);
// A text the setup shows (the licence, the readme), decoded as the builder
// reads the script: UTF-8 after the mark; otherwise text that is valid UTF-8
// (and not ASCII alone) is UTF-8, as editors on Linux save it without the
// mark; anything else the ANSI code page's bytes.
std::string DecodeShownText(std::string_view bytes);

}  // namespace zpk
