// The reusable picture display: a widget that owns one image record under
// its own lock and shows it zoomed and scrolled, with the pixel grid and
// values at the highest magnifications, the interactive overlay and a
// context menu. A canvas thread turns the image into an 8-bit picture of
// exactly the visible area; the widget only paints that picture. Clients fill
// image() under imageLock() for writing (from any thread), then call
// refreshAll() on the GUI thread.
#pragma once

#include <QElapsedTimer>
#include <QMetaType>
#include <QReadWriteLock>
#include <QScrollArea>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "MolbDisplaySetting.h"  // PixelDisplayRange
#include "QCustomPicturePattern.h"
#include "WorkerThread.h"

class ImageBuffer;
class QAction;
class QMenu;

struct PictureDisplayParam {
  int imageWidth = 0;
  int imageHeight = 0;
  int viewWidth = 0;
  int viewHeight = 0;
  double scale = 1.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  int valueFormat = 0;  // 0 decimal, 1 hexadecimal, 2 none
  int bayerCode = 0;    // 0 as it is; 1 to 4 a one-channel mosaic (RG, BG, GR, GB)
  int bitShift = -1;
  int significantBits = 8;
  bool adaptive = false;
};

// The picture widget's scroll area: the wheel never scrolls (the widget zooms).
class QCPicScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  using QScrollArea::QScrollArea;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

// The drawing thread of one picture widget.
class QCustomPictureCanvas : public QObject {
  Q_OBJECT

 public:
  QCustomPictureCanvas(const ImageBuffer* const* image, QReadWriteLock* imageLock,
                       std::mutex* paramMutex, const PictureDisplayParam* param);
  ~QCustomPictureCanvas() override;

  void start();
  // Marks the widget's image as new (the plane is rebuilt), then requests a cycle.
  void setImage();
  // Requests one cycle; requests during a cycle collapse into one more, and a
  // new-image request is never lost to a later plain one.
  void requestUpdate(bool newImage);
  void stop();

  // Under lockOutput(): 8-bit, 1 channel or R, G, B, the display's size.
  void lockOutput() { outputMutex_.lock(); }
  void unlockOutput() { outputMutex_.unlock(); }
  const ImageBuffer* output() const { return output_; }
  std::atomic<uint64_t> cycles{0};

 signals:
  void SignalUpdateUI();

 private:
  void run();
  void cycle();

  const ImageBuffer* const* image_;
  QReadWriteLock* imageLock_;
  std::mutex* paramMutex_;
  const PictureDisplayParam* widgetParam_;
  PictureDisplayParam param_;
  ImageBuffer* plane_ = nullptr;
  ImageBuffer* zoom_ = nullptr;
  ImageBuffer* output_ = nullptr;
  std::mutex outputMutex_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  bool requestPending_ = false;
  bool newImagePending_ = false;
  std::atomic<bool> running_{false};
  std::vector<std::array<double, 4>> gridValues_;
  WorkerThread thread_;
};

class QCustomPictureWidget : public QWidget {
  Q_OBJECT

 public:
  explicit QCustomPictureWidget(QWidget* parent = nullptr);
  ~QCustomPictureWidget() override;

  // Under the write lock: keeps an image of this geometry, else reallocates.
  bool createImage(int width, int height, int depth, int channels);
  ImageBuffer* image() { return image_; }
  QReadWriteLock* imageLock() { return &imageLock_; }
  void refreshAll();
  void setBayerCode(int code);
  void setPixelDisplay(int bitShift, int significantBits, bool adaptive);
  PixelDisplayRange pixelDisplay() const;
  void setOverlayMode(int mode);
  bool setEffectiveCircle(bool enable, int radius);
  bool setPointPattern(const PointPattern& pattern);
  bool pointPatternPoint(int index, QPoint* point, int* radius) const;
  bool roiRect(QRect* rect) const;
  void retranslateUi();

  // The zoom steps of the wheel, the zoom commands and the goto rule.
  static double nextZoom(double scale, bool forward);
  void zoomBy(bool forward);
  void zoomFit();
  void originalSize();
  void maximumImage();
  void gotoPixel(int x, int y);

  PictureDisplayParam displayParam() const;
  QCustomPicturePattern* overlay() const { return overlay_; }
  QCustomPictureCanvas* canvas() const { return canvas_; }
  QWidget* displayWidget() const { return display_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QMenu* contextMenu() const { return menu_; }
  // Readies and shows the context menu at `global` (nothing without an image).
  void showContextMenu(const QPoint& global);

 signals:
  void SignalUpdateImage(QCustomPictureWidget* widget);
  void SignalUpdateImageROI(QCustomPictureWidget* widget);
  void SignalUpdateMarker(QCustomPictureWidget* widget);

 public slots:
  void SlotActionTriggeredHorizontal(int nPos);
  void SlotActionTriggeredVertical(int nPos);
  void slotActionDisplaySet();
  void slotActionGotoPixel();
  void slotActionZoomFit() { zoomFit(); }
  void slotActionOriginalSize() { originalSize(); }
  void slotActionMaxImage() { maximumImage(); }
  // Connected crosswise to the format actions: each selects what its action names.
  void slotActionHexadecimal();
  void slotActionDecimal();
  void slotActionNoDecimal();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void refresh(bool newImage);
  void applyZoom(double scale);
  void setValueFormat(int format);
  void updateScrollRange();
  void synchroniseScrollBars();
  void handOverGeometry(bool centre);
  QPoint displayPoint(const QPoint& global) const;
  template <class F>
  void changeParam(F&& change);

  mutable std::mutex paramMutex_;  // the canvas copies the parameters under it
  PictureDisplayParam param_;
  ImageBuffer* image_ = nullptr;
  QReadWriteLock imageLock_;
  std::atomic<bool> newImage_{false};  // set by createImage on any thread
  double previousScale_ = 1.0;
  QPoint pressPosition_;
  QElapsedTimer pressTimer_;
  QPoint lastPanPosition_;
  QCPicScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* display_ = nullptr;
  QCustomPicturePattern* overlay_ = nullptr;
  QCustomPictureCanvas* canvas_ = nullptr;
  QMenu* menu_ = nullptr;
  QMenu* formatMenu_ = nullptr;
  QAction* displaySet_ = nullptr;
  QAction* gotoPixel_ = nullptr;
  QAction* zoomFit_ = nullptr;
  QAction* original_ = nullptr;
  QAction* maximum_ = nullptr;
  QAction* decimal_ = nullptr;
  QAction* hexadecimal_ = nullptr;
  QAction* noValues_ = nullptr;
};

Q_DECLARE_METATYPE(QCustomPictureWidget*)
