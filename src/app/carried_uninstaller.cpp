#include "app/carried_uninstaller.h"

#include <windows.h>

#include <zlib.h>

#include "common/errors.h"
#include "common/files.h"

namespace zpk {

namespace {

// Inflates a gzip member (the build compresses with gzip -9n); false on
// damaged data.
bool Gunzip(const unsigned char* data, size_t size, std::string& out) {
  z_stream stream{};
  // 16 + 15: a gzip header and trailer around a 32 KB window.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  char buffer[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut short
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace

bool WriteCarriedUninstaller(const std::string& path) {
  const HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kCarriedUninstallerId), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return false;
  const HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  std::string program;
  if (!Gunzip(static_cast<const unsigned char*>(data), SizeofResource(nullptr, found), program)) return false;
  // Written beside its name first: a half-written uninstaller would be
  // copied to the Windows folder all the same.
  const std::string partial = path + ".part";
  try {
    WriteWholeFile(partial, program);
  } catch (const Exception&) {
    DeleteFileAt(partial);
    return false;
  }
  if (RenameFileTo(partial, path)) return true;
  DeleteFileAt(partial);
  return false;
}

}  // namespace zpk
