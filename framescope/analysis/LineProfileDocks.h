// The horizontal and vertical line-profile docks: the samples of the displayed
// frame along the marker's row (column), one per screen pixel of the visible
// image, so the plot lines up with the image view next to it.
#pragma once

#include <QDockWidget>
#include <vector>

#include "MolbPlot.h"

class QAction;
class QMenu;

// What the docks ask of the central view.
class ProfileViewSource {
 public:
  virtual ~ProfileViewSource() = default;
  // Image column and row of the marker; -1 for a coordinate outside the image.
  virtual QPoint markerImagePosition() const = 0;
  virtual QPoint markerViewPosition() const = 0;
  // The view pixels the image covers: from `first` up to, not including, `second`.
  virtual void visibleImage(QPoint* first, QPoint* second) const = 0;
  // The image pixel under a view pixel, clamped into the image.
  virtual QPoint imagePositionOf(QPoint view) const = 0;
  virtual bool showAxes() const = 0;  // "lineProfileCoordinate"
  virtual bool barMode() const = 0;   // "lineProfileBar"
  // The samples of the frame pixel the view shows at image pixel `image`
  // (blue, green, red, clear; a gray value first), as readFramePixel gives
  // them for a view that shows the frame as it is. Returns the channel count.
  virtual int pixelValue(QPoint image, double values[4]) const;
};

// The samples of a pixel of currentFrame (blue, green, red, clear; a gray value
// first) under frameLock; zeros outside the frame. Returns the channel count.
int readFramePixel(QPoint image, double values[4]);
int currentChannelCount();

class LineProfileDock : public QDockWidget {
  Q_OBJECT
 public:
  void retranslate();
  MolbPlot* plot() const { return plot_; }
  const std::vector<ProfileSample>& profileSamples() const { return samples_; }

 public slots:
  void slot_red_action(bool on) { curve_->setShown(MolbLineCurve::Red, on); }
  void slot_green_action(bool on) { curve_->setShown(MolbLineCurve::Green, on); }
  void slot_blue_action(bool on) { curve_->setShown(MolbLineCurve::Blue, on); }
  void slot_clear_action(bool on) { curve_->setShown(MolbLineCurve::Clear, on); }
  void slot_update_Line_Profile();
  void slot_set_pixel_depth(int nDepth) { pixelDepth_ = nDepth; }

 protected:
  LineProfileDock(QWidget* parent, const ProfileViewSource* view, bool horizontal);
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  const ProfileViewSource* view_;
  bool horizontal_;
  QMenu* menu_ = nullptr;
  QAction* actions_[4] = {};  // red, green, blue, clear
  std::vector<ProfileSample> samples_;
  MolbPlot* plot_ = nullptr;
  MolbLineCurve* curve_ = nullptr;
  int channelCount_;
  int pixelDepth_ = 8;
};

class QWareFromXWidget : public LineProfileDock {
  Q_OBJECT
 public:
  explicit QWareFromXWidget(QWidget* parent, const ProfileViewSource* view) : LineProfileDock(parent, view, true) {}
};

class QWareFromYWidget : public LineProfileDock {
  Q_OBJECT
 public:
  explicit QWareFromYWidget(QWidget* parent, const ProfileViewSource* view) : LineProfileDock(parent, view, false) {}
};
