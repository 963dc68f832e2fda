// The packed-format writer, shared by the package builder and by tests that
// make small packages at run time: packs entries (zlib, LZMA or stored, with
// the 16-byte header), scrambles them, spreads them over volumes of a given size
// and writes the index files whose lines the setup engine looks up.
//
//   zpk::WritePackage(folder, {{"Setup.idx", "setup.zpk", script_text},
//                              {"Data.idx", "%appfolder%\\app.exe", exe_bytes}});
//
// The output depends only on the entries, their order, the volume size and
// the level: the same input gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.h"
#include "package/index.h"

namespace zpk {

// The first volume's name; the next ones follow NextVolumePath.
constexpr const char* kFirstVolumeName = "Setup.zyz";
// The largest volume an index line can address (offsets are 32-bit signed).
constexpr int64_t kMaxVolumeSize = INT32_MAX;

// An entry compressed and checked but not yet in a volume. Entries do not
// depend on each other, so several may be packed at once on other threads;
// VolumeWriter::Place then writes them one after the other, in the package's
// order, and the bytes are those of packing and placing each in turn.
class PackedEntry {
 public:
  // Where the compressed payload waits: in memory up to `memory_limit`
  // bytes, beyond that in the work file `spool_path` (removed with the
  // entry). `on_read`, when set, gets the entry's bytes read so far.
  struct Spooling {
    std::string spool_path;
    size_t memory_limit = 0;
    std::function<void(int64_t read)> on_read;
    // Whether an entry that fits into `memory_limit` whole is scrambled
    // here, ready to be written (placing it then costs only the writing).
    bool scramble_ahead = false;
  };
  // Packs the bytes (which must outlive the entry) or the file at `level`
  // (0: stored; 1-9: compressed by `method`, stored anyway when that is not
  // smaller). A file
  // stays open until the entry is placed: a stored one is read again then.
  // EFOpenError "Cannot open file %s" when the file cannot be read;
  // Exception when it is 2 GB or larger.
  static std::unique_ptr<PackedEntry> FromBytes(std::string_view data, int level, const Spooling& spooling,
                                                Compression method = Compression::Zlib);
  static std::unique_ptr<PackedEntry> FromFile(const std::string& path, int level, const Spooling& spooling,
                                               Compression method = Compression::Zlib);
  // A solid block (block.h): the files one after the other in one stream,
  // each read as far as the size it had when it was listed (a file that is
  // shorter by then gives Exception "<path>: changed while it was packed").
  // Its entries' index lines come from BlockEntries once it is placed.
  static std::unique_ptr<PackedEntry> FromFiles(const std::vector<std::string>& paths, int level,
                                                const Spooling& spooling, Compression method = Compression::Lzma);
  // A solid block of byte strings (which must outlive the entry).
  static std::unique_ptr<PackedEntry> FromPieces(const std::vector<std::string_view>& pieces, int level,
                                                 const Spooling& spooling, Compression method = Compression::Lzma);
  // The index fields of the block's files, in their order, given the
  // block's own from VolumeWriter::Place.
  std::vector<IndexEntry> BlockEntries(const IndexEntry& placed) const;
  ~PackedEntry();
  PackedEntry(const PackedEntry&) = delete;
  PackedEntry& operator=(const PackedEntry&) = delete;

  // What its bytes come from, and the payload (defined in writer.cpp).
  class Source;
  class Spool;

 private:
  friend class VolumeWriter;
  PackedEntry(std::unique_ptr<Source> source, int level, const Spooling& spooling, Compression method);
  std::unique_ptr<Source> source_;
  std::unique_ptr<Spool> spool_;
  bool stored_ = false;
  Compression method_ = Compression::Zlib;
  uint32_t check_ = 0;
  int64_t size_ = 0;
  uint64_t payload_ = 0;
  std::vector<std::pair<int64_t, uint32_t>> members_;  // a block's files: size, adler32
  std::string ready_;  // header and payload, scrambled, when made ready ahead
};

// Appends packed entries to the volumes Setup.zyz, Setup.z01, ... in one
// folder, each at most `volume_size` bytes (0 or more than kMaxVolumeSize:
// kMaxVolumeSize). An entry runs on into the next volume when the current
// one is full; an entry that ends exactly at a volume's end leaves no empty
// volume behind it.
class VolumeWriter {
 public:
  VolumeWriter(std::string folder, int64_t volume_size);
  ~VolumeWriter();
  VolumeWriter(const VolumeWriter&) = delete;
  VolumeWriter& operator=(const VolumeWriter&) = delete;

  // Packs the bytes at `level` (0: stored; 1-9: compressed by `method`,
  // stored anyway when that is not smaller) and returns the entry's index
  // fields.
  IndexEntry AddBytes(std::string_view data, int level, Compression method = Compression::Zlib);
  // The same for a file, streamed. EFOpenError "Cannot open file %s" when it
  // cannot be read; Exception when it is 2 GB or larger.
  IndexEntry AddFile(const std::string& path, int level, Compression method = Compression::Zlib);
  // Writes an entry packed beforehand (scrambled, after the current one) and
  // returns its index fields; EInOutError when a volume cannot be written.
  IndexEntry Place(PackedEntry& entry);
  // Closes the last volume (creates an empty Setup.zyz when nothing was
  // added); EInOutError when a volume cannot be written.
  void Finish();

  // When set, called while an entry is read for packing with the bytes of it
  // read so far (a large file shows progress within itself).
  std::function<void(int64_t read)> OnRead;

  // The names of the volumes written, in order.
  const std::vector<std::string>& Volumes() const { return volumes_; }

  // How AddBytes and AddFile keep a payload: 32 MB in memory, the rest in a
  // work file beside the volumes.
  PackedEntry::Spooling DefaultSpooling() const;

 private:
  void WritePacked(const uint8_t* data, size_t size);
  void OpenNextVolume();

  std::string folder_;
  int64_t volume_size_;
  std::vector<std::string> volumes_;
  File current_;
  int64_t current_size_ = 0;
};

// "name*volume*offset*packed*unpacked", and "*lzma" after it for LZMA, then
// "*start*check" for an entry of a solid block
std::string FormatIndexLine(std::string_view name, const IndexEntry& entry);

// Writes an index (lines ended by CR LF). The lines are ordered by name with
// A-Z folded, so a name that is a prefix of another comes first and the
// lookup's prefix rule finds every entry under its own name. Names equal
// under that folding cannot both be found: an Exception names them.
void WriteIndexFile(const std::string& path, std::vector<std::pair<std::string, IndexEntry>> entries);

// One entry for WritePackage: which index lists it, its name, its bytes.
struct PackageFile {
  std::string Index;  // "Setup.idx" or "Data.idx"
  std::string Name;
  std::string Data;
};

// Packs the entries in the given order into `folder` (which must exist) and
// writes Setup.idx and Data.idx (each, even when it lists nothing). With
// `solid_block`, Data.idx entries that follow each other go into solid
// blocks of up to that many bytes (an entry larger alone stays on its own).
void WritePackage(const std::string& folder, const std::vector<PackageFile>& files, int64_t volume_size = 0,
                  int level = 9, Compression method = Compression::Zlib, int64_t solid_block = 0);

}  // namespace zpk
