// The main window's correction and view tool windows: the lookup-table
// dialog, the bad-pixel window, pixel capture, the pixel value table, line
// detection, the central view's line-profile docks and the device file
// browser. Each window lives as long as the main window; a window that its
// user closes clears its command's check mark.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolBar>

#include "AcquisitionPort.h"
#include "ImageBuffer.h"
#include "LineProfileDocks.h"
#include "MainWindow.h"
#include "MolbAdvancedHistogram.h"
#include "MolbHistogram.h"
#include "MolbRoiHistogram.h"
#include "MolbTableWidget.h"
#include "PixelCapture.h"
#include "QBaseMessageBox.h"
#include "QtCameraProperty.h"
#include "ViewerGlobals.h"
#include "ZunBadPixelDlg.h"
#include "ZunDirFileDlg.h"
#include "ZunLineDetectionWidget.h"
#include "ZunLutDialog.h"
#include "ZunPixelCapture.h"

namespace {
// Looks the text up in the "MainWindow" translation context, so these free functions share the
// catalogue entries of the class.
QString trWindow(const char* text) { return QCoreApplication::translate("MainWindow", text); }

// A window command's mark: set, the window is to be prepared and shown;
// cleared, it is closed here.
bool markSet(QAction* command, QWidget* window) {
  if (!command->isChecked()) window->close();
  return command->isChecked();
}
}  // namespace

// Needs cameraPanel_ and has to run before adoptAcquisition, which uses badPixelDlg_ and
// lineDetection_ without a null check. acquisition_ is read only inside the callbacks, so it may
// still be unset here.
void MainWindow::createCorrectionWindows() {
  lutDlg_ = new ZunLutDialog(this);
  // setChecked emits toggled but not triggered, so clearing the mark from here does not run a slot
  // connected to triggered.
  connect(lutDlg_, &ZunLutDialog::signal_close_widget, this, [this] { action("actionLut")->setChecked(false); });
  connect(lutDlg_, &ZunLutDialog::signal_update_date_prasing, cameraPanel_, &QtCameraProperty::slot_update_date_prasing);
  connect(lutDlg_, &ZunLutDialog::signal_update_index, cameraPanel_, &QtCameraProperty::slot_update_index);
  connect(lutDlg_, &ZunLutDialog::signal_update_feature_property, cameraPanel_,
          &QtCameraProperty::slot_update_feature_property);
  connect(cameraPanel_, &QtCameraProperty::signal_update_date_prasing, lutDlg_, &ZunLutDialog::slot_update_date_prasing);

  // The callbacks capture the window rather than the port, so after a change of acquisition side
  // they reach the new one.
  BadPixelSource source;
  source.acquiring = [] { return g_grabbing.load(); };
  // The read lock lasts until the lambda returns, which keeps the four values from one frame. With
  // an empty buffer the outputs stay untouched, so the caller must preset them.
  source.outputImage = [](int* width, int* height, int* depth, int* channels) {
    FrameLocker hold(FrameLocker::kRead);
    if (isImageBufferEmpty(currentFrame)) return;
    *width = currentFrame->width;
    *height = currentFrame->height;
    *depth = currentFrame->depth;
    *channels = currentFrame->channels;
  };
  source.setRoi = [this](int x, int y, int w, int h, bool whole) { return acquisition_->setRoi(x, y, w, h, whole); };
  source.gotoPixel = [this](int x, int y) { acquisition_->gotoPixel(x, y); };
  badPixelDlg_ = new ZunBadPixelDlg(std::move(source), this);
  // Closing this window also ends its overlay tool: selectOverlayTool uses 1 to 4 for the tools,
  // and 0 is none of them.
  connect(badPixelDlg_, &ZunBadPixelDlg::signal_close_widget, this, [this] {
    action("actionBad_Pixel")->setChecked(false);
    acquisition_->setOverlayMode(0);
  });

  pixelCaptureDlg_ = new ZunPixelCapture(this);
  connect(pixelCaptureDlg_, &ZunPixelCapture::signal_close_widget, this,
          [this] { action("actionPixel_Capture")->setChecked(false); });

  dataGrid_ = new MolbTableWidget(this);
  connect(dataGrid_, &MolbTableWidget::signal_close_widget, this, [this] { action("actionData_Grid")->setChecked(false); });

  lineDetection_ = new ZunLineDetectionWidget(this, [this] { acquisition_->decodeDetectedLines(); });
}

// The port's own signals and parts, taken each time the acquisition side changes.
void MainWindow::adoptAcquisition() {
  // These connections end when the port is destroyed. Running this twice for the same port would
  // deliver each signal twice.
  connect(acquisition_, &AcquisitionPort::signal_set_dataformat_imagechannel, this,
          &MainWindow::slot_set_dataformat_imagechannel);
  connect(acquisition_, &AcquisitionPort::signal_update_pixel_grid, this, &MainWindow::slot_update_pixel_grid);
  connect(acquisition_, &AcquisitionPort::signal_reset_marker, this, &MainWindow::slot_reset_marker);
  connect(acquisition_, &AcquisitionPort::signalDetectionLine, lineDetection_, &ZunLineDetectionWidget::slotTimerTimeOut);
  badPixelDlg_->setImageSaver(acquisition_->imageSaver());
  void (MainWindow::*const refreshers[])() = {&MainWindow::slot_action_horizontal, &MainWindow::slot_action_vertical};
  const char* const icons[] = {":/Image/HorLine", ":/Image/VerLine"};
  for (int i = 0; i < 2; ++i) {
    // Index 0 asks for the horizontal dock (true), index 1 for the vertical one (false). The port
    // may return null, and the QPointer also turns null when a dock is deleted, hence the checks
    // wherever profileDocks_ is used.
    profileDocks_[i] = acquisition_->profileDock(i == 0);
    if (!profileDocks_[i]) continue;
    QAction* toggle = profileDocks_[i]->toggleViewAction();
    toggle->setIcon(QIcon(QLatin1String(icons[i])));
    // triggered follows a user's click, not a visibility change made by code, so only the click
    // refreshes the profile here.
    connect(toggle, &QAction::triggered, this, refreshers[i]);
    menu("menuDock_Widget")->addAction(toggle);
    // Both toggles go in before the same action, so the horizontal one ends up ahead of the
    // vertical. Each toggle belongs to its dock and leaves the menu and tool bar when the dock is
    // deleted.
    toolBar_->insertAction(action("actionImage_Analytics"), toggle);  // where the tool bar keeps them
    profileDocks_[i]->retranslate();
  }
}

void MainWindow::retranslateCorrectionWindows() {
  lutDlg_->retranslate();
  badPixelDlg_->retranslate();
  pixelCaptureDlg_->retranslate();
  dataGrid_->retranslateUi();
  lineDetection_->retranslate();
  for (LineProfileDock* dock : profileDocks_)
    if (dock) dock->retranslate();
}

void MainWindow::closeCorrectionWindows() {
  for (QWidget* w : std::initializer_list<QWidget*>{lutDlg_, badPixelDlg_, pixelCaptureDlg_, dataGrid_, lineDetection_})
    w->close();
}

void MainWindow::slot_action_lut() {
  if (!markSet(action("actionLut"), lutDlg_)) return;
  lutDlg_->show();
  lutDlg_->updateLutControls();
  // Calls directly the slot that the camera panel's signal drives, so the dialog is brought up to
  // date on opening without waiting for that signal.
  lutDlg_->slot_update_date_prasing(0, true);
}

void MainWindow::slot_action_pixel_capture() {
  if (!markSet(action("actionPixel_Capture"), pixelCaptureDlg_)) return;
  pixelCaptureDlg_->show();
  pixelCaptureDlg_->updateModeControls();
  int x = -1, y = -1;
  // Without a marker position the dialog keeps its present capture point.
  if (acquisition_->markerPosition(x, y)) pixelCaptureDlg_->setCapturePoint(x, y);
}

void MainWindow::slot_action_data_grid() {
  if (!markSet(action("actionData_Grid"), dataGrid_)) return;
  // A hidden grid is skipped by slot_update_pixel_grid, so its content may be old and is refreshed
  // before it appears.
  dataGrid_->refresh();
  dataGrid_->show();
}

void MainWindow::slot_action_line_detection() { lineDetection_->show(); }

void MainWindow::slot_action_dirFile() {
  if (!g_deviceHandle) {
    QBaseMessageBox::warning(nullptr, trWindow("Waring"), trWindow("The device did not open and exit!"), 512, 512);
    return;
  }
  ZunDirFileDlg dialog;
  // exec blocks until the browser is closed, so the dialog can live on the stack and each opening
  // starts with a new one.
  dialog.exec();
}

// Runs on a click on the dock's toggle, connected in adoptAcquisition.
void MainWindow::slot_action_horizontal() {
  if (profileDocks_[0]) profileDocks_[0]->slot_update_Line_Profile();
}

void MainWindow::slot_action_vertical() {
  if (profileDocks_[1]) profileDocks_[1]->slot_update_Line_Profile();
}

void MainWindow::slot_update_pixel_grid() {
  if (dataGrid_->isVisible()) dataGrid_->refresh();
}

// Spreads a new pixel format to everything that keeps a copy. For (12, 3), the port, the three
// statistics windows and the profile docks get 12; the bad-pixel window gets both numbers, and the
// capture settings store bitDepth 12 and channelCount 3.
void MainWindow::slot_set_dataformat_imagechannel(int nDataFormat, int nChannel) {
  acquisition_->setDataFormat(nDataFormat);
  for (StatisticsWindow* w : std::initializer_list<StatisticsWindow*>{histogram_, roiHistogram_, advHistogram_})
    w->slot_set_pixel_depth(nDataFormat);
  for (LineProfileDock* dock : profileDocks_)
    if (dock) dock->slot_set_pixel_depth(nDataFormat);
  badPixelDlg_->slot_set_dataformat_imagechannel(nDataFormat, nChannel);
  pixelCaptureSettings.bitDepth = nDataFormat;
  pixelCaptureSettings.channelCount = nChannel;
  // The settings are stored even while the dialog is hidden; slot_action_pixel_capture updates the
  // controls when it is next shown.
  if (pixelCaptureDlg_->isVisible()) pixelCaptureDlg_->updateModeControls();
}

void MainWindow::slot_reset_marker() {
  acquisition_->gotoPixel(pixelCaptureSettings.captureX, pixelCaptureSettings.captureY);
  // Cleared before updateModeControls, so the dialog already finds the capture stopped when it
  // updates.
  pixelCaptureSettings.running = false;
  pixelCaptureDlg_->updateModeControls();
}
