// Windows and messages over Qt widgets.
#include <algorithm>
#include <mfc/controls.h>
#include <mfc/menu.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "host.h"

namespace mfc {

// Text is UTF-8 on the CString side. The length is passed along, so a zero byte inside the text
// does not cut it short.
QString ToQt(const CString& s) { return QString::fromUtf8(s.GetString(), s.GetLength()); }
CString QtToCString(const QString& s) { return CString(s.toUtf8().toStdString()); }

// ---- message maps ------------------------------------------------------------

const MessageMap* CCmdTarget::GetThisMessageMap() {
  // An entry without a thunk ends a table, and a map without a base ends the chain. FindEntry
  // relies on both.
  static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

// Searches the class's own table first and then each base, so an entry of a derived class hides
// one of its base. Commands and notifications also match on code and id range; their reflected
// forms match on the code and ignore the id.
const MessageMapEntry* CCmdTarget::FindEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->base ? map->base() : nullptr) {
    for (const MessageMapEntry* e = map->entries; e->thunk; ++e) {
      // A registered message has its number only at run time, so it is read through the pointer at
      // each lookup.
      UINT m = e->registered ? *e->registered : e->message;
      // A registered number that is still 0 must not match message 0.
      if (m != message || (e->registered && m == 0)) continue;
      if (message == WM_COMMAND || message == WM_NOTIFY) {
        // Both ends of the id range belong to it.
        if (e->code != code || id < e->firstId || id > e->lastId) continue;
      } else if ((message == OCM__BASE + WM_COMMAND || message == OCM__BASE + WM_NOTIFY) && e->code != code) {
        continue;
      }
      return e;
    }
  }
  return nullptr;
}

// Serves three purposes: it updates a user interface item, it asks whether a command has a
// handler, or it runs the command. The code and extra decide which. FALSE means that no entry was
// found.
BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code, void* extra) {
  const MessageMapEntry* e = FindEntry(GetMessageMap(), WM_COMMAND, code, id);
  if (!e) return FALSE;
  if (code == CN_UPDATE_COMMAND_UI) {
    // The CCmdUI travels in the thunk's lParam.
    if (extra) e->thunk(this, id, reinterpret_cast<LPARAM>(extra));
    return TRUE;
  }
  // The handler is reported, not run; DoUpdate depends on this.
  if (extra) {  // a query for the handler
    static_cast<AFX_CMDHANDLERINFO*>(extra)->pTarget = this;
    return TRUE;
  }
  // The id goes into the low word and the code into the high word, as in a real WM_COMMAND. No
  // control handle is passed.
  e->thunk(this, MAKEWPARAM(static_cast<int>(id), static_cast<int>(code)), 0);
  return TRUE;
}

// A menu item takes precedence over a control when both are set.
void CCmdUI::Enable(BOOL on) {
  if (m_pMenu) m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  else if (m_pOther) m_pOther->EnableWindow(on);
  // Set even without a menu or control, since DoUpdate reads it to learn whether a handler decided
  // the state.
  m_bEnableChanged = TRUE;
}
// A menu item is just checked or not. A control gets the number itself, so the third state of a
// three-state button passes through.
void CCmdUI::SetCheck(int check) {
  if (m_pMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  else if (m_pOther) m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}
void CCmdUI::SetText(LPCTSTR text) {
  if (m_pMenu) {
    // ModifyMenu replaces the item's flags, so the grey and check states are read first and handed
    // back.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), m_nID, text);
  } else if (m_pOther) {
    m_pOther->SetWindowText(text);
  }
}
// Asks the target to update this item. The result tells whether an update handler was found, not
// whether the command has one.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  // Cleared first, so that the flag speaks for this target alone.
  m_bEnableChanged = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
  // Also reached when an update handler ran but did not call Enable, for instance one that only
  // sets a check mark.
  if (disableIfNoHandler && !m_bEnableChanged) {
    // No update handler: a command handler keeps the item enabled.
    AFX_CMDHANDLERINFO info;
    // Passing the info block makes OnCmdMsg look for the command handler without running it.
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, &info) ? TRUE : FALSE);
  }
  return handled;
}

// ---- the window table -----------------------------------------------------------

namespace {
// Guards the table and the child lists and id index of the windows. It is not recursive: code that
// holds it must test Table() directly, because IsLiveWindow would lock it again and deadlock.
std::mutex& TableLock() { static std::mutex m; return m; }
// Allocated once and not freed, so it can still be used while static objects are destroyed at
// exit.
std::set<HWND>& Table() { static auto* t = new std::set<HWND>; return *t; }

// Wakes the owner's thread to run the window's queued calls.
const QEvent::Type kWakeType = static_cast<QEvent::Type>(QEvent::User + 101);

// Called after a call has been queued, with the table lock held so that the window cannot go
// meanwhile. Qt owns the event once it is posted. One wake may run several queued calls, and later
// wakes then find the queue empty.
void PostWake(HWND h) {
  auto* wake = new QEvent(kWakeType);
  HandOverEvent(wake);
  QCoreApplication::postEvent(h->receiver.get(), wake);
}

// Runs the calls queued for a window, in order, on its thread.
void RunQueued(HWND h) {
  for (;;) {
    HostWindow::Call c;
    {
      // The lock covers just the removal. The call runs without it, since it may queue more calls
      // or destroy the window.
      std::lock_guard g(h->callLock);
      if (h->calls.empty()) return;
      c = std::move(h->calls.front());
      h->calls.pop_front();
    }
    // An entry holds either a function to run or a posted message.
    if (c.run) {
      c.run();
      // Releases the thread that waits in RunOnOwner.
      if (c.done) c.done->set_value();
    } else if (h->wnd) {
      h->wnd->SendMessage(c.msg, c.wp, c.lp);
    }
    // The call may have destroyed the window, and with it the queue and its lock.
    if (!IsLiveWindow(h)) return;
  }
}

// A static inside a function exists as soon as it is first used, so a global CWinApp can register
// itself from its constructor.
CWinApp*& TheApp() { static CWinApp* app = nullptr; return app; }
MessageBoxHandler& BoxHandler() { static MessageBoxHandler h; return h; }

// Runs the window chain's PreTranslateMessage for a queued message: the
// window the message is for first, then its parents up to the top level.
bool PreTranslate(MSG& msg) {
  // The top-level window is the last one asked; its owner is not.
  for (HWND cur = msg.hwnd; cur; cur = cur->topLevel ? nullptr : cur->parent) {
    // An earlier handler in the chain may have destroyed this window.
    if (!IsLiveWindow(cur)) return false;
    if (cur->wnd && cur->wnd->PreTranslateMessage(&msg)) return true;
  }
  return false;
}

// The application: every input event is pre-translated once, as the message
// pump does, before Qt delivers it (and before it propagates to parents).
class Application : public QApplication {
 public:
  using QApplication::QApplication;
  // Returning true here swallows the event: Qt then delivers it to no widget. An event that no
  // PreTranslateMessage takes goes on to the normal delivery at the end.
  bool notify(QObject* obj, QEvent* e) override {
    TakeOverEvent(e);
    switch (e->type()) {
      case QEvent::ShortcutOverride:
        // A key that comes while a popup is open (a drop-down list, a menu)
        // is the popup's: its override may already close the popup.
        popupKey_ = QApplication::activePopupWidget() ? static_cast<QKeyEvent*>(e)->key() : 0;
        break;
      case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::MouseMove:
      case QEvent::Wheel: {
        // Qt also sends input to window objects that are not widgets. Those have no handle here
        // and pass through untranslated.
        auto* w = obj->isWidgetType() ? static_cast<QWidget*>(obj) : nullptr;
        HWND h = w ? HwndOfWidget(w) : nullptr;
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
          // The second test catches the key whose press already closed its popup before the press
          // itself arrived.
          const bool popups = QApplication::activePopupWidget() || popupKey_ == static_cast<QKeyEvent*>(e)->key();
          // The release ends the key's story, so the next press of it is translated again.
          if (e->type() == QEvent::KeyRelease) popupKey_ = 0;
          if (popups) break;
        }
        if (!h) break;
        auto* own = dynamic_cast<WndWidget*>(w);
        if (own && own->role() == WndWidget::Frame) break;  // non-client input
        MSG msgs[2];
        // One event can stand for two messages.
        int n = InputMessages(e, w, msgs);
        // An accelerator takes the modifiers that came with its key, not those
        // held when it is handled (a quick Ctrl+C has released Ctrl by then).
        const std::optional<Qt::KeyboardModifiers> outer = modifiers_;
        modifiers_ = static_cast<QInputEvent*>(e)->modifiers();
        bool done = false;
        // Stops at the first message that is taken, so a second one is not offered any more.
        for (int i = 0; i < n && !done; ++i) {
          msgs[i].time = static_cast<DWORD>(static_cast<QInputEvent*>(e)->timestamp());
          done = PreTranslate(msgs[i]);
        }
        modifiers_ = outer;
        if (done) return true;
        break;
      }
      default:
        break;
    }
    return QApplication::notify(obj, e);
  }
  // Empty unless an input event is being pre-translated right now.
  std::optional<Qt::KeyboardModifiers> Translating() const { return modifiers_; }

 private:
  int popupKey_ = 0;  // the key whose override found a popup open
  std::optional<Qt::KeyboardModifiers> modifiers_;  // of the input being pre-translated
};
}  // namespace

// During pre-translation these are the modifiers of the event itself, at other times those held on
// the keyboard. The cast gives null if the program made a different QApplication, and then the
// keyboard is asked.
Qt::KeyboardModifiers InputModifiers() {
  auto* app = dynamic_cast<Application*>(QCoreApplication::instance());
  if (app && app->Translating()) return *app->Translating();
  return QGuiApplication::queryKeyboardModifiers();
}

// Compares the pointer with the table and does not dereference it, so it may be asked about a
// window that is already deleted. Null is not live. It takes the table lock, so the caller must
// not hold that.
bool IsLiveWindow(HWND h) {
  std::lock_guard lock(TableLock());
  return h && Table().count(h) > 0;
}

// Allocates the window's record and enters it in the table. DestroyWindow removes and deletes it.
HWND NewWindow(CWnd* wnd) {
  auto* h = new HWND__;
  h->wnd = wnd;
  // The receiver belongs to the thread that creates it, and that makes this thread the window's
  // owner for SendMessage and the queued calls.
  h->receiver = std::make_unique<Receiver>(h);
  static std::atomic<unsigned> order{0};
  h->creationOrder = order++;
  // Entered last, when the record is set up, as other threads can find it from here on.
  std::lock_guard lock(TableLock());
  Table().insert(h);
  return h;
}

// Adds the window to its parent's list, which stays in creation order. Top-level windows are not
// listed; their parent field names an owner.
void LinkChild(HWND h) {
  if (h->topLevel || !h->parent) return;
  std::lock_guard lock(TableLock());
  h->parent->children.push_back(h);
  h->parent->childById.emplace(h->id, h);  // keeps the first of an id
}

// Records the owner. For a child, or where one of the two has no frame, the record is all that
// changes.
void SetOwner(HWND h, HWND owner) {
  h->parent = owner;
  if (!h->topLevel || !h->frame || !IsLiveWindow(owner) || !owner->frame) return;
  // The owner's window becomes the transient parent, which Qt's modality
  // exempts; a Qt parent would take the owner's enabled state as well.
  QWidget* ownerWindow = owner->frame->window();
  // Asking for winId makes Qt create the native window; without that windowHandle() could be null.
  ownerWindow->winId();
  h->frame->winId();
  if (QWindow* w = h->frame->windowHandle()) w->setTransientParent(ownerWindow->windowHandle());
}

namespace {
// The first child of an id again, after that child went or changed its id.
void ReindexId(HWND parent, UINT id) {
  // The caller holds the table lock. With two children of id 5, removing the first makes the index
  // point at the second; with no child left, the id has no entry.
  parent->childById.erase(id);
  for (HWND c : parent->children)
    if (c->id == id) { parent->childById.emplace(id, c); break; }
}

void UnlinkChild(HWND h) {
  HWND p = h->parent;
  // A parent that is being destroyed works from its own copy of the list, so taking each child out
  // would be a needless search.
  if (h->topLevel || !p || p->destroying) return;
  std::lock_guard lock(TableLock());
  if (!Table().count(p)) return;
  auto it = std::find(p->children.begin(), p->children.end(), h);
  if (it != p->children.end()) p->children.erase(it);
  auto idx = p->childById.find(h->id);
  // A sibling may be the one indexed under this id, and then the index is still right.
  if (idx != p->childById.end() && idx->second == h) ReindexId(p, h->id);
}
}  // namespace

// Climbs from a widget to the nearest one bound to a window, so an inner widget of a control, such
// as its viewport, leads to that control.
HWND HwndOfWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    QVariant v = w->property("mfc.hwnd");
    if (v.isValid()) {
      auto h = reinterpret_cast<HWND>(v.value<quintptr>());
      // The nearest binding decides: if its window is gone the answer is null, and the parents are
      // not tried.
      return IsLiveWindow(h) ? h : nullptr;
    }
  }
  return nullptr;
}

// The handle is kept as a plain integer in a property. DestroyWindow clears it, and HwndOfWidget
// checks it against the table before use.
void BindWidget(HWND h, QWidget* w) {
  w->setProperty("mfc.hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(h)));
}

void EnsureApplication() {
  // An application object that already exists is kept.
  if (QApplication::instance()) return;
  // Static, because Qt refers to argc and argv for as long as the application object lives.
  static int argc = 1;
  static char name[] = "vorn";
  static char* argv[] = {name, nullptr};
  auto* app = new Application(argc, argv);
  // The program ends when its code says so, not when the last window closes.
  app->setQuitOnLastWindowClosed(false);
}

// Handles what is pending and returns without waiting for more.
void PumpMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---- Receiver and widgets -------------------------------------------------------

bool Receiver::event(QEvent* e) {
  if (e->type() == kWakeType) {
    // Consumed even when the window is gone, as nobody else understands this event.
    if (IsLiveWindow(h_)) RunQueued(h_);
    return true;
  }
  if (e->type() == QEvent::Timer) {
    // The map leads from Qt's timer number to the id the window chose. A timer that was killed has
    // no entry and is dropped.
    auto it = h_->timers.find(static_cast<QTimerEvent*>(e)->timerId());
    if (it != h_->timers.end() && h_->wnd) h_->wnd->SendMessage(WM_TIMER, it->second);
    return true;
  }
  return QObject::event(e);
}

namespace {
// A popup opening over a control (a menu, or its own drop-down list, which
// takes Qt's focus) leaves the control the focus, as the window system does;
// its return is no new focus either.
bool FocusStaysWithControl(QWidget* control, QEvent* e) {
  if (static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason) return true;
  // This property on the control marks that its own popup holds the focus.
  const char* away = "mfc.focusInOwnPopup";
  if (e->type() == QEvent::FocusIn) {
    // Read and cleared in one step, so it excuses a single return of the focus.
    const bool back = control->property(away).toBool();
    control->setProperty(away, QVariant());
    return back;
  }
  // On losing the focus, looks where it went. If the new holder lies inside the control, the
  // control counts as still focused.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (w == control) {
      control->setProperty(away, true);
      return true;
    }
  return false;
}
}  // namespace

// Sees the events of a control's widgets before they do. True stops the event, and that happens
// only when RouteControlEvent took it; focus events are reported and then still reach the widget.
bool Receiver::eventFilter(QObject* watched, QEvent* e) {
  // Focus changes of controls become the notifications their parents expect.
  if (!h_->kind || !h_->wnd) return false;
  QWidget* target = EventWidgetOf(h_, watched);
  if (!target) return false;
  if (RouteControlEvent(h_, target, e)) return true;
  // Other widgets of the control may route events, but the focus messages come from the client
  // widget alone.
  if (target != h_->client) return false;
  if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) && !FocusStaysWithControl(target, e)) {
    bool in = e->type() == QEvent::FocusIn;
    // The parent of an edit control hears of the change first, then the control itself gets
    // WM_SETFOCUS or WM_KILLFOCUS.
    if (*h_->kind == ControlKind::Edit && h_->parent && h_->parent->wnd) {
      h_->parent->wnd->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(h_->id), in ? EN_SETFOCUS : EN_KILLFOCUS),
                                   reinterpret_cast<LPARAM>(h_));
    }
    h_->wnd->SendMessage(in ? WM_SETFOCUS : WM_KILLFOCUS);
  }
  return false;
}

// Binding the widget lets HwndOfWidget find the window from it. Mouse tracking delivers moves
// without a pressed button, which WM_MOUSEMOVE and the hit tests need. The frame covers all its
// pixels from its surface, so Qt need not erase under it.
WndWidget::WndWidget(HWND h, Role role, QWidget* parent) : QWidget(parent), h_(h), role_(role) {
  BindWidget(h, this);
  setMouseTracking(true);
  if (role == Frame) setAttribute(Qt::WA_OpaquePaintEvent);
  if (role == Client) setAutoFillBackground(true);
}

void WndWidget::paintEvent(QPaintEvent*) {
  if (!IsLiveWindow(h_) || !h_->wnd) return;
  if (role_ == Frame) {
    // The surface no longer fits after a resize: it is remade and the window draws its non-client
    // area again before it is shown.
    if (h_->surface.size() != size()) {
      WindowSurface(h_);
      h_->wnd->SendMessage(WM_NCPAINT, 1);
    }
    QPainter p(this);
    p.drawImage(0, 0, h_->surface);
    return;
  }
  // Own windows keep their client pixels: WM_PAINT renders into them when
  // they are invalid, and drawing through a client DC in between shows too.
  QSize want(std::max(1, width()), std::max(1, height()));
  // A new size loses the old pixels, so everything is painted again.
  if (h_->backing.size() != want) {
    h_->backing = QImage(want, QImage::Format_RGB32);
    h_->invalid = true;
  }
  if (h_->invalid) {
    // Cleared before the handlers run, so that an invalidation made while painting counts for the
    // next round.
    h_->invalid = false;
    // No recorded rectangle means the whole client area.
    if (h_->paintRect.IsRectEmpty()) h_->paintRect = CRect(0, 0, want.width(), want.height());
    h_->backing.fill(palette().color(backgroundRole()));
    h_->painting = true;
    {
      // The block ends this device context before WM_PAINT starts.
      BackingDC erase(h_);
      h_->wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(&erase)));
    }
    if (IsLiveWindow(h_) && h_->wnd) h_->wnd->SendMessage(WM_PAINT);
    // A paint handler may have destroyed the window; from there on h_ must not be touched.
    if (!IsLiveWindow(h_)) return;
    h_->painting = false;
    h_->paintRect.SetRectEmpty();
  }
  QPainter p(this);
  p.drawImage(0, 0, h_->backing);
}

bool WndWidget::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::Wheel: case QEvent::ContextMenu: {
      // The frame takes no keys or wheel itself; such events get Qt's default treatment.
      if (role_ == Frame || !IsLiveWindow(h_) || !h_->wnd) break;
      MSG msgs[2];
      int n = InputMessages(e, this, msgs);
      // The window is checked before each message, as the first may destroy it.
      for (int i = 0; i < n && IsLiveWindow(h_) && h_->wnd; ++i) h_->wnd->SendMessage(msgs[i].message, msgs[i].wParam, msgs[i].lParam);
      // Accepting keeps Qt from offering the event to the parent widget. DefWindowProc passes
      // wheel and context menu messages up instead, so the parent does not get them twice.
      e->accept();
      return true;
    }
    default:
      break;
  }
  return QWidget::event(e);
}

namespace {
// The pointer left the non-client area: one WM_NCMOUSELEAVE, which also ends
// a leave request (the window asks again on its next non-client move).
void LeaveNonClient(HWND h) {
  // Sent once per stay: without a hover or a request there is nothing to end.
  if (!h->ncHover && !h->ncLeaveTracked) return;
  // Cleared before sending, so the handler can ask for the next leave notice.
  h->ncHover = h->ncLeaveTracked = false;
  if (h->wnd) h->wnd->SendMessage(WM_NCMOUSELEAVE);
}
}  // namespace

// Records a request for a leave notice. The size field must match and TME_LEAVE must be given,
// also when cancelling; other flags than the three tested make it fail.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* request) {
  if (!request || request->cbSize != sizeof(TRACKMOUSEEVENT) || !IsLiveWindow(request->hwndTrack)) return FALSE;
  const DWORD flags = request->dwFlags;
  if (flags & ~(TME_LEAVE | TME_NONCLIENT | TME_CANCEL) || !(flags & TME_LEAVE)) return FALSE;
  HWND h = request->hwndTrack;
  // Nothing to record for the client area: leaveEvent sends WM_MOUSELEAVE without being asked.
  if (!(flags & TME_NONCLIENT)) return TRUE;
  if (flags & TME_CANCEL) {
    h->ncLeaveTracked = false;
    return TRUE;
  }
  h->ncLeaveTracked = true;
  // Not over the non-client area now: the notice comes at once.
  if (!h->ncHover) QTimer::singleShot(0, h->frame ? static_cast<QObject*>(h->frame.data()) : qApp, [h] {
      // Tested again because the window, the request or the pointer may have changed by the time
      // the timer fires.
      if (IsLiveWindow(h) && h->ncLeaveTracked && !h->ncHover) LeaveNonClient(h);
    });
  return TRUE;
}

// Turns one Qt mouse event into messages. A running move or resize comes first. Otherwise the
// frame, and any part of a top-level client that its hit test does not call HTCLIENT, sends ncMsg
// with screen coordinates, and the rest becomes a client message.
void WndWidget::Mouse(QMouseEvent* e, UINT clientMsg, UINT ncMsg) {
  if (!IsLiveWindow(h_) || !h_->wnd) return;
  CPoint screen(e->globalPos().x(), e->globalPos().y());
  if (h_->dragHit && ncMsg == WM_NCMOUSEMOVE) {
    // The layer moves or sizes the window itself when the window system cannot.
    QPoint d = e->globalPos() - h_->dragStart;
    // Starts from the rectangle at the press and adds the whole distance each time, so rounding or
    // missed moves do not add up. A press at x 100 and a pointer now at 130 push a right edge out
    // by 30.
    CRect r = h_->dragRect;
    switch (h_->dragHit) {
      case HTCAPTION: r.OffsetRect(d.x(), d.y()); break;
      default:
        // A corner matches two of these four tests: HTTOPLEFT moves the left edge and the top.
        if (h_->dragHit == HTLEFT || h_->dragHit == HTTOPLEFT || h_->dragHit == HTBOTTOMLEFT) r.left += d.x();
        if (h_->dragHit == HTRIGHT || h_->dragHit == HTTOPRIGHT || h_->dragHit == HTBOTTOMRIGHT) r.right += d.x();
        if (h_->dragHit == HTTOP || h_->dragHit == HTTOPLEFT || h_->dragHit == HTTOPRIGHT) r.top += d.y();
        if (h_->dragHit == HTBOTTOM || h_->dragHit == HTBOTTOMLEFT || h_->dragHit == HTBOTTOMRIGHT) r.bottom += d.y();
    }
    h_->wnd->MoveWindow(&r);
    return;
  }
  // The release ends the drag and is not passed on as a message.
  if (h_->dragHit && ncMsg == WM_NCLBUTTONUP) {
    h_->dragHit = 0;
    return;
  }
  if (role_ == Frame) {
    // The window says which part lies under the pointer; the cursor and the message both follow
    // from that.
    LRESULT hit = h_->wnd->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    static const std::pair<LRESULT, Qt::CursorShape> cursors[] = {
        {HTLEFT, Qt::SizeHorCursor}, {HTRIGHT, Qt::SizeHorCursor}, {HTTOP, Qt::SizeVerCursor},
        {HTBOTTOM, Qt::SizeVerCursor}, {HTTOPLEFT, Qt::SizeFDiagCursor},
        {HTBOTTOMRIGHT, Qt::SizeFDiagCursor}, {HTTOPRIGHT, Qt::SizeBDiagCursor},
        {HTBOTTOMLEFT, Qt::SizeBDiagCursor}};
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Hits without an entry, such as the caption, keep the arrow.
    for (auto& [code, c] : cursors) if (code == hit) shape = c;
    setCursor(shape);
    // Remembered so that leaving the area later sends WM_NCMOUSELEAVE.
    h_->ncHover = true;
    h_->wnd->SendMessage(ncMsg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
    return;
  }
  if (role_ == Client && h_->topLevel) {
    // The window decides by hit test whether a point of its client area acts as
    // non-client (a caption band, for instance).
    LRESULT hit = h_->wnd->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // Treated like the frame, except that the cursor is left alone.
    if (hit != HTCLIENT) {
      h_->ncHover = true;
      h_->wnd->SendMessage(ncMsg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
      return;
    }
    // From a band of the client widget that acts as non-client into the client proper.
    LeaveNonClient(h_);
    // The leave handler may have destroyed the window.
    if (!IsLiveWindow(h_) || !h_->wnd) return;
  }
  MSG msgs[2];
  // A client mouse event must give exactly one message; with any other count nothing is sent.
  if (InputMessages(e, this, msgs) != 1) return;
  // Releasing a button does not ask for a cursor again.
  if (msgs[0].message != WM_LBUTTONUP && msgs[0].message != WM_RBUTTONUP && msgs[0].message != WM_MBUTTONUP) {
    // The window under the mouse chooses the cursor (its parents are asked first by default).
    SetCursorTarget(this);
    // Zero means that neither the window nor a parent set a cursor, so the widget falls back to
    // the inherited one.
    if (!h_->wnd->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(h_), MAKELPARAM(HTCLIENT, static_cast<int>(msgs[0].message))))
      unsetCursor();
    // The WM_SETCURSOR handler may have destroyed the window.
    if (!IsLiveWindow(h_) || !h_->wnd) return;
  }
  h_->wnd->SendMessage(msgs[0].message, msgs[0].wParam, msgs[0].lParam);
}

void WndWidget::mousePressEvent(QMouseEvent* e) {
  // Remembers how many popup menus had ended at this press, for the comparison in
  // mouseDoubleClickEvent.
  pressMenus_ = PopupMenusEnded();
  Mouse(e, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN);
}
void WndWidget::mouseReleaseEvent(QMouseEvent* e) { Mouse(e, WM_LBUTTONUP, WM_NCLBUTTONUP); }
void WndWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // A menu opened by the first press and closed since: this is a new press
  // (a click on the menu bar right after its menu closed opens it again).
  if (pressMenus_ != PopupMenusEnded()) {
    // The press is rebuilt from the double click, so it takes the same way as an ordinary one and
    // also renews the menu count.
    QMouseEvent press(QEvent::MouseButtonPress, e->localPos(), e->windowPos(), e->screenPos(), e->button(),
                      e->buttons(), e->modifiers());
    mousePressEvent(&press);
    return;
  }
  Mouse(e, WM_LBUTTONDBLCLK, WM_NCLBUTTONDBLCLK);
}
void WndWidget::mouseMoveEvent(QMouseEvent* e) { Mouse(e, WM_MOUSEMOVE, WM_NCMOUSEMOVE); }

// The frame reports the end of a non-client stay, other widgets a plain WM_MOUSELEAVE.
void WndWidget::leaveEvent(QEvent*) {
  if (!IsLiveWindow(h_) || !h_->wnd) return;
  if (role_ == Frame) {
    LeaveNonClient(h_);
  } else {
    h_->wnd->SendMessage(WM_MOUSELEAVE);
  }
}

void WndWidget::enterEvent(QEvent*) {
  // Entering the client area leaves the non-client area.
  if (role_ == Client && IsLiveWindow(h_)) LeaveNonClient(h_);
}

void WndWidget::resizeEvent(QResizeEvent*) {
  if (role_ != Frame || !IsLiveWindow(h_)) return;
  QRect g = geometry();
  CRect r(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
  // Catches sizes that come from the window system. ApplyWindowRect stores its rectangle before it
  // sets the geometry, so its own resizes find equal sizes here and do not recurse.
  if (r.Size() != h_->rect.Size()) ApplyWindowRect(h_, r, true);
}

void WndWidget::moveEvent(QMoveEvent*) {
  if (role_ != Frame || !IsLiveWindow(h_)) return;
  QRect g = geometry();
  // Only the stored position follows; the size is left to resizeEvent.
  h_->rect.MoveToXY(g.x(), g.y());
}

void WndWidget::closeEvent(QCloseEvent* e) {
  // Refused on Qt's side, so Qt does not hide the widget. The window decides: SC_CLOSE becomes
  // WM_CLOSE, whose default destroys it.
  e->ignore();
  if (IsLiveWindow(h_) && h_->wnd) h_->wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
}

void WndWidget::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && role_ == Frame && IsLiveWindow(h_) && h_->wnd) {
    BOOL active = isActiveWindow();
    // The caption hears of the change first, as its default handler repaints it, then the window
    // itself.
    h_->wnd->SendMessage(WM_NCACTIVATE, active);
    h_->wnd->SendMessage(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE);
  }
  QWidget::changeEvent(e);
}

// ---- geometry -------------------------------------------------------------------

QImage* WindowSurface(HWND h) {
  // At least one pixel each way, as an image of size zero cannot be painted on.
  QSize want(std::max<int>(1, h->rect.Width()), std::max<int>(1, h->rect.Height()));
  if (h->surface.size() != want) {
    QImage fresh(want, QImage::Format_RGB32);
    fresh.fill(QColor(240, 240, 240));
    QPainter p(&fresh);
    // The old pixels stay at the top left; what a larger size adds shows the grey filled in above.
    p.drawImage(0, 0, h->surface);
    p.end();
    h->surface = std::move(fresh);
  }
  // The pointer belongs to the window. The image behind it is replaced when the window changes
  // size.
  return &h->surface;
}

// Only the frame widget of a top-level window draws the surface, so for others there is nothing to
// update.
void FlushSurface(HWND h) {
  if (h->frame && h->topLevel) h->frame->update();
}

// The single place where a window's rectangle changes. It moves the widget, works out the client
// area and then sends WM_SIZE and WM_MOVE for what really changed. For a child the rectangle is
// relative to the parent's client area, for a top-level window to the screen.
void ApplyWindowRect(HWND h, const CRect& rc, bool repaint) {
  CRect old = h->rect;
  // Stored before setGeometry, because resizeEvent compares against it.
  h->rect = rc;
  if (h->frame) {
    // A rectangle turned inside out gives a size of zero instead of a negative one.
    QRect g(rc.left, rc.top, std::max<int>(0, rc.Width()), std::max<int>(0, rc.Height()));
    if (h->frame->geometry() != g) h->frame->setGeometry(g);
  }
  CRect oldClient = h->clientRect;
  if (h->topLevel) {
    NCCALCSIZE_PARAMS p;
    // The handler gets the new window rectangle and shrinks it to the client area, both in screen
    // coordinates.
    p.rgrc[0] = rc;
    p.rgrc[1] = old;
    p.rgrc[2] = old;
    // FALSE on the first calculation, TRUE on every later one.
    BOOL valid = h->nccalcValid ? TRUE : FALSE;
    h->nccalcValid = true;
    h->wnd->SendMessage(WM_NCCALCSIZE, valid, reinterpret_cast<LPARAM>(&p));
    CRect c = p.rgrc[0];
    // Converts to window coordinates. A window at (100, 100) to (500, 400) with a border of 2 and
    // a caption of 24 answers (102, 126) to (498, 398), stored as (2, 26) to (398, 298).
    c.OffsetRect(-rc.left, -rc.top);
    h->clientRect = c;
    if (h->client && h->client != h->frame)
      h->client->setGeometry(c.left, c.top, std::max<int>(0, c.Width()), std::max<int>(0, c.Height()));
  } else {
    // A child has no non-client part here: its client area is the whole rectangle.
    h->clientRect = CRect(0, 0, rc.Width(), rc.Height());
  }
  if (repaint) FlushSurface(h);
  // Only for windows that are not controls; a client widget that is also the frame gets its full
  // size back before the bars are laid out.
  if (!h->kind && (h->bars[0] || h->bars[1])) {
    if (h->client && h->client == h->frame) h->client->resize(std::max<int>(0, rc.Width()), std::max<int>(0, rc.Height()));
    LayoutScrollBars(h);
  }
  // A mere move sends no WM_SIZE. SetWindowPos empties clientRect to make this test succeed.
  if (h->clientRect.Size() != oldClient.Size() || old.Size() != rc.Size()) {
    // Minimised wins over maximised, so a maximised window that is minimised reports
    // SIZE_MINIMIZED.
    UINT type = h->iconic ? SIZE_MINIMIZED : h->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
    h->wnd->SendMessage(WM_SIZE, type, MAKELPARAM(h->clientRect.Width(), h->clientRect.Height()));
  }
  // The size handler may have destroyed the window.
  if (IsLiveWindow(h) && old.TopLeft() != rc.TopLeft())
    h->wnd->SendMessage(WM_MOVE, 0, MAKELPARAM(rc.left + h->clientRect.left, rc.top + h->clientRect.top));
}

// Adds up the offsets to the top-level window. With a top-level window at x 100, its client at 2
// and a child at 10, the child's client area starts at 112. The walk stops at the top level, as an
// owner's position does not matter.
CPoint ClientOriginOnScreen(HWND h) {
  CPoint p(h->rect.left + h->clientRect.left, h->rect.top + h->clientRect.top);
  if (!h->topLevel && h->parent) {
    CPoint o = ClientOriginOnScreen(h->parent);
    p.Offset(o.x, o.y);
  }
  return p;
}

// Children are placed in the parent's client widget, so their coordinates count from there.
QWidget* ParentWidgetFor(CWnd* parent) {
  return parent && parent->m_hWnd ? parent->m_hWnd->client.data() : nullptr;
}

// ---- CWnd -------------------------------------------------------------------------

const MessageMap* CWnd::GetThisMessageMap() {
  using ThisClass = CWnd;
  static const MessageMapEntry entries[] = {
      ON_WM_DRAWITEM()
      ON_WM_MEASUREITEM()
      {0, 0, 0, 0, nullptr, nullptr}};
  static const MessageMap map = {&CCmdTarget::GetThisMessageMap, entries};
  return &map;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Destroys the window only if this object is still the one attached. By now the derived part is
  // gone, so a derived WindowProc does not see the messages sent from here; a class that needs
  // them must be destroyed through DestroyWindow earlier.
  if (m_hWnd && m_hWnd->wnd == this) {
    if (m_hWnd->generic.get() == this) return;  // being deleted by DestroyWindow
    DestroyWindow();
  }
}

// Null for a window that is gone.
CWnd* CWnd::FromHandle(HWND h) { return IsLiveWindow(h) ? h->wnd : nullptr; }

BOOL CWnd::CreateHost(DWORD exStyle, DWORD style, const CRect& rc, CWnd* parent, UINT id, LPCTSTR text) {
  // Qt needs its application object before the first widget.
  EnsureApplication();
  HWND h = NewWindow(this);
  m_hWnd = h;
  h->style = style;
  h->exStyle = exStyle;
  h->id = id;
  h->text = text ? text : "";
  h->parent = parent ? parent->m_hWnd : nullptr;
  // Without WS_CHILD it is a top-level window, and parent then means its owner.
  h->topLevel = !(style & WS_CHILD);
  if (h->topLevel) {
    // A top-level window has two widgets: the frame shows the non-client surface, and the client
    // lies inside it. Frameless, because the caption is drawn by PaintCaption.
    auto* frame = new WndWidget(h, WndWidget::Frame, nullptr);
    frame->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    frame->setWindowTitle(ToQt(h->text));
    h->frame = frame;
    h->client = new WndWidget(h, WndWidget::Client, frame);
  } else {
    // A child uses one widget as both frame and client.
    auto* w = new WndWidget(h, WndWidget::Child, ParentWidgetFor(parent));
    h->frame = w;
    h->client = w;
  }
  // Linked before the first message, so the parent can already find the window by its id in a
  // handler.
  LinkChild(h);
  if (h->topLevel && h->parent) SetOwner(h, h->parent);
  SendMessage(WM_NCCREATE);
  // The scroll bars the style asks for, empty until the window sets them.
  for (int bar : {SB_HORZ, SB_VERT})
    if (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) ShowScrollBar(static_cast<UINT>(bar), TRUE);
  // Comes before WM_CREATE, so that handler already sees the client area.
  ApplyWindowRect(h, rc, false);
  SendMessage(WM_CREATE);
  // Shown last, when the handlers have set the window up.
  if (style & WS_VISIBLE) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  return CreateEx(0, className, text, style, rc, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
  // An object holds one window at a time.
  if (m_hWnd) return FALSE;
  // A control class name makes that control, as the window system would.
  if (className && *className) {
    if (auto kind = ControlKindOfClass(className)) {
      if (!CreateControl(this, *kind, style, rc, parent, id, text)) return FALSE;
      // CreateControl does not take the extended style, so it is stored afterwards.
      m_hWnd->exStyle = exStyle;
      return TRUE;
    }
  }
  if (!CreateHost(exStyle, style, CRect(rc), parent, id, text)) return FALSE;
  // Used later by WM_ERASEBKGND to find the background colour of the class.
  if (className && m_hWnd) m_hWnd->className = className;
  return TRUE;
}

// Takes the window apart in a fixed order: messages while it still works, then children, table
// entry, waiting callers, timers, widget, and the record last. FALSE means that there was no live
// window or that it is already going.
BOOL CWnd::DestroyWindow() {
  HWND h = m_hWnd;
  if (!IsLiveWindow(h)) return FALSE;
  // A second call while the window goes (from a handler of its WM_DESTROY,
  // or of a child's) changes nothing.
  if (h->destroying) return FALSE;
  // As the window system does: WM_DESTROY to the window first, while its
  // children still exist, then each child is destroyed, then WM_NCDESTROY.
  h->destroying = true;
  SendMessage(WM_DESTROY);
  // Both lists are copied under the lock and used without it, since destroying a child takes the
  // lock and changes the lists.
  std::vector<HWND> children, owned;
  {
    std::lock_guard lock(TableLock());
    children = h->children;
    for (HWND c : Table()) if (c->parent == h && c->topLevel) owned.push_back(c);
  }
  for (HWND c : children) if (IsLiveWindow(c) && c->wnd) c->wnd->DestroyWindow();
  // Owned top-level windows stay; they lose their owner so that nothing keeps a pointer to this
  // one.
  for (HWND c : owned) if (IsLiveWindow(c)) c->parent = nullptr;
  SendMessage(WM_NCDESTROY);
  UnlinkChild(h);
  std::deque<HostWindow::Call> dropped;
  {
    std::lock_guard lock(TableLock());
    // Table entry and queue go under one hold of the table lock. A thread that queues a call tests
    // the table under the same lock, so no call can slip in afterwards. The order is table lock
    // first, then call lock, as elsewhere.
    Table().erase(h);
    std::lock_guard g(h->callLock);
    dropped.swap(h->calls);
  }
  // Callers waiting on calls that never ran go on (their result stays empty).
  for (auto& c : dropped) if (c.done) c.done->set_value();
  // Timers belong to the receiver and are stopped before it goes.
  for (auto& [qt, id] : h->timers) h->receiver->killTimer(qt);
  CWnd* wnd = h->wnd;
  // The object is detached before the record is deleted, so it can be reused or destroyed without
  // reaching for the window.
  if (wnd) wnd->m_hWnd = nullptr;
  // Held in a local until the end, because this function may be running on that very object.
  std::unique_ptr<CWnd> generic = std::move(h->generic);
  if (generic) generic->m_hWnd = nullptr;
  QWidget* top = h->frame.data();
  // A child inside a parent being destroyed goes with the parent's widget:
  // a deferred deletion of its own would make each deletion search every
  // other pending one.
  HWND parent = h->parent;
  const bool withParent = top && !h->topLevel && IsLiveWindow(parent) && parent->destroying &&
                          parent->frame && parent->frame->isAncestorOf(top);
  if (top) {
    top->hide();
    // Deletion can come later, and events that arrive until then must not find the old handle.
    top->setProperty("mfc.hwnd", QVariant());
    // Deferred, as the call may come from one of the widget's own event handlers.
    if (!withParent) top->deleteLater();
  }
  // From here on h is only an address.
  delete h;
  // Last of all, because an override may delete the object. A generic object does not get the
  // call; it is deleted with the local above.
  if (wnd && wnd != generic.get()) wnd->PostNcDestroy();
  return TRUE;
}

// Attaches this object to an existing window, whose messages then come here. The window keeps its
// generic object for the time after UnsubclassWindow. Fails if this object already has a window.
BOOL CWnd::SubclassWindow(HWND h) {
  if (!IsLiveWindow(h) || m_hWnd) return FALSE;
  h->wnd = this;
  m_hWnd = h;
  // A control whose object handles messages gets its input and paint routed
  // through the object's map.
  if (h->kind) {
    h->routed = WindowHostAccess::HasOwnMap(this);
    if (h->routed && h->client) h->client->setMouseTracking(true);
  }
  // Called when the attachment is complete, so an override can use the window.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
  return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// Gives the window back to its generic object and returns the handle; the window itself lives on.
HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (!h) return nullptr;
  h->wnd = h->generic.get();
  h->routed = false;
  m_hWnd = nullptr;
  return h;
}

// The message map goes first; the default handling runs only for what it leaves.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

namespace {
// The control a message to its parent is about, for reflection.
HWND ReflectionSource(UINT message, WPARAM wParam, LPARAM lParam) {
  // Each message names its control in a different place. Null means there is nothing to reflect,
  // as for a command from a menu, whose lParam is 0.
  switch (message) {
    case WM_COMMAND: case WM_HSCROLL: case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY: return lParam ? static_cast<HWND>(reinterpret_cast<NMHDR*>(lParam)->hwndFrom) : nullptr;
    case WM_DRAWITEM: return lParam ? static_cast<HWND>(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem) : nullptr;
    default: return nullptr;
  }
}
}  // namespace

// Offers a control its own message, looked up under OCM__BASE plus its number. TRUE keeps the
// message from the parent.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = 0;
  if (message == WM_COMMAND) code = HIWORD(wParam);
  else if (message == WM_NOTIFY) code = reinterpret_cast<NMHDR*>(lParam)->code;
  const MessageMapEntry* e = FindEntry(GetMessageMap(), OCM__BASE + message, code, 0);
  if (!e) return FALSE;
  if (message == WM_NOTIFY) {
    LRESULT r = 0;
    // For notifications the thunk gets the address of the result in wParam, and its return value
    // tells whether the message was handled.
    BOOL handled = e->thunk(this, reinterpret_cast<WPARAM>(&r), lParam) != 0;
    if (result) *result = r;
    return handled;
  }
  LRESULT r = e->thunk(this, wParam, lParam);
  // For commands the return value itself means handled; 0 lets the parent see the command too.
  if (message == WM_COMMAND) return r != 0;
  if (result) *result = r;
  // A reflected colour query without a brush goes on to the parent.
  return message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC || r != 0;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // A control's own message comes back to it first (reflection).
  if (HWND from = ReflectionSource(message, wParam, lParam); from && from != m_hWnd && IsLiveWindow(from) &&
      from->parent == m_hWnd && from->wnd && from->wnd != from->generic.get()) {
    // Skipped for a control that still has its generic object, as that has no handlers of its own.
    LRESULT r = 0;
    if (from->wnd->OnChildNotify(message, wParam, lParam, &r)) { *result = r; return TRUE; }
  }
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) { *result = 0; return TRUE; }
    // An unhandled command goes on to DefWindowProc through WindowProc.
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    return OnNotify(wParam, lParam, result);
  }
  const MessageMapEntry* e = FindEntry(GetMessageMap(), message, 0, 0);
  if (!e) return FALSE;
  *result = e->thunk(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Without a control window the command comes from a menu (0) or an accelerator (1).
  return OnCmdMsg(LOWORD(wParam), lParam ? HIWORD(wParam) : CN_COMMAND, nullptr);
}

// Matches the notification code and the sender's id against the WM_NOTIFY entries.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (!nm) return FALSE;
  const MessageMapEntry* e = FindEntry(GetMessageMap(), WM_NOTIFY, nm->code, static_cast<UINT>(nm->idFrom));
  if (!e) return FALSE;
  *result = e->thunk(this, 0, lParam);
  return TRUE;
}

// TRUE from an override swallows the message before Qt delivers it; PreTranslate asks the parents
// after a FALSE.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Repeats the message being handled with the parameters it came with. SendMessage keeps current_
// right across nested messages.
LRESULT CWnd::Default() {
  return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}

namespace {
// The press that started it is at `from` (screen coordinates).
void SystemMoveOrSize(HWND h, int hit, QPoint from) {
  // Ask the window system first; without one the layer follows the mouse itself.
  static const std::pair<int, Qt::Edges> edges[] = {
      {HTLEFT, Qt::LeftEdge}, {HTRIGHT, Qt::RightEdge}, {HTTOP, Qt::TopEdge},
      {HTBOTTOM, Qt::BottomEdge}, {HTTOPLEFT, Qt::TopEdge | Qt::LeftEdge},
      {HTTOPRIGHT, Qt::TopEdge | Qt::RightEdge}, {HTBOTTOMLEFT, Qt::BottomEdge | Qt::LeftEdge},
      {HTBOTTOMRIGHT, Qt::BottomEdge | Qt::RightEdge}};
  // Null while no native window exists; then only the fallback below can work.
  QWindow* win = h->frame ? h->frame->windowHandle() : nullptr;
  bool started = false;
  // A move or resize needs the left button still down. Chosen from the system menu without a
  // pressed button, the command does nothing.
  if (win && QGuiApplication::mouseButtons() & Qt::LeftButton) {
    if (hit == HTCAPTION) started = win->startSystemMove();
    for (auto& [code, e] : edges) if (code == hit) started = win->startSystemResize(e);
  }
  if (!started && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    // Hands the job to Mouse, which follows the pointer from these three values until the release.
    h->dragHit = hit;
    h->dragStart = from;
    h->dragRect = h->rect;
  }
}

CRect WorkArea() {
  EnsureApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  // A fixed size stands in when there is no screen.
  QRect a = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  // Right and bottom are computed from the size, as a CRect excludes them.
  return CRect(a.x(), a.y(), a.x() + a.width(), a.y() + a.height());
}
}  // namespace

namespace {
// The caption the layer draws for a plain WS_CAPTION window, in window coordinates.
struct CaptionMetrics {
  // In pixels, already scaled to the screen.
  int border, height;
  // With a border of 2, a height of 24 and a window 300 wide, the band runs from x 2 to 298, the
  // close button from 262, the maximise button from 226 and the minimise button from 190. Painting
  // and hit testing share these methods, so what is drawn and what reacts stay in step.
  CRect Band(const CRect& window) const { return CRect(border, border, window.Width() - border, border + height); }
  CRect Close(const CRect& window) const {
    CRect b = Band(window);
    return CRect(b.right - height - 12, b.top, b.right, b.bottom);
  }
  // The system menu's icon at the left of the caption band.
  CRect SysMenu(const CRect& window) const {
    CRect b = Band(window);
    return CRect(b.left, b.top, b.left + height, b.bottom);
  }
  // The maximise button left of the close button, the minimise button left of that.
  CRect Max(const CRect& window) const {
    CRect c = Close(window);
    return CRect(c.left - c.Width(), c.top, c.left, c.bottom);
  }
  // Its place does not depend on whether a maximise button is shown.
  CRect Min(const CRect& window) const {
    CRect m = Max(window);
    return CRect(m.left - m.Width(), m.top, m.left, m.bottom);
  }
};
// WS_CAPTION consists of two bits, so both must be there: WS_BORDER alone does not make a caption.
bool HasCaption(HWND h) { return h->topLevel && (h->style & WS_CAPTION) == WS_CAPTION; }
CaptionMetrics CaptionOf(HWND h) {
  // Scaled up with the screen but not below 96 dpi.
  int scale = std::max(96, ScreenDpi());
  // At 144 dpi a thin border of 2 becomes 3, a sizing border of 4 becomes 6 and the height of 24
  // becomes 36.
  return {MulDiv((h->style & WS_THICKFRAME) ? 4 : 2, scale, 96), MulDiv(24, scale, 96)};
}

// Draws the whole frame into the surface, which the frame widget then shows. It does not ask
// whether there is a caption; the callers test HasCaption.
void PaintCaption(HWND h) {
  QImage* s = WindowSurface(h);
  CaptionMetrics m = CaptionOf(h);
  CRect w(0, 0, h->rect.Width(), h->rect.Height());
  QPainter p(s);
  bool active = h->frame && h->frame->isActiveWindow();
  // Filled over everything in the border colour; the band covers part of it, and the client widget
  // lies over the middle.
  p.fillRect(0, 0, w.Width(), w.Height(), active ? QColor(0, 90, 158) : QColor(128, 128, 128));
  CRect band = m.Band(w);
  p.fillRect(band.left, band.top, band.Width(), band.Height(), QColor(255, 255, 255));
  QFont f = MakeQFontOf(nullptr);
  f.setPixelSize(std::max(9, m.height / 2));
  p.setFont(f);
  p.setPen(active ? QColor(0, 0, 0) : QColor(110, 110, 110));
  CRect text = band;
  text.left += m.height / 3;
  // The icon's place exists once GetSystemMenu has made the menu. A window without an icon leaves
  // the place empty.
  if (h->systemMenu) {
    CRect icon = m.SysMenu(w);
    const auto* image = static_cast<const QImage*>(h->icons[0] ? h->icons[0] : h->icons[1]);  // an icon is an image
    // Two thirds of the band: 16 pixels at a height of 24.
    const int side = m.height * 2 / 3;
    if (image) p.drawImage(QRect(icon.left + (icon.Width() - side) / 2, icon.top + (icon.Height() - side) / 2, side, side), *image);
    text.left = icon.right;
  }
  // Each button lies further left than the one before, so the last test that holds leaves the text
  // ending at the leftmost button.
  if (h->style & WS_SYSMENU) text.right = m.Close(w).left;
  if ((h->style & WS_SYSMENU) && (h->style & WS_MAXIMIZEBOX)) text.right = m.Max(w).left;
  if ((h->style & WS_SYSMENU) && (h->style & WS_MINIMIZEBOX)) text.right = m.Min(w).left;
  p.drawText(QRect(text.left, text.top, text.Width(), text.Height()), Qt::AlignVCenter | Qt::AlignLeft, ToQt(h->text));
  if (h->style & WS_SYSMENU) {
    CRect c = m.Close(w);
    // The symbols are drawn round the button's centre; r is 4 at a height of 24.
    int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2, r = m.height / 5;
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.drawLine(cx - r, cy - r, cx + r, cy + r);
    p.drawLine(cx - r, cy + r, cx + r, cy - r);
    if (h->style & WS_MAXIMIZEBOX) {
      CRect x = m.Max(w);
      cx = (x.left + x.right) / 2, cy = (x.top + x.bottom) / 2;
      p.drawRect(cx - r, cy - r, 2 * r, 2 * r);
    }
    if (h->style & WS_MINIMIZEBOX) {
      CRect n = m.Min(w);
      cx = (n.left + n.right) / 2, cy = (n.top + n.bottom) / 2;
      p.drawLine(cx - r, cy + r, cx + r, cy + r);
    }
  }
  // Ended before the update, so no painter is still active on the image.
  p.end();
  FlushSurface(h);
}
}  // namespace

// Returns the window's system menu, made on first use. With revert the menu is dropped and the
// result is null.
CMenu* CWnd::GetSystemMenu(BOOL revert) {
  HWND h = m_hWnd;
  if (!IsLiveWindow(h)) return nullptr;
  if (revert) {
    h->systemMenu.reset();
    return nullptr;
  }
  if (!h->systemMenu) {
    // Shared, so that a menu being shown survives a revert from a handler.
    h->systemMenu = std::make_shared<CMenu>();
    h->systemMenu->CreatePopupMenu();
    h->systemMenu->AppendMenu(MF_STRING, SC_MOVE, "&Move");
    h->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    // The icon appears together with the menu, so the caption is drawn again.
    if (HasCaption(h)) PaintCaption(h);
  }
  return h->systemMenu.get();
}

// What a message does when no handler took it. Many cases answer by sending a further message, so
// that a window can step in at each stage: a press on the caption becomes WM_SYSCOMMAND, and
// closing becomes WM_CLOSE and then DestroyWindow.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = m_hWnd;
  if (!IsLiveWindow(h)) return 0;
  if (h->nativeEvent && message == h->nativeMessage && !h->nativeDone) return NativeDefault(h, message);
  switch (message) {
    case WM_NCCALCSIZE:
      if (HasCaption(h) && lParam) {
        CaptionMetrics m = CaptionOf(h);
        RECT& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        // The top gives up the border and the caption band, the other sides just the border.
        r.left += m.border; r.right -= m.border; r.bottom -= m.border; r.top += m.border + m.height;
      }
      return 0;
    case WM_NCPAINT:
      if (HasCaption(h)) PaintCaption(h);
      return 0;
    case WM_NCLBUTTONUP:
      // The caption buttons act on the release; wParam is the hit test result.
      if (wParam == HTCLOSE) SendMessage(WM_SYSCOMMAND, SC_CLOSE, lParam);
      if (wParam == HTMAXBUTTON) SendMessage(WM_SYSCOMMAND, h->zoomed ? SC_RESTORE : SC_MAXIMIZE, lParam);
      if (wParam == HTMINBUTTON) SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (h->style & WS_MAXIMIZEBOX))
        SendMessage(WM_SYSCOMMAND, h->zoomed ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_NCHITTEST: {
      CPoint p(lParam);
      CRect client = h->clientRect;
      // From window to screen coordinates, as the tested point is on the screen.
      client.OffsetRect(h->rect.left, h->rect.top);
      if (!h->topLevel) {
        // A child's rectangle counts from its parent, so its origin is worked out up the chain.
        CPoint o = ClientOriginOnScreen(h);
        client = CRect(o.x, o.y, o.x + h->clientRect.Width(), o.y + h->clientRect.Height());
      }
      if (client.PtInRect(p)) return HTCLIENT;
      if (HasCaption(h)) {
        CaptionMetrics m = CaptionOf(h);
        CRect w(0, 0, h->rect.Width(), h->rect.Height());
        CPoint in(p.x - h->rect.left, p.y - h->rect.top);
        // The buttons lie inside the caption band, so they must be tested before it.
        if ((h->style & WS_SYSMENU) && m.Close(w).PtInRect(in)) return HTCLOSE;
        if ((h->style & WS_SYSMENU) && h->systemMenu && m.SysMenu(w).PtInRect(in)) return HTSYSMENU;
        if ((h->style & WS_SYSMENU) && (h->style & WS_MAXIMIZEBOX) && m.Max(w).PtInRect(in)) return HTMAXBUTTON;
        if ((h->style & WS_SYSMENU) && (h->style & WS_MINIMIZEBOX) && m.Min(w).PtInRect(in)) return HTMINBUTTON;
        // A sizing frame: its edges and corners size the window (not while maximised).
        if ((h->style & WS_THICKFRAME) && !h->zoomed && w.PtInRect(in) && !m.Band(w).PtInRect(in)) {
          // Corners reach further along the top and bottom than the border is wide. With a border
          // of 4 and a height of 24, the corner adds 12: a point at (10, 1) is left of 16 and
          // above 4, so it gives HTTOPLEFT.
          const int corner = m.height / 2;
          const bool left = in.x < m.border + (in.y < corner || in.y >= w.Height() - corner ? corner : 0);
          const bool right = in.x >= w.Width() - m.border - (in.y < corner || in.y >= w.Height() - corner ? corner : 0);
          const bool top = in.y < m.border, bottom = in.y >= w.Height() - m.border;
          if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
          if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
          if (left) return HTLEFT;
          if (right) return HTRIGHT;
        }
        if (m.Band(w).PtInRect(in)) return HTCAPTION;
        // What remains of the window is a border that does not size.
        if (w.PtInRect(in)) return HTBORDER;
      }
      return HTNOWHERE;
    }
    case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL: case WM_CONTEXTMENU:
      // Unhandled, these go on to the parent window.
      if (!h->topLevel && IsLiveWindow(h->parent) && h->parent->wnd) return h->parent->wnd->SendMessage(message, wParam, lParam);
      // At the top level the message ends here.
      return 0;
    case WM_SETCURSOR:
      // The parent may set the cursor for its children.
      if (!h->topLevel && IsLiveWindow(h->parent) && h->parent->wnd && h->parent->wnd->SendMessage(message, wParam, lParam)) return TRUE;
      return FALSE;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return 0;  // no brush: the control keeps its own colours
    case WM_NCACTIVATE:
      if (HasCaption(h)) PaintCaption(h);
      // TRUE lets the activation change go ahead.
      return TRUE;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTSYSMENU && h->systemMenu) {
        // The menu opens below the icon; its choice is a system command.
        std::shared_ptr<CMenu> menu = h->systemMenu;
        CRect icon = CaptionOf(h).SysMenu(CRect(0, 0, h->rect.Width(), h->rect.Height()));
        // The local pointer above keeps the menu alive while it is open, whatever a handler does
        // to the window.
        const UINT cmd = static_cast<UINT>(menu->TrackPopupMenu(TPM_RETURNCMD, h->rect.left + icon.left,
                                                                h->rect.top + icon.bottom, this));
        // The window may have been destroyed while the menu was open.
        if (cmd && IsLiveWindow(h)) SendMessage(WM_SYSCOMMAND, cmd, lParam);
        return 0;
      }
      // The low four bits of the command carry the part that was hit. HTLEFT is 10 and becomes 1,
      // HTBOTTOMRIGHT is 17 and becomes 8.
      if (wParam == HTCAPTION) SendMessage(WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
      else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT) SendMessage(WM_SYSCOMMAND, SC_SIZE + (wParam - 9), lParam);
      return 0;
    case WM_SYSCOMMAND: {
      // Cuts off the low four bits, so a move started from the caption still equals SC_MOVE.
      UINT cmd = static_cast<UINT>(wParam) & 0xFFF0;
      if (cmd == SC_CLOSE) { SendMessage(WM_CLOSE); return 0; }
      if (cmd == SC_MAXIMIZE && !h->zoomed) {
        // Taken before the move, as SC_RESTORE returns to it.
        h->restoreRect = h->rect;
        // Set before MoveWindow, so that its WM_SIZE reports SIZE_MAXIMIZED.
        h->zoomed = true;
        MINMAXINFO mmi{};
        CRect work = WorkArea();
        mmi.ptMaxSize = {work.Width(), work.Height()};
        mmi.ptMaxPosition = {work.left, work.top};
        // Starts with the work area, and the window may change the size and position in its
        // handler.
        SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        MoveWindow(mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y);
        return 0;
      }
      if (cmd == SC_MINIMIZE) {
        h->iconic = true;
        if (h->frame) h->frame->showMinimized();
        // Sent directly, because the window's rectangle does not change.
        SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
        return 0;
      }
      if (cmd == SC_RESTORE) {
        // Undoes one step at a time: a maximised window that was minimised comes back maximised,
        // and a second restore brings its normal size.
        if (h->iconic) {
          h->iconic = false;
          if (h->frame) h->frame->showNormal();
          SendMessage(WM_SIZE, h->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                      MAKELPARAM(h->clientRect.Width(), h->clientRect.Height()));
        } else if (h->zoomed) {
          // Cleared first, so that the WM_SIZE of the move reports SIZE_RESTORED.
          h->zoomed = false;
          MoveWindow(&h->restoreRect);
        }
        return 0;
      }
      // lParam: the press's screen point, as the non-client press passes it on.
      const QPoint from = lParam ? QPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))
                                 : QCursor::pos();
      if (cmd == SC_MOVE) { SystemMoveOrSize(h, HTCAPTION, from); return 0; }
      // Adds back the 9 that WM_NCLBUTTONDOWN took off, which gives the hit test code again.
      if (cmd == SC_SIZE) { SystemMoveOrSize(h, static_cast<int>(wParam & 0xF) + 9, from); return 0; }
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_GETICON:
      // Index 1 holds the big icon, index 0 the small one.
      return reinterpret_cast<LRESULT>(h->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_SETICON: {
      // The previous icon is the answer, as the caller may still have to free it.
      HICON old = h->icons[wParam == ICON_BIG ? 1 : 0];
      h->icons[wParam == ICON_BIG ? 1 : 0] = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFONT:
      h->font = CFont::FromHandle(reinterpret_cast<HFONT>(wParam));
      if (h->font && h->font->m_hObject && h->client) {
        // The same font again (a template's controls inherit it) changes nothing:
        // a font change makes a combo box build its list at once.
        QFont f = MakeQFontOf(h->font);
        if (h->client->font() != f) h->client->setFont(f);
      }
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(h->font ? h->font->m_hObject : nullptr);
    case WM_ERASEBKGND:
      // The class's background brush fills the client area.
      if (auto colour = ClassBackground(h->className); colour && wParam) {
        CRect rc;
        GetClientRect(&rc);
        reinterpret_cast<CDC*>(wParam)->FillSolidRect(&rc, *colour);
      }
      // Says that the background is done.
      return 1;
    default:
      // Everything else belongs to the control kinds.
      return ControlProc(h, message, wParam, lParam);
  }
}

namespace {
MSG& CurrentMessage() {
  // One per thread, since each thread handles messages of its own windows.
  thread_local MSG current{};
  return current;
}
}  // namespace

// Points at this thread's current message. A nested message changes the contents, and SendMessage
// puts the outer one back.
const MSG* CWnd::GetCurrentMessage() { return &CurrentMessage(); }
QWidget* CWnd::GetClientWidget() const { return m_hWnd ? m_hWnd->client.data() : nullptr; }

// Runs f on the window's thread and returns when it is done. If the window is destroyed first,
// DestroyWindow releases the wait and f has not run, so a caller must set a default result
// beforehand.
void RunOnOwner(HWND h, const std::function<void()>& f) {
  std::promise<void> done;
  bool queued = false;
  {
    // Under the table lock the window cannot go away before the call is queued.
    std::lock_guard lock(TableLock());
    if (h && Table().count(h) && h->receiver->thread() != QThread::currentThread()) {
      std::lock_guard g(h->callLock);
      // The promise lives on this stack, which is sound because this function waits until it is
      // fulfilled.
      h->calls.push_back({f, 0, 0, 0, &done});
      PostWake(h);
      queued = true;
    }
  }
  // Without a window, or on its thread, f runs here (without the lock: it may
  // create or destroy windows).
  if (queued) done.get_future().wait();
  else
    f();
}

// Queues f and returns at once, also when called on the window's own thread. False means the
// window is gone and f will not run.
bool PostToOwner(HWND h, std::function<void()> f) {
  std::lock_guard lock(TableLock());
  if (!h || !Table().count(h)) return false;
  std::lock_guard g(h->callLock);
  h->calls.push_back({std::move(f)});
  // Still under the table lock, so the receiver exists while the event is posted.
  PostWake(h);
  return true;
}

// Delivers a message at once and returns the answer; 0 if the window is gone. Calls from another
// thread are carried over to the window's thread and wait there for their turn.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND h = m_hWnd;
  if (!IsLiveWindow(h)) return 0;
  if (h->receiver->thread() != QThread::currentThread()) {
    // Runs in the window's own thread; the caller waits for the result.
    LRESULT r = 0;
    RunOnOwner(h, [&] { if (IsLiveWindow(h) && h->wnd) r = h->wnd->SendMessage(message, wParam, lParam); });
    return r;
  }
  // The object attached to the window gets the message, which need not be this one after
  // subclassing.
  CWnd* target = h->wnd;
  // Messages nest, so the outer one is kept for Default, and likewise for GetCurrentMessage below.
  MSG saved = target->current_;
  target->current_ = MSG{h, message, wParam, lParam, 0, {}};
  MSG outer = CurrentMessage();
  CurrentMessage() = target->current_;
  LRESULT r = target->WindowProc(message, wParam, lParam);
  CurrentMessage() = outer;
  // The handler may have destroyed the window or its object, so the old value goes back only if
  // both are still joined.
  if (IsLiveWindow(h) && h->wnd == target) target->current_ = saved;
  return r;
}

// Queues the message behind earlier calls and returns without waiting. TRUE says it was queued,
// not that it was handled: it is dropped if the window goes first.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(TableLock());
  HWND h = m_hWnd;
  if (!h || !Table().count(h)) return FALSE;
  std::lock_guard g(h->callLock);
  // An empty function marks the entry as a message for RunQueued.
  h->calls.push_back({nullptr, message, wParam, lParam});
  PostWake(h);
  return TRUE;
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* item = GetDlgItem(id);
  return item ? item->SendMessage(message, wParam, lParam) : 0;
}

void CWnd::GetWindowRect(RECT* rc) const {
  if (!m_hWnd) { *rc = RECT{}; return; }
  CRect r = m_hWnd->rect;
  // A child's rectangle counts from the parent's client area and is moved to screen coordinates.
  if (!m_hWnd->topLevel && m_hWnd->parent) {
    CPoint o = ClientOriginOnScreen(m_hWnd->parent);
    r.OffsetRect(o.x, o.y);
  }
  *rc = r;
}

void CWnd::GetClientRect(RECT* rc) const {
  *rc = m_hWnd ? (m_hWnd->kind ? CRect(0, 0, m_hWnd->clientRect.Width(), m_hWnd->clientRect.Height()) : VisibleClient(m_hWnd)) : CRect();
}

// Coordinates are those of the parent's client area for a child and of the screen for a top-level
// window. OnOwner carries the work to the window's thread.
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL repaint) {
  OnOwner(this, [&] {
    if (m_hWnd) ApplyWindowRect(m_hWnd, CRect(x, y, x + w, y + h), repaint != FALSE);
  });
}
void CWnd::MoveWindow(const RECT* rc, BOOL repaint) {
  MoveWindow(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
}

// These two have no window. SetWindowPos recognises them by their address.
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return OnOwner(this, [&]() -> BOOL {
    if (!m_hWnd) return FALSE;
    // Other values of after do not change the stacking order.
    if ((after == &wndTopMost || after == &wndNoTopMost) && m_hWnd->topLevel) {
      bool top = after == &wndTopMost;
      m_hWnd->exStyle = top ? m_hWnd->exStyle | WS_EX_TOPMOST : m_hWnd->exStyle & ~DWORD{WS_EX_TOPMOST};
      if (QWidget* f = m_hWnd->frame.data()) {
        // Changing a window flag hides the widget; it comes back as it was.
        bool shown = f->isVisible();
        f->setWindowFlag(Qt::WindowStaysOnTopHint, top);
        if (shown) f->show();
      }
    }
    CRect r = m_hWnd->rect;
    // Moves the rectangle with its size kept, so the size below must be set after it.
    if (!(flags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + cx;
      r.bottom = r.top + cy;
    }
    if (flags & SWP_FRAMECHANGED)
      m_hWnd->clientRect = CRect();  // forces a new WM_NCCALCSIZE/WM_SIZE
    ApplyWindowRect(m_hWnd, r, !(flags & SWP_NOREDRAW));
    // Shown or hidden last, in its new place.
    if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    return TRUE;
  });
}

void CWnd::ScreenToClient(POINT* p) const {
  if (!m_hWnd) return;
  // The origin is that of the client area, so a point in the caption gets a negative y.
  CPoint o = ClientOriginOnScreen(m_hWnd);
  p->x -= o.x;
  p->y -= o.y;
}
void CWnd::ScreenToClient(RECT* rc) const {
  if (!m_hWnd) return;
  CPoint o = ClientOriginOnScreen(m_hWnd);
  reinterpret_cast<CRect*>(rc)->OffsetRect(-o.x, -o.y);
}
void CWnd::ClientToScreen(POINT* p) const {
  if (!m_hWnd) return;
  CPoint o = ClientOriginOnScreen(m_hWnd);
  p->x += o.x;
  p->y += o.y;
}
void CWnd::ClientToScreen(RECT* rc) const {
  if (!m_hWnd) return;
  CPoint o = ClientOriginOnScreen(m_hWnd);
  reinterpret_cast<CRect*>(rc)->OffsetRect(o.x, o.y);
}

// Centres over the given window, else over the parent or owner, else in the work area.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  if (!m_hWnd) return;
  CWnd* over = alternateOwner ? alternateOwner : GetParent();
  // A popup is centred over its owner's top-level window (the owner of a
  // popup is a top-level window on the platform).
  if (over && over->m_hWnd && !(GetStyle() & WS_CHILD)) over = over->GetTopLevelParent();
  const CRect work = WorkArea();
  CRect area = work;
  if (over && over->m_hWnd) over->GetWindowRect(&area);
  CRect r;
  GetWindowRect(&r);
  // Over an area from 100 to 500, a window 200 wide starts at 200.
  int x = area.left + (area.Width() - r.Width()) / 2;
  int y = area.top + (area.Height() - r.Height()) / 2;
  // A top-level window stays within the work area, as the platform keeps it.
  if (!(GetStyle() & WS_CHILD)) {
    // The outer max decides last: a window wider than the work area starts at its left edge.
    x = std::max<int>(work.left, std::min<int>(x, work.right - r.Width()));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - r.Height()));
  }
  SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

int CWnd::SetWindowRgn(HRGN rgn, BOOL redraw) {
  return OnOwner(this, [&]() -> int {
    if (!m_hWnd || !m_hWnd->frame) return 0;
    // No region gives the window its full rectangle back.
    const QRegion* q = RegionOfHandle(rgn);
    if (q)
      m_hWnd->frame->setMask(*q);
    else
      m_hWnd->frame->clearMask();
    if (redraw) m_hWnd->frame->update();
    return 1;
  });
}

BOOL CWnd::ShowWindow(int cmd) {
  return OnOwner(this, [&]() -> BOOL {
    if (!m_hWnd || !m_hWnd->frame) return FALSE;
    // The answer is the state before the call, not success.
    BOOL was = IsWindowVisible();
    QWidget* w = m_hWnd->frame;
    switch (cmd) {
      case SW_HIDE:
        w->hide();
        // The style bit is kept in step with the widget, as IsWindowVisible asks for both.
        m_hWnd->style &= ~WS_VISIBLE;
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
        break;
      case SW_SHOWMAXIMIZED:
        w->show();
        // Through the system command, so the window's handlers see it.
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
        break;
      case SW_RESTORE:
        SendMessage(WM_SYSCOMMAND, SC_RESTORE);
        w->show();
        break;
      default:
        // Only on the change from hidden to shown.
        if (!was) SendMessage(WM_SHOWWINDOW, TRUE);
        w->show();
        m_hWnd->style |= WS_VISIBLE;
        // Children are shown without being raised or activated.
        if (m_hWnd->topLevel) {
          w->raise();
          w->activateWindow();
        }
    }
    return was;
  });
}

BOOL CWnd::IsWindowVisible() const {
  return OnOwner(this, [&]() -> BOOL {
    // isHidden speaks of the window itself, so a child of a hidden parent still counts as visible.
    return m_hWnd && m_hWnd->frame && (m_hWnd->style & WS_VISIBLE) && !m_hWnd->frame->isHidden();
  });
}

BOOL CWnd::EnableWindow(BOOL enable) {
  return OnOwner(this, [&]() -> BOOL {
    if (!m_hWnd || !m_hWnd->frame) return FALSE;
    // Read first, because the result is whether the window was disabled before.
    BOOL wasDisabled = !m_hWnd->frame->isEnabled();
    m_hWnd->frame->setEnabled(enable != FALSE);
    if (enable)
      m_hWnd->style &= ~WS_DISABLED;
    else
      m_hWnd->style |= WS_DISABLED;
    return wasDisabled;
  });
}

BOOL CWnd::IsWindowEnabled() const {
  // Qt counts a widget in a disabled parent as disabled, whatever its own style says.
  return OnOwner(this,
                 [&]() -> BOOL { return m_hWnd && m_hWnd->frame && m_hWnd->frame->isEnabled(); });
}
BOOL CWnd::IsZoomed() const { return m_hWnd && m_hWnd->zoomed; }
BOOL CWnd::IsIconic() const { return m_hWnd && m_hWnd->iconic; }

CWnd* CWnd::SetFocus() {
  return OnOwner(this, [&]() -> CWnd* {
    // The previous holder is the result, so it is read before the change.
    CWnd* old = GetFocus();
    if (m_hWnd && m_hWnd->client) m_hWnd->client->setFocus(Qt::OtherFocusReason);
    return old;
  });
}

CWnd* CWnd::GetFocus() {
  QWidget* w = QApplication::focusWidget();
  // The focused widget can be an inner part of a control; the search upwards finds the control's
  // window.
  HWND h = w ? HwndOfWidget(w) : nullptr;
  return h ? h->wnd : nullptr;
}

// For a top-level window this is its owner.
CWnd* CWnd::GetParent() const { return m_hWnd && IsLiveWindow(m_hWnd->parent) ? m_hWnd->parent->wnd : nullptr; }

CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  while (h && !h->topLevel && h->parent) h = h->parent;
  return h ? h->wnd : nullptr;
}

DWORD CWnd::GetStyle() const { return m_hWnd ? m_hWnd->style : 0; }
DWORD CWnd::GetExStyle() const { return m_hWnd ? m_hWnd->exStyle : 0; }
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  return OnOwner(this, [&]() -> BOOL {
    if (!m_hWnd) return FALSE;
    // Changes the stored bits and sends no message. A bit that is in both masks ends up set.
    m_hWnd->style = (m_hWnd->style & ~remove) | add;
    return TRUE;
  });
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? static_cast<int>(m_hWnd->id) : 0; }
int CWnd::SetDlgCtrlID(int id) {
  int old = GetDlgCtrlID();
  if (!m_hWnd) return old;
  // ReindexId works on the parent's lists and needs this lock.
  std::lock_guard lock(TableLock());
  m_hWnd->id = static_cast<UINT>(id);
  if (HWND p = m_hWnd->topLevel ? nullptr : m_hWnd->parent) {
    // Both ids need it: a sibling may now be the first with the old id, and this window may come
    // before the one indexed under the new id.
    ReindexId(p, static_cast<UINT>(old));
    ReindexId(p, static_cast<UINT>(id));
  }
  return old;
}

CWnd* CWnd::GetDlgItem(int id) const {
  if (!m_hWnd) return nullptr;
  std::lock_guard lock(TableLock());
  // The first child created with the id, as templates list them.
  auto it = m_hWnd->childById.find(static_cast<UINT>(id));
  return it == m_hWnd->childById.end() ? nullptr : it->second->wnd;
}

// True at any depth below this window, but not for the window itself and not across an owner.
BOOL CWnd::IsChild(const CWnd* wnd) const {
  for (HWND h = wnd ? wnd->m_hWnd : nullptr; h && !h->topLevel; h = h->parent)
    if (h->parent == m_hWnd) return TRUE;
  return FALSE;
}

void CWnd::SetDlgItemText(int id, LPCTSTR text) { if (CWnd* w = GetDlgItem(id)) w->SetWindowText(text); }
int CWnd::GetDlgItemText(int id, CString& text) const {
  // Emptied first, so a missing control gives an empty text and a length of 0.
  text.Empty();
  if (CWnd* w = GetDlgItem(id)) w->GetWindowText(text);
  return text.GetLength();
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  CString s;
  if (isSigned) s.Format("%d", static_cast<int>(value)); else s.Format("%u", value);
  SetDlgItemText(id, s);
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  CString s;
  GetDlgItemText(id, s);
  s.Trim();
  char* end = nullptr;
  long long v = isSigned ? std::strtoll(s.GetString(), &end, 10) : static_cast<long long>(std::strtoull(s.GetString(), &end, 10));
  // The whole text must be a number: "12" is accepted, while "12a" and an empty text give 0 with
  // translated set to FALSE.
  bool ok = !s.IsEmpty() && end && *end == '\0';
  if (translated) *translated = ok;
  return ok ? static_cast<UINT>(v) : 0;
}
void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check); }
UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* w = GetDlgItem(id);
  return w ? static_cast<UINT>(w->SendMessage(BM_GETCHECK)) : 0;
}
void CWnd::CheckRadioButton(int first, int last, int check) {
  // Both ends belong to the group, and every button other than the chosen one is cleared.
  for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? 1 : 0);
}

void CWnd::SetWindowText(LPCTSTR text) {
  OnOwner(this, [&] {
    if (!m_hWnd) return;
    // Stored first, as the message passes a pointer to this copy. A null text counts as empty.
    m_hWnd->text = text ? text : "";
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_hWnd->text.GetString()));
  });
}

void CWnd::GetWindowText(CString& text) const {
  OnOwner(this, [&] { text = m_hWnd ? ControlText(m_hWnd) : CString(); });
}

int CWnd::GetWindowTextLength() const {
  CString t;
  GetWindowText(t);
  return t.GetLength();
}

// The font travels as its handle and is stored when WM_SETFONT reaches the default handler.
void CWnd::SetFont(CFont* font, BOOL redraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw); }
CFont* CWnd::GetFont() const { return m_hWnd ? m_hWnd->font : nullptr; }

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL big) const {
  return m_hWnd ? m_hWnd->icons[big ? 1 : 0] : nullptr;
}

void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rc, BOOL) {
  OnOwner(this, [&] {
    HWND h = m_hWnd;
    if (!h || !h->client) return;
    CRect all(0, 0, h->clientRect.Width(), h->clientRect.Height());
    CRect r = rc ? CRect(*rc) : all;
    // The area to repaint grows to hold every invalidated rectangle.
    CRect& p = h->paintRect;
    // The rectangles (0, 0, 10, 10) and (50, 50, 60, 60) give (0, 0, 60, 60). Without a pending
    // paint the new one starts afresh.
    if (!h->invalid || p.IsRectEmpty()) p = r;
    else p = CRect(std::min(p.left, r.left), std::min(p.top, r.top), std::max(p.right, r.right), std::max(p.bottom, r.bottom));
    h->invalid = true;
    // A scroll area (list, multi-line edit) shows its content in its viewport.
    QWidget* shown = h->client;
    // Updating the area's own widget would not repaint the viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(shown)) shown = area->viewport();
    if (rc)
      shown->update(r.left, r.top, r.Width(), r.Height());
    else
      shown->update();
  });
}
void CWnd::UpdateWindow() {
  // Paints before it returns, but only if something is invalid.
  OnOwner(this, [&] { if (m_hWnd && m_hWnd->client && m_hWnd->invalid) m_hWnd->client->repaint(); });
}
void CWnd::RedrawWindow() {
  OnOwner(this, [&] {
    if (!m_hWnd) return;
    if (m_hWnd->frame) m_hWnd->frame->update();
    Invalidate();
  });
}

// Starts a timer that arrives as WM_TIMER with the window's own id. The callback argument is not
// used, and 0 means failure.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, void*) {
  return OnOwner(this, [&]() -> UINT_PTR {
    if (!m_hWnd) return 0;
    // Setting an id again replaces its timer instead of adding a second.
    KillTimer(id);
    int qt = m_hWnd->receiver->startTimer(static_cast<int>(elapseMs));
    if (qt == 0) return 0;
    // Keyed by Qt's number, since that is what the timer event carries.
    m_hWnd->timers[qt] = id;
    return id;
  });
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  return OnOwner(this, [&]() -> BOOL {
    if (!m_hWnd) return FALSE;
    // The map is keyed by Qt's number, so the window's id has to be searched for.
    for (auto it = m_hWnd->timers.begin(); it != m_hWnd->timers.end(); ++it) {
      if (it->second == id) {
        m_hWnd->receiver->killTimer(it->first);
        m_hWnd->timers.erase(it);
        return TRUE;
      }
    }
    return FALSE;
  });
}

void CWnd::SetCapture() {
  OnOwner(this, [&] {
    if (m_hWnd && m_hWnd->client) m_hWnd->client->grabMouse();
  });
}
// Releases whichever widget holds the mouse, not necessarily one of this window.
void CWnd::ReleaseCapture() { if (QWidget* w = QWidget::mouseGrabber()) w->releaseMouse(); }

// Takes the mouse away from its holder and, unlike ReleaseCapture, tells that window so it can end
// a drag.
void EndMouseCapture() {
  QWidget* grabber = QWidget::mouseGrabber();
  if (!grabber) return;
  // Released before the message, so the handler finds no capture left.
  grabber->releaseMouse();
  if (HWND h = HwndOfWidget(grabber); h && h->wnd) h->wnd->SendMessage(WM_CAPTURECHANGED);
}

// Made with new: the caller must give it back through ReleaseDC, which deletes it.
CDC* CWnd::GetDC() { return new CClientDC(this); }
CDC* CWnd::GetWindowDC() { return new CWindowDC(this); }
int CWnd::ReleaseDC(CDC* dc) { delete dc; return 1; }

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  std::vector<HWND> children;
  {
    std::lock_guard lock(TableLock());
    // Works on a copy, because handlers may create or destroy children.
    if (m_hWnd) children = m_hWnd->children;
  }
  for (HWND c : children) {
    if (!IsLiveWindow(c) || !c->wnd) continue;
    c->wnd->SendMessage(message, wParam, lParam);
    // The child is tested again, as it may not have survived its own message.
    if (deep && IsLiveWindow(c)) c->wnd->SendMessageToDescendants(message, wParam, lParam, TRUE);
  }
}

// Walks the parent's list, which is in creation order. The lock is held throughout, so the owner
// is looked up in the table directly.
CWnd* CWnd::GetWindow(UINT cmd) const {
  return OnOwner(this, [&]() -> CWnd* {
    HWND h = m_hWnd;
    if (!h) return nullptr;
    std::lock_guard lock(TableLock());
    if (cmd == GW_CHILD) return h->children.empty() ? nullptr : h->children.front()->wnd;
    if (cmd == GW_OWNER) return h->topLevel && h->parent && Table().count(h->parent) ? h->parent->wnd : nullptr;
    HWND p = h->topLevel ? nullptr : h->parent;
    // Top-level windows have no siblings here, so the commands below give null for them.
    if (!p) return nullptr;
    const auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), h);
    if (it == sib.end()) return nullptr;
    switch (cmd) {
      case GW_HWNDFIRST: return sib.front()->wnd;
      case GW_HWNDLAST: return sib.back()->wnd;
      case GW_HWNDNEXT: return it + 1 == sib.end() ? nullptr : (*(it + 1))->wnd;
      case GW_HWNDPREV: return it == sib.begin() ? nullptr : (*(it - 1))->wnd;
      default: return nullptr;
    }
  });
}

// Considers the direct children in creation order that are tab stops, enabled and not hidden.
CWnd* CWnd::GetNextDlgTabItem(CWnd* ctrl, BOOL previous) const {
  return OnOwner(this, [&]() -> CWnd* {
    std::vector<HWND> stops;
    {
      std::lock_guard lock(TableLock());
      if (!m_hWnd) return nullptr;
      for (HWND c : m_hWnd->children)
        if ((c->style & WS_TABSTOP) && !(c->style & WS_DISABLED) && c->frame && !c->frame->isHidden()) stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), ctrl ? ctrl->m_hWnd : nullptr);
    // A null or unlisted control starts the round at the first stop, or at the last when going
    // backwards.
    if (it == stops.end()) return (previous ? stops.back() : stops.front())->wnd;
    if (previous) return (it == stops.begin() ? stops.back() : *(it - 1))->wnd;
    // After the last stop the round begins again at the first.
    return (it + 1 == stops.end() ? stops.front() : *(it + 1))->wnd;
  });
}

CWnd* CWnd::ChildWindowFromPoint(CPoint p) const {
  return OnOwner(this, [&]() -> CWnd* {
    std::lock_guard lock(TableLock());
    if (!m_hWnd) return nullptr;
    // The topmost child: the last created one that holds the point.
    for (auto it = m_hWnd->children.rbegin(); it != m_hWnd->children.rend(); ++it)
      if ((*it)->rect.PtInRect(p) && (*it)->frame && !(*it)->frame->isHidden()) return (*it)->wnd;
    // A point on no child belongs to this window, and a point outside gives null.
    CRect all(0, 0, m_hWnd->clientRect.Width(), m_hWnd->clientRect.Height());
    return all.PtInRect(p) ? const_cast<CWnd*>(this) : nullptr;
  });
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return ShowMessageBox(text ? text : "", caption ? CString(caption) : CString(), type, this);
}

// A positive dx moves the contents to the right and a positive dy downwards. The two rectangles
// are not used: the whole client area scrolls.
void CWnd::ScrollWindow(int dx, int dy, const RECT*, const RECT*) {
  OnOwner(this, [&] {
    HWND h = m_hWnd;
    if (!h || !h->client) return;
    // The client pixels move; child windows move with them; the uncovered band is repainted.
    if (!h->backing.isNull()) {
      // Drawn into a second image, as an image cannot be copied safely onto itself with an offset.
      QImage moved(h->backing.size(), h->backing.format());
      moved.fill(h->client->palette().color(h->client->backgroundRole()));
      QPainter p(&moved);
      p.drawImage(dx, dy, h->backing);
      p.end();
      h->backing = std::move(moved);
    }
    std::vector<HWND> children;
    {
      std::lock_guard lock(TableLock());
      children = h->children;
    }
    for (HWND c : children) {
      CRect r = c->rect;
      r.OffsetRect(dx, dy);
      if (IsLiveWindow(c)) ApplyWindowRect(c, r, true);
    }
    // The whole area is marked for painting, not just the uncovered band.
    Invalidate();
  });
}

void CWnd::BringWindowToTop() {
  OnOwner(this, [&] {
    if (m_hWnd && m_hWnd->frame) m_hWnd->frame->raise();
  });
}

CWnd* CWnd::SetParent(CWnd* parent) {
  return OnOwner(this, [&]() -> CWnd* {
    HWND h = m_hWnd;
    // Only child windows can change their parent.
    if (!h || h->topLevel || !parent || !parent->m_hWnd) return nullptr;
    CWnd* old = GetParent();
    // Must run while h->parent still names the old parent, since it takes the window out of that
    // one's lists.
    UnlinkChild(h);
    h->parent = parent->m_hWnd;
    LinkChild(h);
    if (h->frame) {
      // Qt hides a widget when its parent changes, so its state is kept and put back.
      bool shown = !h->frame->isHidden();
      h->frame->setParent(ParentWidgetFor(parent));
      // The same numbers now count from the new parent's client area.
      h->frame->setGeometry(h->rect.left, h->rect.top, h->rect.Width(), h->rect.Height());
      if (shown) h->frame->show();
    }
    return old;
  });
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  if (!wp || !m_hWnd) return FALSE;
  wp->showCmd = IsIconic() ? SW_SHOWMINIMIZED : IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // While maximised, the normal rectangle is the one that SC_RESTORE will return to.
  wp->rcNormalPosition = IsZoomed() ? m_hWnd->restoreRect : m_hWnd->rect;
  return TRUE;
}

// ---- registered messages, application ------------------------------------------

UINT RegisterWindowMessage(LPCTSTR name) {
  // The table is shared by all threads, so it has a lock of its own.
  static std::mutex lock;
  static std::unordered_map<std::string, UINT> numbers;
  std::lock_guard guard(lock);
  // The same name gives the same number for the life of the process.
  auto [it, fresh] = numbers.emplace(name ? name : "", 0);
  // The size already includes the new entry: the first name gets 0xC000, the second 0xC001.
  if (fresh) it->second = 0xC000 + static_cast<UINT>(numbers.size()) - 1;
  return it->second;
}

BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
  // The work area is the one value answered; other actions fail.
  if (action != SPI_GETWORKAREA || !out) return FALSE;
  *static_cast<RECT*>(out) = WorkArea();
  return TRUE;
}

int GetSystemMetrics(int index) {
  CRect work = WorkArea();
  switch (index) {
    // The work area stands for the full-screen client area as well.
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return work.Width();
    case SM_CYSCREEN: case SM_CYFULLSCREEN: return work.Height();
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CYVSCROLL: return 17;
    // Unlisted metrics are 0.
    default: return 0;
  }
}

// The application object registers itself, so AfxGetApp finds it as soon as it is constructed.
CWinApp::CWinApp(LPCTSTR name) : m_pszAppName(name ? name : "") { TheApp() = this; }
// Leaves the entry alone if another object has taken it over.
CWinApp::~CWinApp() { if (TheApp() == this) TheApp() = nullptr; }

int CWinApp::Run() {
  EnsureApplication();
  // Returns when something quits Qt's loop; closing windows alone does not.
  QApplication::exec();
  return ExitInstance();
}

CWinApp* AfxGetApp() { return TheApp(); }
CWnd* AfxGetMainWnd() { return TheApp() ? TheApp()->m_pMainWnd : nullptr; }

// Starts the program: Qt first, then the program's CWinApp, which must already be constructed.
// Without one the result is 1.
int RunApplication(int argc, char** argv) {
  Application app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  CWinApp* theApp = AfxGetApp();
  if (!theApp) return 1;
  // A FALSE from InitInstance ends the program without a message loop, though ExitInstance still
  // runs.
  if (!theApp->InitInstance()) return theApp->ExitInstance();
  return theApp->Run();
}

// While a handler is set, it answers in place of the box; an empty one brings the box back.
void SetMessageBoxHandler(MessageBoxHandler handler) { BoxHandler() = std::move(handler); }

namespace {
// The application's title: its name, else the title string, else the program's file name.
CString AppTitle() {
  if (TheApp() && !TheApp()->m_pszAppName.IsEmpty()) return TheApp()->m_pszAppName;
  constexpr UINT kAppTitleString = 0xE000;  // AFX_IDS_APP_TITLE
  CString title = LoadStringResource(kAppTitleString);
  if (!title.IsEmpty()) return title;
  // Qt can tell the program's path only once the application object exists.
  EnsureApplication();
  return QtToCString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}
}  // namespace

namespace {
// The window round a dialog of Qt's: its cross rejects the dialog.
class CaptionedHost : public CWnd {
 public:
  // Keeps a reference, so the dialog must outlive this window.
  explicit CaptionedHost(QDialog& dialog) : dialog_(dialog) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Not passed on, as the default would destroy the window while RunInCaptionedWindow is still
    // using it.
    if (message == WM_CLOSE) {
      dialog_.reject();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  QDialog& dialog_;
};
}  // namespace

// Puts a Qt dialog into a window with the layer's own caption, runs it as modal and returns its
// result. The dialog remains the caller's.
int RunInCaptionedWindow(QDialog& dialog, CWnd* owner) {
  EnsureApplication();
  CaptionedHost host(dialog);
  // The size is provisional, since fit sets the real one below.
  if (!host.CreateEx(0, nullptr, QtToCString(dialog.windowTitle()), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                     CRect(0, 0, 200, 100), nullptr, 0))
    return dialog.exec();
  CWnd* top = owner && owner->m_hWnd ? owner->GetTopLevelParent() : nullptr;
  if (top && top->m_hWnd) SetOwner(host.m_hWnd, top->m_hWnd);
  // The client holds the dialog at its own size; the frame grows round it.
  QWidget* client = host.GetClientWidget();
  // Makes the dialog a plain child widget; with its window flags it would open as a window of its
  // own.
  dialog.setWindowFlags(Qt::Widget);
  dialog.setParent(client);
  auto fit = [&](QSize size) {
    CRect outer, inner;
    host.GetWindowRect(&outer);
    host.GetClientRect(&inner);
    // Outer minus inner is what the frame needs: if a window 200 wide has a client of 196, a
    // dialog 300 wide gets a window of 304.
    host.MoveWindow(0, 0, size.width() + outer.Width() - inner.Width(),
                    size.height() + outer.Height() - inner.Height());
    dialog.setGeometry(0, 0, size.width(), size.height());
    host.CenterWindow(top);
  };
  fit(dialog.sizeHint().expandedTo(dialog.minimumSizeHint()));
  QEventLoop loop;
  // Connected before the dialog shows, so that an early finish is not missed.
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  // Modality takes effect when a window is shown, so it is set before ShowWindow.
  host.m_hWnd->frame->setWindowModality(Qt::ApplicationModal);
  // A window that still held the mouse would keep the clicks from the dialog.
  EndMouseCapture();
  host.ShowWindow(SW_SHOW);
  dialog.show();
  // A message box settles its size (its text wrapped, its buttons placed) only
  // as it shows: the window is fitted again round what it took.
  if (dialog.size() != client->size()) fit(dialog.size());
  dialog.setFocus();
  loop.exec();
  dialog.hide();
  // Without this the dialog would be deleted together with the host's widgets.
  dialog.setParent(nullptr);
  host.DestroyWindow();
  return dialog.result();
}

int ShowMessageBox(const CString& text, const CString& caption, UINT type, CWnd* owner) {
  // Comes before any Qt object is made, so with a handler set no application is needed.
  if (BoxHandler()) return BoxHandler()(text, caption, type);
  EnsureApplication();
  QMessageBox box;
  box.setText(ToQt(text));
  // A box without a caption of its own carries the application's title.
  box.setWindowTitle(ToQt(caption.IsEmpty() ? AppTitle() : caption));
  // Button sets by MB_ type, with the answers they give.
  struct Set { UINT type; std::vector<std::pair<QMessageBox::StandardButton, int>> buttons; };
  static const Set sets[] = {
      {MB_OK, {{QMessageBox::Ok, IDOK}}},
      {MB_OKCANCEL, {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}},
      {MB_ABORTRETRYIGNORE, {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}},
      {MB_YESNOCANCEL, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}},
      {MB_YESNO, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}},
      {MB_RETRYCANCEL, {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}}};
  const Set* set = &sets[0];
  // The low four bits choose the set. A type without a row keeps the first, a single OK.
  for (const Set& s : sets) if (s.type == (type & 0xF)) set = &s;
  QMessageBox::StandardButtons buttons;
  for (auto& [b, id] : set->buttons) buttons |= b;
  box.setStandardButtons(buttons);
  // The default button: MB_DEFBUTTON2/3 pick the second or third.
  size_t def = std::min<size_t>((type & 0xF00) >> 8, set->buttons.size() - 1);
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index past the end falls back to the last button.
  box.setDefaultButton(set->buttons[def].first);
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  auto r = static_cast<QMessageBox::StandardButton>(RunInCaptionedWindow(box, owner ? owner : AfxGetMainWnd()));
  // Translates Qt's button back into the id the caller expects.
  for (auto& [b, id] : set->buttons) if (b == r) return id;
  return set->buttons.size() == 1 ? IDOK : IDCANCEL;  // closed without a choice
}

int AfxMessageBox(LPCTSTR text, UINT type) {
  // The title is passed explicitly, and the main window, if there is one, becomes the owner.
  return ShowMessageBox(text ? text : "", AppTitle(), type, AfxGetMainWnd());
}

int AfxMessageBox(UINT idPrompt, UINT type) { return AfxMessageBox(LoadStringResource(idPrompt), type); }

BOOL MessageBeep(UINT) {
  QApplication::beep();
  return TRUE;
}

}  // namespace mfc
