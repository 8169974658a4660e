// The plot of the line-profile docks: axes, labels and grid drawn by MolbPlot,
// the profile rendered by MolbLineCurve into a pixmap as one polyline per
// channel (white background) or as additively mixed colour bars (black, or
// blue for gray images). A held left button shows a cross line and the values
// of the sample under it. Samples carry values 0 blue, 1 green, 2 red (the
// gray value of one-channel images), 3 clear.
#pragma once

#include <QObject>
#include <QPen>
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <vector>

#include "profile.h"

using analysis::ProfileSample;

class QLabel;

class MolbLineCurve : public QObject {
  Q_OBJECT
 public:
  enum Channel { Blue = 0, Green = 1, Red = 2, Clear = 3 };
  void setSamples(std::vector<ProfileSample> samples);
  void clearSamples();
  void setPen(const QPen& pen);
  void setShown(Channel channel, bool shown);
  bool isShown(Channel channel) const { return shown_[channel]; }
  void setHorizontal(bool horizontal) { horizontal_ = horizontal; }
  void setLineMode(bool lineMode) { lineMode_ = lineMode; }
  // Re-renders when the rectangle, a range or a setting changed.
  void setGeometry(const QRect& rect, double xMin, double xMax, double yMin, double yMax);
  bool sampleAtColumn(int column, ProfileSample* out) const;
  bool sampleAtRow(int row, ProfileSample* out) const;
  const QPixmap& pixmap() const { return pixmap_; }

 private:
  void rebuild();
  void drawBars(QPainter& p, double sx, double sy, int w, int h);
  bool sampleAt(int pixel, int start, int extent, double min, double max, ProfileSample* out) const;

  std::vector<ProfileSample> samples_;
  QPixmap pixmap_;
  QRect rect_;
  bool changed_ = false;
  QPen pen_{Qt::red, 1};
  double xMin_ = 0, xMax_ = 10, yMin_ = 0, yMax_ = 10;
  bool horizontal_ = false;
  bool shown_[4] = {true, true, true, true};
  bool lineMode_ = false;
};

class MolbPlot : public QWidget {
  Q_OBJECT
 public:
  explicit MolbPlot(QWidget* parent = nullptr);
  ~MolbPlot() override;

  MolbLineCurve* curve();
  void setHorizontal(bool horizontal);
  void setShowAxes(bool on) { showAxes_ = on; }
  void setGridCount(int count) { gridCount_ = std::max(1, count); }
  void setXRange(double min, double max) { xMin_ = min, xMax_ = max; }
  void setYRange(double min, double max) { yMin_ = min, yMax_ = max; }
  void setLabelRange(int min, int max) { labelMin_ = min, labelMax_ = max; }
  void setPixelRange(int from, int to) { pixelFrom_ = from, pixelTo_ = to; }
  void setChannelMode(int mode) { channelMode_ = mode; }
  void setLineMode(bool lineMode);
  void setPlotEnabled(bool enabled);
  // The value label's text for the sample under the held button; empty
  // when there is none.
  QString valueText() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect drawFrame(QPainter& p);
  void updateValueLabel();
  bool sampleUnderPress(ProfileSample* sample) const;
  QString textOf(const ProfileSample& sample) const;
  // The image coordinate shown at widget pixel p of the position axis.
  int labelAt(int p) const;

  std::unique_ptr<MolbLineCurve> curve_;
  QRect plotRect_;
  QPoint pressPos_, pressGlobal_;
  bool pressed_ = false, horizontal_ = false, showAxes_ = true, enabled_ = false, lineMode_ = true;
  int gridCount_ = 4, labelMin_ = 0, labelMax_ = 0, pixelFrom_ = 0, pixelTo_ = 0, channelMode_ = 1;
  double xMin_ = 0, xMax_ = 10, yMin_ = 0, yMax_ = 10;
  QPen crossPen_{Qt::red, 1}, gridPen_{Qt::gray, 1, Qt::DashLine}, axisPen_{Qt::black, 1};
  std::unique_ptr<QLabel> valueLabel_;
};
