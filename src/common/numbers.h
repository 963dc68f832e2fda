// The two number forms of the engine: the strict integer of the package
// index and the forgiving integer read of the setup script.
#pragma once

#include <cstdint>
#include <string_view>

namespace zpk {

// Strict conversion: leading blanks, then either one optional sign and
// decimal digits, or "$" and 1 to 8 hexadecimal digits (taken as a 32-bit
// pattern, so "$80000005" is negative). Anything else, a trailing blank or
// an out-of-range decimal included, fails.
bool TryStrToInt(std::string_view text, int32_t& value);
// As TryStrToInt; throws EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t fallback);
// The same forms where a figure may pass 2 GiB (component sizes in bytes):
// what TryStrToInt reads means the same here; beyond it, at most 15 decimal
// digits (a petabyte: sums of them cannot overflow). EConvertError as StrToInt.
bool TryStrToInt64(std::string_view text, int64_t& value);
int64_t StrToInt64(std::string_view text);

// The setup script's integer read: a value longer than 2 characters that
// begins with "0x" or "0X" has those replaced by "$"; then StrToIntDef.
int32_t ScriptIntDef(std::string_view text, int32_t fallback);

// Window geometry is designed at 96 dots per inch. A design length or
// offset at `dpi`: designPixels * dpi / 96, rounded to the nearest pixel,
// halves away from zero (as the platform's MulDiv), so that an offset and
// its negative scale alike. A dpi of 0 or less is taken as 96.
int ScaleForDpi(int designPixels, int dpi);
// The smallest design length whose scaled length covers `devicePixels` (a
// measured text, say): ScaleForDpi(DesignForDpi(n, dpi), dpi) >= n for n >= 0.
// Below 0, the exact quotient rounded towards zero.
int DesignForDpi(int devicePixels, int dpi);

}  // namespace zpk
