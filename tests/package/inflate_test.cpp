/*
 * Tests entry inflation by building each entry by hand and reading it back with InflateEntry from
 * a MemoryReader into a StringWriter. Each entry is a 16-byte header followed by a zlib, LZMA or
 * stored payload. The header starts with an Adler-32 over three little-endian fields: payload
 * length, unpacked size and a check over the output. Table-driven cases pair each entry with one
 * outcome: the original bytes, EZlibDataError for damage or a size mismatch, or EInOutError when
 * the reader runs dry. Lower tests drive InflateStream directly through an InflateContext; on
 * Windows a last test checks crc32 and a gzip round trip.
 */
#include "package/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

#include "common/errors.h"
#include "package/lzma.h"
#include "package_fixture.h"

namespace zpk {
namespace {

// Runs `call` and expects exactly an exception of type E with `message`.
template <typename E, typename F>
void ExpectThrows(F&& call, const std::string& message) {
  // Only an exception of type E counts; reaching ADD_FAILURE means call() returned, and an
  // exception of another type leaves this function and fails the test.
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

// Low byte first, each cast keeping the low 8 bits: 0x01020304 becomes the bytes 04 03 02 01.
std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// Starts from 1, zlib's initial Adler value, so an empty string sums to 1; that is why the empty
// cases pass 1 as the data check.
uint32_t Adler(const std::string& data) {
  return static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// compressBound gives compress2's worst-case output size; the string is sized to that first so
// compress2 has room.
std::string Compress(const std::string& data, int level = 9) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), level);
  // compress2 has set size to the bytes it actually wrote, so this trims the unused tail.
  out.resize(size);
  return out;
}

// A descrambled entry with every header field given.
std::string Entry(uint32_t payload_length, uint32_t unpacked, uint32_t data_check, const std::string& payload) {
  // The header check covers only these 12 field bytes, not the payload, so the payload sits at
  // offset 16.
  const std::string fields = Le32(payload_length) + Le32(unpacked) + Le32(data_check);
  return Le32(Adler(fields)) + fields + payload;
}

// The unpacked size stands for the index's figure and may differ from the header's; with three
// arguments the defaults for pass size and compression apply.
std::string Inflated(const std::string& entry, int32_t unpacked) {
  MemoryReader reader(entry.data(), entry.size());
  StringWriter writer;
  InflateEntry(reader, writer, unpacked);
  return writer.Text();
}

TEST(InflateEntry, ChecksHeaderStreamAndData) {
  const std::string data = PackageTest::TextBytes(100000, 5);
  const uint32_t n = static_cast<uint32_t>(data.size());
  // z_longer decodes to one byte more than the header's n, for the case whose output overruns the
  // stated size.
  const std::string z = Compress(data);
  const std::string longer = data + "!";
  const std::string z_longer = Compress(longer);

  // Entries are built lazily by make, and index_unpacked is what the index would claim, so a size
  // mismatch can be tested apart from a broken stream.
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
         // Only the header check's byte changes; the fields keep their values, so the mismatch is
         // found in the check over them.
         e[0] = static_cast<char>(e[0] ^ 0x10);
         return e;
       },
       int32_t(n), kCorrupt},
      {"payload byte flipped",
       [&] {
         std::string e = Entry(static_cast<uint32_t>(z.size()), n, Adler(data), z);
         // Offset 16 skips the header, so the flip lands in the middle of the zlib stream.
         e[16 + z.size() / 2] = static_cast<char>(e[16 + z.size() / 2] ^ 0x55);
         return e;
       },
       int32_t(n), kCorrupt},
      {"stored byte flipped",
       [&] {
         std::string e = Entry(kStoredPayload, n, Adler(data), data);
         // Byte 20 is the fifth stored byte; stored data is copied without decoding, so only the
         // check over the output can catch it.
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
        // Expects the first index_unpacked bytes of data: empty for "empty stored", the whole of
        // data for the rest.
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

// Hands data to LzmaEncodePayload through a read callback that copies up to `wanted` bytes from
// `at` and returns 0 once all of it is given. The output is collected through the write callback,
// and the total size is announced up front.
std::string LzmaPayload(const std::string& data, int level = 9) {
  std::string out;
  size_t at = 0;
  LzmaEncodePayload(
      level, static_cast<int64_t>(data.size()),
      [&](uint8_t* buffer, size_t wanted) {
        const size_t n = std::min(wanted, data.size() - at);
        std::memcpy(buffer, data.data() + at, n);
        at += n;
        return n;
      },
      [&](const uint8_t* bytes, size_t n) { out.append(reinterpret_cast<const char*>(bytes), n); });
  return out;
}

// The payload with its property bytes replaced: lc/lp/pb, then the dictionary size.
std::string WithProps(std::string payload, uint8_t lclppb, uint32_t dictionary) {
  // Byte 0 carries lc/lp/pb and bytes 1 to 4 the dictionary size, so only the properties change
  // and the coded stream after them stays as encoded.
  payload[0] = static_cast<char>(lclppb);
  payload.replace(1, 4, Le32(dictionary));
  return payload;
}

// LZMA payloads in the same header, with the same checks and exceptions as
// zlib's; crafted properties are refused before the decoder allocates.
TEST(InflateEntry, LzmaPayloadsAreCheckedAsZlibStreamsAre) {
  // Compressible text followed by 5000 random bytes, so the stream holds both matches and literals
  // that do not compress.
  const std::string data = PackageTest::TextBytes(300000, 7) + PackageTest::RandomBytes(5000, 8);
  const uint32_t n = static_cast<uint32_t>(data.size());
  const std::string x = LzmaPayload(data);
  const std::string x_longer = LzmaPayload(data + "!");
  // These decode to one byte more and one byte less than n, while their headers still claim n.
  const std::string x_shorter = LzmaPayload(data.substr(0, n - 1));
  const auto sized = [&](const std::string& payload) {
    return Entry(static_cast<uint32_t>(payload.size()), n, Adler(data), payload);
  };
  // Guards that the payload really compresses, to under a third of the input.
  ASSERT_LT(x.size(), data.size() / 3);
  constexpr uint8_t kProps = 3;  // lc 3, lp 0, pb 0: the writer's
  // The writer's property byte must be kProps, so WithProps cases differ from a sound stream only
  // in what they replace.
  ASSERT_EQ(static_cast<uint8_t>(x[0]), kProps);

  enum Outcome { kOk, kCorrupt, kReadBeyond };
  struct Case {
    const char* what;
    std::string entry;
    size_t pass;
    Outcome outcome;
  };
  // Built before the table because each Case holds its entry by value rather than making it
  // lazily.
  std::string flipped = sized(x);
  flipped[16 + x.size() / 2] ^= 0x55;
  // pass sets the size of each pass through InflateEntry, and 1000 checks decoding in small steps.
  // 8 + 4 * 9 packs lc 8 and lp 4 as lc + 9 * lp. 225 is one past the largest byte that lc + 9 *
  // (lp + 5 * pb) can give.
  const Case cases[] = {
      {"sound", sized(x), kInflateBufferSize, kOk},
      {"sound, in small passes", sized(x), 1000, kOk},
      {"payload byte flipped", flipped, kInflateBufferSize, kCorrupt},
      {"data check wrong", Entry(static_cast<uint32_t>(x.size()), n, Adler(data) + 1, x), kInflateBufferSize, kCorrupt},
      {"stream one byte longer than the unpacked size", sized(x_longer), kInflateBufferSize, kCorrupt},
      {"stream one byte shorter than the unpacked size", sized(x_shorter), kInflateBufferSize, kCorrupt},
      {"stream cut short (length says so)", sized(x.substr(0, x.size() / 2)), kInflateBufferSize, kCorrupt},
      {"no room for the properties", sized(x.substr(0, 4)), kInflateBufferSize, kCorrupt},
      {"file ends inside the payload", sized(x).substr(0, 16 + x.size() - 1), kInflateBufferSize, kReadBeyond},
      {"dictionary beyond the bound", sized(WithProps(x, kProps, kMaxLzmaDictionary + 1)), kInflateBufferSize, kCorrupt},
      {"dictionary of 4 GB", sized(WithProps(x, kProps, 0xFFFFFFFF)), kInflateBufferSize, kCorrupt},
      {"literal tables beyond the bound (lc 8, lp 4)", sized(WithProps(x, 8 + 4 * 9, 1 << 20)), kInflateBufferSize,
       kCorrupt},
      {"properties no coder has", sized(WithProps(x, 225, 1 << 20)), kInflateBufferSize, kCorrupt},
      {"dictionary smaller than the stream refers back", sized(WithProps(x, kProps, 4096)), kInflateBufferSize, kCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each call builds a fresh reader and writer, so every case starts from the entry's first
    // byte.
    const auto inflate = [&] {
      MemoryReader reader(c.entry.data(), c.entry.size());
      StringWriter writer;
      InflateEntry(reader, writer, static_cast<int32_t>(n), c.pass, Compression::Lzma);
      return writer.Take();
    };
    switch (c.outcome) {
      case kOk:
        EXPECT_EQ(inflate(), data);
        break;
      case kCorrupt:
        ExpectThrows<EZlibDataError>(inflate, "zlib: Compressed data is corrupted");
        break;
      case kReadBeyond:
        ExpectThrows<EInOutError>(inflate, "Read beyond end of file");
        break;
    }
  }
  // An empty entry and a one-byte one round-trip too.
  for (const std::string& small : {std::string(), std::string("a")}) {
    // Even an empty input yields an LZMA payload with properties, so these check the smallest
    // streams.
    const std::string p = LzmaPayload(small);
    const std::string entry = Entry(static_cast<uint32_t>(p.size()), static_cast<uint32_t>(small.size()), Adler(small), p);
    MemoryReader reader(entry.data(), entry.size());
    StringWriter writer;
    InflateEntry(reader, writer, static_cast<int32_t>(small.size()), kInflateBufferSize, Compression::Lzma);
    EXPECT_EQ(writer.Text(), small);
  }
}

// Any zlib return code the inflater does not handle becomes EZlibInternalError, with the code
// number in the message.
TEST(InflateEntry, UnexpectedZlibCodeIsAnInternalError) {
  // A zlib header that asks for a preset dictionary: inflate answers Z_NEED_DICT (2).
  std::string z = "\x78\xBB";
  z += std::string("\0\0\0\1", 4) + "\x03\x00";
  try {
    // Unpacked size 0 and data check 1 (Adler of nothing) leave the zlib code as the only thing
    // that can fail.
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
  // Sizes sit just below, at and just above multiples of the 32000-byte pass, plus one large size
  // that takes many passes.
  for (const size_t size : {31999, 32000, 32001, 64000, 64001, 96000, 1000000}) {
    // Zeros compress so far that little input yields much output, so zlib can still hold output
    // after the input is used up.
    for (const bool zeros : {true, false}) {
      const std::string data = zeros ? std::string(size, '\0') : PackageTest::TextBytes(size, 9);
      const std::string z = Compress(data, 6);
      MemoryReader reader(z.data(), z.size());
      StringWriter writer;
      InflateContext context;
      context.Source = &reader;
      context.Target = &writer;
      // InRemaining bounds how many compressed bytes are read; OutRemaining is left as
      // constructed.
      context.InRemaining = static_cast<int64_t>(z.size());
      uint32_t check = 0;
      // check receives the Adler-32 of all output across passes and is compared against one sum
      // over the whole data.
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
  // Caps output at 40000 of the 70000 bytes: InflateStream returns false and the writer holds
  // exactly the first 40000.
  context.OutRemaining = 40000;
  uint32_t check = 0;
  EXPECT_FALSE(InflateStream(InflateRead, InflateWrite, context, check));
  EXPECT_EQ(writer.Text(), data.substr(0, 40000));
}

}  // namespace
}  // namespace zpk

#ifdef _WIN32
// The programs' own CRC-32 stands in for zlib's: the check values, a sum
// continued over two calls, and a gzip stream whose trailer inflate checks.
TEST(InflateEntry, TheBitwiseCrc32AnswersAsZlibs) {
  const struct {
    const char* text;
    uLong crc;
  } cases[] = {{"", 0}, {"a", 0xe8b7be43UL}, {"123456789", 0xcbf43926UL}};
  for (const auto& c : cases)
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(c.text), static_cast<uInt>(std::strlen(c.text))), c.crc)
        << c.text;
  EXPECT_EQ(crc32(0, nullptr, 0), 0u);
  const uLong half = crc32(0, reinterpret_cast<const Bytef*>("1234"), 4);
  // Feeding the CRC of "1234" in as the start for "56789" must equal the CRC over all nine bytes.
  EXPECT_EQ(crc32(half, reinterpret_cast<const Bytef*>("56789"), 5), 0xcbf43926UL);

  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + (i * 7919) % 26);
  z_stream out{};
  // windowBits 15 + 16 makes deflate write a gzip wrapper whose trailer holds the CRC-32 and the
  // length.
  ASSERT_EQ(deflateInit2(&out, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the worst-case output, and the extra 32 bytes add room beyond it.
  std::string gzip(deflateBound(&out, text.size()) + 32, '\0');
  out.next_in = reinterpret_cast<Bytef*>(text.data());
  out.avail_in = static_cast<uInt>(text.size());
  out.next_out = reinterpret_cast<Bytef*>(gzip.data());
  out.avail_out = static_cast<uInt>(gzip.size());
  ASSERT_EQ(deflate(&out, Z_FINISH), Z_STREAM_END);
  gzip.resize(out.total_out);
  deflateEnd(&out);
  for (const bool damaged : {false, true}) {
    std::string packed = gzip;
    if (damaged) packed[packed.size() - 6] ^= 1;  // the trailer's CRC
    std::string back(text.size(), '\0');
    z_stream in{};
    // 15 + 16 accepts only gzip, and inflate checks the trailer's CRC, so the flipped byte turns
    // Z_STREAM_END into Z_DATA_ERROR.
    ASSERT_EQ(inflateInit2(&in, 15 + 16), Z_OK);
    in.next_in = reinterpret_cast<Bytef*>(packed.data());
    in.avail_in = static_cast<uInt>(packed.size());
    in.next_out = reinterpret_cast<Bytef*>(back.data());
    in.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(inflate(&in, Z_FINISH), damaged ? Z_DATA_ERROR : Z_STREAM_END);
    inflateEnd(&in);
    if (!damaged) {
      EXPECT_EQ(back, text);
    }
  }
}
#endif
