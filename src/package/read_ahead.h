// The read-ahead of an installation run: while the run creates and writes
// one file, reader threads (one per processor beyond the run's own, at
// least one, at most kMaxReaders) read,
// descramble, decode and check the entries that come next, each taking the
// next entry in the run's order, into memory.
//
//   ReadAhead ahead(temp + "Data.idx", source, {{"%appfolder%\\a.exe", dest + "a.exe"}, ...});
//   ahead.Start(0);
//   Extraction got = ahead.Extract(0, "%appfolder%\\a.exe", temp + "_zpktmp.~", dest + "a.exe", false);
//
// Extract is ExtractPackedFile for the job'th entry of the list: the same
// results, resume point, exceptions and files. The reader only ever fills
// memory; every file is created and written by the caller's thread, in the
// caller's order. Whatever is unusual is left to ExtractPackedFile itself,
// at the entry where it happens: the readers take no entry after one they
// cannot take whole (its index line or a volume missing, damaged data, a
// read error), and the caller's Extract of that entry stops them, extracts
// it as ExtractPackedFile does (asking for a disk, raising the error) and,
// once it is extracted, starts them again at the next entry. So a failure
// is reported only when the run reaches the entry, after every file before it.
//
// Memory: the entries waiting hold at most kInFlight bytes (where they lie
// in solid blocks, kInFlightBesideBlocks), whatever their sizes: an entry
// up to kWholeInMemory waits whole and checked; a larger one streams
// through in chunks of kChunk into a side file that becomes the destination
// once its last chunk is checked (as ExtractPackedFile does). Only the
// entry the caller waits for may go beyond the bound, by its own size or
// one chunk, so that readers ahead of it never hold it up. Each reader adds
// its decoder's memory (an LZMA dictionary: at most 16 MB, and never more
// than its entry or block).
//
// The entries of one solid block (block.h) that follow each other in the
// run's order are taken by one reader together, which decodes the block
// once for them.
//
// Not reentrant; one ReadAhead at a time, and no ExtractPackedFile from
// another thread while it reads (both use the archive's open volume).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/threads.h"
#include "package/archive.h"
#include "package/block.h"
#include "package/index.h"
#include "package/streams.h"

namespace zpk {

// How many processors extraction may use: the last limit set (the /CPUS
// switch), else the environment's ZPK_CPUS, else all of them.
void LimitCpus(unsigned count);
unsigned UsableCpus();

struct ReadAheadJob {
  std::string EntryName;
  std::string DestFile;  // where the run will put it (tells the reader whether it is there already)
};

class ReadAhead {
 public:
  static constexpr size_t kInFlight = 24 * 1024 * 1024;
  // The bound where the entries lie in solid blocks: a reader then holds a
  // dictionary of up to 16 MB beside them, and decoding, not writing, is
  // what the run waits for, so entries waiting gain little.
  static constexpr size_t kInFlightBesideBlocks = 4 * 1024 * 1024;
  static constexpr size_t kChunk = 1024 * 1024;
  // Beyond four, a run writes files no faster, and each reader costs its
  // decoder's memory.
  static constexpr unsigned kMaxReaders = 4;

  // `inFlight`: the bound (smaller ones for tests); `readers`: how many
  // threads read (0: UsableCpus() less one, at least one, at most kMaxReaders).
  ReadAhead(std::string indexFile, std::string volumeFolder, std::vector<ReadAheadJob> jobs,
            size_t inFlight = kInFlight, unsigned readers = 0);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts the readers at job `first`; without a thread Extract works alone.
  void Start(size_t first);
  // Tells the readers to stop and waits for them; what they read is dropped.
  void Stop();
  unsigned Readers() const { return readers_; }

  // ExtractPackedFile(indexFile, volumeFolder, entryName, tempFile,
  // destFile, resume) for job `job`; jobs before it are dropped (the
  // caller has moved on). An entryName that is not the job's, or a resume,
  // goes to ExtractPackedFile straight away.
  Extraction Extract(size_t job, const std::string& entryName, const std::string& tempFile, const std::string& destFile,
              bool resume);

  // While set, the reader leaves an entry alone whose destination is
  // already there (the run keeps such files): Extract then answers
  // kDestExists without its bytes having been inflated.
  void SkipExisting(bool skip) { skipExisting_ = skip; }

  // The most bytes that ever waited at once (for the tests of the bound).
  size_t PeakInFlight() const { return peak_; }

 private:
  enum class State : char { Pending, Ready, Streaming, Skipped, Direct, Failed };
  struct Slot {
    State state = State::Pending;
    bool done = false;  // Streaming: the last chunk is in and checked
    int32_t size = 0;
    std::string volume;               // the last volume the entry used
    std::vector<std::string> chunks;  // Ready: the whole entry (none when empty)
    size_t next = 0;                  // the first chunk not taken
    size_t reserved = 0;              // bytes counted against kInFlight
  };
  enum class Wait { Go, Stop, Abandon };
  class ChunkSink;
  struct Abandoned {};

  // Where a job's entry lies when it is in a solid block: the block (the
  // first job of a run of jobs in it; kNotFound: in none), start and end.
  struct Place {
    size_t block = PackageIndex::kNotFound;
    int64_t start = 0, end = 0;
  };

  static void ReaderMain(void* self);
  void Read();
  bool ReadOne(size_t k, KeptFile& kept, OpenBlock& block);
  bool Locate(const std::string& name, std::vector<FileSpan>& spans, IndexEntry& entry, std::string& last);
  void FindBlocks();
  bool FollowsInBlock(size_t a, size_t b) const;
  Wait Reserve(size_t k, size_t bytes);
  void Mark(size_t k, State state);
  void Free(Slot& slot);
  void Advance(size_t job);
  Extraction Direct(size_t job, const std::string& entryName, const std::string& tempFile, const std::string& destFile,
             bool resume);
  Extraction WriteWhole(Slot& slot, const std::string& tempFile, const std::string& destFile);
  Extraction WriteStreamed(size_t job, Slot& slot, const std::string& tempFile, const std::string& destFile);
  Extraction Taken(Slot& slot, const std::string& tempFile);

  const std::string index_;
  const std::string folder_;
  const std::vector<ReadAheadJob> jobs_;
  size_t bound_;  // set before the readers first start
  const unsigned readers_;
  std::vector<Slot> slots_;
  std::vector<Place> places_;  // filled by the first Start
  Monitor monitor_;
  Monitor locating_;  // one reader at a time finds its entry (the index, the package files' checks)
  std::vector<std::unique_ptr<Worker>> workers_;
  // Under monitor_:
  unsigned running_ = 0;  // readers that have not ended
  bool stop_ = false;
  size_t first_ = 0;     // where the readers started
  size_t next_ = 0;      // the next job a reader takes
  size_t limit_ = 0;     // no reader takes this job or a later one (one could not be taken)
  size_t consumer_ = 0;  // the job the caller is at
  size_t inFlight_ = 0;
  size_t peak_ = 0;
  std::atomic<bool> skipExisting_{false};
};

}  // namespace zpk
