// A worker thread and a monitor (a lock with one wake-up condition): the
// little that the extraction's read-ahead needs. On Windows these sit
// directly on the system's primitives: the standard thread and mutex would
// bring the pthread emulation and the runtime's system_error machinery into
// setup.exe for nothing.
#pragma once

#include <memory>

namespace zpk {

// The processors this process may run on (at least 1).
unsigned ProcessorCount();

class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Enter();
  void Leave();
  // Leaves, sleeps until WakeAll (or spuriously), enters again.
  void Wait();
  void WakeAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a monitor for a scope.
class Entered {
 public:
  explicit Entered(Monitor& monitor) : monitor_(monitor) { monitor_.Enter(); }
  ~Entered() { monitor_.Leave(); }
  Entered(const Entered&) = delete;
  Entered& operator=(const Entered&) = delete;

 private:
  Monitor& monitor_;
};

// One thread running `run(arg)`; joined by Join or at the latest by the
// destructor. `run` must not let an exception escape.
class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // False when no thread could be started (the caller does the work itself).
  bool Start(void (*run)(void*), void* arg);
  void Join();
  bool Started() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zpk
