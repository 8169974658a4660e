/*
 * Gives frameless windows the behaviour a native frame would supply. FrameChrome lays a title bar
 * above the content, then waits for the window's Show event, which places the window beside its
 * owner and brings the native surface whose mouse events it filters. Each mouse event is turned
 * into a hit code, and the code decides between moving, resizing, toggling maximised and setting
 * the cursor. A press is only remembered; the first motion hands it to the window system or, if
 * that declines, to manual dragging. The constructors at the end choose flags and wire the title
 * buttons to slots.
 */
#include "QBaseDialog.h"
#include "QBaseMainWindow.h"
#include "QBaseWidget.h"

#include "KitScale.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

// Each band is b - 1 pixels wide: with b = 5 and w = 100, left covers x 1 to 4 and right covers 96
// to 99. Sides are tested with their corners before plain top and bottom, so a corner never
// degrades to a single edge, and border codes win over a caption they overlap.
int kitHitTest(QPoint p, QSize size, int b, bool active, const QRect& caption) {
  const int x = p.x(), y = p.y(), w = size.width(), h = size.height();
  const bool left = 0 < x && x < b, right = w - b < x && x < w;
  const bool top = 0 < y && y < b, bottom = h - b < y && y < h;
  if (active && left) return top ? kHitTopLeft : bottom ? kHitBottomLeft : kHitLeft;
  if (active && right) return top ? kHitTopRight : bottom ? kHitBottomRight : kHitRight;
  if (active && top) return kHitTop;
  if (active && bottom) return kHitBottom;
  if (caption.contains(p)) return kHitCaption;
  return kHitNone;
}

// The size is cut to the work area first, which keeps the upper bound of both final clamps from
// falling below the lower one.
QRect placedBeside(const QRect& owner, int ownerBarsBottom, QSize size, const QRect& area) {
  const int w = std::min(size.width(), area.width()), h = std::min(size.height(), area.height());
  int x = owner.center().x() - w / 2;
  // QRect::right() is the last column inside the rectangle. An owner spanning 100 to 499 and a
  // window 300 wide need columns 500 to 799, so on a screen ending at 1919 the window opens at x =
  // 500.
  if (owner.right() + w < area.right()) {
    x = owner.right() + 1;
  } else if (owner.left() - w >= area.left()) {
    x = owner.left() - w;
  }
  // Centred on the owner, but below its menu and tool bars where the screen has room.
  const int y = std::max(owner.center().y() - h / 2, ownerBarsBottom);
  // The clamps have the last word: a y pushed down by the owner's bars is pulled up again when the
  // window would otherwise pass the bottom of the work area.
  return QRect(std::clamp(x, area.left(), area.right() + 1 - w), std::clamp(y, area.top(), area.bottom() + 1 - h), w, h);
}

void placeBesideOwner(QWidget* window) {
  // A window the user (or its code) placed keeps its place; the window system
  // would put the others at the screen's corner, over the owner's menus.
  QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  // Qt sets WA_Moved on an explicit move, including the one at the end of this function, so a
  // later show leaves the window where it is.
  if (!window->isWindow() || !owner || window->testAttribute(Qt::WA_Moved)) return;
  QScreen* screen = owner->screen();
  if (!screen) return;
  // The owner's bars end where its main area starts.
  int barsBottom = owner->frameGeometry().top();
  // Without an inner main window that has a central widget, the top of the owner's frame serves as
  // the limit.
  if (auto* frame = owner->findChild<QMainWindow*>(); frame && frame->centralWidget())
    barsBottom = frame->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
  const QRect place = placedBeside(owner->frameGeometry(), barsBottom, window->size(), screen->availableGeometry());
  if (place.size() != window->size()) window->resize(place.size());
  window->move(place.topLeft());
}

namespace {
// Caption and ordinary points give no edges; mouseEvent() and drag() deal with the caption before
// they ask for any.
Qt::Edges edgesOf(int code) {
  switch (code) {
    case kHitLeft: return Qt::LeftEdge;
    case kHitRight: return Qt::RightEdge;
    case kHitTop: return Qt::TopEdge;
    case kHitBottom: return Qt::BottomEdge;
    case kHitTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case kHitTopRight: return Qt::TopEdge | Qt::RightEdge;
    case kHitBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case kHitBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

// The default stands for the top right and bottom left corners. The caller filters out kHitNone
// first, so no other code arrives here.
Qt::CursorShape cursorOf(int code) {
  switch (code) {
    case kHitLeft:
    case kHitRight: return Qt::SizeHorCursor;
    case kHitTop:
    case kHitBottom: return Qt::SizeVerCursor;
    case kHitTopLeft:
    case kHitBottomRight: return Qt::SizeFDiagCursor;
    default: return Qt::SizeBDiagCursor;
  }
}

// An edge dragged by d from its start, the window's size kept within [lo, hi].
int draggedEdge(int edge, int opposite, int d, int lo, int hi) {
  // The ones account for QRect's inclusive edges. A left edge at 100 with its opposite at 499, lo
  // 200 and hi 1000 may lie between -500 and 300; dragged by 250 it stops at 300, leaving columns
  // 300 to 499, a width of 200.
  return edge < opposite ? std::clamp(edge + d, opposite - hi + 1, opposite - lo + 1)
                         : std::clamp(edge + d, opposite + lo - 1, opposite + hi - 1);
}
}  // namespace

// The window becomes the parent of this object, and setLayout() makes it the parent of the title
// bar and content too, so all of them go when the window does.
FrameChrome::FrameChrome(QWidget* window, QWidget* content, bool resizable)
    : QObject(window), window_(window), content_(content), titleBar_(new QBaseTitleBar), resizable_(resizable) {
  auto* row = new QHBoxLayout;
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The window's background is translucent, so the content has to fill its own or the desktop
  // would show through.
  content_->setAutoFillBackground(true);
  row->addWidget(content_, 0);
  // These margins leave a strip of the painted frame visible at the sides and bottom.
  row->setContentsMargins(3, 0, 3, 3);
  row->setSpacing(0);
  auto* outer = new QVBoxLayout;
  outer->addWidget(titleBar_);
  outer->addLayout(row);
  // Zero margins keep the title bar at the window's origin, which hitTest() relies on.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  window_->setLayout(outer);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    maxWidth_ = area.right() - area.left() + 1;
    maxHeight_ = area.bottom() - area.top() + 1;
    window_->setMaximumSize(maxWidth_, maxHeight_);
  }
  window_->installEventFilter(this);
}

// The content's size is read before the resize, because the layout then resizes the content along
// with the window. A title bar 30 high over content of 400 by 300 asks for a window of 400 by 330.
void FrameChrome::adjustToContent() {
  const int w = content_->width(), h = content_->height();
  titleBar_->setTitle(content_->windowTitle());
  window_->resize(w, h + kitMetrics().titleBarHeight);
  scaleWidgetTree(content_);
}

// Of the maximise and restore buttons exactly one shows, following the window's state. paint()
// calls this each time, so a state change made elsewhere reaches the buttons with the next
// repaint.
void FrameChrome::updateTitleButtons() {
  if (!titleBar_->minMaxButtonsVisible()) {
    for (QPushButton* b : {titleBar_->maxButton(), titleBar_->normalButton(), titleBar_->minButton()}) b->hide();
    return;
  }
  const bool maximized = window_->isMaximized();
  titleBar_->minButton()->show();
  titleBar_->maxButton()->setVisible(!maximized);
  titleBar_->normalButton()->setVisible(maximized);
}

void FrameChrome::paint() {
  updateTitleButtons();
  QPainter painter(window_);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  // A maximised window gets square corners, as rounded ones would leave gaps at the corners of the
  // screen.
  const int radius = window_->isMaximized() ? 0 : kitMetrics().frameRadius;
  path.addRoundedRect(window_->rect(), radius, radius);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.fillPath(path, QBrush(titleBar_->backgroundColor()));
}

void FrameChrome::restoreNormal() {
  // Right after the state changes the platform may still report the
  // maximised rectangle (X11, until the window manager has answered): the
  // normal one is taken before and set again after.
  const QRect normal = window_->isMaximized() ? window_->normalGeometry() : QRect();
  window_->showNormal();
  QRect g = normal.isValid() ? normal : window_->geometry();
  // With a saved normal rectangle this stays null, so the comparison below always differs and the
  // geometry is set again. Otherwise the geometry is set only if the border adjustment changed it.
  const QRect before = normal.isValid() ? QRect() : g;
  // A normal size that fills the work area still leaves a border to grab.
  if (g.width() >= maxWidth_) g.setLeft(g.left() + kitMetrics().resizeBorderWidth);
  // Moving the top while the bottom stays makes the window shorter: with a border width of 5, rows
  // 0 to 1079 become 5 to 1079.
  if (g.height() >= maxHeight_) g.setTop(g.top() + kitMetrics().resizeBorderWidth);
  if (g != before) window_->setGeometry(g);
}

// Only the title label counts as caption, so presses on the logo and buttons reach those widgets.
// A maximised or fixed window loses its border codes but keeps its caption.
int FrameChrome::hitTest(QPoint local) const {
  const bool active = resizable_ && !window_->isMaximized();
  // The title bar sits at the window's origin: its coordinates are the window's.
  return kitHitTest(local, window_->size(), kitMetrics().resizeBorderWidth, active, titleBar_->titleLabel()->geometry());
}

void FrameChrome::toggleMaximized() {
  if (window_->isMaximized())
    restoreNormal();
  else
    window_->showMaximized();
}

bool FrameChrome::eventFilter(QObject* watched, QEvent* event) {
  // Events of the window itself are observed and never consumed.
  if (watched == window_) {
    // The native surface exists from the first show on; the mouse is taken there.
    if (event->type() == QEvent::Show && window_->windowHandle() && window_->windowHandle() != surface_) {
      // The handle is compared at each show, so a window that was given a new native surface gets
      // the filter on that one as well.
      surface_ = window_->windowHandle();
      surface_->installEventFilter(this);
    }
    if (event->type() == QEvent::Show) placeBesideOwner(window_);
    return false;
  }
  // A true result stops the event at the surface, before Qt passes it to the widget under the
  // mouse.
  return watched == surface_ && mouseEvent(event);
}

bool FrameChrome::mouseEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: break;
    default: return false;
  }
  // The cast is valid only because the switch above let nothing but mouse events through.
  auto* me = static_cast<QMouseEvent*>(event);
  const int code = hitTest(me->pos());
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton || code == kHitNone) return false;
      press_ = Press{code, me->globalPos(), window_->geometry()};
      return true;
    case QEvent::MouseButtonDblClick:
      if (me->button() != Qt::LeftButton || code == kHitNone) return false;
      // Dropping the press keeps a small motion after the double click from starting a move.
      press_.reset();
      if (resizable_) toggleMaximized();
      return true;
    case QEvent::MouseButtonRelease:
      // A release belongs to the frame only if the press did; otherwise the widget that took the
      // press must see it.
      if (!press_) return false;
      press_.reset();
      return true;
    default:
      break;
  }
  // Motion: a pending press moves or resizes; otherwise the cursor shows the border.
  if (press_ && (me->buttons() & Qt::LeftButton)) {
    if (!press_->manual) {
      const bool taken = press_->code == kHitCaption ? surface_->startSystemMove()
                                                     : surface_->startSystemResize(edgesOf(press_->code));
      if (taken) {
        // The window system now steers the mouse and may keep the release to itself, so the press
        // ends here.
        press_.reset();
        return true;
      }
      // Remembering the refusal means the window system is asked once per press.
      press_->manual = true;
    }
    drag(me->globalPos());
    return true;
  }
  const int border = code == kHitCaption ? kHitNone : code;
  // The last code is kept so that the cursor changes only on crossing into another zone, not on
  // each motion.
  if (border != cursorCode_) {
    cursorCode_ = border;
    if (border == kHitNone)
      window_->unsetCursor();
    else
      window_->setCursor(cursorOf(border));
  }
  // Plain motion goes on to the widgets, which need it for hover effects.
  return false;
}

// Offsets are taken from the press, not from the previous motion. A drag past a size limit and
// back therefore brings the edge under the mouse again, and global positions stay valid while the
// window itself moves.
void FrameChrome::drag(QPoint globalPos) {
  const QPoint d = globalPos - press_->globalPos;
  const QRect s = press_->geometry;
  if (press_->code == kHitCaption) {
    window_->move(s.topLeft() + d);
    return;
  }
  const Qt::Edges edges = edgesOf(press_->code);
  // In each direction the larger of the set minimum and the layout's hint applies.
  const QSize lo = window_->minimumSize().expandedTo(window_->minimumSizeHint()), hi = window_->maximumSize();
  QRect g = s;
  if (edges & Qt::LeftEdge) g.setLeft(draggedEdge(s.left(), s.right(), d.x(), lo.width(), hi.width()));
  if (edges & Qt::RightEdge) g.setRight(draggedEdge(s.right(), s.left(), d.x(), lo.width(), hi.width()));
  if (edges & Qt::TopEdge) g.setTop(draggedEdge(s.top(), s.bottom(), d.y(), lo.height(), hi.height()));
  if (edges & Qt::BottomEdge) g.setBottom(draggedEdge(s.bottom(), s.top(), d.y(), lo.height(), hi.height()));
  window_->setGeometry(g);
}

// The three bases: window flags and the title buttons' slots.

namespace {
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
}

// The buttons are connected here rather than in the base constructor, because the slots belong to
// the derived class.
QBaseWidget::QBaseWidget(QWidget* parent) : QBaseFrame(parent, kDialogFlags, true) { connectTitleButtons(this); }
QBaseWidget::~QBaseWidget() = default;
void QBaseWidget::slotBtnMin() { showMinimized(); }
void QBaseWidget::slotBtnNormal() { chrome_->restoreNormal(); }
void QBaseWidget::slotBtnMax() { showMaximized(); }
void QBaseWidget::slotBtnClose() { close(); }

QBaseDialog::QBaseDialog(QWidget* parent) : QBaseFrame(parent, kDialogFlags, false) {
  connectTitleButtons(this);
  // A form's own accept or reject (its buttons, Escape, Enter) ends the frame;
  // the content shows again for the frame's next run.
  connect(contentWidget(), &QDialog::finished, this, [this](int result) {
    contentWidget()->setVisible(true);
    // This ends the frame's own modal loop with the result its content finished with.
    done(result);
  });
}
QBaseDialog::~QBaseDialog() = default;
void QBaseDialog::slotBtnMin() { showMinimized(); }
void QBaseDialog::slotBtnNormal() { chrome_->restoreNormal(); }
void QBaseDialog::slotBtnMax() { showMaximized(); }
// QDialog treats being closed while visible as a rejection.
void QBaseDialog::slotBtnClose() { close(); }

QBaseMainWindow::QBaseMainWindow(QWidget* parent) : QBaseFrame(parent, Qt::FramelessWindowHint, true) {
  connectTitleButtons(this);
  // Otherwise the inner QMainWindow would offer its built-in menu for toggling tool bars and
  // docks.
  contentWidget()->setContextMenuPolicy(Qt::NoContextMenu);
  // The title bar starts with these buttons off.
  titleBar()->setMinMaxButtonsVisible(true);
}
QBaseMainWindow::~QBaseMainWindow() = default;
void QBaseMainWindow::slotBtnMin() { showMinimized(); }
void QBaseMainWindow::slotBtnNormal() { chrome_->restoreNormal(); }
void QBaseMainWindow::slotBtnMax() { showMaximized(); }
void QBaseMainWindow::slotBtnClose() { close(); }
