// The bar chart of the histogram windows: five channels of bin counts (0 red,
// 1 green, 2 blue, 3 clear, 4 gray) drawn as filled bars, the channels chosen
// in the context menu, the bin axis zoomed by powers of two and scrolled, and
// the counts of the bin under the mouse in a tooltip.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QAction;
class QCPGraph;
class QCustomPlot;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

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
  // Redraws the bars from the stored counts.
  void refresh();

  int zoom() const { return zoom_; }
  int binCount() const { return binScale_ * 256; }
  bool channelShown(int channel) const;
  // The tooltip text of a bin: "X:%d" and one line per shown channel.
  QString binText(int bin) const;

 public slots:
  void slotBtnZoomIn();
  void slotBtnZoomOut();
  void slotScrollValueChanged(int value);
  void slotActionHistogram(bool);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyZoom();
  void relabelActions();
  void updateVisibleRange();

  QPushButton* zoomIn_;
  QPushButton* zoomOut_;
  QLabel* zoomLabel_;
  QCustomPlot* plot_;
  QScrollBar* scroll_;
  QMenu* menu_;
  std::array<QAction*, kChannels> actions_{};
  std::array<QCPGraph*, kChannels> graphs_{};
  std::array<std::vector<uint64_t>, kChannels> counts_;
  int channelCount_ = 3;
  int binScale_ = 1;
  int zoom_ = 1;
  int firstBin_ = 0;
};
