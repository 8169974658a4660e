// The main image view: a plain widget that owns its render thread and display
// settings, paints the picture the thread produced, and draws over it by the
// overlay mode (1 crosshair, 2 region of interest with eight handles, 3
// measuring line with rulers, 4 crosshair and region) and the marker columns.
// Wheel zooms about the last left-click position; a right-button drag pans; a
// left drag draws or moves the region (or the measuring line).
//
// Use: place it anywhere and follow(thread) the acquisition thread: every
// shown frame then reaches refreshFrame(), every new size
// slotUpdateEntireImageSize().
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <array>

#include "MainWndCanvas.h"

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
  BitWindow bitWindow() const {
    return {displayParam.bitShift, displayParam.adaptive, displayParam.significantBits};
  }
  int valueFormat() const { return displayParam.valueFormat; }
  int displayFormat() const { return displayParam.displayFormat; }
  int bayerCode() const { return displayParam.bayerCode; }
  bool flipX() const { return displayParam.flipX; }
  bool flipY() const { return displayParam.flipY; }
  double scale() const { return displayParam.scale; }
  // The region in image pixels: x, y, width, height, or the whole image.
  // False when it does not fit the image.
  bool setRoi(int x, int y, int width, int height, bool wholeImage);
  QPoint roiStartPixel() const;
  QPoint roiEndPixel() const;
  // The region sorted, in pixels (right and bottom inclusive); empty when
  // under one pixel either way.
  QRect roiRect() const;
  bool roiShown() const { return roiVisible; }
  // The two points of the measuring line in image pixels.
  void measurePoints(QPoint* start, QPoint* stop) const {
    *start = roiStartPixel();
    *stop = roiEndPixel();
  }
  void setRulerScale(int pixelLength, int unit);
  QPoint viewToImage(int x, int y) const;
  // The widget area the image covers: the first point and the exclusive second.
  std::pair<QPoint, QPoint> visibleViewRect() const;
  int overlay() const { return overlayMode; }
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
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool setFlip(bool on, bool leftRight);
  void wakeCanvas(bool force);
  void resetView();
  void updateGeometry();
  void zoomAboutAnchor(double scale);
  void effectiveSize(int* width, int* height) const {
    effectiveImageSize(displayParam, width, height);
  }
  // The region (overlay code in MolbGLWidgetOverlay.cpp).
  QPointF clampToImage(QPointF p) const;
  QPoint pixelOf(QPointF point) const;
  QRect roiInWidget() const;
  int hitHandle(QPoint pos) const;
  void dragHandleTo(QPoint pos);
  void spanRoiTo(QPoint to);
  void clearRoi();
  void paintDetectedLines(QPainter& painter, int w, int h);
  void paintOverlay(QPainter& painter);
  bool regionMode() const { return overlayMode == 2 || overlayMode == 3 || overlayMode == 4; }
  bool handleMode() const { return overlayMode == 2 || overlayMode == 4; }

  ViewDisplayParam displayParam;
  bool imageSizeChanged = false;
  DisplaySnapshot shown;
  MainWndCanvas* canvas = nullptr;
  int overlayMode = 1;
  double previousScale = 1.0;
  QPoint anchor;
  QPoint panAnchor;
  QPoint rightPressPos;
  // Press times from the events themselves (ms), so a click is measured as
  // the user made it, not as late as the program saw it.
  ulong leftPressTime = 0;
  ulong rightPressTime = 0;
  int dragHandle = 0;  // 0 none, 1 the whole region, 2 to 9 a handle
  QPointF roi[2];      // region points in scaled image coordinates (pixel x scale)
  QPointF roiAtPress[2];
  bool roiVisible = false;
  std::array<QRect, 8> handleRects;
  int rulerPixelLength = 1;
  int rulerUnit = 0;  // 0 um, 1 mm, 2 cm
  int savedThreadCount = 0;
};
