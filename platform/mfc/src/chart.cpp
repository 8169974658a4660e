// The chart control on QCustomPlot.
#include "host.h"

#include <mfc/chart.h>

#include <QEvent>
#include <QMouseEvent>
#include <qcustomplot.h>

namespace mfc {

namespace {
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
QString ToQString(const TChartString& s) { return QString::fromStdString(s); }
}  // namespace

// Keeps the plot over the window's client widget and feeds the cursor.
struct CChartCtrl::Hooks : QObject {
  explicit Hooks(CChartCtrl* c) : chart(c) {}
  CChartCtrl* chart;
  // The plot belongs to the client widget, and QPointer turns null when that widget deletes it.
  QPointer<QCustomPlot> plot;
  QCPItemStraightLine* hLine = nullptr;
  QCPItemStraightLine* vLine = nullptr;
  bool eventFilter(QObject* o, QEvent* e) override {
    // The filter sits on two objects: the client widget, whose resizes the plot must follow, and
    // the plot itself, whose mouse moves drive the cursor.
    if (plot && o == plot->parentWidget() && e->type() == QEvent::Resize)
      plot->setGeometry(plot->parentWidget()->rect());
    if (plot && o == plot && e->type() == QEvent::MouseMove && chart->cursor_) {
      auto* me = static_cast<QMouseEvent*>(e);
      // Positions are converted on the bottom and left axes, so a series on a secondary axis does
      // not affect the cursor's coordinates.
      chart->cursor_->MoveTo(plot->xAxis->pixelToCoord(me->pos().x()), plot->yAxis->pixelToCoord(me->pos().y()));
    }
    // Returning false lets the event go on to its widget, which zooming and dragging depend on.
    return false;
  }
};

CChartCtrl::CChartCtrl() : hooks_(std::make_unique<Hooks>(this)) {
  // Legend and title reach the plot through this back pointer, so it is set before either can be
  // used.
  legend_.chart_ = this;
  title_.chart_ = this;
}

CChartCtrl::~CChartCtrl() {
  // The series hold raw pointers to plottables owned by the plot, so they are dropped before the
  // window that contains it.
  series_.clear();
  DestroyWindow();
}

BOOL CChartCtrl::Create(CWnd* parent, const RECT& rc, UINT id, DWORD style) {
  if (!CWnd::Create(nullptr, nullptr, style | WS_CHILD, rc, parent, id)) return FALSE;
  return Plot() != nullptr;
}

// Creates the plot on first use and returns the same one afterwards. Without a window or client
// widget the result is null, which callers have to check.
QCustomPlot* CChartCtrl::Plot() {
  if (hooks_->plot) return hooks_->plot;
  if (!m_hWnd || !m_hWnd->client) return nullptr;
  QWidget* host = m_hWnd->client;
  auto* plot = new QCustomPlot(host);
  plot->setGeometry(host->rect());
  // Without tracking, Qt reports moves only while a button is down, and the cursor would not
  // follow a free mouse.
  plot->setMouseTracking(true);
  // Axes exist only once created; the plot starts with none shown.
  for (QCPAxis* a : plot->axisRect()->axes()) a->setVisible(false);
  plot->legend->setVisible(false);
  host->installEventFilter(hooks_.get());
  plot->installEventFilter(hooks_.get());
  plot->show();
  // This must come before SetZoomEnabled, which reads hooks_->plot and returns early while it is
  // null.
  hooks_->plot = plot;
  SetZoomEnabled(zoom_);
  return plot;
}

void CChartCtrl::Changed() {
  // While refresh is off, changes are only noted. Adding 1000 points one at a time between
  // EnableRefresh(false) and EnableRefresh(true) therefore costs one replot instead of 1000.
  if (!refresh_) { pending_ = true; return; }
  if (QCustomPlot* p = Plot()) p->replot(QCustomPlot::rpImmediateRefresh);
}

void CChartCtrl::EnableRefresh(bool enable) {
  refresh_ = enable;
  if (enable && pending_) { pending_ = false; Changed(); }
}

// Draws once even when refresh is off, then restores the previous setting. Clearing pending_ keeps
// a later EnableRefresh(true) from drawing the same changes again.
void CChartCtrl::RefreshCtrl() {
  pending_ = false;
  bool was = refresh_;
  refresh_ = true;
  Changed();
  refresh_ = was;
}

// Null when there is no plot yet. Every position other than left, bottom and right maps to the top
// axis, xAxis2.
QCPAxis* CChartCtrl::AxisAt(EAxisPos position) {
  QCustomPlot* p = Plot();
  if (!p) return nullptr;
  switch (position) {
    case LeftAxis: return p->yAxis;
    case BottomAxis: return p->xAxis;
    case RightAxis: return p->yAxis2;
    default: return p->xAxis2;
  }
}

CChartStandardAxis* CChartCtrl::CreateStandardAxis(EAxisPos position) {
  QCPAxis* a = AxisAt(position);
  if (!a) return nullptr;
  auto axis = std::make_unique<CChartStandardAxis>();
  axis->Bind(this, a);
  a->setVisible(true);
  // The chart owns the wrapper. Creating an axis at the same position again destroys the earlier
  // wrapper, so pointers to it become invalid, while the underlying QCPAxis stays the same.
  axes_[position] = std::move(axis);
  Changed();
  return axes_[position].get();
}

template <class Serie>
Serie* CChartCtrl::AddSerie(bool secondaryH, bool secondaryV) {
  QCustomPlot* p = Plot();
  if (!p) return nullptr;
  QCPAxis* key = secondaryH ? p->xAxis2 : p->xAxis;
  QCPAxis* value = secondaryV ? p->yAxis2 : p->yAxis;
  auto serie = std::make_unique<Serie>();
  serie->chart_ = this;
  // The id comes from a running counter, not from the position in series_, so removing one series
  // leaves the ids of the others unchanged.
  serie->id_ = nextSerieId_++;
  // The QCPBars constructor registers the bars with the plot of its key axis, as addGraph does for
  // a graph. Either way the plot owns the plottable and the series only points to it.
  if constexpr (std::is_same_v<Serie, CChartBarSerie>) serie->plottable_ = new QCPBars(key, value);
  else serie->plottable_ = p->addGraph(key, value);
  // SetColor goes through Refresh and Changed, so chart_ and plottable_ have to be set by now.
  serie->SetColor(RGB(0, 0, 255));
  Serie* raw = serie.get();
  series_.push_back(std::move(serie));
  return raw;
}

CChartLineSerie* CChartCtrl::CreateLineSerie(bool h, bool v) { return AddSerie<CChartLineSerie>(h, v); }
CChartBarSerie* CChartCtrl::CreateBarSerie(bool h, bool v) { return AddSerie<CChartBarSerie>(h, v); }

CChartSerie* CChartCtrl::GetSerie(unsigned id) const {
  for (auto& s : series_) if (s->id_ == id) return s.get();
  return nullptr;
}

void CChartCtrl::RemoveSerie(unsigned id) {
  for (auto it = series_.begin(); it != series_.end(); ++it) {
    if ((*it)->id_ != id) continue;
    // removePlottable deletes the plottable, and its pointer is read from the series, so this has
    // to happen before the series is erased.
    if (hooks_->plot) hooks_->plot->removePlottable((*it)->plottable_);
    series_.erase(it);
    Changed();
    return;
  }
}

void CChartCtrl::RemoveAllSeries() {
  // Same order as in RemoveSerie: the plottables go while the series still hold their pointers.
  if (hooks_->plot)
    for (auto& s : series_) hooks_->plot->removePlottable(s->plottable_);
  series_.clear();
  Changed();
}

void CChartCtrl::SetTitleFont(const LOGFONT& lf) {
  QCustomPlot* p = Plot();
  if (!p) return;
  QFont f = MakeQFont(lf);
  // QCustomPlot turns the labels of vertical axes itself.
  for (QCPAxis* a : p->axisRect()->axes()) {
    a->setLabelFont(f);
    a->setTickLabelFont(f);
  }
  Changed();
}

void CChartCtrl::SetBackColor(COLORREF color) {
  if (QCustomPlot* p = Plot()) p->setBackground(ToQColor(color));
  Changed();
}

void CChartCtrl::SetZoomEnabled(bool enabled) {
  zoom_ = enabled;
  // Reads the stored pointer instead of calling Plot, so before the plot exists only zoom_ is
  // kept. Plot applies it on creation.
  QCustomPlot* p = hooks_->plot;
  if (!p) return;
  p->setSelectionRectMode(enabled ? QCP::srmZoom : QCP::srmNone);
  // Drops the connection from an earlier call, otherwise each call would add another handler.
  p->selectionRect()->disconnect(hooks_.get());
  // The first zoom remembers the ranges it starts from.
  QObject::connect(p->selectionRect(), &QCPSelectionRect::started, hooks_.get(), [this](QMouseEvent*) {
    // A valid first entry means that the ranges are already saved. Zooming from 0..100 to 20..40
    // and then to 25..30 still leaves 0..100 to go back to.
    if (saved_[0].valid) return;
    for (int i = 0; i < 4; ++i) {
      QCPAxis* a = AxisAt(static_cast<EAxisPos>(i));
      saved_[i] = {true, a->range().lower, a->range().upper};
    }
  });
}

void CChartCtrl::SetPanEnabled(bool enabled) {
  if (QCustomPlot* p = Plot()) p->setInteraction(QCP::iRangeDrag, enabled);
}

void CChartCtrl::UndoPanZoom() {
  for (int i = 0; i < 4; ++i) {
    if (!saved_[i].valid) continue;
    if (QCPAxis* a = AxisAt(static_cast<EAxisPos>(i))) a->setRange(saved_[i].lo, saved_[i].hi);
  }
  // With the entries invalid again, the next zoom saves the ranges in force at that time.
  for (Saved& s : saved_) s.valid = false;
  Changed();
}

CChartCrossHairCursor* CChartCtrl::CreateCrossHairCursor(bool horizontal, bool vertical) {
  QCustomPlot* p = Plot();
  if (!p) return nullptr;
  // Replaces any earlier cursor, whose pointer and listeners go with it.
  cursor_ = std::make_unique<CChartCrossHairCursor>();
  cursor_->chart_ = this;
  cursor_->horizontal_ = horizontal;
  cursor_->vertical_ = vertical;
  // The two lines are created together and reused by later cursors, so testing one is enough. They
  // stay hidden until the first MoveTo.
  if (!hooks_->hLine) {
    hooks_->hLine = new QCPItemStraightLine(p);
    hooks_->vLine = new QCPItemStraightLine(p);
  }
  hooks_->hLine->setVisible(false);
  hooks_->vLine->setVisible(false);
  return cursor_.get();
}

void CChartCtrl::ShowMouseCursor(bool show) {
  if (QCustomPlot* p = Plot()) p->setCursor(show ? Qt::ArrowCursor : Qt::BlankCursor);
}

void CChartCursor::MoveTo(double x, double y) {
  x_ = x;
  y_ = y;
  auto& hooks = *chart_->hooks_;
  if (hooks.hLine && hooks.plot) {
    QPen pen(ToQColor(color_));
    hooks.hLine->setPen(pen);
    hooks.vLine->setPen(pen);
    // A straight line item runs endlessly through its two points, so any two with the same y make
    // a horizontal line across the plot. The vertical one uses the same x twice.
    hooks.hLine->point1->setCoords(0, y);
    hooks.hLine->point2->setCoords(1, y);
    hooks.vLine->point1->setCoords(x, 0);
    hooks.vLine->point2->setCoords(x, 1);
    hooks.hLine->setVisible(horizontal_);
    hooks.vLine->setVisible(vertical_);
    // A queued replot lets a burst of mouse moves share one redraw.
    hooks.plot->replot(QCustomPlot::rpQueuedReplot);
  }
  // Listeners receive axis coordinates, not pixels, and are called even when there are no lines to
  // move.
  for (CChartCursorListener* l : listeners_) l->OnCursorMoved(this, x, y);
}

// ---- axes -----------------------------------------------------------------------

void CChartAxis::Bind(CChartCtrl* chart, QCPAxis* axis) {
  // Has to run before any other method of the axis, its label or its grid, since they use these
  // pointers unchecked.
  chart_ = chart;
  axis_ = axis;
  label_.chart_ = grid_.chart_ = chart;
  label_.axis_ = grid_.axis_ = axis;
}

void CChartAxis::SetMinMax(double minimum, double maximum) {
  axis_->setRange(minimum, maximum);
  chart_->Changed();
}

void CChartAxis::GetMinMax(double& minimum, double& maximum) const {
  minimum = axis_->range().lower;
  maximum = axis_->range().upper;
}

void CChartAxis::SetAutomatic(bool automatic) {
  automatic_ = automatic;
  if (automatic) {
    bool found = false;
    QCPRange range;
    // Joins the ranges of all series that use this axis, as key or as value. Series covering 1..5
    // and 3..9 give 1..9.
    for (auto& s : chart_->series_) {
      QCPAxis* key = s->plottable_->keyAxis();
      bool onThis = key == axis_ || s->plottable_->valueAxis() == axis_;
      if (!onThis || s->x_.empty()) continue;
      bool ok = false;
      QCPRange r = key == axis_ ? s->plottable_->getKeyRange(ok) : s->plottable_->getValueRange(ok);
      // QCustomPlot clears ok when it finds no usable range, and such a series must not widen the
      // result.
      if (!ok) continue;
      range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
      found = true;
    }
    // Without any data the axis keeps its current range.
    if (found) axis_->setRange(range);
  }
  chart_->Changed();
}

void CChartAxis::SetVisible(bool visible) { axis_->setVisible(visible); chart_->Changed(); }
bool CChartAxis::IsVisible() const { return axis_->visible(); }
void CChartAxis::SetInverted(bool inverted) { axis_->setRangeReversed(inverted); chart_->Changed(); }
void CChartAxis::SetAxisColor(COLORREF color) {
  QPen pen(ToQColor(color));
  axis_->setBasePen(pen);
  axis_->setTickPen(pen);
  axis_->setSubTickPen(pen);
  chart_->Changed();
}
void CChartAxis::SetTextColor(COLORREF color) {
  axis_->setTickLabelColor(ToQColor(color));
  axis_->setLabelColor(ToQColor(color));
  chart_->Changed();
}
bool CChartAxis::IsHorizontal() const { return axis_->orientation() == Qt::Horizontal; }

long CChartAxis::ValueToScreen(double value) const {
  chart_->Plot()->replot(QCustomPlot::rpImmediateRefresh);  // the layout decides the axis' pixels
  return static_cast<long>(std::lround(axis_->coordToPixel(value)));
}
double CChartAxis::ScreenToValue(long screen) const {
  // Redraws directly, whatever the refresh setting, because the conversion needs the current
  // layout just as in ValueToScreen.
  chart_->Plot()->replot(QCustomPlot::rpImmediateRefresh);
  return axis_->pixelToCoord(static_cast<double>(screen));
}

void CChartStandardAxis::SetTickIncrement(bool automatic, double increment) {
  increment_ = automatic ? 0 : increment;
  // A zero or negative increment cannot be a tick step, so it gets the default ticker too.
  if (automatic || increment <= 0) {
    axis_->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  } else {
    // The increment holds up to a thousand ticks across the range; beyond,
    // a multiple of it does, so that a small increment on a wide range
    // cannot make millions of ticks.
    QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
    ticker->setTickStep(increment);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    // With an increment of 1, a range of 500 keeps the step 1, while a range of 100000 is stepped
    // by 100.
    ticker->setTickCount(1000);
    axis_->setTicker(ticker);
  }
  chart_->Changed();
}

void CChartAxisLabel::SetText(const TChartString& text) { axis_->setLabel(ToQString(text)); chart_->Changed(); }
TChartString CChartAxisLabel::GetText() const { return axis_->label().toStdString(); }
void CChartAxisLabel::SetVisible(bool visible) {
  // Hiding works through the colour, so the text stays set and GetText still returns it.
  axis_->setLabelColor(visible ? Qt::black : Qt::transparent);
  chart_->Changed();
}
void CChartAxisLabel::SetFont(const LOGFONT& lf) { axis_->setLabelFont(MakeQFont(lf)); chart_->Changed(); }

void CChartGrid::SetVisible(bool visible) { axis_->grid()->setVisible(visible); chart_->Changed(); }
bool CChartGrid::IsVisible() const { return axis_->grid()->visible(); }

// ---- series ------------------------------------------------------------------------

void CChartSerie::SetColor(COLORREF color) {
  color_ = color;
  Refresh();
  chart_->Changed();
}
void CChartSerie::SetName(const TChartString& name) { plottable_->setName(ToQString(name)); chart_->Changed(); }
void CChartSerie::SetVisible(bool visible) { plottable_->setVisible(visible); chart_->Changed(); }
bool CChartSerie::IsVisible() const { return plottable_->visible(); }

void CChartSerie::AddPoint(double x, double y) { AddPoints(&x, &y, 1); }
// Appends to x_ and y_ together, which keeps them equally long. Refresh then hands the whole
// series to the plot again, so one call with many points is much cheaper than many calls to
// AddPoint.
void CChartSerie::AddPoints(const double* x, const double* y, unsigned count) {
  // Null arrays are accepted with a count of 0. ClearSerie relies on this: the call still reaches
  // Refresh, which empties the plottable.
  if (count && (!x || !y)) return;
  x_.insert(x_.end(), x, x + count);
  y_.insert(y_.end(), y, y + count);
  Refresh();
  chart_->Changed();
}
void CChartSerie::SetPoints(const double* x, const double* y, unsigned count) {
  x_.clear();
  y_.clear();
  AddPoints(x, y, count);
}
void CChartSerie::ClearSerie() { SetPoints(nullptr, nullptr, 0); }
unsigned CChartSerie::GetPointsCount() const { return static_cast<unsigned>(x_.size()); }
// An index past the end gives 0.0, which looks like a real value, so check it against
// GetPointsCount.
double CChartSerie::GetXPointValue(unsigned i) const { return i < x_.size() ? x_[i] : 0.0; }
double CChartSerie::GetYPointValue(unsigned i) const { return i < y_.size() ? y_[i] : 0.0; }

void CChartLineSerie::SetWidth(int width) { width_ = std::max(1, width); Refresh(); chart_->Changed(); }
void CChartLineSerie::SetPenStyle(int style) {
  auto* g = static_cast<QCPGraph*>(plottable_);
  QPen pen = g->pen();
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
  // Style 1 gives dashes and 3 dash-dot; anything outside 0 to 4 falls back to a solid line.
  pen.setStyle(style >= 0 && style < 5 ? styles[style] : Qt::SolidLine);
  g->setPen(pen);
  chart_->Changed();
}

void CChartLineSerie::Refresh() {
  auto* g = static_cast<QCPGraph*>(plottable_);
  QPen pen(ToQColor(color_));
  pen.setWidth(width_);
  g->setPen(pen);
  // Points keep the order they were added in (a curve may turn back).
  QVector<QCPGraphData> data;
  data.reserve(static_cast<int>(x_.size()));
  for (size_t i = 0; i < x_.size(); ++i) data.append(QCPGraphData(x_[i], y_[i]));
  // The true tells QCustomPlot that the data is sorted, so it skips its own sort. Otherwise points
  // added with x = 1, 3, 2 would be joined as 1, 2, 3.
  g->data()->set(data, true);
}

void CChartBarSerie::SetBarWidth(int width) { barWidth_ = std::max(1, width); Refresh(); chart_->Changed(); }

void CChartBarSerie::Refresh() {
  auto* b = static_cast<QCPBars*>(plottable_);
  b->setPen(QPen(ToQColor(color_)));
  b->setBrush(ToQColor(color_));
  // Absolute makes the width a number of pixels, so the bars keep their thickness when the axis is
  // zoomed.
  b->setWidthType(QCPBars::wtAbsolute);
  b->setWidth(barWidth_);
  // Unlike the line series, bars leave sorting by key to QCustomPlot, since the order of adding
  // does not change how they look.
  b->setData(QVector<double>(x_.begin(), x_.end()), QVector<double>(y_.begin(), y_.end()));
}

// ---- legend, title ---------------------------------------------------------------------

void CChartLegend::SetVisible(bool visible) {
  if (QCustomPlot* p = chart_->Plot()) p->legend->setVisible(visible);
  chart_->Changed();
}
bool CChartLegend::IsVisible() const {
  QCustomPlot* p = chart_->Plot();
  return p && p->legend->visible();
}
void CChartLegend::SetFont(int pointSize, const TChartString& face) {
  // The size comes in tenths of a point: 90 gives 9 points. A value such as 5 would divide to 0,
  // which QFont does not accept, so 1 is the least.
  if (QCustomPlot* p = chart_->Plot()) p->legend->setFont(QFont(ToQString(face), std::max(1, pointSize / 10)));
  chart_->Changed();
}

void CChartTitle::AddString(const TChartString& text) {
  // The line is stored before the plot is looked up. Text added too early is kept and appears with
  // the next AddString that finds a plot.
  lines_.push_back(text);
  QCustomPlot* p = chart_->Plot();
  if (!p) return;
  QStringList all;
  for (auto& l : lines_) all << ToQString(l);
  QCPTextElement* title = nullptr;
  // A plot without a title has just the row of its axis rect, so a title is looked for only when
  // there are more rows.
  if (p->plotLayout()->rowCount() > 1) title = qobject_cast<QCPTextElement*>(p->plotLayout()->element(0, 0));
  if (!title) {
    // The axis rect occupies cell (0, 0), so a new row is opened above it. Adding "A" creates the
    // title; adding "B" finds it there and sets both lines.
    p->plotLayout()->insertRow(0);
    title = new QCPTextElement(p, QString());
    p->plotLayout()->addElement(0, 0, title);
  }
  title->setText(all.join('\n'));
  chart_->Changed();
}

void CChartTitle::RemoveAll() {
  lines_.clear();
  QCustomPlot* p = chart_->Plot();
  // The cast confirms that the top cell holds a title, so the axis rect cannot be removed by
  // mistake.
  if (p && p->plotLayout()->rowCount() > 1 && qobject_cast<QCPTextElement*>(p->plotLayout()->element(0, 0))) {
    p->plotLayout()->removeAt(0);
    // removeAt deletes the element but leaves its row empty. simplify collapses that row, so the
    // axis rect moves back to row 0 and AddString can start afresh.
    p->plotLayout()->simplify();
  }
  chart_->Changed();
}

}  // namespace mfc
