// What a screen reader reads from the controls we draw, through the
// platform's accessibility interface (oleacc's AccessibleObjectFromWindow
// and IAccessible, as a reader calls them), and the colours those controls
// take in high contrast.
#include <windows.h>

#include <gtest/gtest.h>
#include <oleacc.h>

#include <string>
#include <utility>
#include <vector>

#include "common/wide.h"
#include "progress/progress_form.h"
#include "script/setup_model.h"
#include "tests/support/main_form_stand_in.h"
#include "ui/accessible.h"
#include "ui/handles.h"
#include "wizard/wizard_form.h"

namespace zpk {
namespace {

class ComApartment {
 public:
  ComApartment() { CoInitialize(nullptr); }
  ~ComApartment() { CoUninitialize(); }
};

VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::string Name(IAccessible* acc, long id) {
  BSTR name = nullptr;
  if (acc->get_accName(Child(id), &name) != S_OK || !name) return "(none)";
  std::string text = Narrow(std::wstring(name, SysStringLen(name)));
  SysFreeString(name);
  return text;
}

std::string Value(IAccessible* acc, long id) {
  BSTR value = nullptr;
  if (acc->get_accValue(Child(id), &value) != S_OK || !value) return "(none)";
  std::string text = Narrow(std::wstring(value, SysStringLen(value)));
  SysFreeString(value);
  return text;
}

long Role(IAccessible* acc, long id) {
  VARIANT role;
  VariantInit(&role);
  return acc->get_accRole(Child(id), &role) == S_OK && role.vt == VT_I4 ? role.lVal : -1;
}

long State(IAccessible* acc, long id) {
  VARIANT state;
  VariantInit(&state);
  return acc->get_accState(Child(id), &state) == S_OK && state.vt == VT_I4 ? state.lVal : -1;
}

long ChildCount(IAccessible* acc) {
  LONG count = -1;
  return SUCCEEDED(acc->get_accChildCount(&count)) ? count : -1;
}

// The client object of a window, as a screen reader asks for it. (oleacc's
// import library and the uuid library both define IID_IAccessible: the
// function is looked up instead of linked.)
void ClientObject(HWND hwnd, ui::Com<IAccessible>& acc) {
  using ObjectFromWindowFn = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  static const auto objectFromWindow = reinterpret_cast<ObjectFromWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"oleacc.dll"), "AccessibleObjectFromWindow")));
  ASSERT_TRUE(objectFromWindow);
  ASSERT_EQ(objectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, acc.Out()), S_OK);
  ASSERT_TRUE(acc);
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetup();
    SetupModel& model = TheSetup();
    model.State.AppName = "Demo";
    model.State.ComponentCount = 3;
    model.Components = {{.Name = "Core", .Checked = true, .Description = "The core.", .Size = ComponentSize(10), .Required = true},
                        {.Name = "Help & Tips", .Checked = true, .Description = "The help.", .Size = ComponentSize(10), .Required = false},
                        {.Name = "Extras", .Checked = false, .Description = "Extras.", .Size = ComponentSize(10), .Required = false}};
  }
  ComApartment com_;
};

// Each component is a check box named as the list shows it, with its mark;
// the required one's mark is read-only. Marks change as the user toggles them.
TEST_F(AccessibilityTest, TheComponentListReadsEachItemWithItsMarkAndTheRequiredState) {
  testing::MainFormStandIn main;
  TfWizard wizard;
  wizard.Show();
  ui::CheckListBox& list = wizard.pgCustomsetup.lbCps;
  ui::Com<IAccessible> acc;
  ClientObject(list.Handle(), acc);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Role(acc.get(), CHILDID_SELF), ROLE_SYSTEM_LIST);
  ASSERT_EQ(ChildCount(acc.get()), 3);
  struct Expected {
    const char* name;
    bool checked;
    bool required;
  };
  const Expected items[] = {{"Core", true, true}, {"Help & Tips", true, false}, {"Extras", false, false}};
  for (long id = 1; id <= 3; ++id) {
    const Expected& e = items[id - 1];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Name(acc.get(), id), e.name);
    EXPECT_EQ(Role(acc.get(), id), ROLE_SYSTEM_CHECKBUTTON);
    const long state = State(acc.get(), id);
    ASSERT_NE(state, -1);
    EXPECT_EQ((state & STATE_SYSTEM_CHECKED) != 0, e.checked);
    EXPECT_EQ((state & STATE_SYSTEM_READONLY) != 0, e.required);
  }
  // The user marks Extras and tries to unmark Core with the space bar.
  list.SetFocus();
  for (int index : {2, 0}) {
    list.SetItemIndex(index);
    SendMessageW(list.Handle(), WM_KEYDOWN, VK_SPACE, 0);
  }
  EXPECT_NE(State(acc.get(), 3) & STATE_SYSTEM_CHECKED, 0);
  EXPECT_NE(State(acc.get(), 1) & STATE_SYSTEM_CHECKED, 0);
  EXPECT_NE(State(acc.get(), 1) & STATE_SYSTEM_SELECTED, 0);
  EXPECT_EQ(State(acc.get(), 3) & STATE_SYSTEM_SELECTED, 0);
  // A child id beyond the items is the standard object's to refuse.
  EXPECT_EQ(Role(acc.get(), 4), -1);
}

TEST_F(AccessibilityTest, TheCheckBoxReadsItsRoleNameAndMark) {
  testing::MainFormStandIn main;
  TfWizard wizard;
  TCheckBox95& box = wizard.pgStartmenu.chkNo;
  ui::Com<IAccessible> acc;
  ClientObject(box.Handle(), acc);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Role(acc.get(), CHILDID_SELF), ROLE_SYSTEM_CHECKBUTTON);
  EXPECT_EQ(Name(acc.get(), CHILDID_SELF), "Do not create any icons.");
  EXPECT_EQ(State(acc.get(), CHILDID_SELF) & STATE_SYSTEM_CHECKED, 0);
  box.SetChecked(true);
  EXPECT_NE(State(acc.get(), CHILDID_SELF) & STATE_SYSTEM_CHECKED, 0);
}

// The gauge has no window: the progress window's object has it as its last
// child, a progress bar whose value is the percentage, at its place.
TEST_F(AccessibilityTest, TheGaugeIsAProgressBarChildOfItsWindowWithThePercentage) {
  TfProgress progress;
  progress.Show();
  progress.SetGaugeMax(200);
  progress.SetGauge(84);
  ui::Com<IAccessible> acc;
  ClientObject(progress.Handle(), acc);
  ASSERT_FALSE(HasFatalFailure());
  const long count = ChildCount(acc.get());
  ASSERT_GE(count, 1);
  EXPECT_EQ(Role(acc.get(), count), ROLE_SYSTEM_PROGRESSBAR);
  EXPECT_EQ(Value(acc.get(), count), "42%");
  progress.SetGauge(200);
  EXPECT_EQ(Value(acc.get(), count), "100%");
  LONG left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(acc->accLocation(&left, &top, &width, &height, Child(count)), S_OK);
  const RECT bounds = progress.Prg.DeviceBounds();
  POINT origin{bounds.left, bounds.top};
  ClientToScreen(progress.Handle(), &origin);
  EXPECT_EQ(left, origin.x);
  EXPECT_EQ(top, origin.y);
  EXPECT_EQ(width, bounds.right - bounds.left);
  EXPECT_EQ(height, bounds.bottom - bounds.top);
  // The children before it are the standard object's (the window's own).
  EXPECT_NE(Role(acc.get(), count - 1), ROLE_SYSTEM_PROGRESSBAR);
}

// What a screen reader's event hook hears of the window while the gauge
// moves: the value-change events, each with the child id it names.
std::vector<std::pair<HWND, long>> g_valueChanges;
void CALLBACK OnValueChange(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT) g_valueChanges.emplace_back(hwnd, child);
}
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The gauge tells screen readers of its new value as it moves (the value
// change event, naming its child of the window), a few times a second at
// most however fast it moves, and always when it is full.
TEST_F(AccessibilityTest, TheGaugeAnnouncesItsValueAsItMovesAFewTimesASecond) {
  TfProgress progress;
  progress.Show();
  progress.SetGaugeMax(1000);
  g_valueChanges.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, OnValueChange,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  const DWORD start = GetTickCount();
  for (int step = 1; step <= 1000; ++step) {
    progress.SetGauge(step);
    PumpMessages();
  }
  const DWORD elapsed = GetTickCount() - start;
  for (int wait = 0; wait < 20; ++wait) {
    PumpMessages();
    Sleep(10);
  }
  UnhookWinEvent(hook);
  ASSERT_FALSE(g_valueChanges.empty());
  // At most one every quarter of a second, and the full gauge.
  EXPECT_LE(g_valueChanges.size(), static_cast<size_t>(2 + elapsed / 250)) << elapsed << " ms";
  ui::Com<IAccessible> acc;
  ClientObject(progress.Handle(), acc);
  ASSERT_FALSE(HasFatalFailure());
  for (const auto& [hwnd, child] : g_valueChanges) {
    EXPECT_EQ(hwnd, progress.Handle());
    EXPECT_EQ(Role(acc.get(), child), ROLE_SYSTEM_PROGRESSBAR);
  }
  EXPECT_EQ(Value(acc.get(), g_valueChanges.back().second), "100%");
  // Nothing when the value does not change.
  g_valueChanges.clear();
  hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, OnValueChange,
                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  progress.SetGauge(1000);
  PumpMessages();
  UnhookWinEvent(hook);
  EXPECT_TRUE(g_valueChanges.empty());
}

// A reader may hold the object longer than the window lives: it then gets
// errors, never a control that is gone.
TEST_F(AccessibilityTest, AnObjectHeldPastItsWindowAnswersWithErrors) {
  ui::Com<IAccessible> acc;
  {
    TfProgress progress;
    ClientObject(progress.Handle(), acc);
    ASSERT_FALSE(HasFatalFailure());
  }
  LONG count = 0;
  EXPECT_TRUE(FAILED(acc->get_accChildCount(&count)));
  EXPECT_EQ(Value(acc.get(), 1), "(none)");
}

COLORREF Pixel(TNewGauge& gauge, int x, int y) {
  const int w = gauge.DeviceWidth(), h = gauge.DeviceHeight();
  ui::WindowDc screen(nullptr);
  ui::MemoryDc dc(screen.Get());
  ui::Bitmap bitmap(CreateCompatibleBitmap(screen.Get(), w, h));
  ui::Selection sel(dc.Get(), bitmap.Get());
  gauge.Paint(dc.Get());
  return GetPixel(dc.Get(), x, y);
}

// In high contrast the gauge fills with the highlight colour on the window
// colour; otherwise with its own.
TEST_F(AccessibilityTest, TheGaugeTakesTheSystemColoursInHighContrast) {
  TfProgress progress;
  progress.Prg.SetShowText(false);
  progress.SetGaugeMax(100);
  progress.SetGauge(50);
  struct Case {
    bool highContrast;
    COLORREF filled, empty;
  };
  const Case cases[] = {{false, progress.Prg.ForeColor(), progress.Prg.BackColor()},
                        {true, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)}};
  for (const Case& c : cases) {
    ui::HighContrastOverride hc(c.highContrast);
    EXPECT_EQ(Pixel(progress.Prg, 10, 10), c.filled) << c.highContrast;
    EXPECT_EQ(Pixel(progress.Prg, 280, 10), c.empty) << c.highContrast;
  }
}

// A change of colours or of the high-contrast setting has every window
// drawn anew, its controls included.
TEST_F(AccessibilityTest, AChangedSettingRedrawsTheWindowAndItsControls) {
  TfProgress progress;
  progress.Show();
  for (UINT message : {WM_SYSCOLORCHANGE, WM_SETTINGCHANGE}) {
    ValidateRect(progress.Handle(), nullptr);
    ValidateRect(progress.btnCnc.Handle(), nullptr);
    SendMessageW(progress.Handle(), message, message == WM_SETTINGCHANGE ? SPI_SETHIGHCONTRAST : 0, 0);
    EXPECT_TRUE(GetUpdateRect(progress.Handle(), nullptr, FALSE)) << message;
    EXPECT_TRUE(GetUpdateRect(progress.btnCnc.Handle(), nullptr, FALSE)) << message;
  }
}

}  // namespace
}  // namespace zpk
