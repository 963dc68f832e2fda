// Code pages off Windows: 1252 built in, others through iconv.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "common/unicode.h"

namespace zpk {

namespace {

// Converts with iconv, putting `bad` for every byte it cannot take.
std::string Iconv(std::string_view in, const std::string& to, const std::string& from, std::string_view bad,
                  bool* lossless) {
  if (lossless) *lossless = true;
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (lossless) *lossless = false;
    return std::string();
  }
  std::string out;
  std::string buffer(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buffer.data();
    size_t room = buffer.size();
    const size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer.data(), dst - buffer.data());
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      // An unconvertible or incomplete sequence: one byte is replaced.
      if (lossless) *lossless = false;
      out += bad;
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

uint32_t AnsiCodePage() { return 1252; }

std::string CodePageToUtf8(std::string_view bytes, uint32_t codepage, bool* lossless) {
  if (codepage == 0 || codepage == 1252) {
    if (lossless) *lossless = true;
    return Cp1252ToUtf8(bytes);
  }
  return Iconv(bytes, "UTF-8", "CP" + std::to_string(codepage), "\xEF\xBF\xBD", lossless);
}

std::string Utf8ToCodePage(std::string_view text, uint32_t codepage, bool* lossless) {
  if (codepage == 0 || codepage == 1252) return Utf8ToCp1252(text, lossless);
  return Iconv(text, "CP" + std::to_string(codepage), "UTF-8", "?", lossless);
}

}  // namespace zpk
