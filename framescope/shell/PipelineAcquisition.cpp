/*
 * Joins one acquisition thread and one central view behind the port the main window talks to.
 * Thread signals are passed on as the port's own, commands and figures go straight to the thread,
 * and view settings, marker and region go to the view. A thumbnail view is kept beside it: the
 * Bayer code, sample depth and repaints reach it only while the thread reports a nonzero thumbnail
 * factor, and prepareThumbnail() brings it up to date before handing its image to the thread. The
 * view is held weakly, so the port keeps answering with defaults once it is gone. attachPipeline()
 * builds the pair and must set the raw-layout callback before the window receives the port.
 */
#include "PipelineAcquisition.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QFile>
#include <algorithm>
#include <limits>
#include <utility>

#include "IQtImageFftWidget.h"
#include "LineProfileDocks.h"
#include "MainWindow.h"
#include "MolbMainWidget.h"
#include "QCustomPictureWidget.h"
#include "MolbRawFileWidget.h"
#include "ZunPixelSetting.h"
#include "QUIThread.h"
#include "ViewerSettings.h"

// The central view as the line-profile docks see it.
class PipelineAcquisition::ProfileSource : public ProfileViewSource {
 public:
  explicit ProfileSource(MolbMainWidget* view) : view_(view) {}
  // A view that is gone yields (-1, -1), the pair markerPosition() reports as no marker.
  QPoint markerImagePosition() const override { return view_ ? view_->cursorPixel() : QPoint(-1, -1); }
  QPoint markerViewPosition() const override { return view_ ? view_->cursorPosition() : QPoint(-1, -1); }
  void visibleImage(QPoint* first, QPoint* second) const override {
    // Without a view both corners come out as (0, 0), so the outputs are written either way.
    const auto [a, b] = view_ ? view_->visibleViewRect() : std::pair<QPoint, QPoint>();
    *first = a;
    *second = b;
  }
  QPoint imagePositionOf(QPoint at) const override { return view_ ? view_->viewToImage(at.x(), at.y()) : QPoint(); }
  bool showAxes() const override { return lineProfileCoordinate; }
  bool barMode() const override { return lineProfileBar; }
  // The frame pixel of what the view shows: a row, column or Bayer plane.
  int pixelValue(QPoint image, double values[4]) const override {
    // With the view gone the base class answers. Otherwise four values are written whatever the
    // channel count, so the caller's array needs room for four; the result is the frame's channel
    // count.
    if (!view_) return ProfileViewSource::pixelValue(image, values);
    const std::array<double, 4> v = view_->pixelValue(image.x(), image.y());
    std::copy(v.begin(), v.end(), values);
    return view_->frameChannels();
  }

 private:
  // Turns null by itself when the view is destroyed, which is why the methods above test it on
  // every call.
  QPointer<MolbMainWidget> view_;
};

// The thread is parented to the port, so QObject deletes it after the destructor body has run. The
// view may be null: the port then still serves the thread's commands and figures.
PipelineAcquisition::PipelineAcquisition(MolbMainWidget* view) : thread_(new QUIThread(this)), view_(view) {
  // The thread emits from its own loop: these reach the window queued.
  QUIThread* t = thread_;
  connect(t, &QUIThread::signal_update_camera_status, this, &AcquisitionPort::signal_update_camera_status);
  connect(t, &QUIThread::signal_update_status_bar, this, &AcquisitionPort::signal_update_status_bar);
  connect(t, &QUIThread::signal_command_status, this, &AcquisitionPort::signal_command_status);
  connect(t, &QUIThread::signal_calibrate_camera_status, this, &AcquisitionPort::signal_calibrate_camera_status);
  connect(t, &QUIThread::signal_set_bayer_pattern, this, &AcquisitionPort::signal_set_bayer_pattern);
  connect(t, &QUIThread::signal_update_histogram, this, &AcquisitionPort::signal_update_histogram);
  connect(t, &QUIThread::signalSaveImage, this, &AcquisitionPort::signalSaveImage);
  connect(t, &QUIThread::signal_reset_marker, this, &AcquisitionPort::signal_reset_marker);
  connect(t, &QUIThread::signalKWBCompressionConflict, this, &AcquisitionPort::signalCompressionConflict);
  // The flag is set before the signal goes out, so a slot that calls takeFramesLost() at once
  // already reads true. With the port as context the lambda runs in the port's thread, so the flag
  // needs no lock as long as its readers live there too.
  connect(t, &QUIThread::signalFrameLost, this, [this] {
    framesLost_ = true;
    emit signalFrameLost();
  });
  // Without a view there is no FFT window, profile source or profile dock; the pointers stay null
  // and the accessors below rely on that.
  if (view) {
    view->follow(t);
    // The image FFT window: the view's child, told of every shown frame.
    auto* fft = new IQtImageFftWidget(view);
    // The window flag gives the widget a frame of its own while the view remains its parent and
    // deletes it.
    fft->setWindowFlags(fft->windowFlags() | Qt::Window);
    view->setFftWindow(fft);
    connect(view, &MolbMainWidget::signalUpdateMarker, this, &AcquisitionPort::signalUpdateMarker);
    connect(view, &MolbMainWidget::signalUpdateImageRoi, this, &AcquisitionPort::signalUpdateImageRoi);
    connect(view, &MolbMainWidget::signalStartGrab, this, &AcquisitionPort::signalStartGrab);
    // A still image the view changed (display mode, blank image) reaches the
    // pixel grid, the histograms and the luminance meter.
    connect(view, &MolbMainWidget::signalUpdateImage, this, &AcquisitionPort::signal_update_pixel_grid);
    connect(view, &MolbMainWidget::signalUpdateImage, this, &AcquisitionPort::signal_update_histogram);
    // The view docks the two line profiles: bottom and right, hidden at first.
    profileSource_ = std::make_unique<ProfileSource>(view);
    profileDocks_[0] = new QWareFromXWidget(view, profileSource_.get());
    profileDocks_[1] = new QWareFromYWidget(view, profileSource_.get());
    // Index 0 is the bottom dock and index 1 the right one; profileDock() depends on this order.
    const Qt::DockWidgetArea areas[] = {Qt::BottomDockWidgetArea, Qt::RightDockWidgetArea};
    for (int i = 0; i < 2; ++i) {
      profileDocks_[i]->setAllowedAreas(areas[i]);
      // Closable only: the user can neither drag the dock elsewhere nor float it.
      profileDocks_[i]->setFeatures(QDockWidget::DockWidgetClosable);
      view->addDockWidget(areas[i], profileDocks_[i]);
      profileDocks_[i]->hide();
      // A shown dock follows the marker and every repaint of the view.
      connect(view, &MolbMainWidget::signalUpdateMarker, profileDocks_[i], &LineProfileDock::slot_update_Line_Profile);
    }
  }
  if (view) addGotoPixel(view);
  connect(t, &QUIThread::signal_set_dataformat_imagechannel, this, &AcquisitionPort::signal_set_dataformat_imagechannel);
  connect(t, &QUIThread::signal_update_pixel_grid, this, &AcquisitionPort::signal_update_pixel_grid);
  connect(t, &QUIThread::signalDetectionLine, this, &AcquisitionPort::signalDetectionLine);
  followThumbnail();
}

// The thumbnail view follows the frames, their Bayer pattern and sample
// depth while the board delivers thumbnails.
void PipelineAcquisition::followThumbnail() {
  // Created without a parent. The window may place it and so take it over; if it does not, the
  // destructor deletes it.
  thumbnail_ = new QCustomPictureWidget;
  thumbnail_->setObjectName(QStringLiteral("thumbnailView"));
  QUIThread* t = thread_;
  connect(t, &QUIThread::signal_create_thumbnailImage, this, &AcquisitionPort::signal_create_thumbnailImage);
  connect(t, &QUIThread::signal_update_entireImage, this, [this] {
    // Frames shown while the factor is 0 cause no thumbnail repaint.
    if (thumbnail_ && thread_->thumbnail() != 0) thumbnail_->refreshAll();
  });
}

void PipelineAcquisition::setDataFormat(int bits) {
  // Stored even when neither view takes it now, because prepareThumbnail() applies it later.
  dataFormat_ = bits;
  // Skipped when the view already has this depth. Going from 8 to 12 bits calls setBitWindow(-1,
  // true, 12); a second 12 does nothing.
  if (view_ && view_->bitWindow().significantBits != bits) view_->setBitWindow(-1, bits != 8, bits);
  // Here the depth comes before the flag, the reverse of setBitWindow() above.
  if (thumbnail_ && thread_->thumbnail() != 0) thumbnail_->setPixelDisplay(-1, bits, bits != 8);
}

QWidget* PipelineAcquisition::thumbnailView() { return thumbnail_; }

// Sets the thumbnail up for frames reduced by n in each direction. The image is created first,
// then given its depth and Bayer code, and only then passed to the thread. A missing thumbnail
// view or an n of 0 or less returns false before any division.
bool PipelineAcquisition::prepareThumbnail(int n) {
  if (!thumbnail_ || n <= 0) return false;
  // Whole pixels only, the remainder is dropped: 1920 x 1082 with n = 4 gives 480 x 270.
  const int64_t width = thread_->width / n, height = thread_->height / n;
  // On failure the thread is not told of anything new and keeps the image and lock it had.
  if (!thumbnail_->createImage(static_cast<int>(width), static_cast<int>(height), thread_->imageDepth,
                               thread_->imageChannels))
    return false;
  // The image was created with the storage depth; this adds the significant bits, which
  // setDataFormat() does not pass on while the factor is 0.
  thumbnail_->setPixelDisplay(-1, dataFormat_, dataFormat_ != 8);
  // Catches up with a pattern set while no thumbnail was running, as setBayerPattern() then
  // reaches the main view alone.
  if (view_) thumbnail_->setBayerCode(view_->view()->bayerCode());
  // The image goes over together with its lock. Both still belong to the thumbnail view, so the
  // destructor takes them back before deleting it.
  thread_->setThumbnail(thumbnail_->imageLock(), thumbnail_->image());
  return true;
}

int PipelineAcquisition::thumbnailFactor() const { return thread_->thumbnail(); }

void PipelineAcquisition::decodeDetectedLines() { thread_->decodeDetectedLines(); }

void PipelineAcquisition::retranslate() {
  if (view_) view_->retranslate();
  if (thumbnail_) thumbnail_->retranslateUi();
}

// The view's "Goto Pixel" entry, second in its menu: the marker's pixel in a
// dialog, and the view centred on the pixel typed there.
void PipelineAcquisition::addGotoPixel(MolbMainWidget* view) {
  QMenu* menu = view->contextMenu();
  auto* entry = new QAction(menu);
  entry->setObjectName(QStringLiteral("actionGotoPixel"));
  // With fewer than two entries value(1) is null, and insertAction() then appends instead.
  menu->insertAction(menu->actions().value(1), entry);
  // The text is looked up each time the menu opens, so a language change shows without a call from
  // retranslate().
  connect(menu, &QMenu::aboutToShow, entry,
          [entry] { entry->setText(QCoreApplication::translate("MolbMainWidget", "Goto Pixel")); });
  entry->setText(QCoreApplication::translate("MolbMainWidget", "Goto Pixel"));
  // The view is the context object, so the connection ends with it and the captured pointer is not
  // used afterwards.
  connect(entry, &QAction::triggered, view, [view] {
    ZunPixelSetting dialog;
    const QPoint at = view->cursorPixel();
    dialog.setPoint(at.x(), at.y());
    if (dialog.exec() != QDialog::Accepted) return;
    view->gotoPixel(dialog.point().x(), dialog.point().y());
  });
}

// Null if the port was built without a view, or once the dock has been deleted.
LineProfileDock* PipelineAcquisition::profileDock(bool horizontal) const { return profileDocks_[horizontal ? 0 : 1]; }

// The thread (a child) stops its stream and board grab before the window
// deletes the board model.
PipelineAcquisition::~PipelineAcquisition() {
  // The thread draws into the thumbnail's image only while it holds these.
  thread_->setThumbnail(nullptr, nullptr);
  // A placed thumbnail is left to its parent; the weak pointer is null if that parent has already
  // deleted it.
  if (thumbnail_ && !thumbnail_->parent()) delete thumbnail_.data();
  // The docks read the view through the port's source: they go with it.
  for (QPointer<LineProfileDock>& dock : profileDocks_) delete dock.data();
}

// The mode is remembered for restartAcquisition(). The thread receives its low eight bits only, so
// 256 would arrive as 0.
void PipelineAcquisition::startAcquisition(int mode) {
  lastMode_ = mode;
  thread_->startAcquisition(static_cast<uint8_t>(mode));
}

void PipelineAcquisition::stopAll() { thread_->stopAll(); }

// Stops first, then starts in the last requested mode, or in mode 1 if none was ever requested.
void PipelineAcquisition::restartAcquisition() {
  thread_->stopAll();
  startAcquisition(lastMode_);
}

bool PipelineAcquisition::loadImageFile(const QByteArray& path) { return thread_->loadImageFile(QFile::decodeName(path)); }

// The figures are read from the thread at each call and the port keeps no copy. The stream's rate
// is the thread's frameRate, the board's is its lineRate.
float PipelineAcquisition::streamFrameRate() const { return thread_->frameRate; }
float PipelineAcquisition::boardFrameRate() const { return thread_->lineRate; }
float PipelineAcquisition::refreshRate() const { return thread_->refreshRate; }
uint64_t PipelineAcquisition::frameCount() const { return thread_->frameCount; }
uint32_t PipelineAcquisition::cc1Count() const { return thread_->cc1Count; }
uint64_t PipelineAcquisition::resendPacketCount() const { return thread_->resendPacketTotal; }
uint64_t PipelineAcquisition::lostPacketCount() const { return thread_->lostPacketTotal; }
bool PipelineAcquisition::jpegFrames() const { return thread_->jpegFrames(); }
int PipelineAcquisition::frameWidth() const { return static_cast<int>(thread_->width); }
int PipelineAcquisition::frameHeight() const { return static_cast<int>(thread_->height); }
void PipelineAcquisition::setVideoRecorder(ZunVideoX264* recorder) { thread_->setVideoRecorder(recorder); }

// A result of 0 can also mean that the view is gone, here and in viewMode().
int PipelineAcquisition::viewBayerPattern() const { return view_ ? view_->view()->bayerCode() : 0; }
int PipelineAcquisition::viewMode() const { return view_ ? view_->view()->displayFormat() : 0; }

// The main view is set even while the thumbnail is idle, since prepareThumbnail() copies the code
// from it.
void PipelineAcquisition::setBayerPattern(int code) {
  if (view_) view_->setBayerCode(code);
  if (thumbnail_ && thread_->thumbnail() != 0) thumbnail_->setBayerCode(code);
}

void PipelineAcquisition::setOverlayMode(int mode) {
  if (view_) view_->setOverlayMode(mode);
}

// False without a view, otherwise the view's own verdict on the rectangle.
bool PipelineAcquisition::setRoi(int x, int y, int width, int height, bool wholeImage) {
  return view_ && view_->setRoi(x, y, width, height, wholeImage);
}

QRect PipelineAcquisition::roiRect() const { return view_ ? view_->roiRect() : AcquisitionPort::roiRect(); }

void PipelineAcquisition::measurePoints(QPoint* start, QPoint* stop) const {
  if (view_)
    view_->view()->measurePoints(start, stop);
  else
    AcquisitionPort::measurePoints(start, stop);
}

void PipelineAcquisition::setRulerScale(int pixelLength, int unit) {
  if (view_) view_->setRulerScale(pixelLength, unit);
}

void PipelineAcquisition::refreshFrame() {
  if (view_) view_->refreshFrame();
  if (thumbnail_ && thread_->thumbnail() != 0) thumbnail_->refreshAll();
}

void PipelineAcquisition::gotoPixel(int x, int y) {
  if (view_) view_->gotoPixel(x, y);
}

// Both outputs are written even when the result is false. Pixel (0, 0) counts as a marker, while a
// negative coordinate on either axis does not.
bool PipelineAcquisition::markerPosition(int& x, int& y) const {
  const QPoint p = view_ ? view_->cursorPixel() : QPoint(-1, -1);
  x = p.x();
  y = p.y();
  return x >= 0 && y >= 0;
}

// The marker's samples, as the profile docks read theirs.
int PipelineAcquisition::pixelValue(int x, int y, double values[4]) const {
  // Going through the docks' source keeps these samples identical to the ones the profiles plot.
  if (!view_ || !profileSource_) return AcquisitionPort::pixelValue(x, y, values);
  return profileSource_->pixelValue(QPoint(x, y), values);
}

int PipelineAcquisition::frameBitDepth() const { return thread_->frameBitDepth(); }
int PipelineAcquisition::framePixelFormat() const { return thread_->framePixelFormat(); }

bool PipelineAcquisition::saveCurrentImage(const QString& path, bool stretch, int bitShift,
                                           int imageTypeIndex) {
  return thread_->saveCurrentImage(path, stretch, bitShift, imageTypeIndex);
}

// Works on a copy. The sequence flag, size, stored depth and channel count are overwritten from
// the thread's current values, so what the caller put there has no effect.
bool PipelineAcquisition::startSequenceSaving(const SaveOptions& options) {
  SaveOptions run = options;
  run.sequence = true;
  run.width = static_cast<int>(thread_->width);
  run.height = static_cast<int>(thread_->height);
  // This is the depth samples are stored in, not the significant bits kept in dataFormat_.
  run.storedBits = thread_->imageDepth;
  run.channels = thread_->imageChannels;
  return thread_->imageSaver()->startSaving(run);
}

int PipelineAcquisition::failedSaveCount() const { return thread_->imageSaver()->failedCount(); }
void PipelineAcquisition::applySettings(const AcquisitionSettings& settings) {
  thread_->setAcquisitionSettings(settings);
}

ZunImageSaverThread* PipelineAcquisition::imageSaver() const { return thread_->imageSaver(); }

// Reads and clears in one step: after three losses the first call returns true and the next one
// false.
bool PipelineAcquisition::takeFramesLost() { return std::exchange(framesLost_, false); }

// The view goes into the window first and the port last. The returned pointer is the same port the
// window was given.
PipelineAcquisition* attachPipeline(MainWindow& window) {
  auto* view = new MolbMainWidget;
  // Without the debug switch the row, column, Bayer-plane and FFT entries stay hidden.
  view->setRestrictedMenus(hideDebugFeatures);
  window.setCentralView(view);
  auto* port = new PipelineAcquisition(view);
  // A headerless raw file's layout comes from its user.
  port->thread()->askRawFileLayout = [&window](const QString& path, int64_t size,
                                               const RawFileLayout& preset) -> std::optional<RawFileLayout> {
    // The dialog is modal and parented to the window, so the callback has to run in the GUI thread
    // and must not be called after the window is gone.
    MolbRawFileWidget dialog(&window);
    dialog.setFileInfo(path, static_cast<uint64_t>(size), preset.width, preset.height, preset.bitDepth,
                       preset.channels, static_cast<uint64_t>(preset.headerOffset), preset.packing);
    // The pipeline's offset is an int: a start beyond it cannot be read.
    if (dialog.exec() != QDialog::Accepted || dialog.dataStart > uint64_t(std::numeric_limits<int>::max()))
      return std::nullopt;
    // Some names differ between the two sides: colorOrder becomes format, packedMode becomes
    // packing and dataStart becomes headerOffset. The preset's format is not shown to the dialog,
    // so the colour order comes from the dialog alone.
    RawFileLayout layout;
    layout.width = dialog.width;
    layout.height = dialog.height;
    layout.channels = dialog.channels;
    layout.bitDepth = dialog.bitDepth;
    layout.format = dialog.colorOrder;
    layout.packing = dialog.packedMode;
    // The cast cannot wrap: a start of 2147483648 or more was turned away above.
    layout.headerOffset = static_cast<int>(dialog.dataStart);
    return layout;
  };
  window.setAcquisition(port);
  return port;
}
