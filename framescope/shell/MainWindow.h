// Framescope's one top-level window: menus, tool bar, the four docks (camera
// panel, feature table, thumbnail, output pane), the status bar, the central
// image area and the wiring between them. It owns the camera panel and its
// threads and hands acquisition to an AcquisitionPort.
#pragma once

#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>

#include "QBaseMainWindow.h"

class AcquisitionPort;
class QAction;
class QCameraPropertyFeature;
class QDockWidget;
class QLabel;
class QMenu;
class QMovie;
class QOutputWidget;
class QTimer;
class QToolBar;
class QtCameraProperty;
struct FormatSource;

class MolbAdvancedHistogram;
class MolbHistogram;
class ZunLuminanceMeterWgt;
class MolbMeasureLength;
class MolbRoiHistogram;
class OperationRegisterDlg;
class ZunBoardRegisterDlg;
class ZunSendTablesDlg;
class ZunSerialControlDlg;
class ZunSignalCheckDlg;
class LineProfileDock;
class MolbTableWidget;
class ZunBadPixelDlg;
class ZunLineDetectionWidget;
class ZunCcfOperation;
class ZunLutDialog;
class ZunPixelCapture;
class ZunVideoX264;
enum VideoErrorCode : int;

class MainWindow : public QBaseMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void setStartFile(const char* path);
  QString startFile() const { return startFile_; }
  void setTitleInfo(const QString& info, int source);
  QString titleText() const;

  // The central image area: the pipeline's view takes the place of the
  // placeholder; the window keeps no other tie to it.
  void setCentralView(QWidget* view);
  QWidget* centralView() const { return centralView_; }
  // The acquisition side; the window takes ownership.
  void setAcquisition(AcquisitionPort* port);
  AcquisitionPort* acquisition() const { return acquisition_; }

  QAction* action(const char* objectName) const;
  QMenu* menu(const char* objectName) const;
  QToolBar* toolBar() const { return toolBar_; }
  QtCameraProperty* cameraPanel() const { return cameraPanel_; }
  QCameraPropertyFeature* featureTable() const { return featureTable_; }
  QOutputWidget* outputPane() const { return outputPane_; }
  QDockWidget* dock(int index) const { return docks_[index]; }  // camera, feature, thumbnail, output
  QLabel* statusLabel(const char* name) const;
  QTimer* mainTimer() const { return mainTimer_; }
  // The correction and view tool windows (one each for the window's life).
  ZunLutDialog* lutDialog() const { return lutDlg_; }
  ZunBadPixelDlg* badPixelDialog() const { return badPixelDlg_; }
  ZunPixelCapture* pixelCaptureDialog() const { return pixelCaptureDlg_; }
  MolbTableWidget* dataGrid() const { return dataGrid_; }
  ZunLineDetectionWidget* lineDetection() const { return lineDetection_; }
  ZunVideoX264* videoRecorder() const { return videoRecorder_; }
  ZunCcfOperation* cameraFileWorker() const { return ccfOperation_; }
  // The loading label that covers the window while a camera file is read or written.
  QLabel* loadingLabel() const { return loadingLabel_; }

  bool isLineScan();
  // For the statistics workers, which hold frameLock for reading.
  void copyFrameForStatistics();
  void updateSoftwareTriggerAction();
  void updateLinkIndicators(bool readStatus);
  bool openStartFile();
  void createStatusBar();
  void loadOrSaveSettings(bool load);
  // Hands the stored settings to everything that keeps a copy: the image
  // processing, the acquisition thread, the saver, the measuring scales.
  void applySettings();
  // The board's configuration file, through the current board model; a
  // saved name gets ".trcf" when it lacks it.
  bool openBoardConfiguration(const QString& path);
  bool saveBoardConfiguration(QString path);

 public slots:
  void slot_command_status(QString text, int nInforState);
  void slot_update_status_bar();
  void slotTimerTimeOut();

 private slots:
  void slot_action_save_image();
  void slot_action_open_image();
  void slot_action_save_sequence_image();
  void slot_action_start_video_x264();
  void slot_action_stop_video_x264();
  void slot_action_open_trcf();
  void slot_action_save_trcf();
  void slot_action_open_ccf();
  void slot_action_save_ccf();
  void slot_action_scan_device();
  void slot_action_open_device();
  void slot_action_close_device();
  void slot_action_calibration();
  void slot_action_grab_single();
  void slot_action_grab_continuous();
  void slot_action_grab_stop();
  void slot_action_software_trigger();
  void slot_action_options();
  void slot_action_preference();
  void slot_action_about();
  void slot_action_language_changed();
  void slot_exit();
  void slot_update_camera_status();
  void slot_action_marker() { selectOverlayTool(1); }
  void slot_action_roihistogram() { selectOverlayTool(2); }
  void slot_action_measurelen() { selectOverlayTool(3); }
  void slot_action_bad_pixel() { selectOverlayTool(4); }
  void slot_action_serialControl();
  void slot_action_firmware();
  void slot_action_image_analytics();
  void slot_action_advancedhistogram();
  void slot_update_roihistogram(bool bUpdate);
  void slot_update_histogram();
  void slotSaveImage(int nSaveStatus);
  void slotVideoErrorCode(VideoErrorCode code);
  void slotCcfThreadExit();
  void slot_action_LuminanceMeter();
  void slot_action_sendTables();
  void slot_action_check_singal();
  void slot_action_command();
  void slot_action_boardcommand();
  void slot_close_widget_serialControl();
  void slot_calibrate_camera_status();
  void slot_update_open_status();
  void slot_set_bayer_pattern(int code);
  void slot_update_pcieLineState();
  void slot_update_marker(bool bHistogram);
  void slot_Image_Switch_sizeAndType();
  void slot_crc_check_happen();
  void slotBayerMode();
  void slotFrameLost();
  void slotStartGrab();
  // The documentation folder of the installation and the board library's log folder.
  void slot_action_help();
  void slot_action_showLog();
  // The correction and view tool windows (MainWindowTools.cpp).
  void slot_action_lut();
  void slot_action_pixel_capture();
  void slot_action_data_grid();
  void slot_action_dirFile();
  void slot_action_line_detection();
  void slot_action_horizontal();
  void slot_action_vertical();
  void slot_update_pixel_grid();
  void slot_set_dataformat_imagechannel(int nDataFormat, int nChannel);
  void slot_reset_marker();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void setupForm();
  void retranslateForm();
  void buildToolBar();
  void applyDebugSwitch();
  void grab(int mode);
  // The four overlay tools are one exclusive set of check marks.
  void selectOverlayTool(int mode);
  // The four CoaXPress settings to the camera library's manager.
  void passCoaXPressSettings();
  FormatSource formatSource() const;
  QDockWidget* addDock(QWidget* content, Qt::DockWidgetArea area);
  void createToolWindows();
  void createAnalysisWindows();
  void bindMeterSettings();
  void retranslateToolWindows();
  // Shows the window of an overlay tool (mode 2 ROI histogram, 3 measuring).
  void showOverlayWindow(int mode);
  // The camera's heartbeat time-out is switched off while a tool talks to it.
  void closeSerialTerminal();
  void suspendHeartbeat();
  void restoreHeartbeat();
  void createCorrectionWindows();
  void retranslateCorrectionWindows();
  void closeCorrectionWindows();
  // The acquisition side's signals, saver and line-profile docks reach the
  // tool windows and the window's menus.
  void adoptAcquisition();
  // The acquisition's thumbnail factor: 0 hides the "Thumbnail" dock.
  void onThumbnailRequested(int n);
  // A recording of the running stream into `name` (the file system's encoding).
  bool startVideo(const QByteArray& name, double frameRate);
  // The name the user chose in a save dialog, with `suffix` added when missing.
  QString chooseSaveName(const char* caption, const char* filter, const QString& suffix);
  // Shows a folder with the desktop's handler; a missing folder is said in a box.
  void openFolder(const QString& path);

  QString startFile_;
  int titleInfoSource_ = 0;
  QString titleInfo_;
  bool firstTick_ = false;
  QTimer* mainTimer_ = nullptr;
  int mainTimerInterval_ = 1000;
  // The insufficient-link notice is owed once per board opening and once per
  // language switch: the panel reports an opening twice (tree, then features).
  bool linkNoticeDue_ = true;
  bool frameLostNoticeOpen_ = false;
  QWidget* centralView_ = nullptr;
  AcquisitionPort* acquisition_ = nullptr;
  QtCameraProperty* cameraPanel_ = nullptr;
  QOutputWidget* outputPane_ = nullptr;
  QCameraPropertyFeature* featureTable_ = nullptr;
  QDockWidget* docks_[4] = {};
  QHash<QString, QLabel*> statusLabels_;
  QLabel* loadingLabel_ = nullptr;
  bool lineScan_ = false;
  QToolBar* toolBar_ = nullptr;
  QHash<QString, QAction*> actions_;
  QHash<QString, QMenu*> menus_;
  MolbHistogram* histogram_ = nullptr;
  ZunLuminanceMeterWgt* luminanceMeter_ = nullptr;
  MolbAdvancedHistogram* advHistogram_ = nullptr;
  MolbRoiHistogram* roiHistogram_ = nullptr;
  MolbMeasureLength* measure_ = nullptr;
  OperationRegisterDlg* commandDlg_ = nullptr;
  ZunBoardRegisterDlg* boardCommandDlg_ = nullptr;
  ZunSerialControlDlg* serialDlg_ = nullptr;
  ZunSendTablesDlg* sendTablesDlg_ = nullptr;
  ZunSignalCheckDlg* signalCheckDlg_ = nullptr;
  std::optional<int64_t> savedHeartbeat_;  // the time-out suspendHeartbeat read
  ZunLutDialog* lutDlg_ = nullptr;
  ZunBadPixelDlg* badPixelDlg_ = nullptr;
  ZunPixelCapture* pixelCaptureDlg_ = nullptr;
  MolbTableWidget* dataGrid_ = nullptr;
  ZunLineDetectionWidget* lineDetection_ = nullptr;
  QPointer<LineProfileDock> profileDocks_[2];  // horizontal, vertical
  ZunVideoX264* videoRecorder_ = nullptr;
  ZunCcfOperation* ccfOperation_ = nullptr;
};
