// The main image view: a plain widget that owns its render thread and display
// settings, paints the picture the thread produced, and draws the crosshair
// marker and the marker columns over it. Wheel zooms about the last left-click
// position; a right-button drag pans.
//
// Use: place it anywhere and follow(thread) the acquisition thread: every
// shown frame then reaches refreshFrame(), every new size
// slotUpdateEntireImageSize().
#pragma once

#include "MainWndCanvas.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>

#include <array>

class QUIThread;

class MolbGLWidget : public QWidget {
  Q_OBJECT

 public:
  explicit MolbGLWidget(QWidget* parent = nullptr);
  ~MolbGLWidget() override;

  void follow(QUIThread* thread);
  bool refreshFrame();
  bool setBayerCode(int code);
  bool setDisplayFormat(int format);
  void setValueFormat(int format);
  bool setBitWindow(int bitShift, bool adaptive, int significantBits);
  bool setFlipX(bool on);
  bool setFlipY(bool on);
  void setOverlayMode(int mode);
  void zoomTo(double factor);
  void zoomOneToOne() { zoomTo(1.0); }
  void zoomMaximum() { zoomTo(128.0); }
  void fitTo(int width, int height);
  void gotoPixel(int x, int y);
  // Fills the current frame with 3 (the empty record's fill) and shows it at 1:1.
  void blankFrame();
  // The image's left or top edge in view pixels (scrolling); wakes the render thread.
  void setOffsetX(double x);
  void setOffsetY(double y);
  struct BitWindow {
    int bitShift;
    bool adaptive;
    int significantBits;
  };
  BitWindow bitWindow() const { return {displayParam.bitShift, displayParam.adaptive, displayParam.significantBits}; }
  int valueFormat() const { return displayParam.valueFormat; }
  int displayFormat() const { return displayParam.displayFormat; }
  int bayerCode() const { return displayParam.bayerCode; }
  bool flipX() const { return displayParam.flipX; }
  bool flipY() const { return displayParam.flipY; }
  double scale() const { return displayParam.scale; }
  std::array<double, 4> pixelValue(int x, int y) const;
  int frameChannels() const;
  QPoint cursorPosition() const { return anchor; }
  QPoint cursorPixel() const;
  const ViewDisplayParam& displayParameters() const { return displayParam; }
  MainWndCanvas* renderThread() const { return canvas; }

 signals:
  void signalUpdateScrollBarRange(int horValue, int varValue);
  void signalUpdateScrollbarPos(int horPos, int varPos);
  void signalUpdateMarker(bool bHistogram);
  void signalUpdateImageRoi(bool bUpdate);
  void signalContextMenu();

 public slots:
  void slotUpdateEntireImageSize(int nWidth, int nHeight);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool setFlip(bool on, bool leftRight);
  void wakeCanvas(bool force);
  void resetView();
  void updateGeometry();
  void zoomAboutAnchor(double scale);
  void effectiveSize(int* width, int* height) const { effectiveImageSize(displayParam, width, height); }

  ViewDisplayParam displayParam;
  bool imageSizeChanged = false;
  DisplaySnapshot shown;
  MainWndCanvas* canvas = nullptr;
  int overlayMode = 1;
  double previousScale = 1.0;
  QPoint anchor;
  QPoint panAnchor;
  QPoint rightPressPos;
  QElapsedTimer rightTimer;
  int savedThreadCount = 0;
};
