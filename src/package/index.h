// The package index: a text of entry lines
//   name, one separator character, volume "*" offset "*" packed size "*" unpacked size
// and, for an entry compressed with LZMA, "*lzma" after the unpacked size: a
// reader that knows only zlib then takes "<size>*lzma" for the unpacked size
// and refuses it as no number, instead of inflating what it cannot read.
// An entry that lies in a solid block (several entries' bytes one after the
// other in one LZMA stream) has "*lzma*" start "*" check instead: the
// volume, offset and packed size are the block's, start is where the
// entry's bytes begin among the block's unpacked bytes and check their
// adler32 (start 1) as a signed 32-bit number. A reader of single-stream
// LZMA lines refuses such a line the same way.
// read once and kept, with the lookup rule of the setup engine: the FIRST line
// (in file order) whose first Length(name) characters equal the name, with
// only the ASCII letters A-Z folded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zpk {

// How an entry's payload is compressed (a stored entry is marked in its
// packed header, whatever the method).
enum class Compression : uint8_t { Zlib, Lzma };
// What follows the unpacked size on the line of an LZMA entry.
constexpr std::string_view kLzmaMark = "*lzma";

// The fields of one entry line.
struct IndexEntry {
  std::string Volume;  // file name of the volume the packed bytes begin in
  int32_t Offset = 0;
  int32_t PackedSize = 0;
  int32_t UnpackedSize = 0;
  Compression Method = Compression::Zlib;
  // In a solid block: where the entry's bytes begin among the block's, and
  // their adler32.
  bool InBlock = false;
  int32_t BlockStart = 0;
  uint32_t MemberCheck = 0;
};

// Splits an index text into lines: a line ends at CR (which takes one LF
// directly after it along); an LF alone does not end a line; 0x1A ends the text.
std::vector<std::string_view> SplitIndexLines(std::string_view text);

// Parses the rest of a line found for a name of `name_length` characters:
// the rest starts after the name and one separator; the fields are split at
// the first "*" left each time (a missing "*" leaves the field empty); the
// unpacked size may be followed by "*lzma", or "*lzma*<start>*<check>" for an
// entry of a solid block (a start outside the block is damage, found where
// the entry is read). EConvertError "'%s' is not a
// valid integer value" for a bad number, a method mark of another name
// included (the whole rest is then the field shown).
IndexEntry ParseIndexLine(std::string_view line, size_t name_length);

// One index text, parsed once, answering lookups without scanning every line.
class PackageIndex {
 public:
  static constexpr size_t kNotFound = static_cast<size_t>(-1);
  // What an index may cost: a package of 20,000 files has an index of about
  // 1 MB; anything far beyond is damaged or hostile and is refused with an
  // Exception instead of being held in memory (about three times its size).
  static constexpr int64_t kMaxIndexBytes = 64 * 1024 * 1024;
  static constexpr size_t kMaxIndexLines = 1000000;

  // Exception "The package index is damaged: more than 1000000 lines".
  explicit PackageIndex(std::string text);

  size_t LineCount() const { return lines_.size(); }
  std::string_view Line(size_t i) const { return lines_[i]; }
  // The first line in file order that matches by the lookup rule, or kNotFound.
  size_t Find(std::string_view name) const;

  // The index file at `path`, read and parsed once per content: later calls
  // give the kept copy while the file's size and modification stamp are
  // unchanged (a file written too recently for its stamp to tell is read
  // again). Null when the file cannot be read. Exception "<path>: the
  // package index is damaged: larger than 67108864 bytes" beyond
  // kMaxIndexBytes, read or not.
  static std::shared_ptr<const PackageIndex> Load(const std::string& path);
  // The run's own copy of an index, which it has just written with `text`
  // into its private work folder: Load(path) answers from `text` from now
  // on without looking at the file again. Nothing else writes that file,
  // and a file changed behind the run's back is not what it reads. (Asking
  // for the file's stamp cost each extracted file three requests to Wine's
  // server, as many as creating the file.) An oversized or damaged text is
  // not adopted: Load meets it in the file and refuses it.
  static void Adopt(const std::string& path, std::string text);

 private:
  std::string text_;
  std::string folded_;                   // text_ with A-Z lowered
  std::vector<std::string_view> lines_;  // into text_
  std::vector<uint32_t> sorted_;         // line numbers ordered by folded text
  std::vector<uint32_t> tree_;           // minimum line number per node over sorted_

  std::string_view Folded(uint32_t line) const;
  uint32_t MinLine(size_t from, size_t to) const;  // over sorted_[from, to)
};

}  // namespace zpk
