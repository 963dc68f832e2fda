#include "package/read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/files.h"
#include "package/archive.h"
#include "package/extract_steps.h"
#include "package/index.h"
#include "package/package_source.h"
#include "package/volumes.h"

namespace zpk {

using namespace extraction;

namespace {

unsigned& CpuLimit() {
  static unsigned limit = 0;
  return limit;
}

}  // namespace

void LimitCpus(unsigned count) { CpuLimit() = count; }

// A number given (the switch, the environment) is taken as it is, also
// beyond the processors there are: a test can force the reader on one.
unsigned UsableCpus() {
  unsigned limit = CpuLimit();
  if (limit == 0) {
    const char* text = std::getenv("ZPK_CPUS");
    limit = text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 0;
  }
  return limit != 0 ? limit : ProcessorCount();
}

// Collects what the inflater gives into chunks of kChunk, each counted
// against the bound before it is filled, and hands them over as they fill.
class ReadAhead::ChunkSink : public ByteWriter {
 public:
  ChunkSink(ReadAhead& owner, size_t k) : owner_(owner), k_(k) {}
  void Write(const void* buffer, size_t size) override {
    const char* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
      if (!open_) {
        if (owner_.Reserve(k_, kChunk) != Wait::Go) throw Abandoned{};
        chunk_.reserve(kChunk);
        open_ = true;
      }
      const size_t n = std::min(size, kChunk - chunk_.size());
      chunk_.append(bytes, n);
      bytes += n;
      size -= n;
      if (chunk_.size() == kChunk) Hand();
    }
  }
  // The last, partly filled chunk.
  void Finish() {
    if (open_) Hand();
  }

 private:
  void Hand() {
    Entered held(owner_.monitor_);
    // A caller gone past the job has given up its bytes already.
    if (k_ >= owner_.consumer_) owner_.slots_[k_].chunks.push_back(std::move(chunk_));
    chunk_ = std::string();
    open_ = false;
    owner_.monitor_.WakeAll();
  }
  ReadAhead& owner_;
  size_t k_;
  std::string chunk_;
  bool open_ = false;  // chunk_ is counted and being filled
};

ReadAhead::ReadAhead(std::string indexFile, std::string volumeFolder, std::vector<ReadAheadJob> jobs,
                     size_t inFlight, unsigned readers)
    : index_(std::move(indexFile)),
      folder_(std::move(volumeFolder)),
      jobs_(std::move(jobs)),
      bound_(std::max(inFlight, kChunk)),
      // The run's own thread writes the files on one core: the readers take
      // the others (two readers on two cores made 10,000 small files slower
      // than one, and took twice the memory).
      readers_(std::clamp(readers != 0 ? readers : UsableCpus() - 1, 1u, kMaxReaders)),
      slots_(jobs_.size()) {}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Start(size_t first) {
  Stop();
  if (first >= jobs_.size()) return;
  if (places_.empty()) FindBlocks();
  {
    Entered held(monitor_);
    // Stop has given up every slot's bytes.
    for (size_t i = first; i < slots_.size(); ++i) {
      slots_[i].state = State::Pending;
      slots_[i].done = false;
    }
    first_ = first;
    next_ = first;
    limit_ = jobs_.size();
    consumer_ = std::max(consumer_, first);
  }
  for (unsigned i = 0; i < readers_; ++i) {
    if (workers_.size() <= i) workers_.push_back(std::make_unique<Worker>());
    // Counted before it runs, so that the caller never sees no reader
    // running while one is about to.
    {
      Entered held(monitor_);
      ++running_;
    }
    if (!workers_[i]->Start(ReaderMain, this)) {
      Entered held(monitor_);
      --running_;
      monitor_.WakeAll();
      break;
    }
  }
}

// Where each job's entry lies, for the readers to take a block's entries
// together. Whatever cannot be read here leaves the job on its own: its
// reader meets it as before.
void ReadAhead::FindBlocks() {
  places_.assign(jobs_.size(), {});
  try {
    const std::shared_ptr<const PackageIndex> index = PackageIndex::Load(index_);
    if (!index) return;
    // Jobs that follow each other in one block share the number of the
    // first of them.
    IndexEntry before;
    for (size_t k = 0; k < jobs_.size(); ++k) {
      const size_t line = index->Find(jobs_[k].EntryName);
      if (line == PackageIndex::kNotFound) continue;
      const IndexEntry entry = ParseIndexLine(index->Line(line), jobs_[k].EntryName.size());
      if (!entry.InBlock || entry.BlockStart < 0 || entry.UnpackedSize < 0) continue;
      const bool same = k > 0 && places_[k - 1].block != PackageIndex::kNotFound && before.Volume == entry.Volume &&
                        before.Offset == entry.Offset && before.PackedSize == entry.PackedSize;
      places_[k] = {same ? places_[k - 1].block : k, entry.BlockStart, int64_t{entry.BlockStart} + entry.UnpackedSize};
      before = entry;
      bound_ = std::min(bound_, std::max(kInFlightBesideBlocks, kChunk));
    }
  } catch (const Exception&) {
  }
}

// Job b's entry lies in job a's block, after it.
bool ReadAhead::FollowsInBlock(size_t a, size_t b) const {
  return a < places_.size() && b < places_.size() && places_[a].block != PackageIndex::kNotFound &&
         places_[a].block == places_[b].block && places_[b].start >= places_[a].end;
}

void ReadAhead::Stop() {
  {
    Entered held(monitor_);
    stop_ = true;
    monitor_.WakeAll();
  }
  for (const auto& worker : workers_) worker->Join();
  Entered held(monitor_);
  stop_ = false;
  running_ = 0;
  for (Slot& slot : slots_)
    if (slot.reserved || !slot.chunks.empty()) Free(slot);
  inFlight_ = 0;
  // Nothing is read for the jobs from here on until the next Start.
  first_ = slots_.size();
}

void ReadAhead::ReaderMain(void* self) { static_cast<ReadAhead*>(self)->Read(); }

// Each reader takes the next job not taken; after a job that could not be
// taken, no reader takes a later one (the caller's own extraction meets the
// failure and starts the readers again behind it).
void ReadAhead::Read() {
  KeptFile kept;    // this reader's open volume, closed when it ends
  OpenBlock block;  // and its open solid block
  for (bool going = true; going;) {
    size_t k = 0, end = 0;
    {
      Entered held(monitor_);
      next_ = std::max(next_, consumer_);
      if (stop_ || next_ >= limit_) break;
      k = next_++;
      // The entries of one block that follow in the run's order go to the
      // same reader, which decodes the block once for all of them.
      while (next_ < limit_ && FollowsInBlock(next_ - 1, next_)) ++next_;
      end = next_;
    }
    for (; k < end; ++k)
      if (!ReadOne(k, kept, block)) {
        Entered held(monitor_);
        limit_ = std::min(limit_, k + 1);
        going = false;
        break;
      }
  }
  Entered held(monitor_);
  --running_;
  monitor_.WakeAll();
}

// One job into memory; false when the reader stops here.
bool ReadAhead::ReadOne(size_t k, KeptFile& kept, OpenBlock& block) {
  const ReadAheadJob& job = jobs_[k];
  if (skipExisting_ && FileExists(job.DestFile)) {
    Mark(k, State::Skipped);
    return true;
  }
  std::vector<FileSpan> spans;
  IndexEntry entry;
  std::string last;
  try {
    Entered one(locating_);
    if (!Locate(job.EntryName, spans, entry, last)) {
      Mark(k, State::Direct);
      return false;
    }
  } catch (...) {
    Mark(k, State::Direct);
    return false;
  }
  const int32_t size = entry.UnpackedSize;
  {
    Entered held(monitor_);
    slots_[k].size = size;
    slots_[k].volume = last;
  }
  try {
    if (size <= kWholeInMemory) {
      const Wait wait = Reserve(k, static_cast<size_t>(size));
      if (wait != Wait::Go) return wait == Wait::Abandon;
      StringWriter whole(static_cast<size_t>(size));
      InflateSpans(std::move(spans), entry, whole, &kept, &block);
      Entered held(monitor_);
      Slot& slot = slots_[k];
      if (size != 0) slot.chunks.push_back(whole.Take());
      slot.state = State::Ready;
      monitor_.WakeAll();
      return true;
    }
    Mark(k, State::Streaming);
    ChunkSink sink(*this, k);
    InflateSpans(std::move(spans), entry, sink, &kept, &block);
    sink.Finish();
    Entered held(monitor_);
    slots_[k].done = true;
    monitor_.WakeAll();
    return true;
  } catch (const Abandoned&) {
    Entered held(monitor_);
    return !stop_;
  } catch (...) {
    // Damaged data or a read error: the run's own extraction of this entry
    // meets it again and reports it there.
    Mark(k, slots_[k].state == State::Streaming ? State::Failed : State::Direct);
    return false;
  }
}

// The entry's spans, as ExtractPackedFile finds them before it reads a
// byte; false where it would not extract at once (no index, no such entry,
// a volume missing: the run's own call answers that).
bool ReadAhead::Locate(const std::string& name, std::vector<FileSpan>& spans, IndexEntry& entry, std::string& last) {
  const std::shared_ptr<const PackageIndex> index = PackageIndex::Load(index_);
  if (!index) return false;
  const size_t line = index->Find(name);
  if (line == PackageIndex::kNotFound) return false;
  entry = ParseIndexLine(index->Line(line), name.size());
  if (entry.UnpackedSize < 0 || !IsPlainVolumeName(entry.Volume)) return false;
  std::string volume = VolumePath(folder_, entry.Volume);
  int64_t offset = entry.Offset, remaining = entry.PackedSize;
  for (;;) {
    int64_t volumeSize = -1;
    try {
      volumeSize = PackageFileSize(volume);
    } catch (const EPackageAltered&) {
      return false;  // the run's own call says so
    }
    if (volumeSize < 0) return false;
    last = volume;
    const int64_t available = volumeSize - offset;
    if (available < 0 || offset < 0) return false;
    const int64_t n = std::min(remaining, available);
    if (n > 0) {
      const PackageBytes bytes = LocatePackageBytes(volume, offset);
      spans.push_back({bytes.Path, bytes.Offset, n, true});
    }
    remaining -= std::max<int64_t>(n, 0);
    if (remaining <= 0) return true;
    volume = NextVolumePath(volume);
    offset = 0;
  }
}

// Waits until `bytes` more fit into the bound; Stop when the reader must
// end, Abandon when the caller has gone past job k.
ReadAhead::Wait ReadAhead::Reserve(size_t k, size_t bytes) {
  Entered held(monitor_);
  for (;;) {
    if (stop_) return Wait::Stop;
    if (k < consumer_) return Wait::Abandon;
    // The job the caller waits for goes on while it holds nothing itself:
    // readers ahead of it may hold the whole bound, which only the caller
    // frees, and it frees them only once this job is done.
    if (inFlight_ + bytes <= bound_ || inFlight_ == 0 || (k == consumer_ && slots_[k].reserved == 0)) break;
    monitor_.Wait();
  }
  inFlight_ += bytes;
  slots_[k].reserved += bytes;
  peak_ = std::max(peak_, inFlight_);
  return Wait::Go;
}

void ReadAhead::Mark(size_t k, State state) {
  Entered held(monitor_);
  slots_[k].state = state;
  monitor_.WakeAll();
}

// Under monitor_: the slot's bytes are given up.
void ReadAhead::Free(Slot& slot) {
  inFlight_ -= std::min(inFlight_, slot.reserved);
  slot.reserved = 0;
  std::vector<std::string>().swap(slot.chunks);
  slot.next = 0;
}

void ReadAhead::Advance(size_t job) {
  Entered held(monitor_);
  for (size_t i = consumer_; i < job && i < slots_.size(); ++i) Free(slots_[i]);
  if (job > consumer_) consumer_ = job;
  monitor_.WakeAll();
}

Extraction ReadAhead::Extract(size_t job, const std::string& entryName, const std::string& tempFile,
                       const std::string& destFile, bool resume) {
  Advance(job);
  if (resume || job >= jobs_.size() || jobs_[job].EntryName != entryName)
    return Direct(job, entryName, tempFile, destFile, resume);
  State state = State::Direct;
  {
    Entered held(monitor_);
    // Before first_: the reader was started after this job (its own
    // extraction went on to an overwrite).
    if (job >= first_)
      while (slots_[job].state == State::Pending && running_) monitor_.Wait();
    if (job >= first_) state = slots_[job].state;
  }
  Slot& slot = slots_[job];
  switch (state) {
    case State::Ready:
      return WriteWhole(slot, tempFile, destFile);
    case State::Streaming:
      return WriteStreamed(job, slot, tempFile, destFile);
    case State::Skipped:
      if (FileExists(destFile)) return {kDestExists};
      [[fallthrough]];
    default:
      return Direct(job, entryName, tempFile, destFile, resume);
  }
}

// The entry by ExtractPackedFile, with the reader stopped (they share the
// open volume); it goes on after the entry once that is done.
Extraction ReadAhead::Direct(size_t job, const std::string& entryName, const std::string& tempFile,
                      const std::string& destFile, bool resume) {
  Stop();
  Extraction got = ExtractPackedFile(index_, folder_, entryName, tempFile, destFile, resume);
  if (got.Result == kExtracted || got.Result == kDestExists) Start(job + 1);
  return got;
}

// The entry waits whole and checked: created exclusively (a file that is
// there is not replaced: kDestExists, the bytes kept for an overwrite).
Extraction ReadAhead::WriteWhole(Slot& slot, const std::string& tempFile, const std::string& destFile) {
  File out;
  if (!out.Open(destFile, File::Mode::CreateNew)) {
    const EFCreateError error = CannotCreate(destFile);
    if (FileExists(destFile)) return {kDestExists};
    throw error;
  }
  const std::string* bytes = slot.chunks.empty() ? nullptr : &slot.chunks[0];
  FillOrRemove(out, destFile, destFile, [&] {
    if (bytes) out.Write(bytes->data(), bytes->size());
  });
  return Taken(slot, tempFile);
}

// A larger entry: its chunks into a side file as they come, renamed to
// destFile once the last one is in and checked. Should the reader fail on
// the way, the side file goes and ExtractPackedFile meets the failure itself.
Extraction ReadAhead::WriteStreamed(size_t job, Slot& slot, const std::string& tempFile, const std::string& destFile) {
  if (FileExists(destFile)) return {kDestExists};
  File out;
  std::string side;
  const std::string folder = FolderOf(destFile);
  if (!CreateUniqueFile(folder, SideFilePrefix(folder), out, side)) throw CannotCreate(destFile);
  bool complete = false;
  FillOrRemove(out, side, destFile, [&] {
    for (;;) {
      std::string chunk;
      {
        Entered held(monitor_);
        while (slot.next == slot.chunks.size() && slot.state == State::Streaming && !slot.done && running_)
          monitor_.Wait();
        if (slot.next == slot.chunks.size()) {
          complete = slot.state == State::Streaming && slot.done;
          return;
        }
        chunk = std::move(slot.chunks[slot.next++]);
        const size_t counted = std::min(slot.reserved, kChunk);
        slot.reserved -= counted;
        inFlight_ -= counted;
        monitor_.WakeAll();
      }
      out.Write(chunk.data(), chunk.size());
    }
  });
  if (!complete) {
    DeleteFileAt(side);
    return Direct(job, jobs_[job].EntryName, tempFile, destFile, false);
  }
  if (!RenameFileTo(side, destFile)) {
    const EFCreateError error = CannotCreate(destFile);
    DeleteFileAt(side);
    throw error;
  }
  return Taken(slot, tempFile);
}

// An entry written from what the reader gave: the result and resume point
// as its extraction gives them, and its room freed for the entries behind it.
Extraction ReadAhead::Taken(Slot& slot, const std::string& tempFile) {
  Archive().SavedVolumePath = slot.volume;
  Extraction got{kExtracted, slot.size, slot.volume};
  ForgetTempFile(tempFile, false);
  Entered held(monitor_);
  Free(slot);
  // Taken: the same entry again (an overwrite tried anew) is extracted anew.
  slot.state = State::Direct;
  monitor_.WakeAll();
  return got;
}

}  // namespace zpk
