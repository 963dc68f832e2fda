// Packs a package's entries on several threads and hands them back in the
// package's order, so that the volumes get the bytes a one-thread build
// writes. The entries packed ahead of the one taken last are bounded in
// number (open files) and in the memory they may hold, whatever the package
// holds; a large entry at the head does not stop the other threads while
// there is room.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "package/writer.h"

namespace zpkbuild {

class EntryPacker {
 public:
  // Packs entry `index`; `stopping` turns true when the packer is destroyed,
  // and a long packing may then give up by throwing anything.
  using PackFunction =
      std::function<std::unique_ptr<zpk::PackedEntry>(size_t index, const std::atomic<bool>& stopping)>;

  // Starts `jobs` threads (at least one) over the entries 0 .. size-1 of
  // `memory` (what each may hold in memory once packed). An entry is begun
  // while fewer than `max_ahead` are ahead and they hold less than `budget`.
  EntryPacker(std::vector<int64_t> memory, int jobs, size_t max_ahead, int64_t budget, PackFunction pack);
  // Stops the threads and waits for them: nothing they made outlives this.
  ~EntryPacker();
  EntryPacker(const EntryPacker&) = delete;
  EntryPacker& operator=(const EntryPacker&) = delete;

  // Entry `index`, once it is packed; entries are taken in order, each once.
  // Rethrows what its packing threw, as the one-thread build would have at
  // that entry (a later entry's failure waits for its turn).
  std::unique_ptr<zpk::PackedEntry> Take(size_t index);

 private:
  struct Result {
    std::unique_ptr<zpk::PackedEntry> entry;
    std::exception_ptr error;
    bool done = false;
  };
  void Work();
  void Stop();

  const std::vector<int64_t> memory_;
  const size_t count_;
  const size_t max_ahead_;
  const int64_t budget_;
  int64_t held_ = 0;  // the memory of the entries begun and not yet taken
  PackFunction pack_;
  std::mutex mutex_;
  std::condition_variable packed_;  // a result is done
  std::condition_variable room_;    // an entry was taken, or the packer stops
  std::vector<Result> results_;
  size_t next_ = 0;   // the next entry to pack
  size_t taken_ = 0;  // entries taken so far
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace zpkbuild
