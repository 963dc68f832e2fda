/*
 * Routes every box through detail::ShowBox. ShowBox first asks the program's Answer hook. If that
 * gives no answer, the newest live MessageBoxScript records the box and pops a scripted or default
 * answer. Otherwise MessageBoxW shows the box. Seen hears the outcome in each case. Scripts nest
 * through previous_, so the script created last answers while it lives.
 */
#include "ui/message_box.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

#include "common/wide.h"

namespace zpk::ui {
namespace {

MessageBoxScript* g_script = nullptr;
MessageBoxHooks g_hooks;

}  // namespace

// Rows are indexed by the MB_TYPEMASK bits, and the default button by the MB_DEFMASK bits shifted
// down 8. For example, MB_YESNOCANCEL | MB_DEFBUTTON2 gives row 3, index 1, IDNO. A default past
// the last button falls back to the first button, and an unknown type answers IDOK.
int DefaultAnswer(UINT flags) {
  static const std::vector<int> buttons[] = {
      {IDOK},                        // MB_OK
      {IDOK, IDCANCEL},              // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
      {IDYES, IDNO},                 // MB_YESNO
      {IDRETRY, IDCANCEL},           // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
  };
  UINT type = flags & MB_TYPEMASK;
  if (type >= std::size(buttons)) return IDOK;
  const auto& list = buttons[type];
  size_t index = (flags & MB_DEFMASK) >> 8;
  return index < list.size() ? list[index] : list[0];
}

void SetMessageBoxHooks(MessageBoxHooks hooks) { g_hooks = std::move(hooks); }

MessageBoxScript::MessageBoxScript(std::deque<int> answers) : answers_(std::move(answers)), previous_(g_script) {
  g_script = this;
}

MessageBoxScript::~MessageBoxScript() { g_script = previous_; }

namespace detail {

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  // A nonzero hook answer wins and is reported as not shown. Zero falls through to the script or
  // the real box.
  if (const int answer = g_hooks.Answer ? g_hooks.Answer(text, caption, flags) : 0) {
    if (g_hooks.Seen) g_hooks.Seen(text, caption, answer, false);
    return answer;
  }
  int answer;
  if (g_script) {
    g_script->shown_.push_back({text, caption, flags & MB_TYPEMASK, flags & MB_ICONMASK, flags & MB_DEFMASK});
    if (g_script->answers_.empty()) {
      answer = DefaultAnswer(flags);
    } else {
      answer = g_script->answers_.front();
      g_script->answers_.pop_front();
    }
  } else {
    answer = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
  }
  if (g_hooks.Seen) g_hooks.Seen(text, caption, answer, true);
  return answer;
}

}  // namespace detail

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  return detail::ShowBox(owner ? owner : GetActiveWindow(), text, caption, flags);
}

int ShowUnownedMessageBox(const std::string& text, const std::string& caption, UINT flags) {
  return detail::ShowBox(nullptr, text, caption, flags);
}

std::string ExceptionText(const std::exception& e) {
  // A container asked for more than it can hold is the same want of memory.
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) return kOutOfMemoryText;
  // Only an exception of exactly the base type matches here; a derived class with its own what()
  // does not.
  if (typeid(e) == typeid(std::exception)) return kUnexpectedErrorText;
  return e.what();
}

void ShowExceptionBox(const std::exception& e) noexcept {
  // In front of every window of ours, the stay-on-top ones included.
  constexpr UINT kFlags = MB_OK | MB_ICONERROR | MB_TOPMOST;
  try {
    const std::string text = ExceptionText(e);
    if (g_hooks.GeneralError) g_hooks.GeneralError(text);
    ShowMessageBox(nullptr, text + ".", "Setup", kFlags);
  } catch (...) {
    // Not even the text could be made: the platform's box needs none of ours.
    MessageBoxW(nullptr, L"There is not enough memory. Close other programs and try again.", L"Setup", kFlags);
  }
}

}  // namespace zpk::ui
