#include "package/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "common/errors.h"
#include "package_fixture.h"

namespace zpk {
namespace {

// Runs `call` and expects exactly an exception of type E with `message`.
template <typename E, typename F>
void ExpectThrows(F&& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

uint32_t Adler(const std::string& data) {
  return static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string Compress(const std::string& data, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

// A descrambled entry with every header field given.
std::string Entry(uint32_t payload_length, uint32_t unpacked, uint32_t data_check, const std::string& payload) {
  const std::string fields = Le32(payload_length) + Le32(unpacked) + Le32(data_check);
  return Le32(Adler(fields)) + fields + payload;
}

std::string Inflated(const std::string& entry, int32_t unpacked) {
  MemoryReader reader(entry.data(), entry.size());
  StringWriter writer;
  InflateEntry(reader, writer, unpacked);
  return writer.Text();
}

TEST(InflateEntry, ChecksHeaderStreamAndData) {
  const std::string data = PackageTest::TextBytes(100000, 5);
  const uint32_t n = static_cast<uint32_t>(data.size());
  const std::string z = Compress(data);
  const std::string longer = data + "!";
  const std::string z_longer = Compress(longer);

  enum Outcome { kOk, kCorrupt, kReadBeyond };
  struct Case {
    const char* what;
    std::function<std::string()> make;
    int32_t index_unpacked;
    Outcome outcome;
  };
  const Case cases[] = {
      {"compressed", [&] { return Entry(static_cast<uint32_t>(z.size()), n, Adler(data), z); }, int32_t(n), kOk},
      {"stored", [&] { return Entry(kStoredPayload, n, Adler(data), data); }, int32_t(n), kOk},
      {"empty stored", [&] { return Entry(kStoredPayload, 0, 1, ""); }, 0, kOk},
      {"bytes after the stream's end are not read",
       [&] { return Entry(static_cast<uint32_t>(z.size() + 3), n, Adler(data), z + "xyz"); }, int32_t(n), kOk},
      {"index size differs from header", [&] { return Entry(static_cast<uint32_t>(z.size()), n, Adler(data), z); },
       int32_t(n + 1), kCorrupt},
      {"header check flipped",
       [&] {
         std::string e = Entry(static_cast<uint32_t>(z.size()), n, Adler(data), z);
         e[0] = static_cast<char>(e[0] ^ 0x10);
         return e;
       },
       int32_t(n), kCorrupt},
      {"payload byte flipped",
       [&] {
         std::string e = Entry(static_cast<uint32_t>(z.size()), n, Adler(data), z);
         e[16 + z.size() / 2] = static_cast<char>(e[16 + z.size() / 2] ^ 0x55);
         return e;
       },
       int32_t(n), kCorrupt},
      {"stored byte flipped",
       [&] {
         std::string e = Entry(kStoredPayload, n, Adler(data), data);
         e[20] = static_cast<char>(e[20] ^ 1);
         return e;
       },
       int32_t(n), kCorrupt},
      {"data check wrong", [&] { return Entry(static_cast<uint32_t>(z.size()), n, Adler(data) + 1, z); }, int32_t(n),
       kCorrupt},
      {"stream cut short (length says so)",
       [&] { return Entry(static_cast<uint32_t>(z.size() / 2), n, Adler(data), z.substr(0, z.size() / 2)); },
       int32_t(n), kCorrupt},
      {"stream one byte longer than the unpacked size",
       [&] { return Entry(static_cast<uint32_t>(z_longer.size()), n, Adler(data), z_longer); }, int32_t(n), kCorrupt},
      {"file ends inside the payload",
       [&] { return Entry(static_cast<uint32_t>(z.size()), n, Adler(data), z.substr(0, z.size() - 1)); }, int32_t(n),
       kReadBeyond},
      {"stored file ends early", [&] { return Entry(kStoredPayload, n, Adler(data), data.substr(1)); }, int32_t(n),
       kReadBeyond},
      {"shorter than a header", [&] { return std::string("0123456789"); }, 0, kReadBeyond},
      {"empty", [&] { return std::string(); }, 0, kReadBeyond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string entry = c.make();
    switch (c.outcome) {
      case kOk:
        EXPECT_EQ(Inflated(entry, c.index_unpacked), data.substr(0, static_cast<size_t>(c.index_unpacked)));
        break;
      case kCorrupt:
        ExpectThrows<EZlibDataError>([&] { Inflated(entry, c.index_unpacked); }, "zlib: Compressed data is corrupted");
        break;
      case kReadBeyond:
        ExpectThrows<EInOutError>([&] { Inflated(entry, c.index_unpacked); }, "Read beyond end of file");
        break;
    }
  }
}

TEST(InflateEntry, UnexpectedZlibCodeIsAnInternalError) {
  // A zlib header that asks for a preset dictionary: inflate answers Z_NEED_DICT (2).
  std::string z = "\x78\xBB";
  z += std::string("\0\0\0\1", 4) + "\x03\x00";
  try {
    Inflated(Entry(static_cast<uint32_t>(z.size()), 0, 1, z), 0);
    FAIL();
  } catch (const EZlibInternalError& e) {
    EXPECT_EQ(e.Message(), "zlib: Internal error. Code 2");
  }
}

// Outputs around multiples of the 32000-byte pass: the check over many passes
// equals the one over the whole output, and output still held by zlib when
// the input is used up is not lost.
TEST(InflateStream, ManyPassesGiveTheWholeChecksum) {
  for (const size_t size : {31999, 32000, 32001, 64000, 64001, 96000, 1000000}) {
    for (const bool zeros : {true, false}) {
      const std::string data = zeros ? std::string(size, '\0') : PackageTest::TextBytes(size, 9);
      const std::string z = Compress(data, 6);
      MemoryReader reader(z.data(), z.size());
      StringWriter writer;
      InflateContext context;
      context.Source = &reader;
      context.Target = &writer;
      context.InRemaining = static_cast<int64_t>(z.size());
      uint32_t check = 0;
      ASSERT_TRUE(InflateStream(InflateRead, InflateWrite, context, check)) << size;
      EXPECT_EQ(writer.Text(), data) << size;
      EXPECT_EQ(check, Adler(data)) << size;
    }
  }
}

TEST(InflateStream, StopsWhenTheTargetIsFull) {
  const std::string data = PackageTest::TextBytes(70000, 2);
  const std::string z = Compress(data);
  MemoryReader reader(z.data(), z.size());
  StringWriter writer;
  InflateContext context;
  context.Source = &reader;
  context.Target = &writer;
  context.InRemaining = static_cast<int64_t>(z.size());
  context.OutRemaining = 40000;
  uint32_t check = 0;
  EXPECT_FALSE(InflateStream(InflateRead, InflateWrite, context, check));
  EXPECT_EQ(writer.Text(), data.substr(0, 40000));
}

}  // namespace
}  // namespace zpk
