// zpkbench: the measuring half of scripts/bench (native only).
//   zpkbench gen DIR                 writes a mixed package source (script + files)
//   zpkbench throughput PKG OUT      ExtractPackedFile over every Data.idx entry, and the
//                                    read-ahead over them, against plain zlib inflate + write
//                                    of the same streams
//   zpkbench peak PKG NAME DEST      extracts one entry; prints the process's peak RSS
//   zpkbench peak-ahead PKG NAME DEST  the same through the read-ahead
//   zpkbench gen-big DIR             a package source of one 1 GB text file
//   zpkbench lookup DIR              index lookups against a linear scan, 2,500..20,000 entries
//   zpkbench gen-small DIR COUNT     the small-file payload: COUNT files of 1-16 KB, 50 to a folder
//   zpkbench gen-install DIR         writes the whole-install payload (256 MB in 2,100 files, half
//                                    noise, half text), its setup script and the peer's .nsi script
//   zpkbench install-report RESULTS  the whole-install figures from the timings scripts/bench
//                                    gathered (RESULTS, described at InstallReport) and our logs
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/strings.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/inflate.h"
#include "package/read_ahead.h"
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

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Word-salad text (compresses about 3:1) or noise (does not compress).
void WriteContent(const std::string& path, size_t size, bool text, std::mt19937& random) {
  static std::vector<std::string> words;
  if (words.empty()) {
    std::mt19937 w(1);
    for (int i = 0; i < 2000; ++i) {
      std::string word;
      for (size_t k = 0, n = 2 + w() % 9; k < n; ++k) word += static_cast<char>('a' + w() % 26);
      words.push_back(word + (w() % 12 == 0 ? ".\r\n" : " "));
    }
  }
  zpk::File out(path, zpk::File::Mode::Create);
  std::string chunk;
  for (size_t done = 0; done < size;) {
    chunk.clear();
    const size_t want = std::min<size_t>(size - done, 1 << 20);
    if (text) {
      while (chunk.size() < want) chunk += words[random() % words.size()];
    } else {
      chunk.resize(want);
      for (char& c : chunk) c = static_cast<char>(random() >> 13);
    }
    chunk.resize(want);
    out.Write(chunk);
    done += want;
  }
}

int Gen(const std::string& dir) {
  std::mt19937 random(2024);
  fs::create_directories(dir + "/small");
  std::string script = "[Build]\r\nLevel=6\r\n[Files]\r\nComponents=2\r\nC1=Small\r\nC2=Large\r\n[Small]\r\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "small/f" + std::to_string(i) + ".dat";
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
  zpk::File in(streams, zpk::File::Mode::Read);
  std::vector<uint8_t> ibuf(256 * 1024), obuf(256 * 1024);
  const auto start = Clock::now();
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t header[16];
    in.ReadExact(header, 16);
    uint32_t payload = 0;
    std::memcpy(&payload, header + 4, 4);
    zpk::File dest(out + "/e" + std::to_string(i), zpk::File::Mode::Create);
    if (payload == zpk::kStoredPayload) {
      // What inflating stored blocks costs: a copy and the adler32 that
      // zlib computes over every output.
      uLong check = 1;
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
        if (rc != Z_OK && rc != Z_STREAM_END) return -1;
        dest.Write(obuf.data(), obuf.size() - z.avail_out);
      }
      inflateEnd(&z);
    }
    dest.Flush();
  }
  return Seconds(start);
}

double Ours(const std::string& pkg, const std::vector<zpkbuild::ListedEntry>& entries, const std::string& out) {
  const auto start = Clock::now();
  for (size_t i = 0; i < entries.size(); ++i)
    if (zpk::ExtractPackedFile(pkg + "/Data.idx", pkg, entries[i].Name, out + "/_zpktmp.~",
                               out + "/e" + std::to_string(i), false) != zpk::kExtracted)
      return -1;
  return Seconds(start);
}

// The same through the read-ahead, as an installation copies: a second
// thread reads, descrambles and inflates while this one writes.
double Ahead(const std::string& pkg, const std::vector<zpkbuild::ListedEntry>& entries, const std::string& out) {
  std::vector<zpk::ReadAheadJob> jobs;
  for (size_t i = 0; i < entries.size(); ++i) jobs.push_back({entries[i].Name, out + "/e" + std::to_string(i)});
  const auto start = Clock::now();
  zpk::ReadAhead ahead(pkg + "/Data.idx", pkg, jobs);
  ahead.Start(0);
  for (size_t i = 0; i < entries.size(); ++i)
    if (ahead.Extract(i, entries[i].Name, out + "/_zpktmp.~", jobs[i].DestFile, false) != zpk::kExtracted) return -1;
  ahead.Stop();
  return Seconds(start);
}

// One entry of 1 GB of text, for the memory figure.
int GenBig(const std::string& dir) {
  std::mt19937 random(1024);
  fs::create_directories(dir);
  WriteContent(dir + "/big.txt", size_t{1} << 30, true, random);
  zpk::WriteWholeFile(dir + "/setup.zpk",
                      "[Build]\r\nLevel=1\r\n[Files]\r\nComponents=1\r\nC1=Big\r\n[Big]\r\n\"%appfolder%\\big.txt\"=\r\n");
  return 0;
}

int Throughput(const std::string& pkg, const std::string& out) {
  std::vector<zpkbuild::ListedEntry> entries = zpkbuild::ListPackage(pkg, "Data.idx");
  // Pack order, so that both read the volumes front to back.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.Entry.Volume != b.Entry.Volume ? a.Entry.Volume < b.Entry.Volume : a.Entry.Offset < b.Entry.Offset;
  });
  // The descrambled streams, prepared once (not timed).
  const std::string streams = out + ".streams";
  {
    zpk::File all(streams, zpk::File::Mode::Create);
    for (const auto& e : entries) {
      std::vector<zpk::FileSpan> spans;
      std::string volume = pkg + "/" + e.Entry.Volume;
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
      for (size_t got; (got = plain.ReadSome(buf.data(), buf.size())) != 0;) all.Write(buf.data(), got);
    }
  }
  int64_t bytes = 0;
  for (const auto& e : entries) bytes += e.Entry.UnpackedSize;
  double best_limit = 1e9, best_ours = 1e9, best_ahead = 1e9;
  for (int round = 0; round < 3; ++round) {
    for (const int way : {0, 1, 2}) {
      fs::remove_all(out);
      fs::create_directories(out);
      const double t = way == 0 ? Limit(streams, entries, out) : way == 1 ? Ours(pkg, entries, out) : Ahead(pkg, entries, out);
      if (t < 0) return std::fprintf(stderr, "zpkbench: extraction failed\n"), 2;
      double& best = way == 0 ? best_limit : way == 1 ? best_ours : best_ahead;
      best = std::min(best, t);
    }
  }
  fs::remove_all(out);
  fs::remove(streams);
  const double mb = static_cast<double>(bytes) / (1 << 20);
  std::printf(
      "throughput: %zu entries, %.0f MB, best of 3: limit (zlib inflate + write, one thread) %.0f MB/s; "
      "ExtractPackedFile one entry after another %.0f MB/s, ratio %.2f (target >= 0.9); with the read-ahead "
      "(a second thread inflating) %.0f MB/s, ratio %.2f (target >= 1.3)\n",
      entries.size(), mb, mb / best_limit, mb / best_ours, best_limit / best_ours, mb / best_ahead,
      best_limit / best_ahead);
  return 0;
}

int Peak(const std::string& pkg, const std::string& name, const std::string& dest, bool ahead) {
  zpk::ExtractionResult rc;
  if (ahead) {
    zpk::ReadAhead reader(pkg + "/Data.idx", pkg, {{name, dest}});
    reader.Start(0);
    rc = reader.Extract(0, name, dest + ".tmp", dest, false).Result;
  } else {
    rc = zpk::ExtractPackedFile(pkg + "/Data.idx", pkg, name, dest + ".tmp", dest, false).Result;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MB peak RSS extracting a %.0f MB entry %s (target < 64 MB)%s\n",
              static_cast<double>(usage.ru_maxrss) / 1024, zpk::FileSizeOf(dest) / 1048576.0,
              ahead ? "with the read-ahead" : "by ExtractPackedFile", rc == zpk::kExtracted ? "" : " [extraction failed]");
  fs::remove(dest);
  return rc == zpk::kExtracted ? 0 : 2;
}

int Lookup(const std::string& dir) {
  fs::create_directories(dir);
  std::printf("lookup:");
  for (const size_t count : {2500, 5000, 10000, 20000}) {
    std::vector<std::pair<std::string, zpk::IndexEntry>> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
      names.push_back("%appfolder%\\dir" + std::to_string(i % 97) + "\\file" + std::to_string(i) + ".dat");
      entries.emplace_back(names.back(), zpk::IndexEntry{"Setup.zyz", static_cast<int32_t>(i), 100, 200});
    }
    const std::string path = dir + "/Data" + std::to_string(count) + ".idx";
    zpk::WriteIndexFile(path, entries);
    // Old enough for its stamp to be trusted, as a copied index is.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::minutes(1));
    std::mt19937 random(5);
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
        if (line.size() >= name.size() && zpk::SameTextAscii(line.substr(0, name.size()), name)) {
          ++scanned;
          break;
        }
      }
    }
    const double linear = Seconds(start) / static_cast<double>(names.size());
    if (found != count || scanned != count) return std::fprintf(stderr, "zpkbench: lookup failed\n"), 2;
    std::printf(" %zu entries: %.2f us vs linear %.1f us (%.3f);", count, indexed * 1e6, linear * 1e6,
                indexed / linear);
  }
  std::printf(" (indexed per lookup, with the stamp check; target: sublinear)\n");
  return 0;
}

struct PayloadItem {
  std::string Path;  // relative, with "\"
  size_t Size;
  bool Text;
};

int WritePayload(const std::string& dir, const std::vector<PayloadItem>& items, std::mt19937& random);

// The whole-install payload: 2,100 files of mixed sizes, 256 MB in all,
// half of the bytes noise and half text, in 48 folders (some nested). The
// same seed gives the same files.
int GenInstall(const std::string& dir) {
  constexpr size_t kFiles = 2100, kSmall = 1500, kMedium = 540, kTotal = 256u << 20;
  std::mt19937 random(2026);
  std::vector<size_t> sizes;
  size_t sum = 0;
  for (size_t i = 0; i < kSmall + kMedium; ++i) {
    sizes.push_back(i < kSmall ? 256 + random() % (32 << 10) : (32 << 10) + random() % (480 << 10));
    sum += sizes.back();
  }
  // The large files share what is left, by weights of 1 to 8.
  std::vector<size_t> weights;
  size_t weightSum = 0;
  for (size_t i = kSmall + kMedium; i < kFiles; ++i) weightSum += weights.emplace_back(1 + random() % 8);
  if (sum + (kFiles - kSmall - kMedium) * (256 << 10) > kTotal)
    return std::fprintf(stderr, "zpkbench: the smaller files leave too little for the large ones\n"), 2;
  const size_t rest = kTotal - sum;
  for (size_t i = 0; i < weights.size(); ++i) {
    sizes.push_back(i + 1 < weights.size() ? rest * weights[i] / weightSum : kTotal - sum);
    sum += sizes.back();
  }
  // Noise or text: the largest first, each to the kind that has fewer bytes.
  std::vector<size_t> bySize(kFiles);
  for (size_t i = 0; i < kFiles; ++i) bySize[i] = i;
  std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::vector<bool> text(kFiles);
  size_t textBytes = 0, noiseBytes = 0;
  for (const size_t i : bySize) {
    text[i] = textBytes <= noiseBytes;
    (text[i] ? textBytes : noiseBytes) += sizes[i];
  }
  std::vector<PayloadItem> items;
  for (size_t i = 0; i < kFiles; ++i) {
    const unsigned folder = random() % 48;
    char name[64];
    if (folder < 40)
      std::snprintf(name, sizeof name, "d%02u\\f%04zu.%s", folder, i, text[i] ? "txt" : "bin");
    else
      std::snprintf(name, sizeof name, "d%02u\\s%u\\f%04zu.%s", folder % 8, folder % 4, i, text[i] ? "txt" : "bin");
    items.push_back({name, sizes[i], text[i]});
  }
  // Names in index order (lower case, one pattern), so that the script's
  // order is the pack order and both installers copy in the same order.
  std::sort(items.begin(), items.end(), [](const PayloadItem& a, const PayloadItem& b) { return a.Path < b.Path; });
  return WritePayload(dir, items, random);
}

// The payload's files, the setup script and the peer's .nsi script, for
// items in the order both installers copy them.
int WritePayload(const std::string& dir, const std::vector<PayloadItem>& items, std::mt19937& random) {
  size_t sum = 0, textBytes = 0, noiseBytes = 0;
  for (const PayloadItem& item : items) {
    sum += item.Size;
    (item.Text ? textBytes : noiseBytes) += item.Size;
  }

  std::string script =
      "; The whole-install benchmark's payload (zpkbench gen-install): one component with every file.\r\n"
      "[General]\r\nAppname=ZpkBench Payload\r\nDefaultStartMenu=ZpkBench Payload\r\n"
      "[Files]\r\nDefaultFolder=C:\\zpkbench\\ours\r\nComponents=1\r\nC1=Payload\r\n"
      "[Payload]\r\nDesc=Every file of the payload.\r\nSize=" +
      std::to_string(sum) + "\r\nRequired=1\r\nGroups=111\r\n";
  std::string nsi =
      "; The whole-install benchmark's peer installer (zpkbench gen-install): the same payload,\n"
      "; per-file zlib, a registry value, a shortcut, the uninstaller and its entry.\n"
      "Unicode true\nTarget amd64-unicode\nSetCompressor zlib\n"
      "Name \"ZpkBench Peer\"\nOutFile \"peer-setup.exe\"\nInstallDir \"C:\\zpkbench\\peer\"\n"
      "RequestExecutionLevel admin\nPage directory\nPage instfiles\n\nSection \"Payload\"\n";
  std::string lastFolder;
  std::string firstText;
  for (const PayloadItem& item : items) {
    std::string slashed = item.Path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    fs::create_directories(fs::path(dir + "/payload/" + slashed).parent_path());
    WriteContent(dir + "/payload/" + slashed, item.Size, item.Text, random);
    script += "\"%appfolder%\\" + item.Path + "\",payload\\" + item.Path + "=\r\n";
    const std::string folder = item.Path.substr(0, item.Path.rfind('\\'));
    if (folder != lastFolder) nsi += "  SetOutPath \"$INSTDIR\\" + folder + "\"\n";
    lastFolder = folder;
    nsi += "  File \"payload/" + slashed + "\"\n";
    if (item.Text && firstText.empty()) firstText = item.Path;
  }
  script +=
      "[Registry]\r\nRegs=2\r\n"
      "[Reg1]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDPATH\r\nPATH=Software\\ZpkBench Payload\r\n"
      "[Reg2]\r\nRoot=HKEY_CURRENT_USER\r\nMethod=ADDKEY\r\nPATH=Software\\ZpkBench Payload\r\nNAME=Folder\r\n"
      "VALUE=%appfolder%\r\n"
      "[Startmenu]\r\nsms=1\r\n[sm1]\r\nto=%appfolder%\\" +
      firstText + "\r\nname=Payload\r\n";
  const std::string uninstallKey = "\"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZpkBench Peer\"";
  nsi +=
      "  WriteRegStr HKCU \"Software\\ZpkBench Peer\" \"Folder\" \"$INSTDIR\"\n"
      "  CreateDirectory \"$SMPROGRAMS\\ZpkBench Peer\"\n"
      "  CreateShortcut \"$SMPROGRAMS\\ZpkBench Peer\\Payload.lnk\" \"$INSTDIR\\" +
      firstText +
      "\"\n"
      "  WriteUninstaller \"$INSTDIR\\uninstall.exe\"\n"
      "  WriteRegStr HKLM " +
      uninstallKey +
      " \"DisplayName\" \"ZpkBench Peer\"\n"
      "  WriteRegStr HKLM " +
      uninstallKey +
      " \"UninstallString\" '\"$INSTDIR\\uninstall.exe\"'\n"
      "SectionEnd\n\nSection \"Uninstall\"\n"
      "  Delete \"$SMPROGRAMS\\ZpkBench Peer\\Payload.lnk\"\n  RMDir \"$SMPROGRAMS\\ZpkBench Peer\"\n"
      "  DeleteRegKey HKCU \"Software\\ZpkBench Peer\"\n  DeleteRegKey HKLM " +
      uninstallKey +
      "\n"
      "  RMDir /r \"$INSTDIR\"\nSectionEnd\n";
  zpk::WriteWholeFile(dir + "/peer.nsi", nsi);
  // Written last: its presence says the payload is complete.
  zpk::WriteWholeFile(dir + "/setup.zpk", script);
  std::printf("%zu files, %zu bytes (%zu of text, %zu of noise)\n", items.size(), sum, textBytes, noiseBytes);
  return 0;
}

// The small-file payload: `count` files of 1 to 16 KB (two in three text),
// 50 to a folder (200 folders for 10,000 files).
int GenSmall(const std::string& dir, size_t count) {
  std::mt19937 random(static_cast<unsigned>(count));
  std::vector<PayloadItem> items;
  for (size_t i = 0; i < count; ++i) {
    const bool text = i % 3 != 0;
    char name[64];
    std::snprintf(name, sizeof name, "d%03zu\\f%05zu.%s", i / 50, i, text ? "txt" : "bin");
    items.push_back({name, 1024 + random() % (15 << 10), text});
  }
  std::sort(items.begin(), items.end(), [](const PayloadItem& a, const PayloadItem& b) { return a.Path < b.Path; });
  return WritePayload(dir, items, random);
}

// "YYYY-MM-DD hh:mm:ss.mmm" as milliseconds (days counted from 1970-01-01
// in the proleptic Gregorian calendar); -1 when the text is not one.
int64_t StampMs(const std::string& text) {
  int y, mo, d, h, mi, s, ms;
  char tail;
  if (text.size() < 23 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi, &s, &ms, &tail) < 7)
    return -1;
  y -= mo <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return ((days * 24 + h) * 60 + mi) * 60000 + s * 1000 + ms;
}

// What our installer's log says about one run.
struct LogPhases {
  int64_t CopyStart = -1;  // the line before the first file line: copying begins after it
  int64_t CopyEnd = -1;    // the last file line
  size_t Files = 0;
  int64_t Bytes = 0;
  int ExitCode = -1;  // from the last "Exit code <n>" line
  int64_t FirstLine = -1;
  // Before copying: the longest time between two lines, and the later line.
  int64_t LongestStep = -1;
  std::string LongestStepLine;
};

LogPhases ReadLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  LogPhases phases;
  int64_t previous = -1;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const int64_t stamp = StampMs(line);
    if (stamp < 0) continue;  // a line of a multi-line text
    const std::string text = line.substr(24);
    long long bytes = 0;
    const size_t tail = text.rfind(": extracted (");
    const bool file = text.compare(0, 5, "File ") == 0 && tail != std::string::npos &&
                      std::sscanf(text.c_str() + tail, ": extracted (%lld bytes)", &bytes) == 1;
    if (phases.FirstLine < 0) phases.FirstLine = stamp;
    if (!file && phases.Files == 0 && previous >= 0 && stamp - previous > phases.LongestStep) {
      phases.LongestStep = stamp - previous;
      phases.LongestStepLine = text.substr(0, 40);
    }
    if (file) {
      if (phases.Files++ == 0) phases.CopyStart = previous >= 0 ? previous : stamp;
      phases.CopyEnd = stamp;
      phases.Bytes += bytes;
    } else if (text.compare(0, 10, "Exit code ") == 0) {
      phases.ExitCode = std::atoi(text.c_str() + 10);
    }
    previous = stamp;
  }
  return phases;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// RESULTS has one line per measurement, as scripts/bench writes them:
//   ours|ours1|base|peer <run> <started: date time> <seconds> <exit code> <peak working set> [our log]
//     (ours1: ours with /CPUS=1, on one thread; base: the setup.exe that
//     ZPK_BENCH_BASELINE names, an earlier tree's, on the same package)
//   files|plain-files|extract <seconds>   (zpkinstallbench, each alone)
//   payload <files> <bytes>
int InstallReport(const std::string& results) {
  std::ifstream in(results);
  if (!in) throw std::runtime_error("cannot read " + results);
  struct Run {
    std::string Started;
    double Seconds;
    int Exit;
    double Peak = 0;  // the process's peak working set, bytes
    std::string Log;
  };
  std::map<std::string, std::vector<Run>> runs;
  std::map<std::string, std::vector<double>> micro;
  size_t payloadFiles = 0;
  int64_t payloadBytes = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "ours" || kind == "ours1" || kind == "base" || kind == "peer") {
      Run run;
      std::string number, date, time;
      fields >> number >> date >> time >> run.Seconds >> run.Exit >> run.Peak;
      std::getline(fields >> std::ws, run.Log);
      run.Started = date + " " + time;
      runs[kind].push_back(run);
    } else if (kind == "files" || kind == "plain-files" || kind == "extract") {
      double seconds = 0;
      fields >> seconds;
      micro[kind].push_back(seconds);
    } else if (kind == "payload") {
      fields >> payloadFiles >> payloadBytes;
    }
  }
  if (runs["ours"].empty() || runs["peer"].empty()) throw std::runtime_error(results + ": no runs of both installers");
  bool failed = false;
  for (const auto& [kind, list] : runs)
    for (const Run& run : list)
      if (run.Exit != 0) {
        std::printf("install: %s exited with %d after %.2f s\n", kind.c_str(), run.Exit, run.Seconds);
        failed = true;
      }
  if (failed) return 2;
  auto seconds = [](const std::vector<Run>& list) {
    std::vector<double> all;
    for (const Run& run : list) all.push_back(run.Seconds);
    return all;
  };
  auto joined = [](const std::vector<double>& all) {
    std::string text;
    char one[32];
    for (const double s : all) {
      std::snprintf(one, sizeof one, "%s%.2f", text.empty() ? "" : " ", s);
      text += one;
    }
    return text;
  };
  const double ours = Median(seconds(runs["ours"])), peer = Median(seconds(runs["peer"]));
  std::printf(
      "install: %zu files, %.0f MB (half noise, half text), silent, same Wine prefix: ours median %.2f s (%s), "
      "peer median %.2f s (%s), ratio ours/peer %.2fx (target < 1.0x)\n",
      payloadFiles, static_cast<double>(payloadBytes) / (1 << 20), ours, joined(seconds(runs["ours"])).c_str(), peer,
      joined(seconds(runs["peer"])).c_str(), ours / peer);
  auto peakOf = [](const std::vector<Run>& list) {
    double peak = 0;
    for (const Run& run : list) peak = std::max(peak, run.Peak);
    return peak / (1 << 20);
  };
  if (!runs["ours1"].empty()) {
    const double one = Median(seconds(runs["ours1"]));
    std::printf(
        "install: ours on one thread (/CPUS=1) median %.2f s (%s), ratio to the peer %.2fx; both cores %.2fx "
        "faster than one\n",
        one, joined(seconds(runs["ours1"])).c_str(), one / peer, one / ours);
  }
  std::printf(
      "install: peak working set of the installer process (highest of its runs): ours %.1f MB, on one thread "
      "%.1f MB, peer %.1f MB (target < 64 MB)\n",
      peakOf(runs["ours"]), peakOf(runs["ours1"]), peakOf(runs["peer"]));

  if (!runs["base"].empty()) {
    const double base = Median(seconds(runs["base"]));
    std::printf(
        "install: the baseline setup.exe median %.2f s (%s), ratio ours/baseline %.2fx (target <= 1.0x); its peak "
        "working set %.1f MB\n",
        base, joined(seconds(runs["base"])).c_str(), ours / base, peakOf(runs["base"]));
  }

  // The breakdown comes from the run whose time is the median (its parts
  // add up to it), with the file creation and extraction measured alone:
  // the one-thread run's, where there is one, since extraction alone runs on
  // one thread too; the copying of the run on both cores is set beside it.
  const std::string kind = runs["ours1"].empty() ? "ours" : "ours1";
  auto medianOf = [&](const std::string& which) -> const Run& {
    const double m = Median(seconds(runs[which]));
    return *std::min_element(runs[which].begin(), runs[which].end(), [&](const Run& a, const Run& b) {
      return std::abs(a.Seconds - m) < std::abs(b.Seconds - m);
    });
  };
  const Run& median = medianOf(kind);
  const LogPhases log = ReadLog(median.Log);
  const int64_t started = StampMs(median.Started);
  if (log.Files == 0 || started < 0) throw std::runtime_error(median.Log + ": no file lines, or no start");
  if (log.Files != payloadFiles || log.Bytes != payloadBytes)
    std::printf("install: the log names %zu files, %lld bytes; the payload has %zu, %lld\n", log.Files,
                static_cast<long long>(log.Bytes), payloadFiles, static_cast<long long>(payloadBytes));
  if (log.ExitCode != median.Exit)
    std::printf("install: the log's last exit code is %d, the process's %d\n", log.ExitCode, median.Exit);
  if (micro["files"].empty() || micro["extract"].empty()) throw std::runtime_error(results + ": no micro-measurements");
  const double total = median.Seconds;
  const double startup = (log.CopyStart - started) / 1000.0;
  const double copy = (log.CopyEnd - log.CopyStart) / 1000.0;
  const double end = total - startup - copy;
  const double create = Median(micro["files"]), extract = Median(micro["extract"]);
  auto row = [total](const char* what, double s, const std::string& how) {
    std::printf("  %-24s %7.2f s %6.1f%%  %s\n", what, s, 100 * s / total, how.c_str());
  };
  std::printf(
      "install: where our %.2f s go%s (the median run's log; creation and extraction timed alone, %zu runs):\n",
      total, kind == "ours1" ? " on one thread" : "", micro["files"].size());
  char how[200];
  std::snprintf(how, sizeof how,
                "ExtractPackedFile alone over every entry %.2f s (%s), less the file creation: lookup, reading, "
                "inflating, writing",
                extract, joined(micro["extract"]).c_str());
  row("extraction", extract - create, how);
  std::snprintf(how, sizeof how, "the same %zu files created empty as extraction creates them (%s)", payloadFiles,
                joined(micro["files"]).c_str());
  row("file creation", create, how);
  if (!micro["plain-files"].empty()) {
    std::snprintf(how, sizeof how,
                  "the exclusive creation and, for entries over 4 MB, the side file and its rename, against the "
                  "same files created plainly, %.2f s (%s)",
                  Median(micro["plain-files"]), joined(micro["plain-files"]).c_str());
    row("  of it, how they are made", create - Median(micro["plain-files"]), how);
  }
  std::snprintf(how, sizeof how, "the log's copying, %.2f s, less ExtractPackedFile alone: status, gauge, undo log",
                copy);
  row("per-file run work", copy - extract, how);
  std::printf("  %-24s %7.1f us per file\n", "  per file", (copy - extract) * 1e6 / static_cast<double>(payloadFiles));
  if (kind == "ours1") {
    const LogPhases both = ReadLog(medianOf("ours").Log);
    const double copyBoth = (both.CopyEnd - both.CopyStart) / 1000.0;
    std::snprintf(how, sizeof how,
                  "the copying on both cores %.2f s against %.2f s on one: the read-ahead's share, hidden behind the "
                  "writing",
                  copyBoth, copy);
    row("  saved by the read-ahead", copy - copyBoth, how);
  }
  row("rest", startup + end, "start-up and end, below");
  std::snprintf(how, sizeof how,
                "start to the line before the first file (the first log line after %.2f s; the longest step %.2f s, "
                "up to \"%s\"): reading the package and script, expanding",
                (log.FirstLine - started) / 1000.0, std::max<int64_t>(log.LongestStep, 0) / 1000.0,
                log.LongestStepLine.c_str());
  row("  start-up", startup, how);
  row("  end", end, "the last file to the exit: registry, shortcuts, uninstaller, uninstall entry, undo log");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 2 && a[0] == "gen") return Gen(a[1]);
    if (a.size() == 3 && a[0] == "throughput") return Throughput(a[1], a[2]);
    if (a.size() == 4 && a[0] == "peak") return Peak(a[1], a[2], a[3], false);
    if (a.size() == 4 && a[0] == "peak-ahead") return Peak(a[1], a[2], a[3], true);
    if (a.size() == 2 && a[0] == "gen-big") return GenBig(a[1]);
    if (a.size() == 2 && a[0] == "lookup") return Lookup(a[1]);
    if (a.size() == 2 && a[0] == "gen-install") return GenInstall(a[1]);
    if (a.size() == 3 && a[0] == "gen-small") return GenSmall(a[1], std::stoul(a[2]));
    if (a.size() == 2 && a[0] == "install-report") return InstallReport(a[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zpkbench: %s\n", e.what());
    return 2;
  }
  std::fprintf(stderr,
               "usage: zpkbench gen DIR | throughput PKG OUT | peak|peak-ahead PKG NAME DEST | gen-big DIR | lookup DIR | gen-install DIR | "
               "gen-small DIR COUNT | install-report RESULTS\n");
  return 1;
}
