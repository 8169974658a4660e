// Windows and messages: command targets with message maps, CWnd over Qt
// widgets, the per-thread message queue, timers and the application object.
#pragma once

#include <mfc/gdi.h>
#include <mfc/string.h>
#include <mfc/types.h>

#include <functional>
#include <memory>

#define afx_msg

class QWidget;

namespace mfc {

class CCmdTarget;
class CCmdUI;
class CMenu;
class CScrollBar;
class CWnd;
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;

// One row of a message map. The thunk unpacks wParam/lParam into the handler's
// arguments. A registered message stores a pointer to its runtime number.
struct MessageMapEntry {
  UINT message;
  UINT code;
  UINT firstId;
  UINT lastId;
  LRESULT (*thunk)(CCmdTarget*, WPARAM, LPARAM);
  const UINT* registered = nullptr;
};

struct MessageMap {
  const MessageMap* (*base)();
  const MessageMapEntry* entries;
};

// The notification code under which command-update handlers sit in a map.
inline constexpr UINT CN_UPDATE_COMMAND_UI = 0xFFFFFFFFu;
inline constexpr UINT CN_COMMAND = 0;

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Routes a command (code CN_COMMAND or a control notification) or a command
  // update (CN_UPDATE_COMMAND_UI, extra = CCmdUI*) to this object's map.
  virtual BOOL OnCmdMsg(UINT id, UINT code, void* extra);
  virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

 protected:
  static const MessageMap* GetThisMessageMap();
  static const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, UINT code, UINT id);
};

#define DECLARE_MESSAGE_MAP()                                            \
 protected:                                                              \
  static const ::mfc::MessageMap* GetThisMessageMap();                   \
  const ::mfc::MessageMap* GetMessageMap() const override;               \
                                                                         \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                           \
  const ::mfc::MessageMap* theClass::GetMessageMap() const {             \
    return GetThisMessageMap();                                          \
  }                                                                      \
  const ::mfc::MessageMap* theClass::GetThisMessageMap() {               \
    using ThisClass [[maybe_unused]] = theClass; /* an empty map uses none */ \
    using TheBaseClass = baseClass;                                      \
    static const ::mfc::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                \
      {0, 0, 0, 0, nullptr, nullptr}};                                   \
    static const ::mfc::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                         \
  }

#define MFC_ENTRY_(msg, code, id1, id2, body)                                          \
  {msg, code, id1, id2,                                                                \
   [](::mfc::CCmdTarget* t_, ::mfc::WPARAM wParam, ::mfc::LPARAM lParam) -> ::mfc::LRESULT { \
     auto* self = static_cast<ThisClass*>(t_);                                         \
     (void)self; (void)wParam; (void)lParam;                                           \
     body                                                                              \
   }, nullptr},
#define MFC_MSG_(msg, body) MFC_ENTRY_(msg, 0, 0, 0, body)

#define ON_WM_CREATE() MFC_MSG_(::mfc::WM_CREATE, return self->OnCreate(nullptr);)
#define ON_WM_DESTROY() MFC_MSG_(::mfc::WM_DESTROY, self->OnDestroy(); return 0;)
#define ON_WM_CLOSE() MFC_MSG_(::mfc::WM_CLOSE, self->OnClose(); return 0;)
#define ON_WM_PAINT() MFC_MSG_(::mfc::WM_PAINT, self->OnPaint(); return 0;)
#define ON_WM_SIZE() MFC_MSG_(::mfc::WM_SIZE, self->OnSize(::mfc::UINT(wParam), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam)); return 0;)
#define ON_WM_MOVE() MFC_MSG_(::mfc::WM_MOVE, self->OnMove(::mfc::GET_X_LPARAM(lParam), ::mfc::GET_Y_LPARAM(lParam)); return 0;)
#define ON_WM_TIMER() MFC_MSG_(::mfc::WM_TIMER, self->OnTimer(::mfc::UINT_PTR(wParam)); return 0;)
#define ON_WM_GETMINMAXINFO() MFC_MSG_(::mfc::WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<::mfc::MINMAXINFO*>(lParam)); return 0;)
#define ON_WM_NCCALCSIZE() MFC_MSG_(::mfc::WM_NCCALCSIZE, self->OnNcCalcSize(::mfc::BOOL(wParam), reinterpret_cast<::mfc::NCCALCSIZE_PARAMS*>(lParam)); return 0;)
#define ON_WM_NCACTIVATE() MFC_MSG_(::mfc::WM_NCACTIVATE, return self->OnNcActivate(::mfc::BOOL(wParam));)
#define ON_WM_NCHITTEST() MFC_MSG_(::mfc::WM_NCHITTEST, return self->OnNcHitTest(::mfc::CPoint(lParam));)
#define ON_WM_NCPAINT() MFC_MSG_(::mfc::WM_NCPAINT, self->OnNcPaint(); return 0;)
#define ON_WM_NCLBUTTONDBLCLK() MFC_MSG_(::mfc::WM_NCLBUTTONDBLCLK, self->OnNcLButtonDblClk(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_NCLBUTTONDOWN() MFC_MSG_(::mfc::WM_NCLBUTTONDOWN, self->OnNcLButtonDown(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_NCLBUTTONUP() MFC_MSG_(::mfc::WM_NCLBUTTONUP, self->OnNcLButtonUp(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_NCMOUSEMOVE() MFC_MSG_(::mfc::WM_NCMOUSEMOVE, self->OnNcMouseMove(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_NCMOUSEHOVER() MFC_MSG_(::mfc::WM_NCMOUSEHOVER, self->OnNcMouseHover(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_NCMOUSELEAVE() MFC_MSG_(::mfc::WM_NCMOUSELEAVE, self->OnNcMouseLeave(); return 0;)
#define ON_WM_INITMENUPOPUP() MFC_MSG_(::mfc::WM_INITMENUPOPUP, self->OnInitMenuPopup(::mfc::CMenu::FromHandle(reinterpret_cast<::mfc::HMENU>(wParam)), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam)); return 0;)
#define ON_WM_SYSCOMMAND() MFC_MSG_(::mfc::WM_SYSCOMMAND, self->OnSysCommand(::mfc::UINT(wParam), lParam); return 0;)
#define ON_WM_ACTIVATE() MFC_MSG_(::mfc::WM_ACTIVATE, self->OnActivate(::mfc::LOWORD(wParam), ::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(lParam)), ::mfc::HIWORD(wParam)); return 0;)
#define ON_WM_SHOWWINDOW() MFC_MSG_(::mfc::WM_SHOWWINDOW, self->OnShowWindow(::mfc::BOOL(wParam), ::mfc::UINT(lParam)); return 0;)
#define ON_WM_SETFOCUS() MFC_MSG_(::mfc::WM_SETFOCUS, self->OnSetFocus(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(wParam))); return 0;)
#define ON_WM_KILLFOCUS() MFC_MSG_(::mfc::WM_KILLFOCUS, self->OnKillFocus(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(wParam))); return 0;)
#define ON_WM_LBUTTONDOWN() MFC_MSG_(::mfc::WM_LBUTTONDOWN, self->OnLButtonDown(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_LBUTTONUP() MFC_MSG_(::mfc::WM_LBUTTONUP, self->OnLButtonUp(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_LBUTTONDBLCLK() MFC_MSG_(::mfc::WM_LBUTTONDBLCLK, self->OnLButtonDblClk(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_RBUTTONDOWN() MFC_MSG_(::mfc::WM_RBUTTONDOWN, self->OnRButtonDown(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_RBUTTONUP() MFC_MSG_(::mfc::WM_RBUTTONUP, self->OnRButtonUp(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_MOUSEMOVE() MFC_MSG_(::mfc::WM_MOUSEMOVE, self->OnMouseMove(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_MOUSELEAVE() MFC_MSG_(::mfc::WM_MOUSELEAVE, self->OnMouseLeave(); return 0;)
#define ON_WM_HSCROLL() MFC_MSG_(::mfc::WM_HSCROLL, self->OnHScroll(::mfc::LOWORD(wParam), ::mfc::HIWORD(wParam), reinterpret_cast<::mfc::CScrollBar*>(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(lParam)))); return 0;)
#define ON_WM_VSCROLL() MFC_MSG_(::mfc::WM_VSCROLL, self->OnVScroll(::mfc::LOWORD(wParam), ::mfc::HIWORD(wParam), reinterpret_cast<::mfc::CScrollBar*>(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(lParam)))); return 0;)
#define ON_WM_DRAWITEM() MFC_MSG_(::mfc::WM_DRAWITEM, self->OnDrawItem(int(wParam), reinterpret_cast<::mfc::DRAWITEMSTRUCT*>(lParam)); return 1;)
#define ON_WM_MEASUREITEM() MFC_MSG_(::mfc::WM_MEASUREITEM, self->OnMeasureItem(int(wParam), reinterpret_cast<::mfc::MEASUREITEMSTRUCT*>(lParam)); return 1;)
#define ON_WM_ERASEBKGND() MFC_MSG_(::mfc::WM_ERASEBKGND, return self->OnEraseBkgnd(reinterpret_cast<::mfc::CDC*>(wParam));)

#define ON_WM_KEYDOWN() MFC_MSG_(::mfc::WM_KEYDOWN, self->OnKeyDown(::mfc::UINT(wParam), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam)); return 0;)
#define ON_WM_KEYUP() MFC_MSG_(::mfc::WM_KEYUP, self->OnKeyUp(::mfc::UINT(wParam), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam)); return 0;)
#define ON_WM_SYSKEYDOWN() MFC_MSG_(::mfc::WM_SYSKEYDOWN, self->OnSysKeyDown(::mfc::UINT(wParam), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam)); return 0;)
#define ON_WM_CHAR() MFC_MSG_(::mfc::WM_CHAR, self->OnChar(::mfc::UINT(wParam), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam)); return 0;)
#define ON_WM_MOUSEWHEEL() MFC_MSG_(::mfc::WM_MOUSEWHEEL, return self->OnMouseWheel(::mfc::GET_KEYSTATE_WPARAM(wParam), ::mfc::GET_WHEEL_DELTA_WPARAM(wParam), ::mfc::CPoint(lParam));)
#define ON_WM_MBUTTONDOWN() MFC_MSG_(::mfc::WM_MBUTTONDOWN, self->OnMButtonDown(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_MBUTTONUP() MFC_MSG_(::mfc::WM_MBUTTONUP, self->OnMButtonUp(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_RBUTTONDBLCLK() MFC_MSG_(::mfc::WM_RBUTTONDBLCLK, self->OnRButtonDblClk(::mfc::UINT(wParam), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_SETCURSOR() MFC_MSG_(::mfc::WM_SETCURSOR, return self->OnSetCursor(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(wParam)), ::mfc::LOWORD(lParam), ::mfc::HIWORD(lParam));)
#define ON_WM_CONTEXTMENU() MFC_MSG_(::mfc::WM_CONTEXTMENU, self->OnContextMenu(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(wParam)), ::mfc::CPoint(lParam)); return 0;)
#define ON_WM_GETDLGCODE() MFC_MSG_(::mfc::WM_GETDLGCODE, return self->OnGetDlgCode();)
#define ON_WM_ENABLE() MFC_MSG_(::mfc::WM_ENABLE, self->OnEnable(::mfc::BOOL(wParam)); return 0;)
#define ON_WM_CAPTURECHANGED() MFC_MSG_(::mfc::WM_CAPTURECHANGED, self->OnCaptureChanged(::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(lParam))); return 0;)
// One entry for each colour query; the handler gets the CTLCOLOR_ kind.
#define MFC_CTLCOLOR_(base, call) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLORMSGBOX, return reinterpret_cast<::mfc::LRESULT>(call(0));) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLOREDIT, return reinterpret_cast<::mfc::LRESULT>(call(1));) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLORLISTBOX, return reinterpret_cast<::mfc::LRESULT>(call(2));) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLORBTN, return reinterpret_cast<::mfc::LRESULT>(call(3));) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLORDLG, return reinterpret_cast<::mfc::LRESULT>(call(4));) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLORSCROLLBAR, return reinterpret_cast<::mfc::LRESULT>(call(5));) \
  MFC_MSG_(base + ::mfc::WM_CTLCOLORSTATIC, return reinterpret_cast<::mfc::LRESULT>(call(6));)
#define MFC_ONCTLCOLOR_(k) self->OnCtlColor(reinterpret_cast<::mfc::CDC*>(wParam), ::mfc::CWnd::FromHandle(reinterpret_cast<::mfc::HWND>(lParam)), k)
#define MFC_CTLCOLORREFLECT_(k) self->CtlColor(reinterpret_cast<::mfc::CDC*>(wParam), k)
#define ON_WM_CTLCOLOR() MFC_CTLCOLOR_(0, MFC_ONCTLCOLOR_)
// Reflected messages: a control handles its own notifications and colour queries.
#define ON_WM_CTLCOLOR_REFLECT() MFC_CTLCOLOR_(::mfc::OCM__BASE, MFC_CTLCOLORREFLECT_)
#define ON_CONTROL_REFLECT(code, fn) MFC_ENTRY_(::mfc::OCM__BASE + ::mfc::WM_COMMAND, code, 0, 0, self->fn(); return 1;)
#define ON_CONTROL_REFLECT_EX(code, fn) MFC_ENTRY_(::mfc::OCM__BASE + ::mfc::WM_COMMAND, code, 0, 0, return self->fn() ? 1 : 0;)
#define ON_BN_CLICKED_REFLECT(fn) ON_CONTROL_REFLECT(::mfc::BN_CLICKED, fn)
#define ON_NOTIFY_REFLECT(code, fn) MFC_ENTRY_(::mfc::OCM__BASE + ::mfc::WM_NOTIFY, code, 0, 0, ::mfc::LRESULT r_ = 0; self->fn(reinterpret_cast<::mfc::NMHDR*>(lParam), &r_); *reinterpret_cast<::mfc::LRESULT*>(wParam) = r_; return 1;)
#define ON_NOTIFY_REFLECT_EX(code, fn) MFC_ENTRY_(::mfc::OCM__BASE + ::mfc::WM_NOTIFY, code, 0, 0, return self->fn(reinterpret_cast<::mfc::NMHDR*>(lParam), reinterpret_cast<::mfc::LRESULT*>(wParam)) ? 1 : 0;)
#define ON_NOTIFY_RANGE(code, id1, id2, fn) MFC_ENTRY_(::mfc::WM_NOTIFY, code, id1, id2, ::mfc::LRESULT r_ = 0; self->fn(::mfc::UINT(wParam), reinterpret_cast<::mfc::NMHDR*>(lParam), &r_); return r_;)
#define ON_CONTROL_RANGE(code, id1, id2, fn) MFC_ENTRY_(::mfc::WM_COMMAND, code, id1, id2, self->fn(::mfc::LOWORD(wParam)); return 0;)
#define ON_UPDATE_COMMAND_UI_RANGE(id1, id2, fn) MFC_ENTRY_(::mfc::WM_COMMAND, ::mfc::CN_UPDATE_COMMAND_UI, id1, id2, self->fn(reinterpret_cast<::mfc::CCmdUI*>(lParam)); return 0;)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(::mfc::BN_DOUBLECLICKED, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(::mfc::STN_CLICKED, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(::mfc::CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(::mfc::CBN_DROPDOWN, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(::mfc::CBN_KILLFOCUS, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(::mfc::LBN_DBLCLK, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(::mfc::EN_UPDATE, id, fn)
#define ON_MESSAGE(msg, fn) MFC_MSG_(msg, return self->fn(wParam, lParam);)
#define ON_REGISTERED_MESSAGE(var, fn)                                                  \
  {0, 0, 0, 0, [](::mfc::CCmdTarget* t_, ::mfc::WPARAM wParam, ::mfc::LPARAM lParam) -> ::mfc::LRESULT { \
     return static_cast<ThisClass*>(t_)->fn(wParam, lParam); }, &(var)},
#define ON_CONTROL(code, id, fn) MFC_ENTRY_(::mfc::WM_COMMAND, code, id, id, self->fn(); return 0;)
#define ON_COMMAND(id, fn) ON_CONTROL(::mfc::CN_COMMAND, id, fn)
#define ON_COMMAND_RANGE(id1, id2, fn) MFC_ENTRY_(::mfc::WM_COMMAND, ::mfc::CN_COMMAND, id1, id2, self->fn(::mfc::UINT(wParam)); return 0;)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(::mfc::BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(::mfc::EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(::mfc::EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(::mfc::EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(::mfc::CBN_SELCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(::mfc::LBN_SELCHANGE, id, fn)
#define ON_UPDATE_COMMAND_UI(id, fn) MFC_ENTRY_(::mfc::WM_COMMAND, ::mfc::CN_UPDATE_COMMAND_UI, id, id, self->fn(reinterpret_cast<::mfc::CCmdUI*>(lParam)); return 0;)
#define ON_NOTIFY(code, id, fn) MFC_ENTRY_(::mfc::WM_NOTIFY, code, id, id, ::mfc::LRESULT r_ = 0; self->fn(reinterpret_cast<::mfc::NMHDR*>(lParam), &r_); return r_;)

// State of one menu item or control while its update handler runs.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CWnd* m_pOther = nullptr;
  BOOL m_bEnableChanged = FALSE;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
  virtual void SetText(LPCTSTR text);
  // Runs the target's update handler; without one the item is left as it is,
  // or disabled when asked.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};

struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  LPCTSTR lpszName = nullptr;
  LPCTSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Passed as `extra` with CN_COMMAND, OnCmdMsg only reports the target that has
// a handler instead of running it.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget = nullptr;
};

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }  // the caller checks its pointer for null
  static CWnd* FromHandle(HWND h);

  // Creates a child or top-level window of our own (painted through WM_PAINT).
  virtual BOOL Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc,
                      CWnd* parent, UINT id);
  BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR text, DWORD style,
                const RECT& rc, CWnd* parent, UINT id);
  virtual BOOL DestroyWindow();
  // Binds this object to an existing child window (a dialog's control).
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND h);
  HWND UnsubclassWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void PostNcDestroy() {}
  // Called once the object is bound to its window by SubclassWindow.
  virtual void PreSubclassWindow() {}
  LRESULT Default();
  // Finds and calls this window's handler; FALSE when the map has none.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Geometry. Window rectangles are in screen coordinates.
  void GetWindowRect(RECT* rc) const;
  void GetClientRect(RECT* rc) const;
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rc, BOOL repaint = TRUE);
  // `after` &wndTopMost or &wndNoTopMost sets or clears the top-level window's
  // WS_EX_TOPMOST (it stays above other windows); other windows keep the order.
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;
  void ScreenToClient(POINT* p) const;
  void ScreenToClient(RECT* rc) const;
  void ClientToScreen(POINT* p) const;
  void ClientToScreen(RECT* rc) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  int SetWindowRgn(HRGN rgn, BOOL redraw);

  // State.
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsZoomed() const;
  BOOL IsIconic() const;
  BOOL IsWindow() const { return m_hWnd != nullptr; }
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* GetParent() const;
  CWnd* GetOwner() const { return GetParent(); }
  CWnd* GetTopLevelParent() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  CWnd* GetDlgItem(int id) const;
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int first, int last, int check);
  void SetWindowText(LPCTSTR text);
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON icon, BOOL big);
  HICON GetIcon(BOOL big) const;
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rc, BOOL erase = TRUE);
  void UpdateWindow();
  void RedrawWindow();
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* proc);
  BOOL KillTimer(UINT_PTR id);
  void SetCapture();
  static void ReleaseCapture();
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* dc);
  CMenu* GetMenu() const { return nullptr; }
  // The window's system menu (Move, Close), opened by a click on the caption's
  // icon once a program has asked for it; revert drops the program's items.
  CMenu* GetSystemMenu(BOOL revert);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
  BOOL IsChild(const CWnd* wnd) const;

  // Message handlers with default processing, for derived classes to override
  // and call.
  afx_msg int OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
  afx_msg void OnDestroy() { Default(); }
  afx_msg void OnClose() { Default(); }
  afx_msg void OnPaint() { Default(); }
  afx_msg void OnSize(UINT, int, int) { Default(); }
  afx_msg void OnMove(int, int) { Default(); }
  afx_msg void OnTimer(UINT_PTR) { Default(); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  afx_msg void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
  afx_msg BOOL OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
  afx_msg LRESULT OnNcHitTest(CPoint) { return Default(); }
  afx_msg void OnNcPaint() { Default(); }
  afx_msg void OnNcLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnNcLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnNcMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnNcMouseHover(UINT, CPoint) { Default(); }
  afx_msg void OnNcMouseLeave() { Default(); }
  afx_msg void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
  afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
  afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
  afx_msg void OnSetFocus(CWnd*) { Default(); }
  afx_msg void OnKillFocus(CWnd*) { Default(); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnMouseLeave() { Default(); }
  afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
  afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
  afx_msg void OnMButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnMButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
  afx_msg UINT OnGetDlgCode() { return static_cast<UINT>(Default()); }
  afx_msg void OnEnable(BOOL) { Default(); }
  afx_msg void OnCaptureChanged(CWnd*) { Default(); }
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  // A control's reflected colour query (ON_WM_CTLCOLOR_REFLECT); nullptr leaves it to the parent.
  HBRUSH CtlColor(CDC*, UINT) { return nullptr; }
  // Reflected messages reach the control first: a handler for OCM__BASE +
  // message in its map, or an override (owner-drawn controls draw here).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The window class name ("Button", "Edit", "ComboBox", a registered custom class).
  int GetClassName(CString& name) const;
  CString GetClassNameString() const;
  // The message the calling thread's window is processing (inside a handler).
  static const MSG* GetCurrentMessage();
  // The Qt widget showing the window's client area (for hosting Qt widgets
  // and for tests).
  QWidget* GetClientWidget() const;
  // Scroll bars of the window's own (WS_HSCROLL / WS_VSCROLL).
  BOOL SetScrollInfo(int bar, const struct SCROLLINFO* info, BOOL redraw = TRUE);
  BOOL GetScrollInfo(int bar, struct SCROLLINFO* info, UINT mask = 0x17) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
  void GetScrollRange(int bar, int* minPos, int* maxPos) const;
  void ShowScrollBar(UINT bar, BOOL show = TRUE);
  CWnd* GetWindow(UINT cmd) const;
  CWnd* GetNextDlgTabItem(CWnd* ctrl, BOOL previous = FALSE) const;
  CWnd* ChildWindowFromPoint(CPoint p) const;
  void DragAcceptFiles(BOOL = TRUE) {}
  BOOL OpenClipboard();
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);
  LRESULT SendNotifyMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return PostMessage(message, wParam, lParam); }
  void ScrollWindow(int dx, int dy, const RECT* rc = nullptr, const RECT* clip = nullptr);
  BOOL IsWindowEnabledAndVisible() const { return IsWindowEnabled() && IsWindowVisible(); }
  void BringWindowToTop();
  CWnd* SetParent(CWnd* parent);
  BOOL GetWindowPlacement(struct WINDOWPLACEMENT* wp) const;
  // Owner-drawn menu items go to the CMenu attached to their menu.
  afx_msg void OnDrawItem(int id, DRAWITEMSTRUCT* dis);
  afx_msg void OnMeasureItem(int id, MEASUREITEMSTRUCT* mis);

  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

 protected:
  static const MessageMap* GetThisMessageMap();
  BOOL CreateHost(DWORD exStyle, DWORD style, const CRect& rc, CWnd* parent, UINT id,
                  LPCTSTR text);

 private:
  friend struct WindowHostAccess;
  MSG current_{};  // the message being processed, for Default()
};

UINT RegisterWindowMessage(LPCTSTR name);

// Standard cursors (LoadCursor with no instance) and the cursor of WM_SETCURSOR.
enum : UINT_PTR {
  IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651,
};
HCURSOR LoadCursor(void* instance, UINT_PTR id);
HCURSOR SetCursor(HCURSOR cursor);
BOOL GetCursorPos(POINT* p);

// A leave notice requested for a window: WM_NCMOUSELEAVE (TME_NONCLIENT) once
// the pointer leaves its non-client area, at once when it is not there; a
// plain TME_LEAVE asks for WM_MOUSELEAVE, which the client area always gets.
// TME_CANCEL withdraws the request. Hover notices are not offered.
enum : DWORD { TME_LEAVE = 0x00000002, TME_NONCLIENT = 0x00000010, TME_CANCEL = 0x80000000 };
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
BOOL TrackMouseEvent(TRACKMOUSEEVENT* request);

// The wait cursor over the whole application while the object lives;
// Restore shows it again after something changed the cursor meanwhile.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

// Movable global memory, the form the clipboard takes its data in.
using HGLOBAL = void*;
enum : UINT { GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40 };
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // nullptr when freed

// The clipboard's text (CF_TEXT, zero-terminated 8-bit text). It is open for
// one window at a time; SetClipboardData takes the memory over.
enum : UINT { CF_TEXT = 1 };
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE mem);
HANDLE GetClipboardData(UINT format);  // owned by the clipboard
BOOL CloseClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// The clipboard's text without opening it, for controls that check a paste
// first.
CString GetClipboardText();

// Window classes of custom controls that dialog templates name; a template's
// control of an unregistered class fails the dialog's creation.
struct WNDCLASS {
  UINT style = 0;
  void* lpfnWndProc = nullptr;
  int cbClsExtra = 0, cbWndExtra = 0;
  void* hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  void* hbrBackground = nullptr;
  LPCTSTR lpszMenuName = nullptr;
  LPCTSTR lpszClassName = nullptr;
};
BOOL AfxRegisterClass(WNDCLASS* wc);
// Class styles.
enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008 };
// A class of these attributes (registered on first use) for a window's
// PreCreateWindow; its background brush erases the windows of the class.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
BOOL RegisterWindowClass(LPCTSTR name);
BOOL IsWindowClassRegistered(LPCTSTR name);
BOOL GetClassInfo(void* instance, LPCTSTR name, WNDCLASS* wc);

// GetWindow commands.
enum : UINT { GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5 };

// Scroll bars.
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : UINT {
  SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
  SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS,
};
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0, nMax = 0;
  UINT nPage = 0;
  int nPos = 0, nTrackPos = 0;
};
struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT), flags = 0, showCmd = 0;
  POINT ptMinPosition, ptMaxPosition;
  RECT rcNormalPosition;
};

// The screen's work area (SPI_GETWORKAREA), the only system parameter asked for.
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);
int GetSystemMetrics(int index);

// The application object: one per program.
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCTSTR name = nullptr);
  ~CWinApp() override;
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  virtual int Run();
  HICON LoadIcon(UINT id) const { return LoadIconResource(id); }
  CWnd* m_pMainWnd = nullptr;
  CString m_pszAppName;

  // Settings: under HKEY_CURRENT_USER\Software\<key>\<profile>\<section> once
  // SetRegistryKey named the key, else in the INI file <profile>.ini of the
  // data folder.
  void SetRegistryKey(LPCTSTR key);
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  CString m_pszRegistryKey;
  CString m_pszProfileName;  // the application's name unless set
};

CWinApp* AfxGetApp();

// A worker thread running fn(param); its result is the thread's exit code.
// The object deletes itself when the thread ends unless m_bAutoDelete is cleared.
using AFX_THREADPROC = UINT (*)(void*);
enum : int { THREAD_PRIORITY_NORMAL = 0, THREAD_PRIORITY_ABOVE_NORMAL = 1, THREAD_PRIORITY_HIGHEST = 2, THREAD_PRIORITY_BELOW_NORMAL = -1, THREAD_PRIORITY_LOWEST = -2 };
enum : DWORD { CREATE_SUSPENDED = 0x4 };
class CWinThread : public CCmdTarget {
 public:
  ~CWinThread() override;
  DWORD ResumeThread();
  BOOL SetThreadPriority(int) { return TRUE; }
  // Waits for the thread (for objects that do not delete themselves).
  DWORD Join();
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;  // non-null while the thread may run
  DWORD m_nThreadID = 0;
  DWORD exitCode() const { return exit_; }

 private:
  friend CWinThread* AfxBeginThread(AFX_THREADPROC, void*, int, UINT, DWORD, void*);
  struct State;
  std::shared_ptr<State> state_;
  DWORD exit_ = 0;
};
CWinThread* AfxBeginThread(AFX_THREADPROC fn, void* param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD flags = 0, void* security = nullptr);
CWnd* AfxGetMainWnd();
// Starts the application object's InitInstance and, when it succeeds, its message
// loop; what a program's main() calls.
int RunApplication(int argc, char** argv);
// Makes sure the GUI application exists (tests and tools call the layer directly).
void EnsureApplication();
// Processes pending events of the calling thread, posted messages included.
void PumpMessages();

// The message box the layer shows for its own prompts (data exchange). Tests
// replace it to see the text without a window.
using MessageBoxHandler = std::function<int(const CString& text, const CString& caption, UINT type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK);
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK);
// The one message box: button sets, default button and icon from the MB_ type;
// returns the IDOK ... IDNO of the button chosen.
int ShowMessageBox(const CString& text, const CString& caption, UINT type, CWnd* owner = nullptr);

// The exclamation, information ... sound of a refusal.
BOOL MessageBeep(UINT type);

// String resources by identifier (the program registers its string table).
void RegisterString(UINT id, LPCTSTR text);
CString LoadStringResource(UINT id);

}  // namespace mfc
