/*
 * Answers WM_GETOBJECT for windows whose Control or Form has facts to add, by wrapping the
 * platform's standard accessible object in Accessible. Accessible forwards most IAccessible calls,
 * but answers for the window itself and for its windowless parts from the AccessibleSource. It
 * looks that source up again from the window handle on every call, so a client that keeps the
 * object after the window is gone gets RPC_E_DISCONNECTED. HighContrast() asks the system each
 * time unless an override is alive; overrides form a stack through previous_.
 */
#include "ui/accessible.h"

#include <oleacc.h>

#include <new>

#include "common/system_library.h"
#include "common/wide.h"
#include "ui/control.h"
#include "ui/form.h"

namespace zpk::ui {
namespace {

// oleacc.dll from the system folder by its full path, at first use: a setup
// runs from a downloads folder, where anybody may have put an oleacc.dll
// (an import would be loaded from there before WinMain, as administrator).
struct OleaccCalls {
  using CreateFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  using ResultFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  OleaccCalls() {
    const HMODULE library = SystemLibrary(L"oleacc.dll");
    Create = LibraryEntry<CreateFn>(library, "CreateStdAccessibleObject");
    Result = LibraryEntry<ResultFn>(library, "LresultFromObject");
  }
  CreateFn Create;
  ResultFn Result;
};

// A Control counts only when it also derives from AccessibleSource (else null); a Form converts to
// AccessibleSource directly.
AccessibleSource* SourceOf(HWND hwnd) {
  if (Control* control = Control::FromHandle(hwnd)) return dynamic_cast<AccessibleSource*>(control);
  return Form::FromHandle(hwnd);
}

// The BSTR goes to the caller, who frees it; a failed allocation leaves *out null and gives
// E_OUTOFMEMORY.
HRESULT Text(const std::string& text, BSTR* out) {
  *out = SysAllocString(Wide(text).c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Hands every question to the standard object except those the source
// answers: the window's own role, state, name and value, and its parts.
class Accessible final : public IAccessible, public IOleWindow {
 public:
  Accessible(HWND hwnd, IAccessible* standard) : hwnd_(hwnd), standard_(standard) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // IUnknown and IDispatch both map to the IAccessible base, which derives from IDispatch, so
    // every query for them yields the same pointer.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
      *out = static_cast<IAccessible*>(this);
    else if (iid == IID_IOleWindow)
      *out = static_cast<IOleWindow*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // The last reference also releases the standard object that AnswerGetObject handed over at
  // construction.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0) {
      standard_->Release();
      delete this;
    }
    return static_cast<ULONG>(refs);
  }

  // IOleWindow: which window this object belongs to.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
    *hwnd = hwnd_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IDispatch: the interface is used through its table only.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }

  // Parts follow the standard object's children unless PartsAreChildren: with 2 standard children
  // and 3 parts the count is 5.
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    const AccessibleSource* source = Source();
    if (!source) return Gone();
    LONG own = 0;
    if (!source->PartsAreChildren() && FAILED(standard_->get_accChildCount(&own))) own = 0;
    *count = own + source->AccessibleParts();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    AccessibleFacts facts;
    switch (Ask(child, facts)) {
      case kGone:
        return Gone();
      // Parts have no object of their own; clients then ask this object with the part's child id.
      case kPart:
        *out = nullptr;  // a simple element: its parent answers for it
        return S_FALSE;
      default:
        return standard_->get_accChild(child, out);
    }
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    AccessibleFacts facts;
    const Answer answer = Ask(child, facts);
    if (answer == kGone) return Gone();
    // A part always answers with its name, even an empty one; the window itself does so only when
    // its name is set.
    if (answer == kPart || (answer == kSelf && !facts.name.empty())) return Text(facts.name, out);
    return standard_->get_accName(child, out);
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    AccessibleFacts facts;
    const Answer answer = Ask(child, facts);
    if (answer == kGone) return Gone();
    // An empty value for a part gives S_FALSE, because the standard object knows nothing of that
    // child id.
    if ((answer == kPart || answer == kSelf) && !facts.value.empty()) return Text(facts.value, out);
    if (answer == kPart) {
      *out = nullptr;
      return S_FALSE;
    }
    return standard_->get_accValue(child, out);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    AccessibleFacts facts;
    const Answer answer = Ask(child, facts);
    if (answer == kGone) return Gone();
    // A part's role is given even when it is 0; for the window a 0 role falls back to the standard
    // object.
    if (answer == kPart || (answer == kSelf && facts.role)) {
      role->vt = VT_I4;
      role->lVal = facts.role;
      return S_OK;
    }
    return standard_->get_accRole(child, role);
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    AccessibleFacts facts;
    const Answer answer = Ask(child, facts);
    if (answer == kGone) return Gone();
    if (answer == kPart) {
      state->vt = VT_I4;
      state->lVal = facts.state;
      return S_OK;
    }
    const HRESULT hr = standard_->get_accState(child, state);
    // The window's own state flags are ORed onto the standard object's state, never replacing it.
    if (answer == kSelf && SUCCEEDED(hr) && state->vt == VT_I4) state->lVal |= facts.state;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    AccessibleFacts facts;
    const Answer answer = Ask(child, facts);
    if (answer == kGone) return Gone();
    if (answer != kPart) return standard_->accLocation(left, top, width, height, child);
    // bounds are client-area coordinates; only the top-left corner is moved to screen coordinates,
    // and the size comes from the rectangle.
    POINT origin{facts.bounds.left, facts.bounds.top};
    ClientToScreen(hwnd_, &origin);
    *left = origin.x;
    *top = origin.y;
    *width = facts.bounds.right - facts.bounds.left;
    *height = facts.bounds.bottom - facts.bounds.top;
    return S_OK;
  }

  // The texts a part does not have.
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
    // Description, help, shortcut and default action of a part are always empty: S_FALSE with a
    // null string.
    return PartHasNone(child, out) ? S_FALSE : standard_->get_accDescription(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
    return PartHasNone(child, out) ? S_FALSE : standard_->get_accHelp(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return PartHasNone(child, out) ? S_FALSE : standard_->get_accKeyboardShortcut(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return PartHasNone(child, out) ? S_FALSE : standard_->get_accDefaultAction(child, out);
  }

  // The rest is the standard object's.
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return standard_->accDoDefaultAction(child); }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  enum Answer { kGone, kStandard, kSelf, kPart };

  static HRESULT Gone() { return RPC_E_DISCONNECTED; }

  // IsWindow first, so a destroyed window never reaches the handle lookup.
  const AccessibleSource* Source() const { return IsWindow(hwnd_) ? SourceOf(hwnd_) : nullptr; }

  // Who answers for `child`; the source's facts for the window or a part.
  Answer Ask(const VARIANT& child, AccessibleFacts& facts) const {
    const AccessibleSource* source = Source();
    if (!source) return kGone;
    // Only integer child ids are decided here; any other VARIANT goes to the standard object.
    if (child.vt != VT_I4) return kStandard;
    if (child.lVal == CHILDID_SELF) return source->AccessibleSelf(facts) ? kSelf : kStandard;
    LONG first = 0;
    // Same offset as get_accChildCount: with 2 standard children, child id 3 gives index 3 - 2 - 1
    // = 0, the first part.
    if (!source->PartsAreChildren() && FAILED(standard_->get_accChildCount(&first))) first = 0;
    const LONG index = child.lVal - first - 1;
    // An id outside the parts (a standard child, or one past the end) stays with the standard
    // object.
    if (index < 0 || index >= source->AccessibleParts()) return kStandard;
    source->AccessiblePart(static_cast<int>(index), facts);
    return kPart;
  }

  bool PartHasNone(const VARIANT& child, BSTR* out) const {
    AccessibleFacts facts;
    if (Ask(child, facts) != kPart) return false;
    *out = nullptr;
    return true;
  }

  // Starts at 1 for the creator's reference, which AnswerGetObject drops after LresultFromObject.
  LONG refs_ = 1;
  HWND hwnd_;
  IAccessible* standard_;
};

}  // namespace

LRESULT AnswerGetObject(HWND hwnd, WPARAM wp, LPARAM lp) {
  // The object id comes as a 32-bit value: OBJID_CLIENT is negative.
  if (static_cast<DWORD>(lp) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
  const AccessibleSource* source = SourceOf(hwnd);
  AccessibleFacts facts;
  // With no source, or a source that has neither its own facts nor parts, 0 leaves the standard
  // object to answer.
  if (!source || (!source->AccessibleSelf(facts) && source->AccessibleParts() == 0)) return 0;
  // A function-local static: the library and both entries are looked up once, at the first
  // request, and kept for the process.
  static const OleaccCalls oleacc;
  // A missing oleacc.dll or entry point disables the custom object; the default handling still
  // answers.
  if (!oleacc.Create || !oleacc.Result) return 0;
  // The object goes to the reader through COM, which the uninstaller's
  // window thread has not started (a thread that has keeps its apartment).
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)com;
  IAccessible* standard = nullptr;
  if (FAILED(oleacc.Create(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard))) || !standard)
    return 0;
  // nothrow keeps allocation failure inside this function, where the standard object must be
  // released by hand.
  auto* object = new (std::nothrow) Accessible(hwnd, standard);
  if (!object) {
    standard->Release();
    return 0;
  }
  // LresultFromObject takes a reference of its own; ours ends here, so the
  // object lives exactly as long as the client holds it.
  const LRESULT result = oleacc.Result(IID_IAccessible, wp, static_cast<IAccessible*>(object));
  object->Release();
  // A failed LresultFromObject gives an HRESULT with the high bit set; 0 is returned instead, so
  // the message falls back to default handling.
  return SUCCEEDED(static_cast<HRESULT>(result)) ? result : 0;
}

namespace {
// Innermost living HighContrastOverride, or null when none exists.
HighContrastOverride* g_highContrast = nullptr;
}  // namespace

// An override wins over the system; otherwise a failed SystemParametersInfoW counts as high
// contrast off.
bool HighContrast() {
  if (g_highContrast) return g_highContrast->on_;
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof(hc);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(hc), &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

// Pushes this override and the destructor pops it; this stays correct only while overrides end in
// reverse order of creation, as scoped objects do.
HighContrastOverride::HighContrastOverride(bool on) : on_(on), previous_(g_highContrast) { g_highContrast = this; }
HighContrastOverride::~HighContrastOverride() { g_highContrast = previous_; }

void NotifyAccessibleChange(HWND hwnd, DWORD event, int index) {
  // Child id 0 is CHILDID_SELF, so part index 0 is reported as 1; a null window is ignored.
  if (hwnd) NotifyWinEvent(event, hwnd, OBJID_CLIENT, index + 1);
}

}  // namespace zpk::ui
