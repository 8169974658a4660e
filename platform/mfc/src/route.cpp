// Controls with message maps of their own: Qt's events of a control become
// messages to the object bound to it, and what the handlers leave to Default()
// goes to the native widget. Plain controls ask their parent for colours.
#include <mfc/controls.h>
#include <mfc/menu.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <mutex>
#include <cstdio>
#include <map>
#include <set>

#include "host.h"

namespace mfc {

namespace {

// The colour query a control's paint asks its parent, by kind.
UINT ColourQueryOf(HWND h) {
  switch (*h->kind) {
    case ControlKind::Static: return WM_CTLCOLORSTATIC;
    case ControlKind::Edit: return (h->style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    case ControlKind::ListBox: return WM_CTLCOLORLISTBOX;
    case ControlKind::Button: {
      DWORD type = h->style & BS_TYPEMASK;
      // Check boxes, radio buttons and group boxes are drawn like statics.
      return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
    }
    default: return 0;
  }
}

// Asks the parent for the control's colours and paints its background; the
// native paint that follows draws the text in the chosen colour.
void ApplyColourQuery(HWND h, QPaintEvent* e) {
  UINT query = ColourQueryOf(h);
  if (!query || !IsLiveWindow(h->parent) || !h->parent->wnd) return;
  QWidget* w = h->client;
  QPalette base = w->property("mfc.basePalette").isValid() ? w->property("mfc.basePalette").value<QPalette>() : w->palette();
  CDC dc;
  QColor text = base.color(QPalette::WindowText);
  dc.SetTextColor(RGB(text.red(), text.green(), text.blue()));
  LRESULT r = h->parent->wnd->SendMessage(query, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(h));
  if (!IsLiveWindow(h)) return;
  COLORREF fill = 0;
  bool hollow = true;
  // The text colour set on the DC holds whether or not the handler chose a brush.
  const bool brush = r && BrushColour(reinterpret_cast<HBRUSH>(r), &fill, &hollow);
  if (!brush && dc.GetTextColor() == RGB(text.red(), text.green(), text.blue())) {
    if (w->property("mfc.basePalette").isValid()) {
      w->setPalette(base);
      w->setProperty("mfc.basePalette", QVariant());
    }
    return;
  }
  if (!w->property("mfc.basePalette").isValid()) w->setProperty("mfc.basePalette", base);
  QPalette pal = base;
  COLORREF tc = dc.GetTextColor();
  QColor qtext(GetRValue(tc), GetGValue(tc), GetBValue(tc));
  pal.setColor(QPalette::WindowText, qtext);
  pal.setColor(QPalette::Text, qtext);
  pal.setColor(QPalette::ButtonText, qtext);
  if (!hollow) {
    QColor bg(GetRValue(fill), GetGValue(fill), GetBValue(fill));
    pal.setColor(QPalette::Window, bg);
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Button, bg);
    QPainter p(w);
    p.fillRect(e->rect(), bg);
  }
  if (pal != w->palette()) w->setPalette(pal);
}

// Sends one message standing for a Qt event; Default() may hand the event on.
void Dispatch(HWND h, QWidget* target, QEvent* e, UINT native, const MSG& m) {
  QWidget* savedTarget = h->nativeTarget;
  h->nativeTarget = target;
  QEvent* savedEvent = h->nativeEvent;
  UINT savedMessage = h->nativeMessage;
  bool savedDone = h->nativeDone;
  h->nativeEvent = e;
  h->nativeMessage = native;
  h->nativeDone = false;
  h->wnd->SendMessage(m.message, m.wParam, m.lParam);
  if (!IsLiveWindow(h)) return;
  h->nativeTarget = savedTarget;
  h->nativeEvent = savedEvent;
  h->nativeMessage = savedMessage;
  h->nativeDone = savedDone;
}
}  // namespace

LRESULT NativeDefault(HWND h, UINT message) {
  h->nativeDone = true;
  QWidget* w = h->nativeTarget ? h->nativeTarget : h->client.data();
  if (!w) return 0;
  QEvent* e = h->nativeEvent;
  bool wasPainting = h->painting;
  h->painting = false;
  // The widget's own handler, past the event filter that routed the event here;
  // a scroll area's viewport is handled by the scroll area.
  bool handled = false;
  auto* area = qobject_cast<QAbstractScrollArea*>(h->client.data());
  if (area && w == area->viewport()) {
    struct Access : QAbstractScrollArea {
      using QAbstractScrollArea::viewportEvent;
    };
    bool (QAbstractScrollArea::*viewportEvent)(QEvent*) = &Access::viewportEvent;
    handled = (area->*viewportEvent)(e);
  } else {
    handled = static_cast<QObject*>(w)->event(e);
  }
  if (IsLiveWindow(h)) h->painting = wasPainting;
  return message == WM_SETCURSOR ? FALSE : handled ? 0 : 1;
}

QWidget* EventWidgetOf(HWND h, QObject* watched) {
  QWidget* c = h->client;
  if (!c || !watched->isWidgetType()) return nullptr;
  if (watched == c) return c;
  auto* area = qobject_cast<QAbstractScrollArea*>(c);
  return area && watched == area->viewport() ? area->viewport() : nullptr;
}

namespace {
// Owner-drawn buttons and statics: the parent draws them (WM_DRAWITEM).
bool IsOwnerDrawn(HWND h) {
  if (*h->kind == ControlKind::Button) return (h->style & BS_TYPEMASK) == BS_OWNERDRAW;
  if (*h->kind == ControlKind::Static) return (h->style & 0x1F) == 0xD;  // SS_OWNERDRAW
  return false;
}

void DrawOwnerDrawn(HWND h) {
  QWidget* w = h->client;
  WidgetDC dc(w);
  DRAWITEMSTRUCT dis;
  dis.CtlType = *h->kind == ControlKind::Button ? ODT_BUTTON : 5;  // ODT_STATIC
  dis.CtlID = h->id;
  dis.itemAction = ODA_DRAWENTIRE;
  auto* b = qobject_cast<QAbstractButton*>(w);
  dis.itemState = (b && b->isDown() ? ODS_SELECTED : 0) | (w->hasFocus() ? ODS_FOCUS : 0) |
                  (!w->isEnabled() ? ODS_DISABLED : 0) | (b && b->isChecked() ? ODS_CHECKED : 0);
  dis.hwndItem = h;
  dis.hDC = &dc;
  dis.rcItem = CRect(0, 0, w->width(), w->height());
  if (IsLiveWindow(h->parent) && h->parent->wnd) h->parent->wnd->SendMessage(WM_DRAWITEM, h->id, reinterpret_cast<LPARAM>(&dis));
}
}  // namespace

bool RouteControlEvent(HWND h, QWidget* target, QEvent* e) {
  if (e->type() == QEvent::Paint && target == h->client && IsOwnerDrawn(h) &&
      !(h->routed && h->wnd && FindMessage(h->wnd, WM_PAINT))) {
    DrawOwnerDrawn(h);
    return true;
  }
  if (e->type() == QEvent::Paint && !h->routed) {
    if (target == h->client) ApplyColourQuery(h, static_cast<QPaintEvent*>(e));
    return false;
  }
  if (!h->routed || !h->wnd) return false;
  switch (e->type()) {
    case QEvent::Paint: {
      if (target != h->client)
        return false;  // a scroll area's viewport paints as the control draws it
      ApplyColourQuery(h, static_cast<QPaintEvent*>(e));
      if (!IsLiveWindow(h)) return true;
      QRect r = static_cast<QPaintEvent*>(e)->rect();
      h->paintRect = CRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
      h->painting = true;
      {
        WidgetDC erase(h->client);
        MSG m{h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(&erase)), 0, 0, {}};
        Dispatch(h, target, e, 0, m);  // native widgets erase as they paint
      }
      if (IsLiveWindow(h)) Dispatch(h, target, e, WM_PAINT, MSG{h, WM_PAINT, 0, 0, 0, {}});
      if (IsLiveWindow(h)) h->painting = false;
      return true;
    }
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::MouseMove:
    case QEvent::Wheel: case QEvent::ContextMenu: {
      MSG msgs[2];
      int n = InputMessages(e, target, msgs);
      if (n == 0) return false;
      bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonDblClick;
      if (mouse) {
        SetCursorTarget(target);
        MSG sc{h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, static_cast<int>(msgs[0].message)), 0, {}};
        Dispatch(h, target, e, 0, sc);
        if (!IsLiveWindow(h)) return true;
      }
      for (int i = 0; i < n && IsLiveWindow(h) && h->wnd; ++i) {
        // A key with text reaches the native widget through WM_CHAR's default.
        UINT native = (n == 2 && i == 0) ? 0 : msgs[i].message;
        Dispatch(h, target, e, native, msgs[i]);
      }
      return true;
    }
    default:
      return false;
  }
}

// ---- window classes -----------------------------------------------------------------

namespace {
std::mutex& ClassLock() { static std::mutex m; return m; }
// What a registered class gives its windows: its class style and the
// colour of its background brush (the brush's colour when it was registered).
struct WindowClass {
  UINT style = 0;
  std::optional<COLORREF> background;
};
std::map<std::string, WindowClass>& Classes() { static auto* c = new std::map<std::string, WindowClass>; return *c; }

std::optional<COLORREF> SolidColourOf(HBRUSH brush) {
  COLORREF colour = 0;
  bool hollow = false;
  if (!brush || !BrushColour(brush, &colour, &hollow) || hollow) return std::nullopt;
  return colour;
}
}  // namespace

CString ClassNameOf(ControlKind kind) {
  static const std::pair<ControlKind, const char*> names[] = {
      {ControlKind::Button, "Button"}, {ControlKind::Edit, "Edit"}, {ControlKind::Static, "Static"},
      {ControlKind::ComboBox, "ComboBox"}, {ControlKind::ListBox, "ListBox"},
      {ControlKind::Spin, "msctls_updown32"}, {ControlKind::Slider, "msctls_trackbar32"},
      {ControlKind::Progress, "msctls_progress32"}, {ControlKind::ListView, "SysListView32"},
      {ControlKind::Tab, "SysTabControl32"}, {ControlKind::Header, "SysHeader32"},
      {ControlKind::ScrollBar, "ScrollBar"}};
  for (auto& [k, n] : names) if (k == kind) return n;
  return "";
}

std::optional<ControlKind> ControlKindOfClass(const CString& name) {
  for (int k = 0; k <= static_cast<int>(ControlKind::ScrollBar); ++k) {
    auto kind = static_cast<ControlKind>(k);
    if (kind != ControlKind::Custom && ClassNameOf(kind).CompareNoCase(name) == 0) return kind;
  }
  return std::nullopt;
}

BOOL RegisterWindowClass(LPCTSTR name) {
  if (!name || !*name) return FALSE;
  std::lock_guard g(ClassLock());
  Classes().try_emplace(name);
  return TRUE;
}
BOOL AfxRegisterClass(WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return FALSE;
  std::lock_guard g(ClassLock());
  Classes()[wc->lpszClassName] = {wc->style, SolidColourOf(wc->hbrBackground)};
  return TRUE;
}
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  // One class for each set of attributes, named by them.
  const std::optional<COLORREF> colour = SolidColourOf(background);
  char name[96];
  std::snprintf(name, sizeof name, "Afx:%x:%p:%lx:%p", classStyle, static_cast<void*>(cursor),
                colour ? static_cast<unsigned long>(*colour) : 0xFFFFFFFFul, static_cast<void*>(icon));
  std::lock_guard g(ClassLock());
  auto it = Classes().try_emplace(name).first;
  it->second = {classStyle, colour};
  return it->first.c_str();
}
std::optional<COLORREF> ClassBackground(const CString& className) {
  if (className.IsEmpty()) return std::nullopt;
  std::lock_guard g(ClassLock());
  auto it = Classes().find(std::string(className));
  return it == Classes().end() ? std::nullopt : it->second.background;
}
BOOL IsWindowClassRegistered(LPCTSTR name) {
  if (!name) return FALSE;
  if (ControlKindOfClass(name)) return TRUE;
  std::lock_guard g(ClassLock());
  return Classes().count(name) > 0;
}
BOOL GetClassInfo(void*, LPCTSTR name, WNDCLASS* wc) {
  if (!IsWindowClassRegistered(name)) return FALSE;
  if (wc) { *wc = WNDCLASS{}; wc->lpszClassName = name; }
  return TRUE;
}

int CWnd::GetClassName(CString& name) const {
  name = GetClassNameString();
  return name.GetLength();
}
CString CWnd::GetClassNameString() const {
  if (!m_hWnd) return {};
  return m_hWnd->className.IsEmpty() ? CString("Vorn.Wnd") : m_hWnd->className;
}

}  // namespace mfc
