// The bar chart of the histogram windows: five channels of bin counts (0 red,
// 1 green, 2 blue, 3 clear, 4 gray) drawn as filled bars over labelled axes,
// the channels chosen in the context menu, the bin axis zoomed by powers of
// two and scrolled, and the counts of the bin under the mouse in a tooltip.
#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QScrollBar;

// The axes, grid and labels of the chart, drawn into a pixmap of the plot
// area's size that the chart paints under its bars.
class ZunHistogramCoordinate : public QObject {
  Q_OBJECT
 public:
  explicit ZunHistogramCoordinate(QObject* parent = nullptr) : QObject(parent) {}

  void setXRange(int min, int max) { x0_ = min, x1_ = max; }
  void setYRange(int min, int max) { y0_ = min, y1_ = max; }
  void setTickCounts(int horizontal, int vertical) { ticksX_ = horizontal, ticksY_ = vertical; }
  void yRange(int* min, int* max) const { *min = y0_, *max = y1_; }
  // Stores the area the pixmap covers (re-made at another size) and redraws.
  void setRect(const QRect& rect);
  void redraw();
  QRect plotRect() const { return plot_; }
  const QPixmap& pixmap() const { return pixmap_; }
  // A label's text: axis 0 vertical (the counts, the largest at the top,
  // i = 0), axis 1 horizontal (the bin numbers in view).
  QString labelText(int axis, int i) const;

  // The chart's bin axis, copied by the chart.
  int zoom = 1;
  double offset = 0.0;
  int binScale = 256;

 private:
  void drawAxisLabels(QPainter& p, int axis, int wX, int wY, int fh);

  int x0_ = 0, x1_ = 100, y0_ = 0, y1_ = 100, ticksX_ = 4, ticksY_ = 4;
  QRect rect_, plot_, inner_;  // inner_: the plot rectangle in the pixmap's coordinates
  QFont font_;
  QPixmap pixmap_;
};

class ZunHistogramCurve : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChannels = 5;
  static constexpr int kMaxBins = 65536;
  static constexpr int kMaxZoom = 256;

  explicit ZunHistogramCurve(QWidget* parent = nullptr);
  ~ZunHistogramCurve() override;

  // Copies `count` bins (at most 65536) into channel 0 .. 4; others do nothing.
  void setChannelData(const uint64_t* counts, int count, int channel);
  void setChannelCount(int channelCount);
  // Bins = 256 * 2^bitsAbove8.
  void setExtraBits(int bitsAbove8);
  void updateZoomLabel();
  // Asks for a repaint from the stored counts.
  void refresh();

  int zoom() const { return zoom_; }
  double offset() const { return offset_; }
  int binCount() const { return binScale_ * 256; }
  bool channelShown(int channel) const;
  // The tooltip text of a bin: "X:%d" and one line per shown channel.
  QString binText(int bin) const;
  QString tooltipText() const { return tooltip_; }
  QWidget* plotArea() const { return area_; }
  QScrollBar* scrollBar() const { return scroll_; }
  QMenu* channelMenu() const { return menu_; }
  ZunHistogramCoordinate* coordinate() const { return coordinate_; }

 public slots:
  void slotBtnZoomIn();
  void slotBtnZoomOut();
  void slotScrollValueChanged(int nValue);
  void slotActionHistogram(bool);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyZoom();
  void updateScrollRange();
  void paintPlot();
  void drawChannel(QPainter& p, int channel, uint64_t maxCount);
  uint64_t maxCheckedCount() const;
  void showBinTooltip(const QPoint& pos, const QPoint& globalPos);
  int plotWidth() const;
  double binWidth() const;
  void relabelActions();

  QPushButton* zoomIn_;
  QPushButton* zoomOut_;
  QLabel* zoomLabel_;
  QWidget* area_;
  QScrollBar* scroll_;
  QMenu* menu_;
  std::array<QAction*, kChannels> actions_{};
  ZunHistogramCoordinate* coordinate_;
  int channelCount_ = 3;
  int binScale_ = 256;
  int zoom_ = 1;
  int previousZoom_ = 1;
  double offset_ = 0.0;
  QString tooltip_;
  int lastPlotWidth_ = 0;
  std::array<std::vector<uint64_t>, kChannels> counts_;
};
