// The central view: the image view inside a scroll area whose bars span the
// magnified image, with the view's context menu (display settings, fit, 1:1, maximum, blank,
// zoom factors, value format, flips, display modes). The single entry the
// main window uses for the view: place it as the central widget and
// follow(thread) the acquisition thread.
#pragma once

#include <QMainWindow>
#include <QScrollArea>
#include <QVector>

#include "MolbGLWidget.h"

class QAction;
class QMenu;

// A window beside the view that shows a transform of the displayed frame
// (the image FFT window): it hears of every shown frame and of the view's
// display settings before the view does.
class FrameCompanionWindow {
 public:
  virtual ~FrameCompanionWindow() = default;
  virtual void requestUpdate() = 0;
  virtual bool setBayerCode(int code) = 0;
  virtual void setPixelDisplay(int bitShift, bool adaptive, int significantBits) = 0;
  virtual void setOverlayMode(int mode) = 0;
  virtual void retranslate() = 0;
  virtual void showWindow() = 0;
};

// The main view's scroll area: the wheel zooms the image instead of scrolling.
class MolbScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  using QScrollArea::QScrollArea;

 protected:
  void wheelEvent(QWheelEvent*) override {}
};

class MolbMainWidget : public QMainWindow {
  Q_OBJECT

 public:
  explicit MolbMainWidget(QWidget* parent = nullptr);

  MolbGLWidget* view() const { return view_; }
  // Every shown frame reaches the FFT window first, then the view (refreshFrame).
  void follow(QUIThread* thread);
  // With restricted menus the row and column display modes are not offered.
  void setRestrictedMenus(bool restricted) { restricted_ = restricted; }

  // The image FFT window (a child of this widget, built by the analysis
  // side); the "FFT" entry of the context menu shows it.
  void setFftWindow(FrameCompanionWindow* window) { fft_ = window; }
  FrameCompanionWindow* fftWindow() const { return fft_; }

  // Forwarded to the FFT window first, then to the image view.
  bool refreshFrame() {
    if (fft_) fft_->requestUpdate();
    return view_->refreshFrame();
  }
  bool setBayerCode(int code) {
    if (fft_) fft_->setBayerCode(code);
    return view_->setBayerCode(code);
  }
  bool setBitWindow(int bitShift, bool adaptive, int significantBits) {
    if (fft_) fft_->setPixelDisplay(bitShift, adaptive, significantBits);
    return view_->setBitWindow(bitShift, adaptive, significantBits);
  }
  MolbGLWidget::BitWindow bitWindow() const { return view_->bitWindow(); }
  void setOverlayMode(int mode) {
    if (fft_) fft_->setOverlayMode(mode);
    view_->setOverlayMode(mode);
  }
  void gotoPixel(int x, int y) { view_->gotoPixel(x, y); }
  bool setRoi(int x, int y, int width, int height, bool wholeImage) {
    return view_->setRoi(x, y, width, height, wholeImage);
  }
  QPoint roiStartPixel() const { return view_->roiStartPixel(); }
  QPoint roiEndPixel() const { return view_->roiEndPixel(); }
  QRect roiRect() const { return view_->roiRect(); }
  void setRulerScale(int pixelLength, int unit) { view_->setRulerScale(pixelLength, unit); }
  QPoint viewToImage(int x, int y) const { return view_->viewToImage(x, y); }
  std::pair<QPoint, QPoint> visibleViewRect() const { return view_->visibleViewRect(); }
  std::array<double, 4> pixelValue(int x, int y) const { return view_->pixelValue(x, y); }
  QPoint cursorPosition() const { return view_->cursorPosition(); }
  QPoint cursorPixel() const { return view_->cursorPixel(); }
  int frameChannels() const { return view_->frameChannels(); }
  void retranslate();

  QMenu* contextMenu() const { return menu_; }
  // Readies the menu's entries for the frame and settings of the moment.
  void prepareContextMenu();

 signals:
  void signalUpdateMarker(bool bHistogram);
  void signalUpdateImage();
  void signalUpdateImageRoi(bool bUpdate);
  // A grab asked for from the view: the main window restarts a continuous one.
  void signalStartGrab();

 public slots:
  void slotUpdateEntireImageSize(int nWidth, int nHeight) {
    view_->slotUpdateEntireImageSize(nWidth, nHeight);
  }
  void slotUpdateScrollBarRange(int horValue, int varValue);
  void slotUpdateScrollbarPos(int horPos, int varPos);
  void slotValueChangedHorizontal(int value);
  void slotValueChangedVertical(int value);
  void slotContextMenu();

 protected:
  // Closes the image view, which stops its render thread.
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();
  void zoomFit();
  void showDisplaySetting();
  void chooseDisplayMode(int format);

  MolbGLWidget* view_ = nullptr;
  MolbScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenu* zoomIn_ = nullptr;
  QMenu* zoomOut_ = nullptr;
  QMenu* valueMenu_ = nullptr;
  QMenu* flipMenu_ = nullptr;
  QMenu* modeMenu_ = nullptr;
  QAction* display_ = nullptr;
  QAction* fit_ = nullptr;
  QAction* original_ = nullptr;
  QAction* maximum_ = nullptr;
  QAction* blank_ = nullptr;
  QList<QAction*> zoomActions_;   // X2 .. X32, then X1/2 .. X1/32
  QList<QAction*> valueActions_;  // decimal, hexadecimal, none
  QAction* flipX_ = nullptr;
  QAction* flipY_ = nullptr;
  QVector<QAction*> modeActions_;  // by display format 0 .. 8
  QAction* fftAction_ = nullptr;
  FrameCompanionWindow* fft_ = nullptr;
  bool restricted_ = false;
};
