// A window timer owned by a container: Interval in milliseconds, Enabled,
// and OnTimer, which runs through the handler dispatcher.
#pragma once

#include <windows.h>

#include <functional>

namespace zpk::ui {

class Container;

struct TimerArgs {
  UINT interval = 1000;
  bool enabled = true;
};

class Timer {
 public:
  Timer(Container* owner, TimerArgs args = {});
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  UINT Interval() const { return interval_; }
  void SetInterval(UINT interval);

  std::function<void()> OnTimer;

 private:
  friend class Container;
  void Fire();
  void Update();

  Container* owner_;
  UINT_PTR id_;
  UINT interval_;
  bool enabled_;
};

}  // namespace zpk::ui
