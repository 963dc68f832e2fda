// zpkbench: the measuring half of scripts/bench (native only).
//   zpkbench gen DIR                 writes a mixed package source (script + files)
//   zpkbench throughput PKG OUT      ExtractPackedFile over every Data.idx entry
//                                    against plain zlib inflate + write of the same streams
//   zpkbench peak PKG NAME DEST      extracts one entry; prints the process's peak RSS
//   zpkbench lookup DIR              index lookups against a linear scan, 2,500..20,000 entries
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/inflate.h"
#include "package/scramble.h"
#include "package/streams.h"
#include "package/volumes.h"
#include "package/writer.h"
#include "zpkbuild/package_tool.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps the reference's checksums from being optimised away.
volatile uLong checks_seen = 0;

// Uses the steady clock, so a change of the system time during a run cannot distort a measurement.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Word-salad text (compresses about 3:1) or noise (does not compress).
void WriteContent(const std::string& path, size_t size, bool text, std::mt19937& random) {
  // Built once, from its own fixed seed: every call and every run shares the same 2,000-word
  // vocabulary, and the caller's generator only picks words from it.
  static std::vector<std::string> words;
  if (words.empty()) {
    std::mt19937 w(1);
    for (int i = 0; i < 2000; ++i) {
      std::string word;
      // Each word has 2 to 10 lowercase letters (2 plus 0..8).
      for (size_t k = 0, n = 2 + w() % 9; k < n; ++k) word += static_cast<char>('a' + w() % 26);
      // About one word in twelve ends a sentence with CRLF; the rest are followed by a blank.
      words.push_back(word + (w() % 12 == 0 ? ".\r\n" : " "));
    }
  }
  zpk::File out(path, zpk::File::Mode::Create);
  std::string chunk;
  for (size_t done = 0; done < size;) {
    chunk.clear();
    // Written in chunks of at most 1 MiB, so even the 512 MiB file never needs more than one chunk
    // in memory.
    const size_t want = std::min<size_t>(size - done, 1 << 20);
    if (text) {
      while (chunk.size() < want) chunk += words[random() % words.size()];
    } else {
      chunk.resize(want);
      // Bits 13 to 20 of each 32-bit draw become one byte of noise.
      for (char& c : chunk) c = static_cast<char>(random() >> 13);
    }
    // A text chunk overshoots by up to one word; cutting it back keeps the file at exactly `size`
    // bytes.
    chunk.resize(want);
    out.Write(chunk);
    done += want;
  }
}

int Gen(const std::string& dir) {
  // A fixed seed, so every gen writes the same sizes and contents.
  std::mt19937 random(2024);
  fs::create_directories(dir + "/small");
  std::string script = "[Build]\r\nLevel=6\r\n[Files]\r\nComponents=2\r\nC1=Small\r\nC2=Large\r\n[Small]\r\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "small/f" + std::to_string(i) + ".dat";
    // Sizes run from 1,024 to 66,559 bytes; every third file (i = 0, 3, 6, ...) is noise and the
    // other two are text.
    WriteContent(dir + "/" + name, 1024 + random() % 65536, i % 3 != 0, random);
    script += "\"%appfolder%\\small\\f" + std::to_string(i) + ".dat\"=\r\n";
  }
  script += "[Large]\r\n";
  const std::pair<const char*, std::pair<size_t, bool>> large[] = {
      {"noise.bin", {64u << 20, false}}, {"text.txt", {64u << 20, true}}, {"huge.txt", {512u << 20, true}}};
  for (const auto& [name, shape] : large) {
    WriteContent(dir + "/" + name, shape.first, shape.second, random);
    script += std::string("\"%appfolder%\\") + name + "\"=\r\n";
  }
  zpk::WriteWholeFile(dir + "/setup.zpk", script);
  return 0;
}

// Plain zlib inflate of the descrambled streams (or a copy of stored ones)
// plus writing them, one thread: the machine's limit for this package.
double Limit(const std::string& streams, const std::vector<zpkbuild::ListedEntry>& entries, const std::string& out) {
  // The streams file holds each entry's header and payload back to back in the sorted order
  // Throughput wrote them, so the entries here must be passed in that same order.
  zpk::File in(streams, zpk::File::Mode::Read);
  std::vector<uint8_t> ibuf(256 * 1024), obuf(256 * 1024);
  const auto start = Clock::now();
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t header[16];
    // Each stream starts with a 16-byte header; bytes 4 to 7 hold the payload length, or
    // kStoredPayload when the data was stored rather than deflated.
    in.ReadExact(header, 16);
    uint32_t payload = 0;
    std::memcpy(&payload, header + 4, 4);
    zpk::File dest(out + "/e" + std::to_string(i), zpk::File::Mode::Create);
    if (payload == zpk::kStoredPayload) {
      // What inflating stored blocks costs: a copy and the adler32 that
      // zlib computes over every output.
      uLong check = 1;
      // A stored entry's data is exactly its unpacked size, read straight after the header.
      for (int64_t left = entries[i].Entry.UnpackedSize; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(ibuf.size())));
        in.ReadExact(ibuf.data(), n);
        check = adler32(check, ibuf.data(), static_cast<uInt>(n));
        dest.Write(ibuf.data(), n);
        left -= static_cast<int64_t>(n);
      }
      checks_seen = checks_seen ^ check;
    } else {
      z_stream z{};
      inflateInit(&z);
      int rc = Z_OK;
      // `left` counts the packed bytes still unread; input is refilled only once inflate has used
      // all of it, and the loop ends at the end of the zlib stream.
      for (int64_t left = payload; rc != Z_STREAM_END;) {
        if (z.avail_in == 0) {
          const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(ibuf.size())));
          in.ReadExact(ibuf.data(), n);
          left -= static_cast<int64_t>(n);
          z.next_in = ibuf.data();
          z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = obuf.data();
        z.avail_out = static_cast<uInt>(obuf.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // -1 tells Throughput the run failed; it then prints an error and exits with 2.
        if (rc != Z_OK && rc != Z_STREAM_END) return -1;
        // Only the bytes inflate produced in this round are written, which is the buffer size less
        // what it left free.
        dest.Write(obuf.data(), obuf.size() - z.avail_out);
      }
      inflateEnd(&z);
    }
    dest.Flush();
  }
  return Seconds(start);
}

// Writes each entry to the same e<i> names as Limit, through one temporary file, so both runs do
// the same file work.
double Ours(const std::string& pkg, const std::vector<zpkbuild::ListedEntry>& entries, const std::string& out) {
  const auto start = Clock::now();
  for (size_t i = 0; i < entries.size(); ++i)
    if (zpk::ExtractPackedFile(pkg + "/Data.idx", pkg, entries[i].Name, out + "/_zpktmp.~",
                               out + "/e" + std::to_string(i), false) != zpk::kExtracted)
      return -1;
  return Seconds(start);
}

int Throughput(const std::string& pkg, const std::string& out) {
  std::vector<zpkbuild::ListedEntry> entries = zpkbuild::ListPackage(pkg, "Data.idx");
  // Pack order, so that both read the volumes front to back.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    // Volumes are compared by name as strings; within a volume, by offset.
    return a.Entry.Volume != b.Entry.Volume ? a.Entry.Volume < b.Entry.Volume : a.Entry.Offset < b.Entry.Offset;
  });
  // The descrambled streams, prepared once (not timed).
  const std::string streams = out + ".streams";
  {
    zpk::File all(streams, zpk::File::Mode::Create);
    for (const auto& e : entries) {
      std::vector<zpk::FileSpan> spans;
      std::string volume = pkg + "/" + e.Entry.Volume;
      // An entry can run on into the next volume: the first span goes from its offset to the
      // volume's end, and later spans start at 0. For a 1,000-byte volume, offset 900 and 300
      // packed bytes, the spans are (v1, 900, 100) and (v2, 0, 200).
      int64_t offset = e.Entry.Offset, left = e.Entry.PackedSize;
      while (left > 0) {
        const int64_t n = std::min(left, zpk::FileSizeOf(volume) - offset);
        spans.push_back({volume, offset, n});
        left -= n;
        offset = 0;
        volume = zpk::NextVolumePath(volume);
      }
      zpk::SpanReader reader(spans);
      zpk::DescramblingReader plain(reader);
      std::vector<uint8_t> buf(1 << 20);
      // ReadSome returns 0 only at the end of the descrambled stream.
      for (size_t got; (got = plain.ReadSome(buf.data(), buf.size())) != 0;) all.Write(buf.data(), got);
    }
  }
  int64_t bytes = 0;
  for (const auto& e : entries) bytes += e.Entry.UnpackedSize;
  double best_limit = 1e9, best_ours = 1e9;
  // Three rounds that alternate the reference and ExtractPackedFile, keeping each one's best time.
  // The output folder is emptied before every run, so each writes into a fresh folder.
  for (int round = 0; round < 3; ++round) {
    for (const bool ours : {false, true}) {
      fs::remove_all(out);
      fs::create_directories(out);
      const double t = ours ? Ours(pkg, entries, out) : Limit(streams, entries, out);
      // The comma expression prints the message and then returns 2.
      if (t < 0) return std::fprintf(stderr, "zpkbench: extraction failed\n"), 2;
      (ours ? best_ours : best_limit) = std::min(ours ? best_ours : best_limit, t);
    }
  }
  fs::remove_all(out);
  fs::remove(streams);
  const double mb = static_cast<double>(bytes) / (1 << 20);
  std::printf(
      "throughput: %zu entries, %.0f MB: ExtractPackedFile %.0f MB/s, limit (zlib inflate + write) %.0f MB/s, "
      "ratio %.2f (target >= 0.8)\n",
      entries.size(), mb, mb / best_ours, mb / best_limit, best_limit / best_ours);
  return 0;
}

int Peak(const std::string& pkg, const std::string& name, const std::string& dest) {
  // The extraction's result is kept, so the peak is still reported when it fails.
  const int rc = zpk::ExtractPackedFile(pkg + "/Data.idx", pkg, name, dest + ".tmp", dest, false);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is taken in kilobytes, hence the division by 1024; it is the peak of the whole
  // process, not of the extraction alone.
  std::printf("peak memory: %.1f MB peak RSS extracting a %.0f MB entry (target < 64 MB)%s\n",
              static_cast<double>(usage.ru_maxrss) / 1024, zpk::FileSizeOf(dest) / 1048576.0,
              rc == zpk::kExtracted ? "" : " [extraction failed]");
  fs::remove(dest);
  // Exit codes as elsewhere: 0 on success, 2 when extraction failed.
  return rc == zpk::kExtracted ? 0 : 2;
}

int Lookup(const std::string& dir) {
  fs::create_directories(dir);
  std::printf("lookup:");
  for (const size_t count : {2500, 5000, 10000, 20000}) {
    std::vector<std::pair<std::string, zpk::IndexEntry>> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      // The names are spread over 97 folders, and each is unique through its number.
      names.push_back("%appfolder%\\dir" + std::to_string(i % 97) + "\\file" + std::to_string(i) + ".dat");
      entries.emplace_back(names.back(), zpk::IndexEntry{"Setup.zyz", static_cast<int32_t>(i), 100, 200});
    }
    const std::string path = dir + "/Data" + std::to_string(count) + ".idx";
    zpk::WriteIndexFile(path, entries);
    // Old enough for its stamp to be trusted, as a copied index is.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::minutes(1));
    std::mt19937 random(5);
    // Shuffled with a fixed seed, so the lookups neither follow the file's order nor change
    // between runs.
    std::shuffle(names.begin(), names.end(), random);

    // As ExtractPackedFile looks up: the kept index (checked against the
    // file's stamp on every call), then the lookup.
    auto start = Clock::now();
    size_t found = 0;
    for (const std::string& name : names)
      found += zpk::PackageIndex::Load(path)->Find(name) != zpk::PackageIndex::kNotFound;
    const double indexed = Seconds(start) / static_cast<double>(names.size());

    // A scan from the top, over lines already in memory.
    const auto index = zpk::PackageIndex::Load(path);
    start = Clock::now();
    size_t scanned = 0;
    for (const std::string& name : names) {
      for (size_t i = 0; i < index->LineCount(); ++i) {
        const std::string_view line = index->Line(i);
        // A line counts as a match when the name is its case-insensitive ASCII prefix; the scan
        // stops at the first match.
        if (line.size() >= name.size() && zpk::SameTextAscii(line.substr(0, name.size()), name)) {
          ++scanned;
          break;
        }
      }
    }
    const double linear = Seconds(start) / static_cast<double>(names.size());
    // Every name must be found by both methods; any miss ends the benchmark with exit 2.
    if (found != count || scanned != count) return std::fprintf(stderr, "zpkbench: lookup failed\n"), 2;
    // The last figure is indexed / linear; it falls as the count grows when lookups are sublinear.
    std::printf(" %zu entries: %.2f us vs linear %.1f us (%.3f);", count, indexed * 1e6, linear * 1e6,
                indexed / linear);
  }
  std::printf(" (indexed per lookup, with the stamp check; target: sublinear)\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments after the program name.
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    // Each command needs exactly its number of arguments; any other form falls through to the
    // usage message and exit code 1.
    if (a.size() == 2 && a[0] == "gen") return Gen(a[1]);
    if (a.size() == 3 && a[0] == "throughput") return Throughput(a[1], a[2]);
    if (a.size() == 4 && a[0] == "peak") return Peak(a[1], a[2], a[3]);
    if (a.size() == 2 && a[0] == "lookup") return Lookup(a[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zpkbench: %s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "usage: zpkbench gen DIR | throughput PKG OUT | peak PKG NAME DEST | lookup DIR\n");
  return 1;
}
