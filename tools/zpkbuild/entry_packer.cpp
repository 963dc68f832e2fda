/*
 * Worker threads take entries strictly in index order under one mutex, and each adds that entry's
 * memory to held_ when it begins packing it. Take waits on packed_ for its entry's result, then
 * subtracts that memory, advances taken_ and wakes the workers waiting on room_. Each result is
 * stored at its own index, including a thrown exception, so the caller meets successes and
 * failures in package order.
 */
#include "zpkbuild/entry_packer.h"

#include <utility>

namespace zpkbuild {

EntryPacker::EntryPacker(std::vector<int64_t> memory, int jobs, size_t max_ahead, int64_t budget, PackFunction pack)
    : memory_(std::move(memory)),
      count_(memory_.size()),
      max_ahead_(max_ahead < 1 ? 1 : max_ahead),
      budget_(budget),
      pack_(std::move(pack)),
      results_(count_) {
  try {
    for (int i = 0; i < (jobs < 1 ? 1 : jobs); ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {
    Stop();
    throw;
  }
}

EntryPacker::~EntryPacker() { Stop(); }

void EntryPacker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

void EntryPacker::Work() {
  for (;;) {
    size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      room_.wait(lock, [&] {
        // The entry right after the last one taken (next_ == taken_) may always begin, even over
        // the budget, so one entry larger than the whole budget cannot stall the packer.
        return stopping_ || next_ >= count_ || next_ == taken_ || (next_ < taken_ + max_ahead_ && held_ < budget_);
      });
      if (stopping_ || next_ >= count_) return;
      index = next_++;
      held_ += memory_[index];
    }
    Result result;
    try {
      result.entry = pack_(index, stopping_);
    } catch (...) {
      result.error = std::current_exception();
    }
    result.done = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_[index] = std::move(result);
    }
    packed_.notify_all();
  }
}

std::unique_ptr<zpk::PackedEntry> EntryPacker::Take(size_t index) {
  Result result;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    packed_.wait(lock, [&] { return results_[index].done; });
    result = std::move(results_[index]);
    taken_ = index + 1;
    held_ -= memory_[index];
  }
  room_.notify_all();
  if (result.error) std::rethrow_exception(result.error);
  return std::move(result.entry);
}

}  // namespace zpkbuild
