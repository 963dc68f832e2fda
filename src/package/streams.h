// The byte sources and sinks that the inflate driver and the extraction
// stream through: files, memory, and the packed bytes of an entry spread over
// a temporary file and several archive volumes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files.h"
#include "package/scramble.h"

namespace zpk {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Up to `wanted` bytes; fewer only at the end; throws EInOutError on failure.
  virtual size_t ReadSome(void* buffer, size_t wanted) = 0;
  // Exactly `size` bytes, or EInOutError "Read beyond end of file".
  void ReadExact(void* buffer, size_t size);
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Takes every byte or throws (EInOutError).
  virtual void Write(const void* buffer, size_t size) = 0;
};

class FileReader : public ByteReader {
 public:
  explicit FileReader(File& file) : file_(file) {}
  size_t ReadSome(void* buffer, size_t wanted) override { return file_.Read(buffer, wanted); }

 private:
  File& file_;
};

class FileWriter : public ByteWriter {
 public:
  explicit FileWriter(File& file) : file_(file) {}
  void Write(const void* buffer, size_t size) override { file_.Write(buffer, size); }

 private:
  File& file_;
};

class MemoryReader : public ByteReader {
 public:
  MemoryReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), left_(size) {}
  size_t ReadSome(void* buffer, size_t wanted) override;

 private:
  const uint8_t* data_;
  size_t left_;
};

class StringWriter : public ByteWriter {
 public:
  StringWriter() = default;
  explicit StringWriter(size_t expected) { text_.reserve(expected); }
  void Write(const void* buffer, size_t size) override { text_.append(static_cast<const char*>(buffer), size); }
  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

// Descrambles what another reader gives, as it passes.
class DescramblingReader : public ByteReader {
 public:
  explicit DescramblingReader(ByteReader& inner, uint16_t key = kScrambleStartKey) : inner_(inner), descrambler_(key) {}
  size_t ReadSome(void* buffer, size_t wanted) override;

 private:
  ByteReader& inner_;
  Descrambler descrambler_;
};

// One run of bytes in one file.
struct FileSpan {
  std::string Path;
  int64_t Offset = 0;
  int64_t Length = 0;
  // The file stays open after the span for the next reader (a package
  // volume: the next entry mostly lies in it too), until CloseKeptFile or
  // another kept file; it is opened again when its size or stamp changed.
  bool KeepOpen = false;
};

// The file that spans with KeepOpen leave open: one for the process (the
// setup's thread), and one of its own for each thread that reads ahead.
class KeptFile {
 public:
  // The open file for `path`, opened again unless it is the same file as
  // before (another disk in the drive gives another size or stamp); null
  // when it cannot be opened.
  File* Open(const std::string& path);
  void Close() { file_.Close(); }

 private:
  std::string path_;
  int64_t size_ = -1;
  int64_t stamp_ = 0;
  File file_;
};

// Closes the process's kept file.
void CloseKeptFile();

// Reads a list of spans in order as one stream. Each file is opened when its
// span begins and closed as soon as the span has been read (unless kept, see
// above: in `kept`, else the process's); a file that ends early gives
// EInOutError "Read beyond end of file".
class SpanReader : public ByteReader {
 public:
  explicit SpanReader(std::vector<FileSpan> spans, KeptFile* kept = nullptr);
  size_t ReadSome(void* buffer, size_t wanted) override;

 private:
  std::vector<FileSpan> spans_;
  KeptFile* kept_;
  size_t current_ = 0;
  int64_t left_in_span_ = -1;  // -1: the current span's file is not open yet
  File file_;
  File* open_ = nullptr;  // file_, or the kept file
};

}  // namespace zpk
