/*
 * Timers take ids from one counter shared by every Timer, enter their owner container's list and
 * run on that container's window. Each change of interval or enabled state kills and re-creates
 * the platform timer. The container calls Fire, which runs OnTimer through Guarded.
 */
#include "ui/timer.h"

#include <algorithm>

#include "ui/control.h"
#include "ui/message_box.h"

namespace zpk::ui {
namespace {
UINT_PTR g_nextTimerId = 1;
}

Timer::Timer(Container* owner, TimerArgs args)
    : owner_(owner), id_(g_nextTimerId++), interval_(args.interval), enabled_(args.enabled) {
  owner_->timers_.push_back(this);
  Update();
}

Timer::~Timer() {
  KillTimer(owner_->ContainerHandle(), id_);
  auto& list = owner_->timers_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void Timer::SetInterval(UINT interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Update();
}

void Timer::Update() {
  HWND window = owner_->ContainerHandle();
  KillTimer(window, id_);
  // Killing first means a disabled timer, or one with an interval of 0, has no platform timer
  // left.
  if (enabled_ && interval_ > 0) SetTimer(window, id_, interval_, nullptr);
}

void Timer::Fire() {
  // A tick already queued when the timer was disabled is dropped.
  if (!enabled_ || !OnTimer) return;
  Guarded([&] { OnTimer(); });
}

}  // namespace zpk::ui
