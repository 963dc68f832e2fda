/*
 * Converts by hand between UTF-8, UTF-16 and Windows-1252; all UTF-8 decoding goes through
 * SequenceAt, which accepts only shortest forms of Unicode scalar values. Malformed input is
 * replaced one byte at a time (U+FFFD, or "?" toward 1252) rather than rejected; only IsValidUtf8
 * reports it. DecodeText and DecodeShownText choose the source encoding from the byte-order mark
 * and the bytes themselves, and leave other code pages to CodePageToUtf8.
 */
#include "common/unicode.h"

namespace zpk {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the well-formed sequence at text[i], or 0.
size_t SequenceAt(std::string_view text, size_t i, char32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length = 0;
  char32_t min = 0;
  // C0 and C1 could only start overlong two-byte forms, and leads from F5 would exceed U+10FFFF; a
  // continuation byte as lead also falls to the else branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is malformed; the caller then moves on by one
  // byte.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // `min` rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Encoded surrogates (D800 to
  // DFFF) are rejected too.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Expects a value up to U+10FFFF; callers pass SequenceAt results, single UTF-16 units or joined
// surrogate pairs.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// 0x80-0x9F of Windows-1252; 0 marks the unassigned ones.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t length = SequenceAt(text, i, code);
    if (length == 0) {
      // One replacement per bad byte: a lone E2 82 at the end gives two U+FFFD.
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    // Splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving D83D DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (code >> 10));
      out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Only a high surrogate followed by a low one joins: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = U+1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = kReplacement;
    }
    AppendUtf8(out, code);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t length = SequenceAt(text, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool HasUtf8Bom(std::string_view text) { return text.substr(0, kUtf8Bom.size()) == kUtf8Bom; }

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Only 0x80 to 0x9F go through the table; every other byte, and each unassigned slot (table
    // 0), keeps its own value as code point.
    const char16_t mapped = (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : 0;
    AppendUtf8(out, mapped ? mapped : byte);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text, bool* lossless) {
  bool exact = true;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const size_t length = SequenceAt(text, i, code);
    // Moves on by one byte when the sequence is malformed, so each bad byte yields one "?".
    i += length ? length : 1;
    char byte = '?';
    if (length == 0) {
      exact = false;
    } else if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      byte = static_cast<char>(code);
    } else {
      bool found = false;
      for (int k = 0; k < 32 && !found; ++k) {
        // Unassigned slots match their own value, so U+0081 maps back to byte 0x81, mirroring
        // Cp1252ToUtf8.
        const char16_t mapped = kCp1252High[k] ? kCp1252High[k] : static_cast<char16_t>(0x80 + k);
        if (mapped == code) {
          byte = static_cast<char>(0x80 + k);
          found = true;
        }
      }
      exact = exact && found;
    }
    out += byte;
  }
  if (lossless) *lossless = exact;
  return out;
}

std::string DecodeText(std::string_view bytes) {
  // Text after the mark is returned without checking that it is valid UTF-8.
  if (HasUtf8Bom(bytes)) return std::string(bytes.substr(kUtf8Bom.size()));
  if (IsAscii(bytes)) return std::string(bytes);
  return CodePageToUtf8(bytes, 0);
}

std::string DecodeShownText(std::string_view bytes) {
  // Only non-ASCII text without the mark that is valid UTF-8 is kept as it is: "caf\xC3\xA9"
  // stays, while "caf\xE9" goes through the ANSI code page in DecodeText.
  if (!HasUtf8Bom(bytes) && !IsAscii(bytes) && IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeText(bytes);
}

}  // namespace zpk
