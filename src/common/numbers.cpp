/*
 * Parses the engine's integer forms and converts window lengths between 96-dpi design pixels and
 * device pixels. TryStrToInt does the strict parse, and StrToInt, StrToIntDef and TryStrToInt64
 * build on it. ScriptIntDef rewrites a leading "0x" as "$" before handing the text to StrToIntDef.
 * DesignForDpi inverts ScaleForDpi by rounding up, then checks whether one less still covers the
 * length.
 */
#include "common/numbers.h"

#include <string>

#include "common/errors.h"

namespace zpk {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;

  if (text[i] == '$') {
    ++i;
    // Nine or more hex digits fail. Eight fill 32 bits exactly, so "$FFFFFFFF" yields -1.
    if (i == text.size() || text.size() - i > 8) return false;
    uint32_t bits = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0) return false;
      bits = (bits << 4) | static_cast<uint32_t>(digit);
    }
    value = static_cast<int32_t>(bits);
    return true;
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // The cap lets "-2147483648" through, and "2147483648" is then rejected at the INT32_MAX
    // check. It also stops the int64 from overflowing on long digit runs.
    if (magnitude > 2147483648LL) return false;
  }
  const int64_t signed_value = negative ? -magnitude : magnitude;
  if (signed_value > INT32_MAX) return false;
  value = static_cast<int32_t>(signed_value);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError::InvalidInteger(std::string(text));
  return value;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
  int32_t small = 0;
  if (TryStrToInt(text, small)) {
    value = small;
    return true;
  }
  // This is reached only after the 32-bit read failed. Only an optional "+" and at most 15 digits
  // are accepted here, so a "-" or a "$" form fails.
  size_t i = text.find_first_not_of(' ');
  if (i != std::string_view::npos && text[i] == '+') ++i;
  int64_t read = 0;
  bool digits = i < text.size() && text.size() - i <= 15;
  for (; digits && i < text.size(); ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    read = read * 10 + (text[i] - '0');
  }
  if (digits) value = read;
  return digits;
}

int64_t StrToInt64(std::string_view text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) throw EConvertError::InvalidInteger(std::string(text));
  return value;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  int32_t value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

int32_t ScriptIntDef(std::string_view text, int32_t fallback) {
  // "0x" alone has length 2 and is not rewritten, so it gets the fallback. "0x1F" becomes "$1F",
  // which reads as 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    std::string hex = "$";
    hex.append(text.substr(2));
    return StrToIntDef(hex, fallback);
  }
  return StrToIntDef(text, fallback);
}

int ScaleForDpi(int designPixels, int dpi) {
  if (dpi <= 0) dpi = 96;
  const int64_t product = int64_t(designPixels) * dpi;
  // Example: 3 design pixels at 144 dpi gives product 432, and (432+48)/96 = 5. The exact 4.5
  // rounds away from zero, and -3 gives -5.
  const int64_t magnitude = ((product < 0 ? -product : product) + 48) / 96;
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

// Example at 144 dpi for 5 device pixels: ceil(480/144) = 4, but ScaleForDpi(3,144) = 5 already
// covers 5, so the result is 3.
int DesignForDpi(int devicePixels, int dpi) {
  if (dpi <= 0) dpi = 96;
  const int64_t product = int64_t(devicePixels) * 96;
  // Rounded up: the scaled design length must not fall short of the device's.
  int64_t design = product >= 0 ? (product + dpi - 1) / dpi : -((-product) / dpi);
  // The exact quotient's ceiling; one less may still reach it once rounded.
  if (design > 0 && ScaleForDpi(static_cast<int>(design - 1), dpi) >= devicePixels) --design;
  return static_cast<int>(design);
}

}  // namespace zpk
