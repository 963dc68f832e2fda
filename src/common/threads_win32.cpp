/*
 * Builds the monitor on a slim reader/writer lock, always taken exclusively, with one condition
 * variable, and the worker on a plain system thread whose entry calls the stored function with its
 * argument.
 */
#include <windows.h>

#include "common/threads.h"

namespace zpk {

unsigned ProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  unsigned count = 0;
  // Clears the lowest set bit each round, so it counts the processors in the affinity mask: mask
  // 0b1011 takes three rounds and gives 3.
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

struct Monitor::Impl {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
};

Monitor::Monitor() : impl_(new Impl) {}
Monitor::~Monitor() = default;
void Monitor::Enter() { AcquireSRWLockExclusive(&impl_->lock); }
void Monitor::Leave() { ReleaseSRWLockExclusive(&impl_->lock); }
// Flags 0 make the sleep release the lock and take it back in exclusive mode, matching Enter.
void Monitor::Wait() { SleepConditionVariableSRW(&impl_->wake, &impl_->lock, INFINITE, 0); }
void Monitor::WakeAll() { WakeAllConditionVariable(&impl_->wake); }

struct Worker::Impl {
  HANDLE thread = nullptr;
  void (*run)(void*) = nullptr;
  void* arg = nullptr;
  static DWORD WINAPI Entry(void* self) {
    auto* impl = static_cast<Impl*>(self);
    impl->run(impl->arg);
    return 0;
  }
};

Worker::Worker() : impl_(new Impl) {}
Worker::~Worker() { Join(); }

bool Worker::Start(void (*run)(void*), void* arg) {
  Join();
  // Entry reads run and arg through the Impl pointer, so they are stored before the thread exists;
  // the Join above ensures no earlier thread still reads them.
  impl_->run = run;
  impl_->arg = arg;
  impl_->thread = CreateThread(nullptr, 0, Impl::Entry, impl_.get(), 0, nullptr);
  return impl_->thread != nullptr;
}

void Worker::Join() {
  if (!impl_->thread) return;
  WaitForSingleObject(impl_->thread, INFINITE);
  CloseHandle(impl_->thread);
  impl_->thread = nullptr;
}

bool Worker::Started() const { return impl_->thread != nullptr; }

}  // namespace zpk
