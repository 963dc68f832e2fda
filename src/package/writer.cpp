/*
 * Packs entries into the scrambled volume format and writes the index files. A PackedEntry reads
 * its Source once, compressing into a Spool (memory that spills to a work file) and computing the
 * adler32 data check on the way; if the result is not smaller, the entry becomes stored and the
 * source is read a second time. VolumeWriter::Place then writes the 16-byte header and the payload
 * through one Scrambler, moving to the next volume as each one fills. WritePackage groups
 * consecutive Data.idx entries into solid blocks, places everything in the given order and writes
 * Setup.idx and Data.idx sorted by folded name.
 */
#include "package/writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "common/errors.h"
#include "common/strings.h"
#include "package/inflate.h"
#include "package/lzma.h"
#include "package/scramble.h"
#include "package/volumes.h"

namespace zpk {

namespace {

// Piece size for reading sources, for deflate's output buffer, and for the spool's replay and the
// scrambled copies that Place writes.
constexpr size_t kChunk = 256 * 1024;
// Compressed payloads up to this size stay in memory; larger ones spill to a
// work file beside the volumes.
constexpr size_t kSpoolInMemory = 32 * 1024 * 1024;

void PutLittleEndian32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// The 16-byte header: its own check, the payload's length (or the stored
// mark), the unpacked size and the data check.
void MakeHeader(uint8_t* header, bool stored, uint64_t payload, int64_t size, uint32_t check) {
  // Bytes 4..15 are filled first because the check in bytes 0..3 is the adler32 of exactly those
  // twelve bytes.
  PutLittleEndian32(header + 4, stored ? kStoredPayload : static_cast<uint32_t>(payload));
  PutLittleEndian32(header + 8, static_cast<uint32_t>(size));
  PutLittleEndian32(header + 12, check);
  PutLittleEndian32(header, static_cast<uint32_t>(adler32(1, header + 4, 12)));
}

}  // namespace

// The compressed payload, held until its length and the data check are
// known (the header comes first and the scrambling runs through both).
class PackedEntry::Spool {
 public:
  Spool(std::string work_path, size_t memory_limit) : work_path_(std::move(work_path)), memory_limit_(memory_limit) {}
  ~Spool() {
    if (spilled_) {
      file_.Close();
      DeleteFileAt(work_path_);
    }
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  void Append(const uint8_t* data, size_t size) {
    length_ += size;
    // Bytes stay in memory while the running total fits memory_limit_; the first append that would
    // overflow it moves everything to the work file, and every later append goes there.
    if (!spilled_ && memory_.size() + size <= memory_limit_) {
      memory_.append(reinterpret_cast<const char*>(data), size);
      return;
    }
    if (!spilled_) {
      file_ = File(work_path_, File::Mode::Create);
      file_.Write(memory_);
      memory_.clear();
      // Releases the capacity as well as the contents, so a spilled spool holds no payload memory.
      memory_.shrink_to_fit();
      spilled_ = true;
    }
    file_.Write(data, size);
  }
  uint64_t Length() const { return length_; }
  bool InMemory() const { return !spilled_; }
  std::string& Memory() { return memory_; }

  // Hands the spooled bytes to `sink` in pieces.
  template <typename Sink>
  void Replay(Sink&& sink) {
    if (!spilled_) {
      sink(reinterpret_cast<const uint8_t*>(memory_.data()), memory_.size());
      return;
    }
    // The write handle is flushed and closed before the work file is reopened for reading from its
    // start.
    file_.Flush();
    file_.Close();
    File in(work_path_, File::Mode::Read);
    std::vector<uint8_t> buffer(kChunk);
    for (size_t got; (got = in.Read(buffer.data(), buffer.size())) != 0;) sink(buffer.data(), got);
  }

 private:
  std::string work_path_;
  size_t memory_limit_;
  std::string memory_;
  File file_;
  bool spilled_ = false;
  uint64_t length_ = 0;
};

// What an entry's bytes come from: memory or a file, readable twice (a
// payload that does not shrink is stored, and then read again).
class PackedEntry::Source {
 public:
  virtual ~Source() = default;
  virtual int64_t Size() const = 0;
  virtual void Rewind() = 0;
  virtual size_t Read(uint8_t* buffer, size_t size) = 0;
  // A block's files (size, adler32) as the last full pass read them.
  virtual std::vector<std::pair<int64_t, uint32_t>> Members() const { return {}; }
};

namespace {

class BytesSource : public PackedEntry::Source {
 public:
  explicit BytesSource(std::string_view data) : data_(data) {}
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void Rewind() override { at_ = 0; }
  size_t Read(uint8_t* buffer, size_t size) override {
    const size_t n = std::min(size, data_.size() - at_);
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view data_;
  size_t at_ = 0;
};

class FileSource : public PackedEntry::Source {
 public:
  explicit FileSource(const std::string& path) : path_(path), file_(path, File::Mode::Read), size_(file_.Size()) {}
  int64_t Size() const override { return size_; }
  void Rewind() override { file_.Seek(0); }
  size_t Read(uint8_t* buffer, size_t size) override { return file_.Read(buffer, size); }

 private:
  std::string path_;
  File file_;
  int64_t size_;
};

// Several files read as one, each up to the size it had when listed; one
// file open at a time.
class FilesSource : public PackedEntry::Source {
 public:
  explicit FilesSource(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      const int64_t size = FileSizeOf(path);
      if (size < 0) throw EFOpenError::ForFile(path);
      // Each member is later read only up to this listed size; its check starts at 1, the adler32
      // initial value.
      members_.push_back({path, {}, size, 1});
      size_ += size;
    }
  }
  explicit FilesSource(const std::vector<std::string_view>& pieces) {
    for (const std::string_view piece : pieces) {
      members_.push_back({{}, piece, static_cast<int64_t>(piece.size()), 1});
      size_ += static_cast<int64_t>(piece.size());
    }
  }
  int64_t Size() const override { return size_; }
  void Rewind() override {
    current_ = 0;
    left_ = -1;
    file_.Close();
  }
  size_t Read(uint8_t* buffer, size_t size) override {
    while (current_ < members_.size()) {
      Member& member = members_[current_];
      if (left_ < 0) {
        // A piece in memory needs no file, so any file left open is closed.
        if (member.path.empty())
          file_.Close();
        else if (!file_.Open(member.path, File::Mode::Read))
          throw EFOpenError::ForFile(member.path);
        left_ = member.size;
        // The check restarts on each pass, so Members reflects the latest complete reading.
        member.check = 1;
      }
      const size_t n = static_cast<size_t>(std::min<int64_t>(left_, static_cast<int64_t>(size)));
      size_t got = 0;
      if (n != 0 && member.path.empty()) {
        // The offset into the piece is what has been consumed so far: a piece of size 100 with 40
        // left is read from byte 60.
        std::memcpy(buffer, member.bytes.data() + (member.size - left_), n);
        got = n;
      } else if (n != 0) {
        got = file_.Read(buffer, n);
      }
      // Memory pieces always give n, so only a file that ends before its listed size lands here.
      if (n != 0 && got == 0) throw Exception(member.path + ": changed while it was packed");
      member.check = static_cast<uint32_t>(adler32(member.check, buffer, static_cast<uInt>(got)));
      left_ -= static_cast<int64_t>(got);
      if (left_ == 0) {
        file_.Close();
        left_ = -1;
        ++current_;
      }
      // A zero from a zero-length member moves on to the next member instead of ending the stream.
      if (got != 0) return got;
    }
    return 0;
  }
  std::vector<std::pair<int64_t, uint32_t>> Members() const override {
    std::vector<std::pair<int64_t, uint32_t>> members;
    for (const Member& member : members_) members.emplace_back(member.size, member.check);
    return members;
  }

 private:
  struct Member {
    std::string path;        // a file, or empty for:
    std::string_view bytes;  // bytes in memory
    int64_t size;
    uint32_t check;
  };
  std::vector<Member> members_;
  int64_t size_ = 0;
  size_t current_ = 0;
  int64_t left_ = -1;  // -1: the current file is not open yet
  File file_;
};

}  // namespace

std::unique_ptr<PackedEntry> PackedEntry::FromFiles(const std::vector<std::string>& paths, int level,
                                                    const Spooling& spooling, Compression method) {
  return std::unique_ptr<PackedEntry>(new PackedEntry(std::make_unique<FilesSource>(paths), level, spooling, method));
}

std::unique_ptr<PackedEntry> PackedEntry::FromPieces(const std::vector<std::string_view>& pieces, int level,
                                                     const Spooling& spooling, Compression method) {
  return std::unique_ptr<PackedEntry>(new PackedEntry(std::make_unique<FilesSource>(pieces), level, spooling, method));
}

std::vector<IndexEntry> PackedEntry::BlockEntries(const IndexEntry& placed) const {
  std::vector<IndexEntry> entries;
  int64_t start = 0;
  // Start offsets accumulate: members of 40 and 50 bytes get BlockStart 0 and 40, and each keeps
  // the placed block's volume, offset and packed size.
  for (const auto& [size, check] : members_) {
    IndexEntry entry = placed;
    entry.UnpackedSize = static_cast<int32_t>(size);
    // The mark carries the entry's place; a stored block says so in its header.
    entry.Method = Compression::Lzma;
    entry.InBlock = true;
    entry.BlockStart = static_cast<int32_t>(start);
    entry.MemberCheck = check;
    entries.push_back(entry);
    start += size;
  }
  return entries;
}

std::unique_ptr<PackedEntry> PackedEntry::FromBytes(std::string_view data, int level, const Spooling& spooling,
                                                    Compression method) {
  return std::unique_ptr<PackedEntry>(new PackedEntry(std::make_unique<BytesSource>(data), level, spooling, method));
}

std::unique_ptr<PackedEntry> PackedEntry::FromFile(const std::string& path, int level, const Spooling& spooling,
                                                   Compression method) {
  return std::unique_ptr<PackedEntry>(new PackedEntry(std::make_unique<FileSource>(path), level, spooling, method));
}

PackedEntry::~PackedEntry() = default;

PackedEntry::PackedEntry(std::unique_ptr<Source> source, int level, const Spooling& spooling, Compression method)
    : source_(std::move(source)),
      spool_(std::make_unique<Spool>(spooling.spool_path, spooling.memory_limit)),
      method_(method) {
  Source& source_ref = *source_;
  const int64_t size = source_ref.Size();
  // Rejects the entry before any reading unless the size, plus the header and a further 1024
  // bytes, stays below INT32_MAX, the limit of the index's 32-bit fields.
  if (size > INT32_MAX - static_cast<int64_t>(kPackedHeaderSize) - 1024)
    throw Exception(
        Format("too large for a package entry (%lld bytes; the limit is 2 GB)", static_cast<long long>(size)));

  // Pass 1: compress into the spool, computing the data check on the way.
  Spool& spool = *spool_;
  std::vector<uint8_t> in(kChunk), out(kChunk);
  // The adler32 of nothing is 1, so an empty entry's check is 1.
  uLong check = adler32(0, nullptr, 0);
  // A level of 0 or below skips compression; the entry is then stored and read only once, in the
  // second pass.
  bool stored = level <= 0;
  int64_t read = 0;
  if (!stored && method == Compression::Lzma) {
    LzmaEncodePayload(
        level, size,
        [&](uint8_t* buffer, size_t wanted) {
          const size_t got = source_ref.Read(buffer, wanted);
          // The encoder pulls its input through this callback, so the check and the progress
          // follow the bytes it actually consumed.
          check = adler32(check, buffer, static_cast<uInt>(got));
          read += static_cast<int64_t>(got);
          if (spooling.on_read) spooling.on_read(read);
          return got;
        },
        [&](const uint8_t* data, size_t n) { spool.Append(data, n); });
    // Compression that does not shrink the data, such as 1000 bytes giving 1000 or more, falls
    // back to storing.
    stored = spool.Length() >= static_cast<uint64_t>(size);
  } else if (!stored) {
    z_stream stream{};
    if (deflateInit(&stream, std::min(level, 9)) != Z_OK) throw EZlibInternalError::WithCode(Z_STREAM_ERROR);
    try {
      int flush = Z_NO_FLUSH;
      while (flush != Z_FINISH) {
        const size_t got = source_ref.Read(in.data(), in.size());
        check = adler32(check, in.data(), static_cast<uInt>(got));
        read += static_cast<int64_t>(got);
        if (spooling.on_read) spooling.on_read(read);
        // The first empty read switches to Z_FINISH, which ends the outer loop once deflate has
        // flushed the stream's tail.
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        // A full output buffer means deflate may have more to give, so this loop drains it before
        // taking new input.
        do {
          stream.next_out = out.data();
          stream.avail_out = static_cast<uInt>(out.size());
          const int rc = deflate(&stream, flush);
          if (rc == Z_STREAM_ERROR) throw EZlibInternalError::WithCode(rc);
          spool.Append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
      }
    } catch (...) {
      // The zlib stream is freed on failure as well, and then the error is passed on.
      deflateEnd(&stream);
      throw;
    }
    deflateEnd(&stream);
    stored = spool.Length() >= static_cast<uint64_t>(size);
  }
  // A whole entry that fits into memory may be made ready here, scrambled,
  // so that placing it only writes it.
  const bool ahead = spooling.scramble_ahead &&
                     (stored ? static_cast<uint64_t>(size) : spool.Length()) + kPackedHeaderSize <= spooling.memory_limit &&
                     (stored || spool.InMemory());
  // A stored entry reserves room for the header plus the whole input, which the second pass
  // appends.
  if (ahead && stored) ready_.reserve(kPackedHeaderSize + static_cast<size_t>(size));
  if (stored) {
    // Pass 2 of a stored entry: its check comes from reading it once more.
    spool_.reset();  // a payload that is not kept frees its memory and work file now
    source_ref.Rewind();
    // The check is recomputed from this reading, whose bytes are the ones kept when the entry is
    // made ready ahead.
    check = adler32(0, nullptr, 0);
    if (ahead) ready_.resize(kPackedHeaderSize);
    for (size_t got; (got = source_ref.Read(in.data(), in.size())) != 0;) {
      check = adler32(check, in.data(), static_cast<uInt>(got));
      if (ahead) ready_.append(reinterpret_cast<const char*>(in.data()), got);
      // Progress is reported here only at level 0 or below; a compressed attempt has already
      // reported it in pass 1.
      if (level <= 0 && spooling.on_read) spooling.on_read(read += static_cast<int64_t>(got));
    }
  }
  stored_ = stored;
  // Taken after the last full pass: pass 2 for a stored entry, otherwise pass 1.
  members_ = source_ref.Members();
  check_ = static_cast<uint32_t>(check);
  size_ = size;
  // A stored payload is the raw input, so its length is the size; otherwise it is what the spool
  // holds.
  payload_ = stored ? static_cast<uint64_t>(size) : spool_->Length();
  if (ahead) {
    if (!stored) {
      ready_ = std::move(spool_->Memory());
      // Makes room in front of the payload for the header, which is filled in after the length
      // check below.
      ready_.insert(0, kPackedHeaderSize, '\0');
      spool_.reset();
    }
    if (static_cast<uint64_t>(ready_.size()) != kPackedHeaderSize + payload_) {
      ready_.clear();  // the file changed while it was read: placed from the source, as without
      ready_.shrink_to_fit();
    } else {
      // The header and payload go through one Scrambler in sequence, as Place's emit does, so
      // placing an entry made ready ahead and placing it later give the same bytes.
      MakeHeader(reinterpret_cast<uint8_t*>(ready_.data()), stored_, payload_, size_, check_);
      Scrambler scrambler;
      scrambler.Apply(reinterpret_cast<uint8_t*>(ready_.data()), ready_.size());
      source_.reset();  // not read again: its file is closed now
    }
  }
}

VolumeWriter::VolumeWriter(std::string folder, int64_t volume_size)
    : folder_(std::move(folder)),
      volume_size_(volume_size <= 0 || volume_size > kMaxVolumeSize ? kMaxVolumeSize : volume_size) {}

VolumeWriter::~VolumeWriter() = default;

PackedEntry::Spooling VolumeWriter::DefaultSpooling() const {
  return {VolumePath(folder_, "~zpkbuild.spool"), kSpoolInMemory, OnRead};
}

IndexEntry VolumeWriter::AddBytes(std::string_view data, int level, Compression method) {
  return Place(*PackedEntry::FromBytes(data, level, DefaultSpooling(), method));
}

IndexEntry VolumeWriter::AddFile(const std::string& path, int level, Compression method) {
  return Place(*PackedEntry::FromFile(path, level, DefaultSpooling(), method));
}

IndexEntry VolumeWriter::Place(PackedEntry& packed_entry) {
  const bool stored = packed_entry.stored_;
  const int64_t size = packed_entry.size_;
  const uint64_t payload = packed_entry.payload_;
  uint8_t header[kPackedHeaderSize];
  MakeHeader(header, stored, payload, size, packed_entry.check_);

  // A full volume is replaced only when the next entry arrives, so the entry's Volume and Offset
  // name where its header really goes, and an exact fit leaves no empty volume behind.
  if (!current_.IsOpen() || current_size_ >= volume_size_) OpenNextVolume();
  IndexEntry entry;
  entry.Volume = volumes_.back();
  // Where the header starts within that volume, before any byte of this entry is written.
  entry.Offset = static_cast<int32_t>(current_size_);
  entry.UnpackedSize = static_cast<int32_t>(size);
  // A stored entry reads the same in every method: it keeps the line of
  // today's format, which every reader takes.
  entry.Method = stored ? Compression::Zlib : packed_entry.method_;
  const uint64_t packed = kPackedHeaderSize + payload;
  if (packed > INT32_MAX)
    throw Exception(
        Format("too large for a package entry (%llu packed bytes)", static_cast<unsigned long long>(packed)));
  entry.PackedSize = static_cast<int32_t>(packed);

  // An entry made ready ahead already carries its scrambled header and payload, so it is written
  // as it is.
  if (!packed_entry.ready_.empty()) {
    WritePacked(reinterpret_cast<const uint8_t*>(packed_entry.ready_.data()), packed_entry.ready_.size());
    return entry;
  }
  Scrambler scrambler;
  std::vector<uint8_t> buffer(kChunk);
  const auto emit = [&](const uint8_t* data, size_t n) {
    // The data arrives as const, so each piece is copied before scrambling; with kChunk at 256
    // KiB, 600 KiB goes out as 256, 256 and 88 KiB.
    for (size_t done = 0; done < n;) {
      const size_t piece = std::min(n - done, buffer.size());
      std::memcpy(buffer.data(), data + done, piece);
      scrambler.Apply(buffer.data(), piece);
      WritePacked(buffer.data(), piece);
      done += piece;
    }
  };
  emit(header, sizeof header);
  if (stored) {
    PackedEntry::Source& source = *packed_entry.source_;
    std::vector<uint8_t> in(kChunk);
    source.Rewind();
    for (size_t got; (got = source.Read(in.data(), in.size())) != 0;) emit(in.data(), got);
  } else {
    // Replay hands over the spool's memory in one call, or its work file in kChunk pieces.
    packed_entry.spool_->Replay(emit);
  }
  return entry;
}

void VolumeWriter::OpenNextVolume() {
  if (current_.IsOpen()) {
    current_.Flush();
    current_.Close();
  }
  // Setup.zyz comes first, then each name follows the last: Setup.z01, Setup.z02 and so on.
  const std::string name = volumes_.empty() ? std::string(kFirstVolumeName) : NextVolumePath(volumes_.back());
  current_ = File(VolumePath(folder_, name), File::Mode::Create);
  volumes_.push_back(name);
  current_size_ = 0;
}

void VolumeWriter::WritePacked(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (current_size_ >= volume_size_) OpenNextVolume();
    // Writes only what fits in the current volume: with a volume size of 1000, 900 used and 250 to
    // write, 100 bytes go here and 150 into the next volume.
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size), volume_size_ - current_size_));
    current_.Write(data, n);
    current_size_ += static_cast<int64_t>(n);
    data += n;
    size -= n;
  }
}

void VolumeWriter::Finish() {
  // A package with no entries still gets an empty first volume.
  if (!current_.IsOpen() && volumes_.empty()) OpenNextVolume();
  if (current_.IsOpen()) {
    current_.Flush();
    current_.Close();
  }
}

std::string FormatIndexLine(std::string_view name, const IndexEntry& entry) {
  return std::string(name) + "*" + entry.Volume + "*" + std::to_string(entry.Offset) + "*" +
         std::to_string(entry.PackedSize) + "*" + std::to_string(entry.UnpackedSize) +
         (entry.Method == Compression::Lzma ? std::string(kLzmaMark) : std::string()) +
         (entry.InBlock ? "*" + std::to_string(entry.BlockStart) + "*" +
                              std::to_string(static_cast<int32_t>(entry.MemberCheck))
                        : std::string());
}

void WriteIndexFile(const std::string& path, std::vector<std::pair<std::string, IndexEntry>> entries) {
  // Ordered by lower-cased name, with the raw names breaking ties so that the order is fixed;
  // stable_sort keeps exact duplicates in input order.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const std::string fa = LowerCaseAscii(a.first), fb = LowerCaseAscii(b.first);
    return fa != fb ? fa < fb : a.first < b.first;
  });
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Sorting by folded name makes names that are equal when folded into neighbours, so comparing
    // each with the previous one finds every clash, exact duplicates included.
    if (i > 0 && SameTextAscii(entries[i - 1].first, entries[i].first))
      throw Exception("Entry names '" + entries[i - 1].first + "' and '" + entries[i].first + "' differ only in case");
    text += FormatIndexLine(entries[i].first, entries[i].second);
    text += "\r\n";
  }
  WriteWholeFile(path, text);
}

void WritePackage(const std::string& folder, const std::vector<PackageFile>& files, int64_t volume_size, int level,
                  Compression method, int64_t solid_block) {
  VolumeWriter volumes(folder, volume_size);
  // Both indexes exist from the start, so each is written even when empty; the map visits Data.idx
  // before Setup.idx.
  std::map<std::string, std::vector<std::pair<std::string, IndexEntry>>> indexes{{"Setup.idx", {}}, {"Data.idx", {}}};
  for (size_t i = 0; i < files.size();) {
    // The Data.idx entries from here that fit into one block together.
    size_t end = i;
    int64_t sum = 0;
    // The run takes consecutive Data.idx entries while the total stays within solid_block: with a
    // limit of 100 and sizes 40, 50 and 30, the first two form a block and 30 starts the next run.
    while (solid_block > 0 && end < files.size() && files[end].Index == "Data.idx" &&
           sum + static_cast<int64_t>(files[end].Data.size()) <= solid_block)
      sum += static_cast<int64_t>(files[end++].Data.size());
    // A run of zero or one entry, such as a Setup.idx entry or a single entry larger than the
    // limit, is placed alone.
    if (end - i < 2) {
      indexes[files[i].Index].emplace_back(files[i].Name, volumes.AddBytes(files[i].Data, level, method));
      ++i;
      continue;
    }
    std::vector<std::string_view> pieces;
    for (size_t j = i; j < end; ++j) pieces.push_back(files[j].Data);
    const auto block = PackedEntry::FromPieces(pieces, level, volumes.DefaultSpooling(), method);
    // The block is placed once, and BlockEntries copies its volume, offset and packed size into
    // each member's index line.
    const std::vector<IndexEntry> entries = block->BlockEntries(volumes.Place(*block));
    for (size_t j = i; j < end; ++j) indexes["Data.idx"].emplace_back(files[j].Name, entries[j - i]);
    i = end;
  }
  volumes.Finish();
  for (auto& [name, entries] : indexes) WriteIndexFile(VolumePath(folder, name), std::move(entries));
}

}  // namespace zpk
