// Inside of the window layer: what a window handle holds and the Qt objects
// that turn Qt's events into messages. Not part of the layer's interface.
#pragma once

#include <mfc/dialog.h>
#include <mfc/wnd.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <future>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

class QDialog;

namespace mfc {

// Qt's event queue synchronises in code the thread checker does not see: an
// event posted to another thread is handed over here, and taken over where the
// owner's thread first looks at it, so the checker sees the hand-over.
inline void HandOverEvent(const QEvent* e) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<QEvent*>(e));
#else
  (void)e;
#endif
}
inline void TakeOverEvent(const QEvent* e) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<QEvent*>(e));
#else
  (void)e;
#endif
}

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
  std::shared_ptr<CMenu> systemMenu;  // made by GetSystemMenu; the caption then shows its icon
  CFont* font = nullptr;
  CString text;
  int dragHit = 0;  // HTCAPTION or a border while the layer moves/sizes the window itself
  QPoint dragStart;
  CRect dragRect;
  bool ncHover = false;         // the pointer is in the non-client area
  bool ncLeaveTracked = false;  // TrackMouseEvent asked for its WM_NCMOUSELEAVE
  bool painting = false;   // inside the client's WM_PAINT
  bool nccalcValid = false;  // first WM_NCCALCSIZE asks for no valid rectangles
  unsigned creationOrder = 0;
  CString className;  // the window class: a control kind's or a registered custom one
  // Child windows in creation order and the first child of each id, under the
  // window table's lock: GetDlgItem stays fast with thousands of windows.
  std::vector<HWND> children;
  std::unordered_map<UINT, HWND> childById;
  // The Qt event a routed message of a control stands for, while the control's
  // handler runs: Default() hands it to the native widget once.
  QEvent* nativeEvent = nullptr;
  QWidget* nativeTarget = nullptr;
  UINT nativeMessage = 0;
  bool nativeDone = false;
  bool destroying = false;
  bool routed = false;     // a control whose object has a message map of its own
  bool invalid = true;     // own window: the backing image needs a WM_PAINT
  QImage backing;          // own window: the client area's pixels
  CRect paintRect;         // the area WM_PAINT repaints
  // Own window's scroll bars (SB_HORZ, SB_VERT): state and widget.
  SCROLLINFO scroll[2];
  QPointer<QWidget> bars[2];
  // Calls and posted messages from other threads, run in the owner's thread.
  // The queue has its own mutex so the hand-over is visible to thread checkers.
  struct Call {
    std::function<void()> run;  // a call its caller waits for, or
    UINT msg = 0; WPARAM wp = 0; LPARAM lp = 0;  // a posted message
    std::promise<void>* done = nullptr;  // set once the call ran or was dropped
  };
  std::mutex callLock;
  std::deque<Call> calls;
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
  bool event(QEvent*) override;
 private:
  void Mouse(QMouseEvent* e, UINT clientMsg, UINT ncMsg);
  HWND h_;
  Role role_;
  unsigned pressMenus_ = 0;  // PopupMenusEnded() at the last press
};

// Runs a dialog of Qt's own (a message box, a file dialog) modally inside a
// window of the layer with a caption of its text, centred over the owner:
// like the layer's other windows it shows its caption, moves by it and closes
// by its cross (a rejection), with or without a window manager. The dialog's
// result (QDialog::result()).
int RunInCaptionedWindow(QDialog& dialog, CWnd* owner);

// How many popup menus of this thread have ended: a menu between two presses
// took the first one's release, so the second starts a click of its own.
unsigned PopupMenusEnded();

// Layer-internal operations shared by the source files.
HWND NewWindow(CWnd* wnd);
// Links a new window under its parent (child list and id index).
void LinkChild(HWND h);
// Makes owner the owner of the top-level window h: its window stays above the
// owner's and takes input while the owner runs modally, as owned windows do.
void SetOwner(HWND h, HWND owner);
// Runs f in the thread that owns the window and returns its result, as a sent
// message does; on the owner's thread f runs at once. A window destroyed
// before f ran gives R{}.
void RunOnOwner(HWND h, const std::function<void()>& f);
// Queues f to run in the thread that owns the window, as a posted message
// does, and returns at once; dropped when the window goes first. False
// without a window.
bool PostToOwner(HWND h, std::function<void()> f);
template <class F>
auto OnOwner(const CWnd* w, F&& f) -> decltype(f()) {
  using R = decltype(f());
  HWND h = w ? w->m_hWnd : nullptr;
  if constexpr (std::is_void_v<R>) {
    RunOnOwner(h, [&] { f(); });
  } else {
    R r{};
    RunOnOwner(h, [&] { r = f(); });
    return r;
  }
}
// The messages a Qt input event stands for, in the order a window gets them
// (a key with text: WM_KEYDOWN, then WM_CHAR). Returns their number (0 to 2).
int InputMessages(QEvent* e, const QWidget* w, MSG out[2]);
UINT VirtualKeyOf(int qtKey, Qt::KeyboardModifiers mods);
// The modifiers that came with the input being pre-translated (as the message
// queue saw them); outside of that, those held now.
Qt::KeyboardModifiers InputModifiers();
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
// Gives a routed control's Qt event to its native widget (Default()).
LRESULT NativeDefault(HWND h, UINT message);
// Routes an input or paint event of a control to its message map; true when
// the event is finished (handled or given to the native widget).
bool RouteControlEvent(HWND h, QWidget* target, QEvent* e);
// The widget WM_SETCURSOR's SetCursor applies to.
void SetCursorTarget(QWidget* w);
HWND HwndOfWidget(const QWidget* w);
// A menu or a modal loop takes the mouse, as the window system's do: the
// window holding the capture (a press that opened a context menu, whose
// release then went to the menu) loses it and hears WM_CAPTURECHANGED;
// without that every click went on to that window, blocked behind the modal one.
void EndMouseCapture();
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
// A text's width as the window system measures it: a tab is one character
// (a space wide), not a stop at the next tab position.
int TextWidth(const QFontMetrics& fm, QString text);
const QRegion* RegionOfHandle(HRGN rgn);

// A DC on an own window's client pixels (its backing image).
class BackingDC : public CDC {
 public:
  explicit BackingDC(HWND h) { Begin(&h->backing, &h->backing); }
};
// A DC on an image, drawing in coordinates offset by (ox, oy).
class ImageDC : public CDC {
 public:
  ImageDC(QImage* image, int ox = 0, int oy = 0) { Begin(image, image, ox, oy); }
};
// A DC on a widget inside its paint event.
class WidgetDC : public CDC {
 public:
  explicit WidgetDC(QWidget* w) { Begin(w, nullptr); }
};

struct WindowHostAccess {
  static MSG& Current(CWnd* w) { return w->current_; }
  // Whether the object's class has a message map beyond the plain window's.
  static bool HasOwnMap(const CWnd* w) { return w->GetMessageMap() != CWnd::GetThisMessageMap(); }
  static bool Handles(const CWnd* w, UINT message) { return CCmdTarget::FindEntry(w->GetMessageMap(), message, 0, 0) != nullptr; }
};

// Sends a notification to the control's parent (WM_NOTIFY), filling in the sender.
LRESULT NotifyParent(HWND h, NMHDR* nm);
// The list view: its widget and its own messages (LVM_*).
QWidget* MakeListView(HWND h, DWORD style, QWidget* parent);
QWidget* MakeHeader(HWND h, QWidget* parent);
LRESULT ListViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// The widget a routed event of the control arrives at (a scroll area's viewport).
QWidget* EventWidgetOf(HWND h, QObject* watched);

inline bool FindMessage(const CWnd* w, UINT message) { return WindowHostAccess::Handles(w, message); }

// Scroll bars: a scroll bar control's widget, and the layout of a window's own bars.
QWidget* MakeScrollBar(HWND h, DWORD style, QWidget* parent);
void LayoutScrollBars(HWND h);
// The client area less the window's own scroll bars.
CRect VisibleClient(HWND h);

// Window class names of the control kinds, and back.
CString ClassNameOf(ControlKind kind);
std::optional<ControlKind> ControlKindOfClass(const CString& name);
// The frame's sides (CBRS_ALIGN_ bits) and their places in Qt's main window,
// in the order a pane docks at the first side it may: bottom, right, left, top.
struct FrameSide {
  DWORD side;
  Qt::DockWidgetArea dockArea;
  Qt::ToolBarArea barArea;
};
const FrameSide* FrameSides(size_t* count);
// The side of a dock area (0 for none) and the dock area of a side.
DWORD SideOfDockArea(Qt::DockWidgetArea area);
Qt::DockWidgetArea DockAreaOfSide(DWORD side);

// The background colour of a registered window class (none: nothing is erased).
std::optional<COLORREF> ClassBackground(const CString& className);
// A brush handle's colour; false for a handle that is not a brush.
bool BrushColour(HBRUSH brush, COLORREF* colour, bool* hollow);

}  // namespace mfc
