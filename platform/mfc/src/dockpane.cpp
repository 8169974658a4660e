// Docking panes: a QDockWidget of the frame's main window with a caption of
// the layer's own (title, pin and close buttons); the pane's window is kept
// over the dock's place. An auto-hidden pane leaves the dock for a tab on an
// auto-hide bar of the frame's edge and slides out over the other windows.
#include "host.h"

#include <mfc/frame.h>

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace mfc {

// The pieces of docking panes (a named namespace: the pane's record holds them).
namespace panes {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

constexpr int kCaptionHeight = 20;
constexpr int kButtonSize = 16;
// How long the pointer may be away from a slid-out pane and its tab before the
// pane slides back: ticks of the pointer check.
constexpr int kLeaveTicks = 3;
constexpr int kLeaveTickMs = 100;

// The caption buttons' glyphs: the pin upright (the pane is docked), the pin
// lying (the pane is auto-hidden), the close cross.
enum class Glyph { kPinned, kUnpinned, kClose };

// Each glyph's strokes on a 16 x 16 button: lines (x1, y1, x2, y2); a pin's
// head is a rectangle (x, y, width, height) besides.
struct GlyphStrokes {
  Glyph glyph;
  QRect head;
  std::vector<QLine> lines;
};
const GlyphStrokes kCaptionGlyphs[] = {
    {Glyph::kPinned, QRect(5, 2, 5, 6), {{9, 3, 9, 7}, {3, 9, 12, 9}, {7, 10, 7, 14}}},
    {Glyph::kUnpinned, QRect(7, 5, 6, 5), {{8, 9, 12, 9}, {6, 3, 6, 12}, {1, 7, 5, 7}}},
    {Glyph::kClose, QRect(), {{4, 4, 11, 11}, {5, 4, 12, 11}, {11, 4, 4, 11}, {12, 4, 5, 11}}},
};

QIcon GlyphIcon(Glyph glyph) {
  QPixmap pm(kButtonSize, kButtonSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  for (const GlyphStrokes& g : kCaptionGlyphs) {
    if (g.glyph != glyph) continue;
    if (!g.head.isNull()) p.drawRect(g.head);
    for (const QLine& l : g.lines) p.drawLine(l);
  }
  return QIcon(pm);
}

// The caption of a docked or slid-out pane: its title on the visual manager's
// caption colour, the pin and the close button at the right.
class PaneCaption : public QWidget {
 public:
  PaneCaption(const QString& title, Glyph pin, QWidget* parent) : QWidget(parent), title_(title) {
    setFixedHeight(kCaptionHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(1);
    row->addStretch(1);
    pin_ = AddButton(row, GlyphIcon(pin));
    close_ = AddButton(row, GlyphIcon(Glyph::kClose));
  }
  QToolButton* Pin() const { return pin_; }
  QToolButton* Close() const { return close_; }
  // With these set, a drag of the caption is the pane's own (smart docking)
  // rather than the dock's: `drags` says whether it is, `moved` and `dropped`
  // get the pointer's screen point.
  std::function<bool()> drags;
  std::function<void(QPoint)> moved, dropped;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (!drags || !drags() || e->button() != Qt::LeftButton) return e->ignore();
    pressedAt_ = e->globalPos();
    dragging_ = false;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (pressedAt_.isNull()) return e->ignore();
    dragging_ = dragging_ || (e->globalPos() - pressedAt_).manhattanLength() >= QApplication::startDragDistance();
    if (dragging_) moved(e->globalPos());
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (pressedAt_.isNull()) return e->ignore();
    if (dragging_) dropped(e->globalPos());
    pressedAt_ = QPoint();
    dragging_ = false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(CMFCVisualManager::GetInstance()->GetCaptionColor()));
    p.setPen(ToQColor(CMFCVisualManager::GetInstance()->GetCaptionTextColor()));
    const int right = (pin_->isVisible() ? pin_->x() : close_->x()) - 2;
    p.drawText(QRect(4, 0, std::max(0, right - 4), height()), Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(title_, Qt::ElideRight, std::max(0, right - 4)));
  }

 private:
  QToolButton* AddButton(QHBoxLayout* row, const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setIcon(icon);
    b->setIconSize(QSize(kButtonSize, kButtonSize));
    b->setFixedSize(kButtonSize, kButtonSize);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  }
  QString title_;
  QToolButton* pin_;
  QToolButton* close_;
  QPoint pressedAt_;
  bool dragging_ = false;
};

// A docking marker: a tile with an arrow towards the frame's side it docks
// the dragged pane at; lit while the pointer is on it.
class DockMarker : public QWidget {
 public:
  static constexpr int kSize = 32;
  DockMarker(DWORD side, QWidget* parent) : QWidget(parent), side_(side) {
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  DWORD Side() const { return side_; }
  void Light(bool lit) {
    if (lit != lit_) lit_ = lit, update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const CMFCVisualManager* vm = CMFCVisualManager::GetInstance();
    p.fillRect(rect(), lit_ ? ToQColor(vm->GetHighlightColor()) : QColor(255, 255, 255));
    p.setPen(QColor(0, 0, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The arrow: a triangle pointing to the side, drawn for the right side and turned.
    p.translate(kSize / 2.0, kSize / 2.0);
    const int turns = side_ == CBRS_ALIGN_RIGHT ? 0 : side_ == CBRS_ALIGN_BOTTOM ? 1 : side_ == CBRS_ALIGN_LEFT ? 2 : 3;
    p.rotate(90.0 * turns);
    const QPoint arrow[] = {{9, 0}, {-3, -9}, {-3, 9}};
    p.setBrush(QColor(0, 0, 160));
    p.drawPolygon(arrow, 3);
  }

 private:
  DWORD side_;
  bool lit_ = false;
};

// A pane's tab on an auto-hide bar: its title, read from bottom to top on the
// left and right edges.
class AutoHideTab : public QWidget {
 public:
  AutoHideTab(const QString& title, bool vertical, std::function<void()> slideOut)
      : title_(title), vertical_(vertical), slideOut_(std::move(slideOut)) {
    const QSize text(fontMetrics().horizontalAdvance(title_) + 16, kCaptionHeight + 2);
    setFixedSize(vertical_ ? text.transposed() : text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const CMFCVisualManager* vm = CMFCVisualManager::GetInstance();
    p.fillRect(rect(), ToQColor(vm->GetBarFaceColor()));
    p.setPen(ToQColor(vm->GetBarTextColor()));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (vertical_) {
      p.translate(0, height());
      p.rotate(-90);
    }
    const QRect text = vertical_ ? QRect(0, 0, height(), width()) : rect();
    p.drawText(text, Qt::AlignCenter, title_);
  }
  void enterEvent(QEvent*) override { slideOut_(); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) slideOut_();
  }

 private:
  QString title_;
  bool vertical_;
  std::function<void()> slideOut_;
};

CRect ScreenRect(const QWidget* w) {
  if (!w || !w->isVisible()) return CRect();
  const QPoint o = w->mapToGlobal(QPoint(0, 0));
  return CRect(o.x(), o.y(), o.x() + w->width(), o.y() + w->height());
}

// An auto-hide bar is shown while it holds a tab that is shown.
void ShowBarOfTabs(QToolBar* bar) {
  if (!bar) return;
  bool any = false;
  for (QAction* a : bar->actions()) any = any || a->isVisible();
  bar->setVisible(any);
}

}  // namespace panes

using namespace panes;

struct CDockablePane::AutoHide {
  bool on = false;
  DWORD side = 0;
  QSize size;                       // the size of its window when it was docked
  QPointer<QWidget> dockedPlace;    // the place inside the dock
  QPointer<QFrame> flyout;          // the slid-out pane: caption and place
  QPointer<QWidget> body;
  QPointer<PaneCaption> caption;
  QPointer<QToolBar> bar;
  QPointer<QAction> tab;
  QPointer<AutoHideTab> tabWidget;
  QTimer leave;
  int outside = 0;
  std::vector<QPointer<DockMarker>> markers;  // while the caption is dragged
};

CDockablePane::CDockablePane() : autoHide_(std::make_unique<AutoHide>()) {}

CDockablePane::~CDockablePane() {
  delete autoHide_->flyout.data();
  if (autoHide_->bar && autoHide_->tab) autoHide_->bar->removeAction(autoHide_->tab);
  DestroyWindow();
}

BOOL CDockablePane::Create(LPCTSTR caption, CWnd* parent, const RECT& rc, BOOL, UINT id, DWORD style, DWORD, DWORD) {
  auto* frame = dynamic_cast<CFrameWnd*>(parent);
  if (!frame || m_hWnd) return FALSE;
  const QString title = ToQt(caption ? caption : "");
  auto* dock = new QDockWidget(title, frame->MainWindow());
  dock->setObjectName(QStringLiteral("pane%1").arg(id));
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  auto* bar = new PaneCaption(title, Glyph::kPinned, dock);
  QObject::connect(bar->Pin(), &QToolButton::clicked, dock, [this] { SetAutoHideMode(TRUE); });
  QObject::connect(bar->Close(), &QToolButton::clicked, dock, [this] {
    if (CFrameWnd* f = GetParentFrame()) f->ShowPane(this, FALSE, FALSE, FALSE);
  });
  bar->drags = [] { return CDockingManager::GetDockingMode() == DT_SMART; };
  bar->moved = [this](QPoint at) { DragTo(at.x(), at.y(), FALSE); };
  bar->dropped = [this](QPoint at) { DragTo(at.x(), at.y(), TRUE); };
  dock->setTitleBarWidget(bar);
  QObject::connect(dock, &QDockWidget::dockLocationChanged, dock, [this] { UpdateCaption(); });
  auto* place = new QWidget(dock);
  CRect r(rc);
  place->setMinimumSize(std::min<int>(r.Width(), 100), std::min<int>(r.Height(), 100));
  dock->setWidget(place);
  dock->hide();
  autoHide_->dockedPlace = place;
  SetDockWidget(dock);
  paneStyle_ = style;
  if (!CreateHost(0, (style | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) & ~WS_VISIBLE, r, parent, id, caption))
    return FALSE;
  if (m_hWnd->frame) m_hWnd->frame->hide();
  frame->AddPane(this);
  frame->TrackPlace(place, this);
  return TRUE;
}

int CDockablePane::GetCaptionHeight() const {
  auto* dock = qobject_cast<QDockWidget*>(dock_);
  return dock && dock->widget() ? std::max(0, dock->widget()->geometry().top()) : 0;
}

BOOL CDockablePane::CanAutoHide() const {
  auto* dock = qobject_cast<QDockWidget*>(dock_);
  CFrameWnd* frame = GetParentFrame();
  if (!dock || !frame || dock->isFloating()) return FALSE;
  auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
  return main && (frame->GetAutoHideSides() & SideOfDockArea(main->dockWidgetArea(dock))) ? TRUE : FALSE;
}

void CDockablePane::UpdateCaption() {
  auto* dock = qobject_cast<QDockWidget*>(dock_);
  if (auto* bar = dock ? dynamic_cast<PaneCaption*>(dock->titleBarWidget()) : nullptr)
    bar->Pin()->setVisible(CanAutoHide() != FALSE);
}

BOOL CDockablePane::IsAutoHideMode() const { return autoHide_->on; }

BOOL CDockablePane::IsSlidOut() const { return autoHide_->on && autoHide_->flyout && autoHide_->flyout->isVisible(); }

void CDockablePane::SetAutoHideMode(BOOL mode, DWORD) {
  AutoHide& ah = *autoHide_;
  auto* dock = qobject_cast<QDockWidget*>(dock_);
  CFrameWnd* frame = GetParentFrame();
  if (!dock || !frame || !frame->m_hWnd || (mode != FALSE) == ah.on) return;
  if (!mode) {
    ah.leave.stop();
    if (ah.flyout) ah.flyout->hide();
    if (ah.tab) ah.tab->setVisible(false);
    ShowBarOfTabs(ah.bar);
    ah.on = false;
    frame->MovePlace(this, ah.dockedPlace);
    dock->show();  // back in the place it kept in its side
    return;
  }
  if (!CanAutoHide()) return;
  auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
  ah.side = SideOfDockArea(main->dockWidgetArea(dock));
  ah.size = ah.dockedPlace ? ah.dockedPlace->size() : dock->size();
  if (!ah.flyout) {
    auto* flyout = new QFrame(frame->m_hWnd->client);
    flyout->setObjectName(QStringLiteral("slidOut%1").arg(GetDlgCtrlID()));
    flyout->setFrameShape(QFrame::Box);
    flyout->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(flyout);
    column->setContentsMargins(0, 0, 0, 0);  // inside the frame's line
    column->setSpacing(0);
    ah.caption = new PaneCaption(dock->windowTitle(), Glyph::kUnpinned, flyout);
    QObject::connect(ah.caption->Pin(), &QToolButton::clicked, flyout, [this] { SetAutoHideMode(FALSE); });
    QObject::connect(ah.caption->Close(), &QToolButton::clicked, flyout, [this] { ShowPane(FALSE, FALSE, FALSE); });
    column->addWidget(ah.caption);
    ah.body = new QWidget(flyout);
    column->addWidget(ah.body, 1);
    flyout->hide();
    ah.flyout = flyout;
    ah.leave.setInterval(kLeaveTickMs);
    QObject::connect(&ah.leave, &QTimer::timeout, flyout, [this] {
      AutoHide& a = *autoHide_;
      const QPoint at = QCursor::pos();
      const bool near = QRect(a.flyout->mapToGlobal(QPoint(0, 0)), a.flyout->size()).contains(at) ||
                        (a.tabWidget && QRect(a.tabWidget->mapToGlobal(QPoint(0, 0)), a.tabWidget->size()).contains(at));
      a.outside = near ? 0 : a.outside + 1;
      if (a.outside >= kLeaveTicks) Slide(FALSE);
    });
  }
  // A tab of its own on the bar of its side.
  QToolBar* bar = frame->AutoHideBar(ah.side);
  if (bar != ah.bar) {
    if (ah.bar && ah.tab) ah.bar->removeAction(ah.tab);
    const bool vertical = ah.side == CBRS_ALIGN_LEFT || ah.side == CBRS_ALIGN_RIGHT;
    ah.tabWidget = new AutoHideTab(dock->windowTitle(), vertical, [this] { Slide(TRUE); });
    ah.tab = bar->addWidget(ah.tabWidget);
    ah.bar = bar;
  }
  ah.on = true;
  dock->hide();
  frame->MovePlace(this, ah.body, ah.flyout);
  ah.tab->setVisible(true);
  ShowBarOfTabs(bar);
}

void CDockablePane::Slide(BOOL out) {
  AutoHide& ah = *autoHide_;
  CFrameWnd* frame = GetParentFrame();
  if (!ah.on || !ah.flyout || !frame || (out != FALSE) == (ah.flyout->isVisible())) return;
  if (!out) {
    ah.leave.stop();
    ah.flyout->hide();
    return;
  }
  // Out from the edge of its side along the whole side, its window as deep as
  // it was docked (the caption and the frame line besides).
  const CRect region = frame->DockRegion();
  const int w = std::min(ah.size.width() + 2, region.Width());
  const int h = std::min(ah.size.height() + kCaptionHeight + 2, region.Height());
  QRect r(region.left, region.top, region.Width(), region.Height());
  switch (ah.side) {
    case CBRS_ALIGN_BOTTOM: r.setTop(region.bottom - h); break;
    case CBRS_ALIGN_TOP: r.setHeight(h); break;
    case CBRS_ALIGN_RIGHT: r.setLeft(region.right - w); break;
    default: r.setWidth(w); break;
  }
  ah.flyout->setGeometry(r);
  ah.outside = 0;
  ah.flyout->show();
  ah.flyout->raise();
  ah.leave.start();
  frame->RecalcLayout();
}

void CDockablePane::ShowPane(BOOL show, BOOL delay, BOOL activate) {
  AutoHide& ah = *autoHide_;
  if (!ah.on) return CPane::ShowPane(show, delay, activate);
  if (!show) Slide(FALSE);
  if (ah.tab) ah.tab->setVisible(show != FALSE);
  ShowBarOfTabs(ah.bar);
}

BOOL CDockablePane::IsVisible() const {
  const AutoHide& ah = *autoHide_;
  if (!ah.on) return CPane::IsVisible();
  return ah.tab && ah.tab->isVisible();
}

CRect CDockablePane::GetPinButtonRect() const {
  const AutoHide& ah = *autoHide_;
  if (ah.on) return IsSlidOut() && ah.caption ? ScreenRect(ah.caption->Pin()) : CRect();
  auto* dock = qobject_cast<QDockWidget*>(dock_);
  auto* bar = dock ? dynamic_cast<PaneCaption*>(dock->titleBarWidget()) : nullptr;
  return bar ? ScreenRect(bar->Pin()) : CRect();
}

CRect CDockablePane::GetAutoHideTabRect() const {
  const AutoHide& ah = *autoHide_;
  return ah.on && ah.tab && ah.tab->isVisible() ? ScreenRect(ah.tabWidget) : CRect();
}

}  // namespace mfc

namespace mfc {

void CDockablePane::DragTo(int x, int y, BOOL drop) {
  AutoHide& ah = *autoHide_;
  auto* dock = qobject_cast<QDockWidget*>(dock_);
  CFrameWnd* frame = GetParentFrame();
  if (!dock || !frame || !frame->m_hWnd || !frame->m_hWnd->client) return;
  QWidget* client = frame->m_hWnd->client;
  if (ah.markers.empty() && !drop) {
    // A marker at the middle of each side of the docking area the pane may dock at.
    const CRect r = frame->DockRegion();
    const CPoint c = r.CenterPoint();
    const int m = DockMarker::kSize, gap = 8;
    const DWORD allowed = GetEnabledAlignment() ? GetEnabledAlignment() : CBRS_ALIGN_ANY;
    const std::pair<DWORD, QPoint> places[] = {
        {CBRS_ALIGN_LEFT, {r.left + gap, c.y - m / 2}}, {CBRS_ALIGN_RIGHT, {r.right - gap - m, c.y - m / 2}},
        {CBRS_ALIGN_TOP, {c.x - m / 2, r.top + gap}}, {CBRS_ALIGN_BOTTOM, {c.x - m / 2, r.bottom - gap - m}}};
    for (const auto& [side, at] : places) {
      if (!(allowed & side)) continue;
      auto* marker = new DockMarker(side, client);
      marker->move(at);
      marker->show();
      marker->raise();
      frame->AddOverlay(marker);
      ah.markers.push_back(marker);
    }
  }
  const QPoint at = client->mapFromGlobal(QPoint(x, y));
  DWORD side = 0;
  for (const auto& marker : ah.markers) {
    if (!marker) continue;
    const bool on = marker->geometry().contains(at);
    marker->Light(on);
    if (on) side = marker->Side();
  }
  if (!drop) return;
  for (auto& marker : ah.markers) delete marker.data();
  ah.markers.clear();
  if (!side) return;
  // Docked on that side of the frame, in a row or column of its own; dropped
  // on the side it is docked at, it stays where it is on that side.
  auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
  const Qt::DockWidgetArea area = DockAreaOfSide(side);
  if (!main || area == Qt::NoDockWidgetArea || main->dockWidgetArea(dock) == area) return;
  dock->setAllowedAreas(dock->allowedAreas() | area);
  const bool rows = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
  main->addDockWidget(area, dock, rows ? Qt::Vertical : Qt::Horizontal);
  dock->show();
  UpdateCaption();
  frame->RecalcLayout();
}

std::vector<std::pair<DWORD, CRect>> CDockablePane::GetDockingMarkers() const {
  std::vector<std::pair<DWORD, CRect>> out;
  for (const auto& marker : autoHide_->markers)
    if (marker) out.emplace_back(marker->Side(), ScreenRect(marker));
  return out;
}

}  // namespace mfc
