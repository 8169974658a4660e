// Qt's input events in the window system's terms: virtual-key codes, key and
// button flags, and the messages one event stands for.
#include "host.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <unordered_map>

namespace mfc {

namespace {

// Qt keys that are not their own ASCII code. Shifted punctuation maps to the
// key it sits on, as the virtual-key code names the key, not the character.
const std::unordered_map<int, UINT>& KeyTable() {
  // Built once, at the first call; the lambda lets the function keys be added by a loop before the
  // table becomes const.
  static const std::unordered_map<int, UINT> table = [] {
    std::unordered_map<int, UINT> t = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
        {Qt::Key_Clear, VK_CLEAR}, {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
        {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
        {Qt::Key_Pause, VK_PAUSE}, {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
        {Qt::Key_Select, VK_SELECT}, {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP}, {Qt::Key_Meta, VK_LWIN},
        {Qt::Key_Menu, VK_APPS}, {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
        {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1}, {Qt::Key_Equal, VK_OEM_PLUS},
        {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Less, VK_OEM_COMMA},
        {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS},
        {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
        {Qt::Key_Slash, VK_OEM_2}, {Qt::Key_Question, VK_OEM_2}, {Qt::Key_QuoteLeft, VK_OEM_3},
        {Qt::Key_AsciiTilde, VK_OEM_3}, {Qt::Key_BracketLeft, VK_OEM_4},
        {Qt::Key_BraceLeft, VK_OEM_4}, {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},
        {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6},
        {Qt::Key_Apostrophe, VK_OEM_7}, {Qt::Key_QuoteDbl, VK_OEM_7},
        {Qt::Key_Exclam, '1'}, {Qt::Key_At, '2'}, {Qt::Key_NumberSign, '3'},
        {Qt::Key_Dollar, '4'}, {Qt::Key_Percent, '5'}, {Qt::Key_AsciiCircum, '6'},
        {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'}, {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'}};
    // Both sides number F1 to F24 without gaps, so F5 becomes VK_F1 + 4.
    for (int i = 0; i < 24; ++i) t[Qt::Key_F1 + i] = VK_F1 + static_cast<UINT>(i);
    return t;
  }();
  return table;
}

// Keys whose lParam carries the extended-key bit.
bool IsExtended(UINT vk) {
  // VK_PRIOR to VK_DOWN is one unbroken run of codes: page up, page down, end, home and the four
  // arrows.
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE ||
         vk == VK_NUMLOCK || vk == VK_LWIN || vk == VK_APPS;
}

// Holds the widget without owning it: the QPointer turns null when the widget is deleted, so
// SetCursor cannot reach a dead one.
QPointer<QWidget>& CursorTarget() {
  static QPointer<QWidget> target;
  return target;
}
}  // namespace

UINT VirtualKeyOf(int key, Qt::KeyboardModifiers mods) {
  // The keypad is tried first because its digits and operators have codes of their own: 5 gives
  // VK_NUMPAD5 here and plain '5' on the main keys. Keypad keys without a case, such as Enter or
  // the arrows, go on to the common table.
  if (mods & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
      case Qt::Key_Slash: return VK_DIVIDE;
      default: break;
    }
  }
  // For digits and capital letters Qt's key and the virtual-key code are both the ASCII code:
  // Key_A is 0x41 on either side.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return static_cast<UINT>(key);
  auto it = KeyTable().find(key);
  // 0 stands for a key without a virtual-key code; InputMessages then relies on the key's text
  // alone.
  return it == KeyTable().end() ? 0 : it->second;
}

// Only Shift and Control have a flag among the modifiers; Alt is not passed on in these messages.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (buttons & Qt::XButton1) f |= MK_XBUTTON1;
  if (buttons & Qt::XButton2) f |= MK_XBUTTON2;
  if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
  if (mods & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

// Only translates, and sends nothing. Both entries of out are reset first with the window's
// handle, and the entries past the returned number are not to be used.
int InputMessages(QEvent* e, const QWidget* w, MSG out[2]) {
  HWND h = HwndOfWidget(w);
  for (int i = 0; i < 2; ++i) out[i] = MSG{h, 0, 0, 0, 0, {}};
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      bool down = e->type() == QEvent::KeyPress;
      bool alt = k->modifiers() & Qt::AltModifier;
      UINT vk = VirtualKeyOf(k->key(), k->modifiers());
      // A key with neither a code nor a text has nothing to tell the window.
      if (vk == 0 && k->text().isEmpty()) return 0;
      // lParam: repeat count, extended-key bit, previous state (bit 30), transition (bit 31).
      uint32_t lp = 1u | (IsExtended(vk) ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u);
      // A release reports the key as down before and now going up, bits 30 and 31; a repeated
      // press sets bit 30 alone. For the A key without Alt that makes 1 at the first press,
      // 0x40000001 while held and 0xC0000001 at release.
      if (!down) lp |= 0xC0000000u;
      else if (k->isAutoRepeat()) lp |= 1u << 30;
      out[0].message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
      out[0].wParam = vk;
      out[0].lParam = static_cast<LPARAM>(lp);
      // Without a code the key message is not counted and the character takes its place in out[0]:
      // a key typing "é" that has no table entry gives WM_CHAR alone at the press and nothing at
      // the release.
      int n = vk ? 1 : 0;
      // Characters come from presses, repeated ones included, never from releases. The character
      // message carries the same lParam as its key message.
      if (down && !k->text().isEmpty()) {
        out[n] = MSG{h, alt ? WM_SYSCHAR : WM_CHAR, k->text()[0].unicode(), static_cast<LPARAM>(lp), 0, {}};
        ++n;
      }
      return n;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      static const UINT rows[][3] = {  // press, release, double click
          {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
          {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
          {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
      // A move also ends up with column 2, but the table is not read for it: the next message
      // choice tests for MouseMove first.
      int col = e->type() == QEvent::MouseButtonPress ? 0 : e->type() == QEvent::MouseButtonRelease ? 1 : 2;
      int row = m->button() == Qt::RightButton ? 1 : m->button() == Qt::MiddleButton ? 2 : 0;
      out[0].message = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE : rows[row][col];
      out[0].wParam = MouseKeyFlags(m->buttons(), m->modifiers());
      // In the window's client coordinates: a scroll area's viewport lies
      // inside the control's client (below a list's header).
      QPoint p = m->pos();
      // The event's position counts from w's own corner. If w lies 20 pixels below the client's
      // top, a click at (5, 10) in w becomes (5, 30).
      if (h && h->client && w != h->client && h->client->isAncestorOf(w)) p = w->mapTo(h->client, p);
      // Each coordinate is packed into 16 bits, so one left of or above the client, being
      // negative, has to be read back as a signed short. pt holds the same point in screen
      // coordinates.
      out[0].lParam = MAKELPARAM(p.x(), p.y());
      out[0].pt = {m->globalPos().x(), m->globalPos().y()};
      return 1;
    }
    case QEvent::Wheel: {
      auto* wh = static_cast<QWheelEvent*>(e);
      QPoint d = wh->angleDelta();
      // Only a purely sideways turn becomes WM_MOUSEHWHEEL; when both axes move, the vertical part
      // is the one reported.
      bool horizontal = d.y() == 0 && d.x() != 0;
      QPoint g = wh->globalPosition().toPoint();
      out[0].message = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
      // The high word takes the angle unscaled, as Qt and the window system both count 120 for one
      // notch of a common wheel.
      out[0].wParam = MAKEWPARAM(static_cast<int>(MouseKeyFlags(wh->buttons(), wh->modifiers())), horizontal ? d.x() : d.y());
      // Unlike the button and move messages, a wheel message carries screen coordinates in lParam.
      out[0].lParam = MAKELPARAM(g.x(), g.y());
      out[0].pt = {g.x(), g.y()};
      return 1;
    }
    case QEvent::ContextMenu: {
      auto* c = static_cast<QContextMenuEvent*>(e);
      // A menu asked for by keyboard comes with the position -1, -1.
      bool keyboard = c->reason() == QContextMenuEvent::Keyboard;
      out[0].message = WM_CONTEXTMENU;
      out[0].wParam = reinterpret_cast<WPARAM>(h);
      out[0].lParam = keyboard ? MAKELPARAM(-1, -1) : MAKELPARAM(c->globalPos().x(), c->globalPos().y());
      return 1;
    }
    default:
      return 0;
  }
}

// Knows the modifiers and three mouse buttons; any other key reads as up. The left and right codes
// of Shift and Control both answer for either key, since Qt's modifier flags do not tell the sides
// apart.
SHORT GetKeyState(int vk) {
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  bool down = false;
  switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    default: break;
  }
  // The high bit marks a key held down and makes the SHORT negative, so callers can test either
  // the bit or the sign.
  return down ? static_cast<SHORT>(0x8000) : 0;
}
SHORT GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// A null widget leaves SetCursor with nothing to change; it then only remembers the handle.
void SetCursorTarget(QWidget* w) { CursorTarget() = w; }

HCURSOR LoadCursor(void*, UINT_PTR id) {
  // Standard cursors by their numbers; a handle is the Qt shape plus one.
  static const std::pair<UINT_PTR, Qt::CursorShape> shapes[] = {
      {IDC_ARROW, Qt::ArrowCursor}, {IDC_IBEAM, Qt::IBeamCursor}, {IDC_WAIT, Qt::WaitCursor},
      {IDC_CROSS, Qt::CrossCursor}, {IDC_UPARROW, Qt::UpArrowCursor}, {IDC_SIZENWSE, Qt::SizeFDiagCursor},
      {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor}, {IDC_SIZENS, Qt::SizeVerCursor},
      {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_NO, Qt::ForbiddenCursor}, {IDC_HAND, Qt::PointingHandCursor},
      {IDC_APPSTARTING, Qt::BusyCursor}, {IDC_HELP, Qt::WhatsThisCursor}};
  // The added one keeps the arrow, whose Qt shape is 0, from becoming a null handle: IDC_ARROW
  // gives 1. An id that is not in the list gives null.
  for (auto& [code, shape] : shapes)
    if (code == id) return reinterpret_cast<HCURSOR>(static_cast<intptr_t>(shape) + 1);
  return nullptr;
}

// Returns the handle set before, at first the arrow's, so that a caller can put it back. A null
// cursor hides the pointer over the target. Other handles are turned back into a Qt shape by
// taking one off, so they must be LoadCursor's.
HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = LoadCursor(nullptr, IDC_ARROW);
  HCURSOR old = current;
  current = cursor;
  if (QWidget* w = CursorTarget().data()) {
    if (cursor) w->setCursor(static_cast<Qt::CursorShape>(reinterpret_cast<intptr_t>(cursor) - 1));
    else w->setCursor(Qt::BlankCursor);
  }
  return old;
}

BOOL GetCursorPos(POINT* p) {
  // The position is on the screen, not relative to a window; callers convert it to client
  // coordinates themselves.
  QPoint q = QCursor::pos();
  *p = {q.x(), q.y()};
  return TRUE;
}

}  // namespace mfc
