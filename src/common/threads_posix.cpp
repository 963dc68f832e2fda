/*
 * Builds the monitor and the worker on the standard library: a mutex with one condition variable,
 * and a std::thread that Join, and at the latest the destructor, joins.
 */
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/threads.h"

namespace zpk {

unsigned ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown, so the promise of at least 1 needs
  // this check.
  return count == 0 ? 1 : count;
}

struct Monitor::Impl {
  std::mutex lock;
  std::condition_variable wake;
};

Monitor::Monitor() : impl_(new Impl) {}
Monitor::~Monitor() = default;
void Monitor::Enter() { impl_->lock.lock(); }
void Monitor::Leave() { impl_->lock.unlock(); }
void Monitor::Wait() {
  // Wait is entered with the lock already taken by Enter: adopt_lock wraps it without locking
  // again, and release afterwards leaves it held, so the caller's own Leave unlocks it exactly
  // once.
  std::unique_lock<std::mutex> held(impl_->lock, std::adopt_lock);
  impl_->wake.wait(held);
  held.release();
}
void Monitor::WakeAll() { impl_->wake.notify_all(); }

struct Worker::Impl {
  std::thread thread;
};

Worker::Worker() : impl_(new Impl) {}
Worker::~Worker() { Join(); }

bool Worker::Start(void (*run)(void*), void* arg) {
  // A thread from an earlier Start is joined first, since assigning to a joinable std::thread
  // would terminate the process.
  Join();
  try {
    impl_->thread = std::thread(run, arg);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void Worker::Join() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool Worker::Started() const { return impl_->thread.joinable(); }

}  // namespace zpk
