/*
 * Answers screen readers for a skinned dialog whose controls are drawn, not separate windows. On
 * WM_GETOBJECT for the client, SkinAccessibility asks its Items callback for the current controls
 * and wraps that snapshot in a new ClientAccessible. That object reports each item as a simple
 * child, with child ids 1..n in list order. Its answers come from the snapshot and live window
 * state such as focus, title and client rectangle. The default action goes back through the Press
 * callback with the item's id. Focus and value announcements look up the item's child id in a
 * fresh snapshot and raise WinEvents.
 */
#include "ui/win32/skin_accessible.h"

#include <oleacc.h>

#include <atomic>
#include <string>
#include <utility>

#include "system/win32/system_library.h"

namespace {

using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using CreateStdAccessibleObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);

// oleacc's two functions, from System32, loaded once and kept for the
// process's life (the objects handed out live in it).
struct Oleacc {
  LresultFromObjectFn lresultFromObject = nullptr;
  CreateStdAccessibleObjectFn createStdObject = nullptr;
};
// The magic static loads the library once, even with concurrent first callers. The module is never
// freed, so the two pointers stay valid; either may be null, and every caller checks before use.
const Oleacc& GetOleacc() {
  static const Oleacc loaded = [] {
    Oleacc o;
    if (HMODULE module = win32::LoadSystemLibrary(L"oleacc.dll")) {
      o.lresultFromObject =
          reinterpret_cast<LresultFromObjectFn>(GetProcAddress(module, "LresultFromObject"));
      o.createStdObject = reinterpret_cast<CreateStdAccessibleObjectFn>(
          GetProcAddress(module, "CreateStdAccessibleObject"));
    }
    return o;
  }();
  return loaded;
}

// Only four roles have their own mapping; every other AccRole, kStaticText included, is reported
// as static text.
LONG RoleOf(AccRole role) {
  switch (role) {
    case AccRole::kPushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccRole::kCheckBox:
      return ROLE_SYSTEM_CHECKBUTTON;
    case AccRole::kLink:
      return ROLE_SYSTEM_LINK;
    case AccRole::kProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    default:
      return ROLE_SYSTEM_STATICTEXT;
  }
}

// Uses the length-counted allocation, so the BSTR holds exactly the string's characters.
BSTR ToBstr(const std::wstring& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The client area's object: children 1..n are the items in their order.
// COM owns it: it lives while someone holds a reference.
class ClientAccessible final : public IAccessible {
 public:
  // The reference count starts at 1 for the creator, which is OnGetObject; that reference is
  // released there once oleacc holds its own.
  ClientAccessible(HWND window, std::vector<AccItem> items, SkinAccessibility::Press press)
      : window_(window), items_(std::move(items)), press_(std::move(press)) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // All three interfaces return the same pointer, since IAccessible derives from IDispatch,
    // which derives from IUnknown.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, __uuidof(IAccessible))) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The atomic counter keeps AddRef and Release from losing counts when called on different
  // threads.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    // The object deletes itself at the last release, so it must always be created with new.
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: no type information; screen readers call IAccessible.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    // The parent is the standard object oleacc makes for the whole window. Without oleacc, S_FALSE
    // reports no parent, with a null pointer.
    const Oleacc& oleacc = GetOleacc();
    if (oleacc.createStdObject == nullptr) return S_FALSE;
    return oleacc.createStdObject(window_, OBJID_WINDOW, IID_IDispatch,
                                  reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<long>(items_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    if (child == nullptr) return E_POINTER;
    *child = nullptr;
    // Callers then address each item through this object, by its VARIANT child id.
    return S_FALSE;  // the items are simple elements of this object
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (IsSelf(child)) {
      // The title is cut to 255 characters plus the terminator.
      wchar_t title[256] = {};
      GetWindowTextW(window_, title, 256);
      *name = SysAllocString(title);
      return S_OK;
    }
    const AccItem* item = Item(child);
    if (item == nullptr) return E_INVALIDARG;
    *name = ToBstr(item->name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    const AccItem* item = Item(child);
    // The item is looked up before the self check, so an invalid id falls through to E_INVALIDARG.
    // Both the client and items with no value report S_FALSE.
    if (IsSelf(child) || (item != nullptr && item->value.empty())) return S_FALSE;
    if (item == nullptr) return E_INVALIDARG;
    *value = ToBstr(item->value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* text) override {
    if (text != nullptr) *text = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    VariantInit(role);
    role->vt = VT_I4;
    if (IsSelf(child)) {
      role->lVal = ROLE_SYSTEM_CLIENT;
      return S_OK;
    }
    const AccItem* item = Item(child);
    if (item == nullptr) return E_INVALIDARG;
    role->lVal = RoleOf(item->role);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    VariantInit(state);
    state->vt = VT_I4;
    // An item reports focus only while the window itself has keyboard focus, whatever its focused
    // flag says.
    const bool windowFocused = GetFocus() == window_;
    if (IsSelf(child)) {
      state->lVal = STATE_SYSTEM_FOCUSABLE | (windowFocused ? STATE_SYSTEM_FOCUSED : 0);
      return S_OK;
    }
    const AccItem* item = Item(child);
    if (item == nullptr) return E_INVALIDARG;
    // For example, a checked, focusable check box that is not focused yields CHECKED | FOCUSABLE.
    long bits = 0;
    if (item->checked) bits |= STATE_SYSTEM_CHECKED;
    if (item->unavailable) bits |= STATE_SYSTEM_UNAVAILABLE;
    if (item->focusable) bits |= STATE_SYSTEM_FOCUSABLE;
    if (item->focused && windowFocused) bits |= STATE_SYSTEM_FOCUSED;
    if (item->role == AccRole::kLink) bits |= STATE_SYSTEM_LINKED;
    if (item->role == AccRole::kStaticText || item->role == AccRole::kProgressBar) {
      bits |= STATE_SYSTEM_READONLY;
    }
    state->lVal = bits;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help != nullptr) *help = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override {
    if (keys != nullptr) *keys = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    VariantInit(focus);
    // Without keyboard focus the answer is VT_EMPTY with S_FALSE.
    if (GetFocus() != window_) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    // No break, so the last focused item wins; if only index 1 is focused, the answer is child id
    // 2.
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].focused) focus->lVal = static_cast<LONG>(i + 1);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection != nullptr) VariantInit(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action == nullptr) return E_POINTER;
    *action = nullptr;
    const AccItem* item = Item(child);
    // The client, which is CHILDID_SELF, and non-focusable items have no action.
    if (item == nullptr || !item->focusable) return S_FALSE;
    *action = SysAllocString(item->role == AccRole::kCheckBox
                                 ? (item->checked ? L"Uncheck" : L"Check")
                                 : (item->role == AccRole::kLink ? L"Jump" : L"Press"));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
      return E_POINTER;
    }
    RECT r{};
    if (IsSelf(child)) {
      GetClientRect(window_, &r);
    } else if (const AccItem* item = Item(child)) {
      // Item rectangles are in client coordinates, like the client rectangle above.
      r = RECT{item->rect.left, item->rect.top, item->rect.right, item->rect.bottom};
    } else {
      return E_INVALIDARG;
    }
    // Maps both corners to the screen. For example, an item at (10,20)-(110,50) in a client whose
    // origin is at screen (300,200) gives left 310, top 220, width 100, height 30.
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
    if (end != nullptr) VariantInit(end);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    if (child == nullptr) return E_POINTER;
    VariantInit(child);
    POINT p{x, y};
    // Hit testing receives screen coordinates; converting them to client coordinates lets them be
    // compared with the item rectangles.
    ScreenToClient(window_, &p);
    RECT client{};
    GetClientRect(window_, &client);
    // A point outside the client gets VT_EMPTY and S_FALSE.
    if (!PtInRect(&client, p)) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    // Right and bottom edges are exclusive. Where items overlap, the later item in the list wins,
    // because the loop does not stop.
    for (size_t i = 0; i < items_.size(); ++i) {
      const SkinRect& r = items_[i].rect;
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
        child->lVal = static_cast<LONG>(i + 1);
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    const AccItem* item = Item(child);
    // Unavailable or non-focusable items, and the client itself, report no action.
    if (item == nullptr || !item->focusable || item->unavailable) return DISP_E_MEMBERNOTFOUND;
    // An empty Press callback still reports success.
    if (press_) press_(item->id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  static bool IsSelf(const VARIANT& child) {
    // CHILDID_SELF is 0, which Item rejects because ids start at 1.
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }
  const AccItem* Item(const VARIANT& child) const {
    // Child id k maps to items_[k-1]. With three items, id 3 gives items_[2], while ids 0 and 4
    // give null.
    if (child.vt != VT_I4 || child.lVal < 1 || static_cast<size_t>(child.lVal) > items_.size()) {
      return nullptr;
    }
    return &items_[static_cast<size_t>(child.lVal - 1)];
  }

  std::atomic<ULONG> refs_{1};
  HWND window_;
  // A snapshot taken when the object was asked for: screen readers ask
  // again after each announcement.
  std::vector<AccItem> items_;
  // Copied from SkinAccessibility, so the object can outlive the owner's callbacks being replaced.
  SkinAccessibility::Press press_;
};

}  // namespace

// The menu is the window's existing system menu; a missing menu or command gives an empty name.
std::wstring SystemCommandName(HWND window, UINT command) {
  wchar_t text[128] = {};
  HMENU menu = GetSystemMenu(window, FALSE);
  if (menu == nullptr || GetMenuStringW(menu, command, text, 128, MF_BYCOMMAND) <= 0) return {};
  std::wstring name;
  // Drops every '&' mnemonic marker and stops at the tab before the accelerator, so "Mi&nimize"
  // becomes "Minimize". The 128-character buffer caps the name.
  for (const wchar_t* c = text; *c != L'\0' && *c != L'\t'; ++c) {
    if (*c != L'&') name += *c;
  }
  return name;
}

SkinAccessibility::SkinAccessibility(HWND window, Items items, Press press)
    : window_(window), items_(std::move(items)), press_(std::move(press)) {}

bool SkinAccessibility::OnGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Compares as LONG, so the 32-bit object id matches whatever the upper bits of lParam hold.
  // Other queries return false and are left to default handling.
  if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return false;
  const Oleacc& oleacc = GetOleacc();
  if (oleacc.lresultFromObject == nullptr) return false;
  // Each query takes a fresh snapshot from items_, so the answer reflects the controls as they are
  // now.
  auto* object = new ClientAccessible(window_, items_(), press_);  // COM counts its owners
  result = oleacc.lresultFromObject(__uuidof(IAccessible), wParam, object);
  // Drops the creator's reference; the result from LresultFromObject keeps the object alive for
  // the client.
  object->Release();
  return true;
}

// Takes its own snapshot and returns the 1-based position of the id; an id not listed becomes
// CHILDID_SELF, so the event names the client.
LONG SkinAccessibility::ChildOf(int id) const {
  const std::vector<AccItem> items = items_();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return static_cast<LONG>(i + 1);
  }
  return CHILDID_SELF;
}

void SkinAccessibility::AnnounceFocus(int id) const {
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window_, OBJID_CLIENT, ChildOf(id));
}

void SkinAccessibility::AnnounceValue(int id) const {
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window_, OBJID_CLIENT, ChildOf(id));
}
