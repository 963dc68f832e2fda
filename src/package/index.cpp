#include "package/index.h"

#include <algorithm>
#include <map>
#include <atomic>
#include <thread>

#include "common/errors.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "package/package_source.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace zpk {

namespace {

// "Now" in the units of FileStampOf (FILETIME ticks on Windows, nanoseconds
// of the real-time clock elsewhere), and how far a stamp must lie behind the
// moment a file was read before the stamp alone can tell a later rewrite
// (file systems keep stamps in steps of up to 2 seconds).
int64_t StampNow() {
#if defined(_WIN32)
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
#else
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
#endif
}
#if defined(_WIN32)
constexpr int64_t kStampSettle = 30000000;  // 3 s in 100 ns ticks
#else
constexpr int64_t kStampSettle = 3000000000;  // 3 s in ns
#endif

// Takes the next field up to the first "*": with no "*" left the field is
// empty and the rest stays as it is.
std::string_view TakeField(std::string_view& rest) {
  const size_t star = rest.find('*');
  if (star == std::string_view::npos) return {};
  const std::string_view field = rest.substr(0, star);
  rest.remove_prefix(star + 1);
  return field;
}

[[noreturn]] void ThrowTooManyLines() {
  throw Exception(
      Format("The package index is damaged: more than %d lines", static_cast<int>(PackageIndex::kMaxIndexLines)));
}

}  // namespace

std::vector<std::string_view> SplitIndexLines(std::string_view text) {
  const size_t eof = text.find('\x1A');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

IndexEntry ParseIndexLine(std::string_view line, size_t name_length) {
  std::string_view rest = name_length + 1 < line.size() ? line.substr(name_length + 1) : std::string_view();
  IndexEntry entry;
  entry.Volume = std::string(TakeField(rest));
  entry.Offset = StrToInt(TakeField(rest));
  entry.PackedSize = StrToInt(TakeField(rest));
  const size_t mark = rest.find(kLzmaMark);
  if (mark != std::string_view::npos && mark > 0) {
    const std::string_view tail = rest.substr(mark + kLzmaMark.size());
    std::string_view fields = tail.substr(tail.empty() ? 0 : 1);  // after the "*" of a block's fields
    int32_t start = 0, check = 0;
    const bool block =
        !tail.empty() && tail.front() == '*' && TryStrToInt(TakeField(fields), start) && TryStrToInt(fields, check);
    // Anything else after the mark is not ours to guess: the whole rest is
    // shown as the field that did not parse.
    if (!tail.empty() && !block) StrToInt(rest);
    entry.UnpackedSize = StrToInt(rest.substr(0, mark));
    entry.Method = Compression::Lzma;
    entry.InBlock = block;
    entry.BlockStart = start;
    entry.MemberCheck = static_cast<uint32_t>(check);
    return entry;
  }
  entry.UnpackedSize = StrToInt(rest);
  return entry;
}

PackageIndex::PackageIndex(std::string text) : text_(std::move(text)) {
  folded_ = LowerCaseAscii(text_);
  // Counted before the lines are split, so that a text of nothing but line
  // ends costs no more than its own size.
  const std::string_view body = std::string_view(text_).substr(0, text_.find('\x1A'));
  if (static_cast<size_t>(std::count(body.begin(), body.end(), '\r')) >= kMaxIndexLines + 1) ThrowTooManyLines();
  lines_ = SplitIndexLines(text_);
  if (lines_.size() > kMaxIndexLines) ThrowTooManyLines();
  sorted_.resize(lines_.size());
  for (uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::stable_sort(sorted_.begin(), sorted_.end(), [this](uint32_t a, uint32_t b) { return Folded(a) < Folded(b); });
  // A bottom-up segment tree of minima: leaves at [n, 2n).
  const size_t n = sorted_.size();
  tree_.assign(2 * n, 0);
  for (size_t i = 0; i < n; ++i) tree_[n + i] = sorted_[i];
  for (size_t i = n; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
}

std::string_view PackageIndex::Folded(uint32_t line) const {
  const std::string_view raw = lines_[line];
  return std::string_view(folded_).substr(static_cast<size_t>(raw.data() - text_.data()), raw.size());
}

uint32_t PackageIndex::MinLine(size_t from, size_t to) const {
  uint32_t best = UINT32_MAX;
  const size_t n = sorted_.size();
  for (from += n, to += n; from < to; from /= 2, to /= 2) {
    if (from & 1) best = std::min(best, tree_[from++]);
    if (to & 1) best = std::min(best, tree_[--to]);
  }
  return best;
}

// Lines sorted by their folded text are also sorted by every prefix of it, so
// the lines that begin with the folded name form one run of sorted_; the
// answer is the smallest line number in that run.
size_t PackageIndex::Find(std::string_view name) const {
  const std::string key = LowerCaseAscii(name);
  const auto prefix = [&](uint32_t line) { return Folded(line).substr(0, key.size()); };
  const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                                      [&](uint32_t line, const std::string& k) { return prefix(line) < k; });
  const auto last = std::upper_bound(first, sorted_.end(), key,
                                     [&](const std::string& k, uint32_t line) { return k < prefix(line); });
  if (first == last) return kNotFound;
  return MinLine(static_cast<size_t>(first - sorted_.begin()), static_cast<size_t>(last - sorted_.begin()));
}

namespace {

struct KeptIndex {
  int64_t stamp = 0;
  int64_t size = -1;
  bool settled = false;  // the stamp was old enough when the file was read
  bool adopted = false;  // the run's own copy: never read again
  std::shared_ptr<const PackageIndex> index;
};
std::map<std::string, KeptIndex> g_kept;

// A lock of our own rather than std::mutex, whose failure path brings the
// runtime's system_error machinery (8 KB) into setup.exe; the setup asks
// from one thread, so waiting is rare and short.
std::atomic_flag g_keptBusy = ATOMIC_FLAG_INIT;
struct HoldKept {
  HoldKept() {
    while (g_keptBusy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~HoldKept() { g_keptBusy.clear(std::memory_order_release); }
  HoldKept(const HoldKept&) = delete;
  HoldKept& operator=(const HoldKept&) = delete;
};

// A setup uses two indexes; memory stays bounded. The files read go first:
// a run's adopted copy cannot be read again, and goes only when adopted
// copies alone fill the bound (many runs in one process: the tests).
void KeepKeptBounded() {
  if (g_kept.size() < 8) return;
  std::erase_if(g_kept, [](const auto& kept) { return !kept.second.adopted; });
  if (g_kept.size() >= 8) g_kept.clear();
}

}  // namespace

void PackageIndex::Adopt(const std::string& path, std::string text) {
  if (static_cast<int64_t>(text.size()) > kMaxIndexBytes) return;
  std::shared_ptr<const PackageIndex> index;
  try {
    index = std::make_shared<const PackageIndex>(std::move(text));
  } catch (const Exception&) {
    return;  // Load meets the damage where the run reads the index
  }
  const HoldKept lock;
  KeepKeptBounded();
  KeptIndex& entry = g_kept[path];
  entry = KeptIndex{};
  entry.adopted = true;
  entry.index = std::move(index);
}

std::shared_ptr<const PackageIndex> PackageIndex::Load(const std::string& path) {
  {
    const HoldKept lock;
    const auto it = g_kept.find(path);
    if (it != g_kept.end() && it->second.adopted) return it->second.index;
  }

  int64_t size, stamp;
  FileSizeAndStampOf(path, size, stamp);
  if (size > kMaxIndexBytes)
    throw Exception(Format("%s: the package index is damaged: larger than %d bytes", path.c_str(),
                           static_cast<int>(kMaxIndexBytes)));
  const HoldKept lock;
  const auto it = g_kept.find(path);
  if (it != g_kept.end() && it->second.settled && it->second.stamp == stamp && it->second.size == size)
    return it->second.index;

  const int64_t read_at = StampNow();
  std::string text;
  try {
    text = ReadPackageFile(path);
  } catch (const EPackageAltered&) {
    throw;  // said as it is, not as a missing index
  } catch (const Exception&) {
    g_kept.erase(path);
    return nullptr;
  }
  // A file read again only because its stamp was too new to trust (one
  // written moments before) mostly holds the same text: the parsed index
  // stays, since parsing an index of 10,000 lines cost each file of those
  // seconds about 5 ms.
  std::shared_ptr<const PackageIndex> same;
  if (it != g_kept.end() && it->second.index && it->second.index->text_ == text) same = it->second.index;
  KeepKeptBounded();
  KeptIndex& entry = g_kept[path];
  entry.stamp = stamp;
  entry.size = size;
  entry.settled = read_at - stamp >= kStampSettle && static_cast<int64_t>(text.size()) == size;
  entry.index = same ? std::move(same) : std::make_shared<const PackageIndex>(std::move(text));
  return entry.index;
}

}  // namespace zpk
