// Inside of the window layer: what a window handle holds and the Qt objects
// that turn Qt's events into messages. Not part of the layer's interface.
#pragma once

#include <mfc/dialog.h>
#include <mfc/wnd.h>

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

namespace mfc {

class Receiver;

// A window: the C++ object bound to it, the Qt widgets that show it and the
// state the messages need. A top-level window has a frame widget (the whole
// window, non-client area painted from `surface`) with a client widget inside;
// a child window has one widget for both.
struct HostWindow {
  CWnd* wnd = nullptr;
  std::unique_ptr<CWnd> generic;  // object of a control made without a C++ object
  QPointer<QWidget> frame;
  QPointer<QWidget> client;
  std::unique_ptr<Receiver> receiver;
  std::optional<ControlKind> kind;  // a control; empty for our own windows
  bool topLevel = false;
  DWORD style = 0, exStyle = 0;
  UINT id = 0;
  HWND parent = nullptr;
  CRect rect;        // screen coordinates (top-level) or parent client coordinates
  CRect clientRect;  // relative to the window's top-left
  QImage surface;    // the window's pixels outside the client widget
  bool zoomed = false, iconic = false;
  CRect restoreRect;
  std::map<int, UINT_PTR> timers;  // Qt timer id -> window timer id
  HICON icons[2] = {nullptr, nullptr};
  CFont* font = nullptr;
  CString text;
  int dragHit = 0;  // HTCAPTION or a border while the layer moves/sizes the window itself
  QPoint dragStart;
  CRect dragRect;
  bool ncHover = false;
  bool painting = false;   // inside the client's WM_PAINT
  bool nccalcValid = false;  // first WM_NCCALCSIZE asks for no valid rectangles
  unsigned creationOrder = 0;
};

struct HWND__ : HostWindow {};

// Receives the window's posted messages, timers and the events of its widgets.
class Receiver : public QObject {
 public:
  explicit Receiver(HWND h) : h_(h) {}
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
 private:
  HWND h_;
};

// A widget of one of our own windows (frame, client or child window).
class WndWidget : public QWidget {
 public:
  enum Role { Frame, Client, Child };
  WndWidget(HWND h, Role role, QWidget* parent);
  HWND hwnd() const { return h_; }
  Role role() const { return role_; }
 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void enterEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;
 private:
  void Mouse(QMouseEvent* e, UINT clientMsg, UINT ncMsg);
  HWND h_;
  Role role_;
};

// Layer-internal operations shared by the source files.
HWND NewWindow(CWnd* wnd);
HWND HwndOfWidget(const QWidget* w);
void BindWidget(HWND h, QWidget* w);
// Applies a window rectangle: moves the widgets, recomputes the client area
// through WM_NCCALCSIZE and sends WM_SIZE / WM_MOVE when they changed.
void ApplyWindowRect(HWND h, const CRect& rc, bool repaint);
// The surface the window's non-client area is drawn on, sized to the window.
QImage* WindowSurface(HWND h);
void FlushSurface(HWND h);
CPoint ClientOriginOnScreen(HWND h);
QWidget* ParentWidgetFor(CWnd* parent);
bool IsLiveWindow(HWND h);
CString QtToCString(const class QString& s);
class QString ToQt(const CString& s);

// Default processing of a control's window class (text, font, check state, image).
LRESULT ControlProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
CString ControlText(HWND h);
QFont MakeQFontOf(const CFont* font);
const QRegion* RegionOfHandle(HRGN rgn);

struct WindowHostAccess {
  static MSG& Current(CWnd* w) { return w->current_; }
};

}  // namespace mfc
