// Window-system value types, message numbers and style bits of the window layer.
// The numbers are those the system's code compares against and stores.
#pragma once

#include <win32/base.h>

#include <cstdint>

namespace mfc {

using namespace win32;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using COLORREF = DWORD;
using LPCTSTR = const char*;
using SHORT = int16_t;
using HCURSOR = void*;

// Only declared here, so that HWND and HMENU are distinct pointer types and the compiler rejects
// one passed for the other. The void* handles below have no such check: they convert to each other
// silently.
struct HWND__;
using HWND = HWND__*;
struct HMENU__;
using HMENU = HMENU__*;
using HICON = void*;
using HBITMAP = void*;
using HGDIOBJ = void*;
using HFONT = void*;
using HRGN = void*;
using HBRUSH = void*;
using HPEN = void*;
using HDC = void*;
using HINSTANCE = void*;

// Red sits in the lowest byte and blue in the third: RGB(255, 128, 0) is 0x0080FF. Each part is
// masked to eight bits, so 256 wraps to 0 instead of spilling into the next colour.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The three getters undo RGB: for 0x0080FF they return 255, 128 and 0. Bits above the third byte
// are ignored.
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31 only; on a 64-bit build the upper half of the value is dropped.
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// The cast to int16_t restores the sign, which positions left of or above the origin need: a low
// word of 0xFFF6 gives -10, where LOWORD would give 65526.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
// Packs two 16-bit halves that GET_X_LPARAM and GET_Y_LPARAM take apart: MAKELPARAM(-10, 20) is
// 0x0014FFF6. Going through uint32_t keeps the upper half of a 64-bit LPARAM zero; otherwise a
// negative hi would be sign-extended into it.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// Computes a * b / c with a 64-bit product, so the multiplication cannot overflow int. A zero
// divisor returns -1, which looks the same as a genuine result of -1. Example: MulDiv(10, 120, 96)
// is (1200 + 48) / 96 = 13, for an exact 12.5.
inline int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  // Integer division truncates toward zero, so half the divisor is added on the side of the
  // product's sign: 7 / 2 gives 8 / 2 = 4, and -7 / 2 gives -8 / 2 = -4.
  long long q = (p >= 0 ? p + c / 2 : p - c / 2) / c;  // rounds half away from zero
  return static_cast<int>(q);
}

struct POINT { LONG x = 0, y = 0; };
struct SIZE { LONG cx = 0, cy = 0; };
struct RECT { LONG left = 0, top = 0, right = 0, bottom = 0; };

class CPoint : public POINT {
 public:
  CPoint() = default;
  CPoint(int px, int py) { x = px; y = py; }
  CPoint(POINT p) : POINT(p) {}
  // Unpacks a mouse message's position with its signs. It is explicit so that a plain integer
  // never turns into a point unnoticed.
  explicit CPoint(LPARAM l) { x = GET_X_LPARAM(l); y = GET_Y_LPARAM(l); }
  void Offset(int dx, int dy) { x += dx; y += dy; }
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  CPoint operator-(const CPoint& o) const { return {int(x - o.x), int(y - o.y)}; }
};

class CSize : public SIZE {
 public:
  CSize() = default;
  CSize(int w, int h) { cx = w; cy = h; }
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

// Right and bottom lie just outside the rectangle: (0, 0, 10, 10) is 10 wide and covers x from 0
// to 9. Nothing here reorders the edges, so Width and Height are negative when they are reversed.
class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) : RECT(r) {}
  CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return {Width(), Height()}; }
  CPoint TopLeft() const { return {int(left), int(top)}; }
  CPoint BottomRight() const { return {int(right), int(bottom)}; }
  // The halves are truncated toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return {int((left + right) / 2), int((top + bottom) / 2)}; }
  // Reversed edges count as empty too. IsRectNull is stricter and wants all four edges zero: (5,
  // 5, 5, 5) is empty but not null.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
  // on the border between two adjoining rectangles hits just one of them. An empty rectangle
  // contains no point.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  // Moves the top left corner to the given position and keeps the size.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  // Each side moves, so the width shrinks by twice dx: 10 wide deflated by 2 leaves 6. There is no
  // clamping; deflated by 6 it becomes -2, which IsRectEmpty reports as empty.
  void DeflateRect(int dx, int dy) { left += dx; right -= dx; top += dy; bottom -= dy; }
  void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  // Lets a CRect be passed directly where a RECT* is expected, as in GetWindowRect(rc). The
  // pointer is to this object, so what the callee writes lands here.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
};

// One message as PreTranslateMessage receives it. CWnd also keeps one as the message being
// processed, from which Default() works.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// Travels by pointer in the lParam of WM_GETMINMAXINFO, so a handler answers by changing the
// fields in place.
struct MINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

struct WINDOWPOS {
  HWND hwnd = nullptr, hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos = nullptr;
};

// The common head of WM_NOTIFY data, passed by pointer in lParam. By Win32 convention, a
// notification with more to say puts this struct first in a larger one, and the handler casts the
// pointer according to code.
struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};

// Messages.
enum : UINT {
  // The list is not in numeric order, and some names share a number: WM_KEYFIRST equals WM_KEYDOWN
  // and WM_MOUSEFIRST equals WM_MOUSEMOVE, so one switch cannot have both as cases.
  WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
  WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010, WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020,
  WM_GETMINMAXINFO = 0x0024, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C,
  WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_WINDOWPOSCHANGED = 0x0047,
  WM_NOTIFY = 0x004E, WM_GETICON = 0x007F, WM_SETICON = 0x0080, WM_NCCREATE = 0x0081,
  WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
  WM_NCACTIVATE = 0x0086, WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4,
  WM_NCRBUTTONUP = 0x00A5, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
  WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117,
  WM_UNINITMENUPOPUP = 0x0125, WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MOUSEWHEEL = 0x020A,
  WM_NCMOUSEHOVER = 0x02A0, WM_NCMOUSELEAVE = 0x02A2, WM_MOUSELEAVE = 0x02A3,
  WM_USER = 0x0400, WM_APP = 0x8000,
  WM_CONTEXTMENU = 0x007B, WM_GETDLGCODE = 0x0087, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106, WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133,
  WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136,
  WM_CTLCOLORSCROLLBAR = 0x0137, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEHWHEEL = 0x020E,
  WM_KEYFIRST = 0x0100, WM_KEYLAST = 0x0109, WM_MOUSEFIRST = 0x0200, WM_MOUSELAST = 0x020E,
  WM_NOTIFYFORMAT = 0x0055, WM_HELP = 0x0053, WM_DEVICECHANGE = 0x0219, WM_COPYDATA = 0x004A,
  WM_CANCELMODE = 0x001F, WM_CAPTURECHANGED = 0x0215, WM_QUERYENDSESSION = 0x0011,
  WM_ENTERIDLE = 0x0121, WM_PARENTNOTIFY = 0x0210, WM_SETREDRAW = 0x000B,
  WM_GETTEXTLENGTH = 0x000E, WM_NEXTDLGCTL = 0x0028, WM_DROPFILES = 0x0233,
  WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302,
  // The base comes to 0x2000, so a reflected WM_COMMAND (0x0111) arrives as 0x2111 and cannot be
  // confused with the original sent to the parent.
  OCM__BASE = WM_USER + 0x1C00,  // reflected messages: OCM__BASE + the original
};

// Mouse and key state flags in a mouse message's wParam.
inline constexpr UINT
  MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10,
  MK_XBUTTON1 = 0x20, MK_XBUTTON2 = 0x40;
// One notch of the wheel. Fine-grained devices may report less at a time, so handlers should add
// deltas up rather than count messages.
inline constexpr int WHEEL_DELTA = 120;
// The result must be signed: a high word of 0xFF88 means -120, one notch back toward the user.
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// WM_GETDLGCODE answers.
enum : UINT {
  // Flags to be combined with OR. DLGC_WANTALLKEYS and DLGC_WANTMESSAGE are two names for the same
  // bit.
  DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4, DLGC_WANTMESSAGE = 0x4,
  DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20,
  DLGC_RADIOBUTTON = 0x40, DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000,
};

// Hit-test codes.
enum : LRESULT {
  // The signed underlying type holds the two negative codes. The sizing edges and corners run from
  // HTLEFT (10) to HTBOTTOMRIGHT (17) without a gap, so a range test finds them.
  HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2,
  HTSYSMENU = 3, HTMENU = 5, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11,
  HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16,
  HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20,
};

// System commands.
inline constexpr UINT
  SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
  SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;

// WM_SIZE types, WM_GETICON kinds, WM_ACTIVATE states.
enum : UINT { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2, SIZE_MAXSHOW = 3, SIZE_MAXHIDE = 4 };
enum : UINT { ICON_SMALL = 0, ICON_BIG = 1 };
enum : UINT { WA_INACTIVE = 0, WA_ACTIVE = 1 };

// Window styles. Flags that combine with another family's or with plain numbers
// are constants, not enumerators: C++20 deprecates mixing enumerations.
inline constexpr DWORD
  WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
  WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
  DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_FIXEDSYS = 0x0008, DS_CENTER = 0x0800;

// Control styles.
enum : DWORD {
  // The button kinds are values in the low four bits, not flags: mask with BS_TYPEMASK and
  // compare. BS_AUTORADIOBUTTON (0x9) has the bit of BS_DEFPUSHBUTTON (0x1) set, so a plain bit
  // test would take it for one.
  BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
  BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
  BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF,
  // The families reuse the same bits, so a style means something only together with the control's
  // class: 0x4 is ES_MULTILINE for an edit and LVS_SINGLESEL for a list view.
  ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_PASSWORD = 0x20,
  ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000,
  SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_BITMAP = 0xE, SS_CENTERIMAGE = 0x200,
  SS_NOTIFY = 0x100,
  // CBS_DROPDOWNLIST contains the bit of CBS_DROPDOWN; to tell them apart, compare both low bits.
  CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_SORT = 0x100,
  LBS_NOTIFY = 0x1, LBS_SORT = 0x2,
  UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
  UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20, UDS_HORZ = 0x40, UDS_NOTHOUSANDS = 0x80,
  TBS_HORZ = 0x0, TBS_VERT = 0x2, TBS_NOTICKS = 0x10,
  PBS_SMOOTH = 0x1,
  LVS_REPORT = 0x1, LVS_SINGLESEL = 0x4, LVS_SHOWSELALWAYS = 0x8,
};

// Control notifications.
enum : UINT {
  // Codes are unique only within one control class: 5 is both BN_DOUBLECLICKED and CBN_EDITCHANGE,
  // so the control's identifier has to settle which is meant. BN_CLICKED is 0 like CN_COMMAND, so
  // ON_BN_CLICKED and ON_COMMAND make equal map entries.
  BN_CLICKED = 0, EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300,
  CBN_SELCHANGE = 1, CBN_EDITCHANGE = 5, LBN_SELCHANGE = 1, LBN_DBLCLK = 2, STN_CLICKED = 0,
  BN_DOUBLECLICKED = 5, CBN_DROPDOWN = 7, CBN_KILLFOCUS = 4, CBN_SETFOCUS = 3, EN_UPDATE = 0x400,
  CBN_CLOSEUP = 8,
};
// The kinds follow the order of the WM_CTLCOLOR messages, so kind = message - WM_CTLCOLORMSGBOX:
// for WM_CTLCOLORSTATIC, 0x0138 - 0x0132 = 6.
enum : UINT {
  CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3, CTLCOLOR_DLG = 4,
  CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6,
};
// Negative numbers cast to UINT, the type of NMHDR::code, so comparisons need no cast: NM_CLICK is
// 0xFFFFFFFE.
inline constexpr UINT
  NM_CLICK = static_cast<UINT>(-2), NM_DBLCLK = static_cast<UINT>(-3),
  NM_RCLICK = static_cast<UINT>(-5), LVN_ITEMCHANGED = static_cast<UINT>(-101),
  TCN_SELCHANGE = static_cast<UINT>(-551), UDN_DELTAPOS = static_cast<UINT>(-722);
enum : UINT {
  // Horizontal bars use the same codes, with up meaning left and down meaning right.
  SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
};

// Show commands, SetWindowPos flags.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };
// The SWP_NO flags switch parts of the call off: SWP_NOSIZE | SWP_NOZORDER uses only the position,
// and cx, cy and the order argument are ignored.
enum : UINT {
  SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8,
  SWP_NOACTIVATE = 0x10, SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80,
};
// Extended window styles.
enum : DWORD { WS_EX_TOPMOST = 0x00000008 };

// Control messages the layer sends itself.
enum : UINT { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, STM_SETIMAGE = 0x0172, IMAGE_BITMAP = 0 };

// Dialog results and message-box styles.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// Button sets are values in the low four bits and icons are values under MB_ICONMASK, so mask
// before comparing: MB_ICONWARNING (0x30) contains the bits of both MB_ICONERROR (0x10) and
// MB_ICONQUESTION (0x20).
enum : UINT {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
  MB_TOPMOST = 0x40000, MB_SETFOREGROUND = 0x10000, MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
  MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
  MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0,
};

// Virtual keys (letters and digits are their upper-case ASCII codes).
enum : UINT {
  // Function and numpad keys are consecutive, so key Fn is VK_F1 + n - 1 (F24 is 0x70 + 23 = 0x87)
  // and a numpad digit is VK_NUMPAD0 plus the digit.
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
  VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
  VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
  VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
  VK_DOWN = 0x28, VK_SELECT = 0x29, VK_PRINT = 0x2A, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D,
  VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71,
  VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77,
  VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_F24 = 0x87, VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
  VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};
// The state of a key now (bit 15 set while down), from the event being handled.
SHORT GetKeyState(int vk);
// SHORT is signed, so a result with bit 15 set is negative and a test for less than zero finds a
// key that is down.
SHORT GetAsyncKeyState(int vk);

// GetDeviceCaps indices, GetSysColor indices, system metrics.
enum : int { HORZRES = 8, VERTRES = 10, LOGPIXELSX = 88, LOGPIXELSY = 90 };
// COLOR_BTNFACE and COLOR_3DFACE are the same index.
enum : int { COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_MENU = 4, COLOR_MENUTEXT = 7, COLOR_BTNFACE = 15, COLOR_GRAYTEXT = 17, COLOR_HIGHLIGHT = 13,
             COLOR_HIGHLIGHTTEXT = 14, COLOR_3DFACE = 15, COLOR_3DSHADOW = 16, COLOR_3DHILIGHT = 20, COLOR_HOTLIGHT = 26 };
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20, SM_CXFRAME = 32, SM_CYFRAME = 33 };

}  // namespace mfc
