/*
 * Builds the viewer's window from tables and ties together the camera panel, the board, the
 * acquisition port and the tool windows. A command arrives as an action, which buildToolBar binds
 * to a slot, and the slot acts on acquisition_, cameraPanel_ or a dialog; reports come back as
 * signals, and slot_update_camera_status works out from the global state which commands are
 * enabled. Settings are global variables that applySettings hands on. Order matters at both ends:
 * the slots use docks, labels and tool windows without testing most of them, and closing stops the
 * acquisition before the camera and the libraries go.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWriteLocker>
#include <algorithm>
#include <cstring>

#include <win32/base.h>
#include <win32/registry.h>
#include <icons/theme_icons.h>

#include "AcquisitionPort.h"
#include "BoardLibrary.h"
#include "CommandRules.h"
#include "FormatValidation.h"
#include "InstallDirectory.h"
#include "KitScale.h"
#include "MolbAdvancedHistogram.h"
#include "MolbHistogram.h"
#include "MolbMeasureLength.h"
#include "MolbRoiHistogram.h"
#include "MolbTableWidget.h"
#include "PipelineState.h"
#include "QBaseFileDialog.h"
#include "QBaseMessageBox.h"
#include "QCameraPropertyFeature.h"
#include "QOutputWidget.h"
#include "QtCameraProperty.h"
#include "RegisterToolDlg.h"
#include "ViewerGlobals.h"
#include "StatisticsFrame.h"
#include "ViewerDialogs.h"
#include "ImageProcessing.h"
#include "ViewerSettings.h"
#include "ZunCcfOperation.h"
#include "ZunImageSaverThread.h"
#include "ZunOptionsDlg.h"
#include "ZunPreferenceDlg.h"
#include "ZunFirmwareUpgradeDlg.h"
#include "ZunFrameGrabber.h"
#include "ZunSendTablesDlg.h"
#include "ZunSerialControlDlg.h"
#include "ZunSignalCheckDlg.h"
#include "ZunVideoX264.h"
#include "ZunLuminanceMeterWgt.h"
#include "ZunFileDialog.h"
#include "ZunFileSequenceDialog.h"
#include "ZunImageSaverThread.h"
#include "ZunBadPixelDlg.h"
#include "ZunLutDialog.h"
#include "ZunPixelCapture.h"

// Built at the first call and shared by the whole process. A language switch loads another
// catalogue into this same object, so a pointer taken earlier stays good.
QTranslator* applicationTranslator() {
  static QTranslator translator;
  return &translator;
}

namespace {

// Names the window's context, so that free functions and lambdas find the same catalogue entries
// as the class.
QString trWindow(const char* text) { return QCoreApplication::translate("MainWindow", text); }
// LanguageType 0 is Chinese; every other value counts as English.
bool english() { return LanguageType != 0; }

// kDebugOnly actions are hidden by applyDebugSwitch unless the registry turns debugging on, kNever
// actions are hidden although their slots stay connected, and kMeter depends on the calibration
// files.
enum Shown { kAlways, kDebugOnly, kNever, kMeter };

struct ActionSpec {
  // The key under which setupForm stores the action. The menu, tool bar and command tables refer
  // to it by this text, so a new name here has to be carried into them.
  const char* objectName;
  // Kept as the English source text, because retranslateForm looks it up again at each language
  // switch.
  const char* text;
  const char* icon;  // empty: none
  bool checkable;
  Shown shown;
  const char* toolTip;  // null: the text
};

// The actions, in the order of the form.
const ActionSpec kActions[] = {
    {"actionSave_Image", "Save Image", ":/Image/Save", false, kAlways, nullptr},
    {"actionOpen_Image", "Open Image", ":/Image/Open", false, kAlways, nullptr},
    {"actionExit", "Exit", "", false, kAlways, nullptr},
    {"actionGrab_1_Shot", "Grab(1 Shot)", ":/Image/GrabOne", false, kAlways, nullptr},
    {"actionGrab_Continuous", "Grab(Continuous)", ":/Image/GrabContinuous", false, kAlways, nullptr},
    {"actionGrab_Stop", "Grab(Stop)", ":/Image/GrabStop", false, kAlways, nullptr},
    {"actionMarker", "Marker", ":/Image/Marker", true, kAlways, nullptr},
    {"actionImage_Analytics", "Image Analytics", ":/Image/Histogram", true, kAlways, nullptr},
    {"actionData_Grid", "Data Grid", ":/Image/DataGrad", true, kAlways, nullptr},
    {"actionAbout_VornC", "About", "", false, kAlways, "About"},
    {"actionDocument", "Document", "", false, kNever, nullptr},
    {"actionSave_Image_Sequence", "Save Image Sequence", ":/Image/SaveSequence", false, kAlways, nullptr},
    {"actionOPen_device", "Open", ":/Image/Connect", false, kAlways, " Open Camera"},
    {"actionClose_device", "Close", ":/Image/Disconnect", false, kAlways, "Close Camera"},
    {"actionOptions", "Options", "", false, kAlways, nullptr},
    {"actionROi_Analytics", "ROI Analytics", ":/Image/RoiHistigram", true, kAlways, nullptr},
    {"actionMeasure", "Measure", ":/Image/Measure", true, kAlways, nullptr},
    {"actionCommand", "Command", ":/Image/SendCommand", true, kDebugOnly, nullptr},
    {"actionLut", "Pre-Processing", ":/Image/Lut", true, kAlways, nullptr},
    {"actionBad_Pixel", "Bad Pixel", ":/Image/BadPixel", true, kDebugOnly, nullptr},
    {"actionPixel_Capture", "Pixel Capture", ":/Image/PixelCapture", true, kDebugOnly, nullptr},
    {"actionScan_device", "Scan", ":/Image/DetectDevice", false, kAlways, "Scan Camera"},
    {"actionFirmware", "Firmware Upgrade", "", false, kAlways, nullptr},
    {"actionCabliration", "Cabliration", ":/Image/Calibration", false, kAlways, nullptr},
    {"actionOpenTrcf", "Open Configuration File", ":/Image/OpenTrcf", false, kAlways, nullptr},
    {"actionSaveTrcf", "Save Configuration File", ":/Image/SaveTrcf", false, kAlways, nullptr},
    {"actionAdvanced_Analytics", "Advanced Analytics", ":/Image/AdvancedHistogram", true, kDebugOnly, nullptr},
    {"actionSoftware_Trigger", "Software Trigger", ":/Image/SoftwareTrigger", false, kAlways, nullptr},
    {"actionShow_Log", "Show Log", "", false, kNever, nullptr},
    {"actionSerialControl", "Serial Control", ":/Image/SerialPort", false, kDebugOnly, nullptr},
    {"actionPreference", "Preference", "", false, kAlways, nullptr},
    {"actionCheckSignal", "Check Signal", "", false, kAlways, nullptr},
    {"actionDirFile", "FileIO", "", false, kNever, nullptr},
    {"actionSend_Tables", "Send Tables", ":/Image/SendTables", false, kDebugOnly, nullptr},
    {"actionStart_Video_X264", "Start Video X264", "", false, kAlways, nullptr},
    {"actionStop_Video_X264", "Stop Video X264", "", false, kAlways, nullptr},
    {"actionBoardCommand", "Board Comand", ":/Image/SendBoardCommand", true, kDebugOnly, nullptr},
    {"actionOpenCameraFile", "Open Camera File", "", false, kAlways, nullptr},
    {"actionSaveCameraFile", "Save Camera File", "", false, kAlways, nullptr},
    {"actionChinese", "Chinese", "", true, kAlways, nullptr},
    {"actionEnglish", "English", "", true, kAlways, nullptr},
    {"actionLuminanceMeter", "Luminance Meter", "", false, kMeter, nullptr},
    {"actionLineDetection", "Line Detection", "", false, kNever, nullptr},
};

// The theme icons drawn for the toolbar pictures, by picture; a picture
// without a theme icon on the machine keeps its own.
const std::pair<const char*, std::vector<std::string>> kThemeIcons[] = {
    {":/Image/Save", {"document-save"}},
    {":/Image/Open", {"document-open"}},
    {":/Image/GrabOne", {"camera-photo"}},
    {":/Image/GrabContinuous", {"media-playback-start"}},
    {":/Image/GrabStop", {"media-playback-stop"}},
    {":/Image/Marker", {"crosshairs", "find-location"}},
    {":/Image/Histogram", {"view-object-histogram-linear", "office-chart-bar"}},
    {":/Image/DataGrad", {"table", "view-grid"}},
    {":/Image/SaveSequence", {"document-save-all", "document-save-as"}},
    {":/Image/Connect", {"network-connect", "camera-on"}},
    {":/Image/Disconnect", {"network-disconnect", "camera-off"}},
    {":/Image/RoiHistigram", {"select-rectangular", "draw-rectangle"}},
    {":/Image/Measure", {"tool-measure", "measure"}},
    {":/Image/SendCommand", {"utilities-terminal", "format-text-code"}},
    {":/Image/Lut", {"office-chart-line", "color-management"}},
    {":/Image/BadPixel", {"hotpixels", "view-statistics"}},
    {":/Image/PixelCapture", {"color-picker", "gtk-color-picker"}},
    {":/Image/DetectDevice", {"view-refresh", "system-search"}},
    {":/Image/Calibration", {"checkmark", "dialog-ok-apply"}},
    {":/Image/OpenTrcf", {"document-import", "document-open"}},
    {":/Image/SaveTrcf", {"document-export", "document-save-as"}},
    {":/Image/AdvancedHistogram", {"view-object-histogram-logarithmic", "office-chart-area"}},
    {":/Image/SoftwareTrigger", {"system-run", "media-record"}},
    {":/Image/SerialPort", {"network-wired"}},
    {":/Image/SendTables", {"document-send", "go-up"}},
    {":/Image/SendBoardCommand", {"format-text-code", "utilities-terminal"}},
};

QIcon ToolbarIcon(const icons::IconThemes& themes, const char* picture) {
  // Compared by content: two equal literals need not share an address.
  for (const auto& [name, names] : kThemeIcons)
    if (std::strcmp(name, picture) == 0)
      if (const QImage image = themes.Icon(names, 32); !image.isNull()) return QIcon(QPixmap::fromImage(image));
  return QIcon(QLatin1String(picture));
}

struct MenuSpec {
  const char* objectName;
  const char* title;
  // A parent has to stand above its sub-menus in kMenus, since setupForm looks it up among the
  // menus made so far.
  const char* parent;  // null: the menu bar
};
const MenuSpec kMenus[] = {
    {"menuFile_F", "File(F)", nullptr},    {"menuRun", "Camera(C)", nullptr},
    {"menuView_V", "View(V)", nullptr},    {"menuDisplay", "Display", "menuView_V"},
    {"menuDock_Widget", "Window", "menuView_V"}, {"menuDebug", "Debug", "menuView_V"},
    {"menuTools", "Tools(T)", nullptr},    {"menuHelp_H", "Help(H)", nullptr},
    {"menuLanguage", "Language", "menuHelp_H"},
};

// Each menu's entries in order: an action, a sub-menu ("menu..."), or "-" for a separator.
const std::pair<const char*, std::vector<const char*>> kMenuItems[] = {
    {"menuFile_F", {"actionOpen_Image", "actionSave_Image", "actionSave_Image_Sequence", "actionStart_Video_X264",
                    "actionStop_Video_X264", "actionOpenCameraFile", "actionSaveCameraFile", "actionOpenTrcf",
                    "actionSaveTrcf", "-", "actionExit"}},
    {"menuRun", {"actionScan_device", "actionOPen_device", "actionClose_device", "actionGrab_1_Shot",
                 "actionGrab_Continuous", "actionGrab_Stop", "actionSoftware_Trigger", "-", "actionCabliration"}},
    {"menuView_V", {"actionMarker", "menuDisplay", "menuDock_Widget", "menuDebug", "actionLineDetection",
                    "actionLuminanceMeter"}},
    {"menuDisplay", {"actionImage_Analytics", "actionData_Grid", "actionROi_Analytics", "actionMeasure"}},
    {"menuDock_Widget", {"-"}},
    {"menuDebug", {"actionBad_Pixel", "actionPixel_Capture", "actionCommand", "actionBoardCommand",
                   "actionAdvanced_Analytics", "actionSerialControl", "actionSend_Tables"}},
    {"menuTools", {"actionOptions", "actionPreference", "actionCheckSignal", "actionFirmware", "actionLut",
                   "actionDirFile"}},
    {"menuHelp_H", {"actionAbout_VornC", "menuLanguage", "actionDocument", "actionShow_Log"}},
    {"menuLanguage", {"actionChinese", "actionEnglish"}},
};

// The tool bar; "|" is a separator, "profiles" the line-profile docks' actions.
const char* const kToolBar[] = {
    "actionOpen_Image", "actionSave_Image", "actionOpenTrcf", "actionSaveTrcf", "|", "actionScan_device",
    "actionOPen_device", "actionClose_device", "|", "actionCabliration", "actionGrab_1_Shot", "actionGrab_Continuous",
    "actionGrab_Stop", "actionSoftware_Trigger", "|", "profiles", "actionImage_Analytics", "actionData_Grid",
    "actionMarker", "actionROi_Analytics", "actionMeasure", "actionSerialControl", "actionBad_Pixel",
    "actionPixel_Capture", "actionCommand", "actionBoardCommand", "actionAdvanced_Analytics", "actionSend_Tables",
};

struct StatusSpec {
  const char* name;
  const char* text;
  // Width in pixels at scale 1; createStatusBar multiplies it by the display scale.
  int width;
  bool shown;
  bool permanent;
};
// In the order they are added to the status bar.
const StatusSpec kStatusLabels[] = {
    {"frameRate", "Frame Rate:0 fps", 150, true, false},   {"lineRate", "Line Rate:0 lps", 150, false, false},
    {"refreshRate", "Refresh Rate:0 fps", 170, true, false}, {"pixelClock", "Pixel Clock:0 MHz", 150, false, false},
    {"cc1", "CC1 Count:0", 120, false, false},             {"frameCount", "Frame Count:0", 150, true, false},
    {"resend", "Resend Packet:0", 150, false, false},      {"lost", "Lost Packet:0", 150, false, false},
    {"marker", "Marker(0,0)Value(0,0,0)", 300, true, false}, {"pcie", "PCIe State:5.0GT/s x4", 150, false, true},
    {"link", "Disconnect", 110, false, true},              {"lampPixelClock", "Pixel Clock", 75, false, true},
    {"lampLineValid", "Line Valid", 75, false, true},      {"lampFrameValid", "Frame Valid", 75, false, true},
};

// A status-bar pane of its own width while the window has room; on a narrow
// screen the other panes give way, so that the status bar never widens the
// window past the screen.
class StatusLabel : public QLabel {
 public:
  StatusLabel(const QString& text, int width, bool shrinks, QWidget* parent) : QLabel(text, parent), width_(width) {
    setFixedHeight(20);
    // The permanent panes (link and lamps) keep their texts whole.
    setMinimumWidth(shrinks ? 1 : std::min(width, QLabel::minimumSizeHint().width()));
    setMaximumWidth(width);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // Fixed rather than taken from the text, so that a counter growing by a digit does not push its
  // neighbours along.
  QSize sizeHint() const override { return {width_, 20}; }

 private:
  int width_;
};

// Texts set by hand in slot_action_language_changed rather than looked up in the translation
// catalogue.
struct HandText {
  const char* english;
  const char* chinese;
};
// In the order of docks_[0] to docks_[3], which the language switch walks by index.
const HandText kDockTitles[] = {{"Camera Property", "相机属性"},
                                {"Feature Property", "特征属性"},
                                {"Thumbnail", "缩略图"},
                                {"Output Message", "输出信息"}};
const HandText kLampTexts[] = {{"Pixel Clock", "像素时钟"}, {"Line Valid", "行有效"}, {"Frame Valid", "帧有效"}};

// A grabber object can exist without an open board, so both the pointer and the handle are tested.
bool boardOpen() { return currentFrameGrabber && currentFrameGrabber->handle() != VORN_INVALID_HANDLE; }


// A camera feature allocated for one read.
struct CameraFeature {
  // Without an open camera the call is skipped and ok stays false, so callers test ok before they
  // use the handle. The destructor frees just what was allocated; a copy of this object would free
  // the same handle twice.
  explicit CameraFeature(const char* name) { ok = g_deviceHandle && ZunDevAllocFeature(g_deviceHandle, name, &handle) == 0; }
  ~CameraFeature() { if (ok) ZunDevFreeFeature(handle); }
  ZUN_FEATURE handle = nullptr;
  bool ok = false;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QBaseMainWindow(parent) {
  // First, because addDock adds each dock's entry to the Window menu and everything after it looks
  // up actions and menus by name.
  setupForm();
  adjustToContent();
  setContextMenuPolicy(Qt::NoContextMenu);
  setWindowIcon(QIcon(QStringLiteral(":/Image/PublicLogo")));
  contentWidget()->menuBar()->setNativeMenuBar(false);
  setTitle(QString::fromLatin1(kApplicationTitle));

  loadBoardLibrary();
  mainTimer_ = new QTimer(this);
  connect(mainTimer_, &QTimer::timeout, this, &MainWindow::slotTimerTimeOut);
  // Set before the tool windows, whose callbacks use acquisition_. The steps of setAcquisition
  // that need those windows are passed over in this first call; adoptAcquisition and applySettings
  // make up for them below.
  setAcquisition(new AcquisitionPort);

  cameraPanel_ = new QtCameraProperty(this);
  docks_[0] = addDock(cameraPanel_, Qt::LeftDockWidgetArea);
  QtCameraProperty* p = cameraPanel_;
  connect(p, &QtCameraProperty::signal_update_camera_status, this, &MainWindow::slot_update_camera_status);
  connect(p, &QtCameraProperty::signal_update_open_status, this, &MainWindow::slot_update_open_status);
  connect(p, &QtCameraProperty::signal_command_status, this, &MainWindow::slot_command_status);
  connect(p, &QtCameraProperty::signal_close_device, this, &MainWindow::slot_action_close_device);
  connect(p, &QtCameraProperty::signal_update_pcieLineState, this, &MainWindow::slot_update_pcieLineState);
  connect(p, &QtCameraProperty::signal_Image_Switch_sizeAndType, this, &MainWindow::slot_Image_Switch_sizeAndType);
  connect(p, &QtCameraProperty::signal_crc_check_happen, this, &MainWindow::slot_crc_check_happen);
  connect(p, &QtCameraProperty::signal_Bayer_Mode, this, &MainWindow::slotBayerMode);

  featureTable_ = new QCameraPropertyFeature(this);
  docks_[1] = addDock(featureTable_, Qt::RightDockWidgetArea);
  connect(p, &QtCameraProperty::signal_property_feature, featureTable_, &QCameraPropertyFeature::slot_add_data);

  // The thumbnail view is the pipeline's: the dock takes it with the acquisition.
  docks_[2] = addDock(new QWidget(this), Qt::RightDockWidgetArea);
  docks_[2]->toggleViewAction()->setVisible(false);
  docks_[2]->show();

  outputPane_ = new QOutputWidget(this);
  docks_[3] = addDock(outputPane_, Qt::BottomDockWidgetArea);
  docks_[3]->setFeatures(QDockWidget::DockWidgetClosable);

  // Empty until the pipeline gives its view.
  auto* placeholder = new QWidget;
  placeholder->setObjectName(QStringLiteral("centralPlaceholder"));
  setCentralView(placeholder);

  createToolWindows();
  createAnalysisWindows();
  createCorrectionWindows();
  createStatusBar();
  // After createAnalysisWindows, because applyDebugSwitch, called from here, hides a part of the
  // ROI histogram.
  buildToolBar();
  adoptAcquisition();
  // Runs before the video recorder exists, which is why the slot tests videoRecorder_ but uses the
  // dialogs and labels made above without a test.
  slot_update_camera_status();
  // Loading ends by triggering a language action, whose slot retitles the docks, the lamps and
  // every tool window; all of them must exist by now. applySettings then hands on the values just
  // read.
  loadOrSaveSettings(true);
  applySettings();
  retranslateToolWindows();
  action("actionChinese")->setChecked(LanguageType == 0);
  action("actionEnglish")->setChecked(LanguageType != 0);

  loadingLabel_ = new QLabel(this);
  auto* movie = new QMovie(QStringLiteral(":/Image/Load"), QByteArray(), this);
  loadingLabel_->setMovie(movie);
  loadingLabel_->setAlignment(Qt::AlignCenter);
  movie->start();
  loadingLabel_->hide();

  videoRecorder_ = new ZunVideoX264(this);
  // Queued, so that the slot, which may start the next file, runs from the event loop and not
  // inside the recorder's own call.
  connect(videoRecorder_, &ZunVideoX264::signalErrorCode, this, &MainWindow::slotVideoErrorCode, Qt::QueuedConnection);
  acquisition_->setVideoRecorder(videoRecorder_);
  ccfOperation_ = new ZunCcfOperation(this);
  connect(ccfOperation_, &ZunCcfOperation::signalThreadExit, this, &MainWindow::slotCcfThreadExit);
  connect(ccfOperation_, &ZunCcfOperation::signalCommandStatus, this, &MainWindow::slot_command_status);
  connect(ccfOperation_, &ZunCcfOperation::signalUpdateAllFeatures, cameraPanel_,
          &QtCameraProperty::slot_update_all_features, Qt::QueuedConnection);

  // Comes before the parameters of passCoaXPressSettings and the first scan. The flag makes
  // closeEvent terminate the library only after a start that worked.
  if (ZunManInitialize() == 0)
    g_libraryInitialized = true;
  else
    outputPane_->slot_add_info(trWindow("software System initialization failed"), Error);
  passCoaXPressSettings();

  // Put off until the event loop runs, so the scan starts with the constructor finished.
  QTimer::singleShot(0, cameraPanel_, &QtCameraProperty::slot_detect_buttonclicked);

  const double s = getDpiScale();
  if (s != 1.0) {
    // At scale 1.5 a menu item becomes 45 pixels high and a tool bar icon 48 pixels wide; at scale
    // 1 the menu keeps its own style.
    contentWidget()->menuBar()->setStyleSheet(QString::asprintf("QMenu::item{height: %dpx;padding: 0px %dpx 0px %dpx;}",
                                                                int(30 * s), int(25 * s), int(20 * s)));
    toolBar_->setIconSize(QSize(int(32 * s), int(32 * s)));
  } else {
    toolBar_->setIconSize(QSize(24, 24));
  }
  slotBtnMax();
  // Hidden until onThumbnailRequested is called with a count above 0.
  docks_[2]->hide();
  // The first tick opens the start file or the background picture; later ticks, started by
  // slot_update_pcieLineState, refresh the link indicators.
  mainTimer_->start(100);
}

MainWindow::~MainWindow() {
  // Saved first, while the panel and the tool windows still exist.
  loadOrSaveSettings(false);
  // The tools' workers reach the board library: they end before it is unloaded.
  delete histogram_;
  delete advHistogram_;
  delete roiHistogram_;
  delete commandDlg_;
  delete boardCommandDlg_;
  delete serialDlg_;
  delete sendTablesDlg_;
  delete signalCheckDlg_;
  delete lutDlg_;
  delete badPixelDlg_;
  delete pixelCaptureDlg_;
  // Deleting a child takes it off its parent's list, so the base class does not delete it again.
  delete cameraPanel_;
  cameraPanel_ = nullptr;
  delete acquisition_;
  acquisition_ = nullptr;
  // The board object goes after the panel and the acquisition and before the library to which its
  // handle belongs.
  delete currentFrameGrabber;
  currentFrameGrabber = nullptr;
  unloadBoardLibrary();
}

// Needs the Window menu, to which it adds the dock's show and hide entry. With a single allowed
// area the user can dock the pane on that side only.
QDockWidget* MainWindow::addDock(QWidget* content, Qt::DockWidgetArea area) {
  auto* dock = new QDockWidget(this);
  dock->setWidget(content);
  dock->setAllowedAreas(area);
  contentWidget()->addDockWidget(area, dock);
  menu("menuDock_Widget")->addAction(dock->toggleViewAction());
  return dock;
}

void MainWindow::setupForm() {
  QMainWindow* w = contentWidget();
  if (w->objectName().isEmpty()) w->setObjectName(QStringLiteral("MainWindow"));
  w->resize(1504, 855);
  w->setWindowIcon(QIcon(QStringLiteral(":/Image/Logo")));
  w->setIconSize(QSize(40, 36));
  const icons::IconThemes themes;
  // Actions, then menus, then the entries: each step finds by name what the one before has stored.
  for (const ActionSpec& a : kActions) {
    auto* act = new QAction(w);
    act->setObjectName(QLatin1String(a.objectName));
    if (*a.icon) act->setIcon(ToolbarIcon(themes, a.icon));
    act->setCheckable(a.checkable);
    actions_.insert(QLatin1String(a.objectName), act);
  }
  action("actionMarker")->setChecked(true);
  auto* bar = new QMenuBar(w);
  bar->setObjectName(QStringLiteral("menuBar"));
  w->setMenuBar(bar);
  for (const MenuSpec& m : kMenus) {
    auto* menu = new QMenu(m.parent ? static_cast<QWidget*>(menus_.value(QLatin1String(m.parent))) : bar);
    menu->setObjectName(QLatin1String(m.objectName));
    menus_.insert(QLatin1String(m.objectName), menu);
  }
  for (const auto& [menuName, items] : kMenuItems) {
    QMenu* m = menus_.value(QLatin1String(menuName));
    for (const char* item : items) {
      // A separator is told by its first character; any other entry is looked up as a menu first
      // and taken as an action if no menu has that name.
      if (item[0] == '-') m->addSeparator();
      else if (QMenu* sub = menus_.value(QLatin1String(item))) m->addMenu(sub);
      else m->addAction(action(item));
    }
  }
  // Sub-menus were placed by their entry in kMenuItems, so the bar takes only the menus without a
  // parent.
  for (const MenuSpec& m : kMenus)
    if (!m.parent) bar->addMenu(menus_.value(QLatin1String(m.objectName)));
  toolBar_ = new QToolBar(w);
  toolBar_->setObjectName(QStringLiteral("mainToolBar"));
  toolBar_->setIconSize(QSize(12, 12));
  w->addToolBar(Qt::TopToolBarArea, toolBar_);
  auto* status = new QStatusBar(w);
  status->setObjectName(QStringLiteral("statusBar"));
  w->setStatusBar(status);
  retranslateForm();
}

// Starts from the English texts of the tables and not from the ones shown, so it can run again
// after every language switch.
void MainWindow::retranslateForm() {
  for (const ActionSpec& a : kActions) {
    QAction* act = action(a.objectName);
    act->setText(trWindow(a.text));
    act->setIconText(trWindow(a.text));
    act->setToolTip(trWindow(a.toolTip ? a.toolTip : a.text));
  }
  for (const MenuSpec& m : kMenus) menus_.value(QLatin1String(m.objectName))->setTitle(trWindow(m.title));
  contentWidget()->setWindowTitle(QString());
}

void MainWindow::buildToolBar() {
  // Debug features count as hidden until applyDebugSwitch finds the registry switch on.
  hideDebugFeatures = true;
  contentWidget()->menuBar()->setCursor(Qt::ArrowCursor);
  for (const char* item : kToolBar) {
    // A name that gives no action is passed over.
    if (item[0] == '|') toolBar_->addSeparator();
    else if (QAction* a = action(item)) toolBar_->addAction(a);
  }
  applyDebugSwitch();

  // Every action's command.
  const std::pair<const char*, void (MainWindow::*)()> commands[] = {
      {"actionSave_Image", &MainWindow::slot_action_save_image},
      {"actionOpen_Image", &MainWindow::slot_action_open_image},
      {"actionSave_Image_Sequence", &MainWindow::slot_action_save_sequence_image},
      {"actionStart_Video_X264", &MainWindow::slot_action_start_video_x264},
      {"actionStop_Video_X264", &MainWindow::slot_action_stop_video_x264},
      {"actionOpenTrcf", &MainWindow::slot_action_open_trcf},
      {"actionSaveTrcf", &MainWindow::slot_action_save_trcf},
      {"actionOpenCameraFile", &MainWindow::slot_action_open_ccf},
      {"actionSaveCameraFile", &MainWindow::slot_action_save_ccf},
      {"actionScan_device", &MainWindow::slot_action_scan_device},
      {"actionOPen_device", &MainWindow::slot_action_open_device},
      {"actionClose_device", &MainWindow::slot_action_close_device},
      {"actionCabliration", &MainWindow::slot_action_calibration},
      {"actionGrab_1_Shot", &MainWindow::slot_action_grab_single},
      {"actionGrab_Continuous", &MainWindow::slot_action_grab_continuous},
      {"actionGrab_Stop", &MainWindow::slot_action_grab_stop},
      {"actionSoftware_Trigger", &MainWindow::slot_action_software_trigger},
      {"actionOptions", &MainWindow::slot_action_options},
      {"actionPreference", &MainWindow::slot_action_preference},
      {"actionAbout_VornC", &MainWindow::slot_action_about},
      {"actionChinese", &MainWindow::slot_action_language_changed},
      {"actionEnglish", &MainWindow::slot_action_language_changed},
      {"actionExit", &MainWindow::slot_exit},
      {"actionMarker", &MainWindow::slot_action_marker},
      {"actionROi_Analytics", &MainWindow::slot_action_roihistogram},
      {"actionMeasure", &MainWindow::slot_action_measurelen},
      {"actionBad_Pixel", &MainWindow::slot_action_bad_pixel},
      {"actionSerialControl", &MainWindow::slot_action_serialControl},
      {"actionFirmware", &MainWindow::slot_action_firmware},
      {"actionImage_Analytics", &MainWindow::slot_action_image_analytics},
      {"actionAdvanced_Analytics", &MainWindow::slot_action_advancedhistogram},
      {"actionLuminanceMeter", &MainWindow::slot_action_LuminanceMeter},
      {"actionSend_Tables", &MainWindow::slot_action_sendTables},
      {"actionCheckSignal", &MainWindow::slot_action_check_singal},
      {"actionCommand", &MainWindow::slot_action_command},
      {"actionBoardCommand", &MainWindow::slot_action_boardcommand},
      {"actionLut", &MainWindow::slot_action_lut},
      {"actionPixel_Capture", &MainWindow::slot_action_pixel_capture},
      {"actionData_Grid", &MainWindow::slot_action_data_grid},
      {"actionDirFile", &MainWindow::slot_action_dirFile},
      {"actionLineDetection", &MainWindow::slot_action_line_detection},
      {"actionDocument", &MainWindow::slot_action_help},
      {"actionShow_Log", &MainWindow::slot_action_showLog},
  };
  // Connected to triggered, which a click or trigger() sends but setChecked does not. The code can
  // therefore set check marks, as selectOverlayTool and the close handlers do, without running the
  // command again.
  for (const auto& [name, slot] : commands) connect(action(name), &QAction::triggered, this, slot);
  for (const ActionSpec& a : kActions)
    if (a.shown == kNever) action(a.objectName)->setVisible(false);
  connect(menu("menuLanguage"), &QMenu::aboutToShow, this, [this] {
    // The analysis windows keep their texts while shown: no switch then.
    const bool free = !histogram_->isVisible() && !roiHistogram_->isVisible() && !measure_->isVisible() &&
                      !dataGrid_->isVisible() && !advHistogram_->isVisible();
    action("actionChinese")->setEnabled(free);
    action("actionEnglish")->setEnabled(free);
  });
  // The luminance meter is offered only where its calibration files are.
  action("actionLuminanceMeter")->setVisible(ZunLuminanceMeterWgt::hasMeterFiles());
}

void MainWindow::applyDebugSwitch() {
  // The value text is searched for "ON" in capitals, so "on" and "On" both switch debugging on. A
  // value that cannot be read counts as "Off", whatever the call left in the buffer.
  char value[256] = "Off";
  win32::DWORD size = sizeof value;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornC", "Debug", win32::RRF_RT_REG_SZ, nullptr, value,
                          &size) != win32::ERROR_SUCCESS)
    std::strcpy(value, "Off");
  const QString debug = QString::fromLocal8Bit(value).toUpper();
  if (debug.contains(QLatin1String("ON"))) {
    hideDebugFeatures = false;
    return;
  }
  // The debug menu is hidden along with its actions, else an empty menu would stay under View.
  for (const ActionSpec& a : kActions)
    if (a.shown == kDebugOnly) action(a.objectName)->setVisible(false);
  menu("menuDebug")->menuAction()->setVisible(false);
  roiHistogram_->setRatioVisible(false);
}

// An unknown name gives null, and most callers use the result untested, so the names passed in
// have to be in kActions.
QAction* MainWindow::action(const char* objectName) const { return actions_.value(QLatin1String(objectName)); }
QMenu* MainWindow::menu(const char* objectName) const { return menus_.value(QLatin1String(objectName)); }
QLabel* MainWindow::statusLabel(const char* name) const { return statusLabels_.value(QLatin1String(name)); }

void MainWindow::setCentralView(QWidget* view) {
  if (!view) return;
  // Stored before the old widget is deleted, so the member does not point to a dead view.
  centralView_ = view;
  contentWidget()->setCentralWidget(view);  // deletes the previous central widget
}

// Takes ownership. Null is ignored; the old port is deleted, and its connections end with it, so
// the argument must not be the port already in use.
void MainWindow::setAcquisition(AcquisitionPort* port) {
  if (!port) return;
  delete acquisition_;
  acquisition_ = port;
  // Without a parent the port is deleted by this window alone, at the place in the destructor that
  // the order of shutdown needs.
  port->setParent(nullptr);
  connect(port, &AcquisitionPort::signal_update_camera_status, this, &MainWindow::slot_update_camera_status);
  connect(port, &AcquisitionPort::signal_update_status_bar, this, &MainWindow::slot_update_status_bar);
  connect(port, &AcquisitionPort::signal_command_status, this, &MainWindow::slot_command_status);
  connect(port, &AcquisitionPort::signal_calibrate_camera_status, this, &MainWindow::slot_calibrate_camera_status);
  connect(port, &AcquisitionPort::signalFrameLost, this, &MainWindow::slotFrameLost);
  connect(port, &AcquisitionPort::signalCompressionConflict, this, [this] {
    QBaseMessageBox::information(this, trWindow("Information"),
                                 trWindow("GigEVison board does not support compressed transfer!"), 512, 512);
  });
  connect(port, &AcquisitionPort::signal_set_bayer_pattern, this, &MainWindow::slot_set_bayer_pattern);
  connect(port, &AcquisitionPort::signalUpdateMarker, this, &MainWindow::slot_update_marker);
  connect(port, &AcquisitionPort::signalUpdateImageRoi, this, &MainWindow::slot_update_roihistogram);
  connect(port, &AcquisitionPort::signalStartGrab, this, &MainWindow::slotStartGrab);
  connect(port, &AcquisitionPort::signal_update_histogram, this, &MainWindow::slot_update_histogram);
  connect(port, &AcquisitionPort::signalSaveImage, this, &MainWindow::slotSaveImage);
  // Queued: the thread's set-up has ended (frame geometry and format known) when it runs.
  connect(port, &AcquisitionPort::signal_create_thumbnailImage, this, &MainWindow::onThumbnailRequested,
          Qt::QueuedConnection);
  if (QWidget* thumbnail = port->thumbnailView()) docks_[2]->setWidget(thumbnail);
  // This test and the ones on lutDlg_ and measure_ tell a later port from the start-up one, which
  // arrives before these objects are made.
  if (videoRecorder_) port->setVideoRecorder(videoRecorder_);
  if (lutDlg_) adoptAcquisition();
  // A port that replaces the start-up one takes the settings loaded by then.
  if (measure_) applySettings();
}

void MainWindow::onThumbnailRequested(int n) {
  QAction* toggle = docks_[2]->toggleViewAction();
  // The menu entry goes with the dock, so the user cannot bring the dock up while no thumbnails
  // are wanted.
  if (n == 0) {
    toggle->setVisible(false);
    docks_[2]->hide();
    return;
  }
  toggle->setVisible(true);
  docks_[2]->show();
  acquisition_->prepareThumbnail(n);
}

// Only stored: openStartFile reads it at the first timer tick, so it has to be set before then.
void MainWindow::setStartFile(const char* path) { startFile_ = QString::fromLocal8Bit(path); }

// Source 1 is an image file, 2 a board configuration. A new text always wins, but an empty one
// clears only a text of its own source. After a configuration was loaded, the empty text with
// source 1 from grab() leaves its name standing; closing the device sends source 2 and clears it.
void MainWindow::setTitleInfo(const QString& info, int source) {
  if (!info.isEmpty()) {
    titleInfo_ = info;
    titleInfoSource_ = source;
  } else if (source == titleInfoSource_) {
    titleInfo_.clear();
  } else {
    return;
  }
  setTitle(titleText());
}

QString MainWindow::titleText() const {
  const QString title = QString::fromLatin1(kApplicationTitle);
  return titleInfo_.isEmpty() ? title : title + QStringLiteral(" - ") + titleInfo_;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  // The busy label lies over the whole window outside any layout, so it is resized by hand. The
  // constructor's own resizing happens before the label exists, hence the test.
  if (loadingLabel_) loadingLabel_->setGeometry(0, 0, width(), height());
  QBaseMainWindow::resizeEvent(event);
}

// --- status bar

void MainWindow::createStatusBar() {
  const double s = getDpiScale();
  QStatusBar* bar = contentWidget()->statusBar();
  for (const StatusSpec& l : kStatusLabels) {
    // A 150-pixel pane becomes 225 pixels at scale 1.5. Permanent panes may not shrink, the others
    // may.
    auto* label = new StatusLabel(trWindow(l.text), static_cast<int>(l.width * s), !l.permanent,
                                  l.permanent && QByteArray(l.name).startsWith("lamp") ? nullptr : this);
    label->setObjectName(QLatin1String(l.name));
    statusLabels_.insert(QLatin1String(l.name), label);
  }
  for (const StatusSpec& l : kStatusLabels) {
    QLabel* label = statusLabel(l.name);
    if (l.permanent) bar->addPermanentWidget(label, 0);
    else bar->addWidget(label, 0);
    // Set after the label has joined the bar, because a change of parent hides a widget.
    label->setVisible(l.shown);
  }
}

void MainWindow::slot_update_status_bar() {
  RateInputs in;
  in.streamRate = acquisition_->streamFrameRate();
  in.boardRate = acquisition_->boardFrameRate();
  in.refreshRate = acquisition_->refreshRate();
  // Determined by grab() before each start rather than here, so the camera and board are not asked
  // at every update.
  in.lineScan = lineScan_;
  in.boardOpen = currentFrameGrabber && currentFrameGrabber->isOpen();
  in.frameCount = acquisition_->frameCount();
  in.cc1Count = acquisition_->cc1Count();
  const RateTexts t = rateTexts(in, english());
  statusLabel("lineRate")->setVisible(t.showLineRate);
  statusLabel("frameRate")->setText(t.frameRate);
  statusLabel("lineRate")->setText(t.lineRate);
  statusLabel("refreshRate")->setText(t.refreshRate);
  statusLabel("frameCount")->setText(t.frameCount);
  statusLabel("cc1")->setText(t.cc1Count);
  // Packet counts are fetched and shown only for this device kind, the one whose two panes
  // slot_update_camera_status makes visible.
  if (g_openDeviceKind == 7) {
    statusLabel("resend")->setText(packetText(true, acquisition_->resendPacketCount(), english()));
    statusLabel("lost")->setText(packetText(false, acquisition_->lostPacketCount(), english()));
  }
}

void MainWindow::slot_update_marker(bool bHistogram) {
  int x = -1, y = -1;
  acquisition_->markerPosition(x, y);
  // The coordinates start at -1 and stay negative when there is no marker; the old text is then
  // left standing.
  if (x < 0 || y < 0) return;
  double values[4] = {};
  // The count returned tells markerText how many of the four values are filled.
  const int channels = acquisition_->pixelValue(x, y, values);
  statusLabel("marker")->setText(markerText(x, y, channels, values, english()));
  if (pixelCaptureDlg_->isVisible()) pixelCaptureDlg_->setCapturePoint(x, y);
  // The marker text and the pixel capture follow every move; the histograms move their line and
  // column only when the caller asks for it.
  if (!bHistogram) return;
  if (histogram_->isVisible()) histogram_->setLineColumn(x, y);
  if (advHistogram_->isVisible()) advHistogram_->setLineColumn(x, y);
  if (roiHistogram_->isVisible()) roiHistogram_->setLineColumn(x, y);
}

void MainWindow::slot_update_pcieLineState() {
  const char* const hidden[] = {"pcie", "link", "pixelClock", "cc1", "lampPixelClock", "lampLineValid", "lampFrameValid"};
  if (!boardOpen()) {
    // Before its first tick the timer still owes the start file (or the
    // background picture): the scan's line-state report must not cancel it.
    if (firstTick_) mainTimer_->stop();
    for (const char* name : hidden) statusLabel(name)->hide();
    statusLabel("link")->setStyleSheet(QLatin1String(kColourPresent));
    // Arms the notice about the PCIe link for the next board that is opened.
    linkNoticeDue_ = true;
    return;
  }
  // Stays 0 if the query fails, because the call's result is not tested.
  int state = 0;
  BoardLibrary::GetInfo(currentFrameGrabber->handle(), 0x20000002u, &state);
  VORN_LAST_ERROR error{};
  BoardLibrary::GetLastError(&error, 1);
  const int kind = currentFrameGrabber->kind();
  statusLabel("pcie")->setText(pcieText(static_cast<uint32_t>(state), kind, english()));
  statusLabel("pcie")->show();
  // Cleared before the box: its event loop may deliver the opening's second report.
  if (linkNoticeDue_ && !pcieLinkSufficient(static_cast<uint32_t>(state), kind, currentFrameGrabber->firmwareCode())) {
    linkNoticeDue_ = false;
    QBaseMessageBox::information(nullptr, trWindow("Information"),
                                 trWindow("Warning : The line link is insufficient. It is recommended to replace the board or slot!"),
                                 512, 512);
  }
  // Kind 2 shows one link pane, kind 1 the clock, the counter and the three lamps; other kinds
  // show just the PCIe state.
  if (kind == 2) statusLabel("link")->show();
  if (kind == 1)
    for (const char* name : {"pixelClock", "cc1", "lampPixelClock", "lampLineValid", "lampFrameValid"})
      statusLabel(name)->show();
  // Done once at once, so the panes hold current values before the timer's first interval has
  // passed.
  updateLinkIndicators(true);
  mainTimer_->start(mainTimerInterval_);
}

void MainWindow::updateLinkIndicators(bool readStatus) {
  if (!currentFrameGrabber) return;
  const VORN_BOARD_HANDLE h = currentFrameGrabber->handle();
  const int kind = currentFrameGrabber->kind();
  // Kinds 2 and 3 use the single link pane and return early; every other kind goes on to the
  // Camera Link lamps and the pixel clock.
  if (kind == 2 || kind == 3) {
    unsigned status = 0;
    // On a failed read the last text and colour stay.
    if (BoardLibrary::GetCameraStatus(h, &status) != 1) return;
    const char* colour = kColourAbsent;
    const QString text = kind == 2 ? cxpLinkText(status, english(), &colour)
                                   : (english() ? QStringLiteral("Disconnect") : QString::fromUtf8("断开连接"));
    QLabel* link = statusLabel("link");
    link->setText(text);
    link->setStyleSheet(QLatin1String(colour));
    // The pane keeps its width unless the text needs more: a link speed is never cut.
    const int whole = link->minimumSizeHint().width();
    // The maximum is raised but not lowered again here, so a pane once widened for a long text
    // keeps that room. It is raised first, which lets the new minimum cover the whole text.
    if (whole > link->maximumWidth()) link->setMaximumWidth(whole);
    link->setMinimumWidth(std::min(whole, link->maximumWidth()));
    return;
  }
  // With readStatus false the board is not asked and this start value goes to cameraLinkLamps
  // together with the flag; slot_calibrate_camera_status calls it that way.
  unsigned status = 0xFFFFFFFFu;
  if (readStatus) BoardLibrary::GetCameraStatus(h, &status);
  // The zeros stand in for any value the board does not give.
  int scanType = 0, checkFrameValid = 0, clock = 0;
  BoardLibrary::GetInfo(h, static_cast<unsigned>(VRN_SCAN_TYPE), &scanType);
  BoardLibrary::GetInfo(h, 0x10000064u, &checkFrameValid);
  const LampStates lamps = cameraLinkLamps(readStatus, status, scanType, checkFrameValid);
  statusLabel("lampPixelClock")->setStyleSheet(QLatin1String(lamps.pixelClock));
  statusLabel("lampLineValid")->setStyleSheet(QLatin1String(lamps.lineValid));
  statusLabel("lampFrameValid")->setStyleSheet(QLatin1String(lamps.frameValid));
  BoardLibrary::GetInfo(h, 0x10000055u, &clock);
  statusLabel("pixelClock")->setText(
      QString::asprintf(english() ? "Pixel Clock:%d MHz" : "像素时钟:%d MHz", clock));
}

// --- commands

void MainWindow::slot_update_camera_status() {
  if (lutDlg_->isVisible()) lutDlg_->slot_update_date_prasing(0, true);
  updateSoftwareTriggerAction();
  CommandInputs in;
  // A snapshot of the state goes into CommandInputs, and commandStates alone holds the rules for
  // enabling. A rule changes there; a further command needs a row in the states table below.
  in.running = g_grabbing;
  in.deviceOpen = g_deviceOpen;
  in.boardOpen = boardOpen();
  in.boardLoaded = g_boardLoaded;
  in.boardKind = currentFrameGrabber ? currentFrameGrabber->kind() : 0;
  in.cameraHandle = g_deviceHandle != nullptr;
  // The open camera's white-balance model is the pixel-shift camera of the
  // acquisition; a writable red gain makes it the colour one.
  g_modelNameFlag = g_deviceOpen && whiteBalanceModel;
  // Written here on every change of state, so a closed camera switches the pixel-shift handling
  // off along with it.
  pixelShiftCamera = g_modelNameFlag;
  pixelShiftColour = g_modelNameFlag && whiteBalanceEditable;
  in.modelNameFlag = g_modelNameFlag;
  in.pixelDisSynthesize = PixelDisSynthesize;
  in.recording = videoRecorder_ && videoRecorder_->recorder().running();
  in.jpegFrames = acquisition_->jpegFrames();
  const CommandStates s = commandStates(in);
  const std::pair<const char*, bool> states[] = {
      {"actionCabliration", s.calibration}, {"actionOPen_device", s.open}, {"actionClose_device", s.close},
      {"actionGrab_1_Shot", s.grabOne}, {"actionGrab_Continuous", s.grabContinuous}, {"actionGrab_Stop", s.grabStop},
      {"actionSave_Image_Sequence", s.saveSequence}, {"actionOpen_Image", s.openImage}, {"actionSaveTrcf", s.saveTrcf},
      {"actionOpenTrcf", s.openTrcf}, {"actionSaveCameraFile", s.saveCcf}, {"actionOpenCameraFile", s.openCcf},
      {"actionStart_Video_X264", s.startVideo}, {"actionStop_Video_X264", s.stopVideo},
  };
  for (const auto& [name, on] : states) action(name)->setEnabled(on);
  if (lutDlg_->isVisible()) lutDlg_->updateLutControls();
  // Without a board a running signal check has nothing left to count (a
  // check runs only while its dialog is shown: closing it stops the check).
  if (!in.boardOpen && signalCheckDlg_->isVisible()) signalCheckDlg_->slotPushButtonStop();
  signalCheckDlg_->updateBoardControls();
  // Passes the grab state to the panel, which adapts its board editors to it.
  cameraPanel_->updateBoardEditorsForGrab(g_grabbing);
  if (luminanceMeter_ && luminanceMeter_->isVisible()) luminanceMeter_->setOpenEnabled();
  const bool gige = g_deviceHandle != nullptr && g_openDeviceKind == 7;
  statusLabel("resend")->setVisible(gige);
  statusLabel("lost")->setVisible(gige);
  // Each change of state sets the two texts back to 0; the counts return with the next
  // slot_update_status_bar.
  if (gige) {
    statusLabel("resend")->setText(trWindow("Resend Packet:0"));
    statusLabel("lost")->setText(trWindow("Lost Packet:0"));
  }
  // The panel's close refreshes the link labels before its worker has closed
  // the board; the worker's report of the closed device settles them.
  if (!boardOpen() && !statusLabel("pcie")->isHidden()) slot_update_pcieLineState();
}

void MainWindow::updateSoftwareTriggerAction() {
  QAction* trigger = action("actionSoftware_Trigger");
  // Disabled first, so that every early return below leaves the command off. It is enabled only
  // where all the values needed could be read and allow it.
  trigger->setEnabled(false);
  auto commandWritable = [] {
    CameraFeature f("TriggerSoftware");
    int32_t mode = 0;
    // Access modes 1 and 3 count as writable. A missing feature or a failed read counts as not
    // writable.
    return f.ok && ZunFeatureGetAccessMode(f.handle, &mode) == 0 && (mode == 1 || mode == 3);
  };
  // The exposure mode's text decides for this device kind. The buffer starts as zeros, so a failed
  // read gives an empty text that matches neither word.
  if (g_grabbing && g_openDeviceKind == 6) {
    CameraFeature f("ExposureMode");
    if (!f.ok) return;
    char text[64] = {};
    uint32_t size = sizeof text;
    ZunFeatureToString(f.handle, text, &size);
    const QByteArray mode(text);
    trigger->setEnabled(mode.contains("TriggerPulse") || mode.contains("Timed"));
    return;
  }
  if (g_grabbing && g_openDeviceKind == 7) {
    trigger->setEnabled(commandWritable());
    return;
  }
  if (!currentFrameGrabber) return;
  auto value = [](uint32_t id) -> std::optional<int> {
    // Reads the global grabber, which was tested just above; none means that the board has no such
    // parameter.
    if (ZunBoardParam* p = currentFrameGrabber->findParamById(static_cast<int>(id))) return p->value;
    return std::nullopt;
  };
  // From here on the board's kind decides and not g_openDeviceKind.
  const int kind = currentFrameGrabber->kind();
  if (kind == 3) {
    trigger->setEnabled(commandWritable());
  } else if (kind == 2) {
    const auto source = value(0x10000027), mode = value(0x1000001c), boardSource = value(0x1000001d),
               sync = value(0x3000003d);
    // Three of the values are required, the fourth is optional. While grabbing, a source of 6 is
    // enough alone; so is a board source of 4 with the mode above 0, or a sync value of 4.
    if (!source || !mode || !boardSource || !g_grabbing) return;
    trigger->setEnabled(*source == 6 || (*mode > 0 && *boardSource == 4) || (sync && *sync == 4));
  } else {
    // Four parameters with consecutive identifiers are read, and one of them at 5 is enough. If
    // even one is absent the command stays disabled.
    bool any = false;
    for (uint32_t id = 0x10000018; id <= 0x1000001b; ++id) {
      const auto v = value(id);
      if (!v) return;
      any = any || *v == 5;
    }
    trigger->setEnabled(g_grabbing && any);
  }
}

// The serial terminal reads through the open camera: it ends before the
// camera closes (a scan closes it too).
void MainWindow::closeSerialTerminal() {
  // The dialog's signal_close_widget leads to slot_close_widget_serialControl, which writes the
  // heartbeat time-out back; this needs the camera handle still open.
  if (serialDlg_->isVisible()) serialDlg_->close();
}

void MainWindow::slot_action_scan_device() {
  closeSerialTerminal();
  cameraPanel_->slot_detect_buttonclicked();
}
void MainWindow::slot_action_open_device() { cameraPanel_->slot_open_action(); }

void MainWindow::slot_action_close_device() {
  // The stream stops before the terminal and the camera close, so no acquisition is left running
  // on a closed device.
  acquisition_->stopAll();
  closeSerialTerminal();
  cameraPanel_->slot_close_action();
  setTitleInfo(QString(), 2);
}

// Mode 0 grabs one frame, 1 grabs until stopped. The image file's name leaves the title, and
// lineScan_ is set before the start because the status bar words its rates by it.
void MainWindow::grab(int mode) {
  setTitleInfo(QString(), 1);
  lineScan_ = isLineScan();
  slot_update_status_bar();
  acquisition_->startAcquisition(mode);
  // After the start, since the software trigger depends on g_grabbing for most devices.
  updateSoftwareTriggerAction();
}

void MainWindow::slot_action_grab_single() { grab(0); }
void MainWindow::slot_action_grab_continuous() { grab(1); }
void MainWindow::slot_action_grab_stop() { acquisition_->stopAll(); }

void MainWindow::slotStartGrab() {
  g_startedFromView = true;
  // Stops whatever still runs, so a start from the view always begins a fresh continuous grab.
  acquisition_->stopAll();
  grab(1);
}

void MainWindow::slot_action_software_trigger() {
  const int kind = g_openDeviceKind;
  // These device kinds take the trigger as a command of the camera; for all others it is a
  // parameter of the board.
  if (kind == 3 || kind == 5 || kind == 6 || kind == 7) {
    CameraFeature f("TriggerSoftware");
    if (f.ok)
      ZunFeatureExecuteCommand(f.handle);
    else
      outputPane_->slot_add_info(trWindow("Software trigger failure"), Information);
    return;
  }
  const VORN_BOARD_HANDLE h = currentFrameGrabber ? currentFrameGrabber->handle() : VORN_INVALID_HANDLE;
  // Without a board the invalid handle is passed on; any answer other than 1 is reported.
  if (BoardLibrary::SetInfo(h, 0x10000060u, 1) != 1) slot_command_status(trWindow("Software trigger failure"), 0);
}

// Switched off as soon as the panel reports; slot_update_camera_status later sets it from the full
// state.
void MainWindow::slot_update_open_status() { action("actionOPen_device")->setEnabled(false); }
void MainWindow::slot_calibrate_camera_status() { updateLinkIndicators(false); }

void MainWindow::slotFrameLost() {
  // One notice stands at a time: losses while it is open are only counted.
  if (!acquisition_->takeFramesLost() || frameLostNoticeOpen_) return;
  // The box runs an event loop of its own, in which this slot can be entered again. The flag
  // prevents a second box and falls back to its old value when this one closes.
  const QScopedValueRollback<bool> open(frameLostNoticeOpen_, true);
  QBaseMessageBox::information(this, trWindow("Information"),
                               trWindow("A large number of frames are lost due to insufficient bandwidth or CPU performance, "
                                        "please reduces the refresh frame rate !\n(Tools(T) -> Options -> Extract Frame)"),
                               512, 0);
}

void MainWindow::slot_Image_Switch_sizeAndType() {
  // Only a running grab has to be restarted for a new size or type.
  if (!g_grabbing) return;
  g_grabbing = false;
  acquisition_->restartAcquisition();
}

void MainWindow::slot_crc_check_happen() {
  // True means that entry is allowed. Stopping may deliver the same signal again before it
  // returns, and the closed guard turns that nested call away.
  static bool guard = true;
  if (!bCrcHappenStopStream || !g_grabbing || !guard) return;
  guard = false;
  acquisition_->stopAll();
  guard = true;
}

void MainWindow::slotBayerMode() {
  CameraFeature f("PixelFormat");
  if (!f.ok) return;
  // Has room for 15 characters and the end mark, which is exactly the length of "BayerGR10Packed";
  // a shorter buffer would break the exact lookup of the name.
  char text[16] = {};
  uint32_t size = sizeof text;
  if (ZunFeatureToString(f.handle, text, &size) != 0) return;
  const std::optional<uint32_t> code = cameraPixelFormatCode(QString::fromLatin1(text));
  // A format outside the table leaves the view's pattern as it is, and so does a change made while
  // no grab runs.
  if (code && g_grabbing) slot_set_bayer_pattern(static_cast<int>(*code));
}

void MainWindow::slot_set_bayer_pattern(int code) {
  acquisition_->setBayerPattern(viewBayerCode(static_cast<uint32_t>(code)));
}

void MainWindow::slotTimerTimeOut() {
  if (!firstTick_) {
    // Set before the load, so a tick that comes during it cannot begin a second one.
    firstTick_ = true;
    if (!openStartFile()) {
      // A file of this process's own (made private and unique by the system,
      // not a name in a folder other users share), gone once loaded.
      QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Framescope-XXXXXX.bmp"));
      // Saving to an open device gives Qt no file name to judge by, so the format is passed on
      // from the suffix, here "bmp".
      if (!file.open() || !QPixmap(QStringLiteral(":/Image/BackgroundSpecial"))
                               .save(&file, QFileInfo(file.fileName()).suffix().toLatin1().constData()))
        slot_command_status(trWindow("The loading image failed, please reload the program in case of unknown error"), 2);
      else {
        // Closing flushes the picture, so that the loader, which opens it by name, finds it
        // complete. The file itself lasts until the QTemporaryFile object goes out of scope.
        file.close();
        acquisition_->loadImageFile(QFile::encodeName(file.fileName()));
      }
    }
    // Nothing is left to poll until a board opens; slot_update_pcieLineState then starts the timer
    // again with its own interval.
    mainTimer_->stop();
    return;
  }
  if (boardOpen()) updateLinkIndicators(true);
}

bool MainWindow::openStartFile() {
  // False makes the caller show the background picture, both when no file was given and when the
  // file could not be loaded.
  if (startFile_.isEmpty()) return false;
  const QByteArray path = QFile::encodeName(startFile_);
  const QString suffix = QFileInfo(startFile_).suffix().toLower();
  static const QStringList kImages = {"bmp", "jpg", "jpeg", "png", "tif", "tiff", "raw", "zqi"};
  // The suffix is tested first, so a file of another type is never passed to the loader; it ends
  // in the same message as a failed load.
  if (kImages.contains(suffix) && acquisition_->loadImageFile(path)) {
    setTitleInfo(QFileInfo(startFile_).fileName(), 1);
    return true;
  }
  outputPane_->slot_add_info(QStringLiteral("Load Image Fail"), Information);
  return false;
}

void MainWindow::slot_command_status(QString text, int level) {
  // Levels 0, 1 and 2 are information, warning and error. A text with any other level is dropped.
  if (level >= 0 && level <= 2) outputPane_->slot_add_info(text, static_cast<OutPutStatus>(level));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A refused close changes nothing: the flags below are set only once the close is certain.
  if (g_viewerBusy) {
    QBaseMessageBox::information(nullptr, trWindow("Information"),
                                 trWindow("The program is doing something else. Please try again later!"), 512, 512);
    event->ignore();
    return;
  }
  // Raised before any window closes, because slot_close_widget_serialControl looks at it and then
  // leaves the polling stopped.
  g_closingRequested = true;
  g_appClosing = true;
  histogram_->close();
  advHistogram_->close();
  roiHistogram_->close();
  sendTablesDlg_->close();
  serialDlg_->close();
  closeCorrectionWindows();
  // The stream ends before the camera closes, and the camera before its library is terminated.
  acquisition_->stopAll();
  cameraPanel_->slot_close_action();
  // The render thread ends before the camera library and the board library go.
  if (centralView_) centralView_->close();
  if (g_libraryInitialized) ZunManTerminate();
  event->accept();
}

// Goes through closeEvent, so the menu command is refused in a busy moment just like the window's
// own button.
void MainWindow::slot_exit() { close(); }

// --- validation

FormatSource MainWindow::formatSource() const {
  FormatSource s;
  // The functions capture nothing and read the global camera and board at each call, so they
  // follow a device that changes. Only boardKind is a snapshot.
  s.cameraText = [](const char* name, int capacity) -> std::optional<QString> {
    CameraFeature f(name);
    if (!f.ok) return std::nullopt;
    // Filled with zeros, so a failed read gives an empty text. None is returned only for a feature
    // that cannot be allocated.
    QByteArray text(capacity, '\0');
    uint32_t size = static_cast<uint32_t>(capacity);
    ZunFeatureToString(f.handle, text.data(), &size);
    return QString::fromLatin1(text.constData());
  };
  s.cameraInt = [](const char* name) -> std::optional<int64_t> {
    CameraFeature f(name);
    if (!f.ok) return std::nullopt;
    int64_t v = 0;
    ZunFeatureGetInt64(f.handle, &v);
    return v;
  };
  s.boardValue = [](uint32_t id) -> std::optional<int> {
    ZunBoardParam* p = currentFrameGrabber ? currentFrameGrabber->findParamById(static_cast<int>(id)) : nullptr;
    // A missing board and a missing parameter look the same to the checks.
    return p ? std::optional<int>(p->value) : std::nullopt;
  };
  s.boardKind = currentFrameGrabber ? currentFrameGrabber->kind() : 0;
  return s;
}

void MainWindow::slot_action_calibration() {
  if (!boardOpen()) {
    outputPane_->slot_add_info(trWindow("Board has not been OPened"), Error);
    return;
  }
  if (!g_deviceOpen) {
    slot_command_status(trWindow("Camera has not been OPened"), 2);
    return;
  }
  // A named variable and not a temporary, because the validator keeps only a reference to it.
  const FormatSource source = formatSource();
  FormatValidator v(source, LanguageType == 0);
  v.validateAll();
  // The validator merely collects its lines; they reach the output pane here, once all the checks
  // are done.
  for (const FormatLine& l : v.lines()) slot_command_status(l.text, l.level);
}

// The leading :: picks the free function; without it the name would find this member.
void MainWindow::copyFrameForStatistics() {
  ::copyFrameForStatistics(currentFrame, acquisition_->viewBayerPattern(), acquisition_->viewMode());
}

// Works without a board as well, because the camera's own scan type is then used.
bool MainWindow::isLineScan() {
  const FormatSource source = formatSource();
  return FormatValidator(source, LanguageType == 0).isLineScan();
}

// --- settings and language

void MainWindow::loadOrSaveSettings(bool load) {
  SettingsHooks hooks;
  hooks.context = this;
  // Handed over as a plain function with a context pointer, so the lambda captures nothing and
  // gets the window back by the cast.
  hooks.afterWorkingDistance = [](void* context) {
    static_cast<MainWindow*>(context)->cameraPanel_->setSoftwareLevel(softwareLevel);
  };
  loadOrSaveViewerSettings(load, ZunLuminanceMeterWgt::hasMeterFiles(), hooks);
  if (!load) return;
  // The switch that the polling thread reads is separate from the stored setting, so it has to be
  // set after every load.
  g_pollingEnabled = PollingTime;
  // Triggered rather than checked, because only triggered runs the slot that loads the catalogue
  // and rewrites the texts.
  action(LanguageType != 0 ? "actionEnglish" : "actionChinese")->trigger();
}

void MainWindow::slot_action_language_changed() {
  // With any sender other than the two actions, or none, the language stays and the texts are
  // merely set again.
  QObject* from = sender();
  const bool chinese = from == action("actionChinese"), englishAction = from == action("actionEnglish");
  if (chinese || englishAction) {
    (void)applicationTranslator()->load(chinese ? QStringLiteral(":/Language/VornChinese")
                                                : QStringLiteral(":/Language/VornEnglish"));
    LanguageType = chinese ? 0 : 1;
    for (int i = 0; i < 4; ++i)
      docks_[i]->setWindowTitle(QString::fromUtf8(chinese ? kDockTitles[i].chinese : kDockTitles[i].english));
    // Follows the order of kLampTexts.
    const char* const lamps[] = {"lampPixelClock", "lampLineValid", "lampFrameValid"};
    for (int i = 0; i < 3; ++i)
      statusLabel(lamps[i])->setText(QString::fromUtf8(chinese ? kLampTexts[i].chinese : kLampTexts[i].english));
  }
  // Comes after the catalogue is loaded and LanguageType is set, since the texts are built from
  // both.
  retranslateForm();
  cameraPanel_->retranslate();
  featureTable_->retranslateUi();
  outputPane_->retranslateUi();
  retranslateToolWindows();
  acquisition_->retranslate();
  slot_update_status_bar();
  // Arms the notice again, so that an insufficient link is reported once more in the new language.
  linkNoticeDue_ = true;
  slot_update_pcieLineState();
  // A click on the language in use would clear its own mark, so both marks are set from
  // LanguageType.
  action("actionEnglish")->setChecked(LanguageType != 0);
  action("actionChinese")->setChecked(LanguageType == 0);
}

// --- board configuration files

namespace {
const char* const kTrcfFilter = "Tarsel Config File(*.trcf)";
}

void MainWindow::slot_action_open_trcf() {
  const QString path = QBaseFileDialog::getOpenFileName(this, trWindow("Open Configuration File"), QString(),
                                                        trWindow(kTrcfFilter), QString());
  // An empty path means that the dialog was cancelled; nothing is reported then.
  if (!path.isEmpty()) openBoardConfiguration(path);
}

void MainWindow::slot_action_save_trcf() {
  const QString path = QBaseFileDialog::getSaveFileName(this, trWindow("Save Configuration File"), QString(),
                                                        trWindow(kTrcfFilter), QString());
  if (!path.isEmpty()) saveBoardConfiguration(path);
}

bool MainWindow::openBoardConfiguration(const QString& path) {
  // Without a board the load counts as failed and takes the same way to the message below.
  if (currentFrameGrabber && currentFrameGrabber->loadConfiguration(QFile::encodeName(path).constData())) {
    setTitleInfo(QFileInfo(path).fileName(), 2);
    return true;
  }
  VORN_LAST_ERROR error{};
  BoardLibrary::GetLastError(&error, 1);
  // Status 38 gets the general text; every other status blames the file's version or its
  // parameters.
  slot_command_status(error.status == 38
                          ? trWindow("Load Configuration File Fail")
                          : trWindow("The selected configuration file is not the latest version or the configuration "
                                     "parameter is invalid.Please select other configuration file"),
                      0);
  return false;
}

bool MainWindow::saveBoardConfiguration(QString path) {
  // Tested without regard to case: "line.TRCF" stays as it is, while "line.cfg" becomes
  // "line.cfg.trcf".
  if (!path.endsWith(QLatin1String(".trcf"), Qt::CaseInsensitive)) path += QLatin1String(".trcf");
  if (currentFrameGrabber && currentFrameGrabber->saveConfiguration(QFile::encodeName(path).constData())) return true;
  slot_command_status(trWindow("Save Configuration File Fail"), 0);
  return false;
}

// --- overlay tools

void MainWindow::selectOverlayTool(int mode) {
  // Tool number mode stands at index mode - 1, so mode has to be 1 to 4 and the order must agree
  // with the numbers in showOverlayWindow.
  static const char* const kTools[] = {"actionMarker", "actionROi_Analytics", "actionMeasure", "actionBad_Pixel"};
  QAction* own = action(kTools[mode - 1]);
  // The click has already flipped the mark, so this is the state the user asks for. One tool at a
  // time may be on, and switching it off leaves none.
  const bool on = own->isChecked();
  for (const char* name : kTools) action(name)->setChecked(on && action(name) == own);
  if (!on || mode != 2) roiHistogram_->close();
  if (!on || mode != 3) measure_->close();
  if (!on || mode != 4) badPixelDlg_->close();
  // Has to follow the closes: the ROI and measure windows answer signal_close_widget with
  // closeTool, which sets the overlay mode to 0 and would undo a mode set earlier.
  acquisition_->setOverlayMode(on ? mode : 0);
  if (on) showOverlayWindow(mode);
}

void MainWindow::showOverlayWindow(int mode) {
  // Mode 1, the marker, has no window and falls through. The others are shown and then filled at
  // once from the overlay's present position, without waiting for the user to move it.
  if (mode == 2) {
    roiHistogram_->show();
    roiHistogram_->updateChannels(acquisition_->roiRect(), true);
    int x = -1, y = -1;
    if (acquisition_->markerPosition(x, y)) roiHistogram_->setLineColumn(x, y);
  } else if (mode == 3) {
    measure_->show();
    QPoint start, stop;
    acquisition_->measurePoints(&start, &stop);
    measure_->updateLength(start.x(), start.y(), stop.x(), stop.y());
  } else if (mode == 4) {
    badPixelDlg_->show();
    const QRect r = acquisition_->roiRect();
    // QRect gives the last pixel inside: left 10 with width 5 has right 14. The rectangle passed
    // on thus names both corners as inclusive.
    badPixelDlg_->setDetectionRect(BadPixelRect{r.left(), r.top(), r.right(), r.bottom()});
  }
}

void MainWindow::slot_update_roihistogram(bool bUpdate) {
  // One signal reports every change of the overlay, so each of the three windows that is visible
  // takes its own part of it.
  if (roiHistogram_->isVisible()) roiHistogram_->updateChannels(acquisition_->roiRect(), bUpdate);
  if (measure_->isVisible()) {
    QPoint start, stop;
    acquisition_->measurePoints(&start, &stop);
    measure_->updateLength(start.x(), start.y(), stop.x(), stop.y());
  }
  if (badPixelDlg_->isVisible()) {
    const QRect r = acquisition_->roiRect();
    badPixelDlg_->setDetectionRect(BadPixelRect{r.left(), r.top(), r.right(), r.bottom()});
  }
}

// A histogram window's command: prepared and shown with its mark, closed without.
template <class Window>
static void toggleAnalytics(QAction* command, Window* window, AcquisitionPort* port) {
  // Read after the click has flipped the mark, so unchecked means that the window is to go.
  if (!command->isChecked()) {
    window->close();
    return;
  }
  // Filled before it is shown, so the window does not appear with the values of an earlier frame.
  window->updateChannels();
  int x = -1, y = -1;
  if (port->markerPosition(x, y)) window->setLineColumn(x, y);
  window->show();
}

void MainWindow::slot_action_image_analytics() {
  toggleAnalytics(action("actionImage_Analytics"), histogram_, acquisition_);
}

void MainWindow::slot_action_advancedhistogram() {
  toggleAnalytics(action("actionAdvanced_Analytics"), advHistogram_, acquisition_);
}

// The tool windows take the interface language that the settings chose.
void MainWindow::retranslateToolWindows() {
  // No pointer here is tested, so the tool, analysis and correction windows must all have been
  // created before this runs.
  histogram_->retranslate();
  advHistogram_->retranslate();
  roiHistogram_->retranslate();
  measure_->retranslate();
  luminanceMeter_->retranslate();
  commandDlg_->retranslateUi();
  boardCommandDlg_->retranslateUi();
  serialDlg_->retranslateUi();
  sendTablesDlg_->retranslateUi();
  signalCheckDlg_->retranslateUi();
  retranslateCorrectionWindows();
}

// The histogram windows read the window's statistics copy of the current
// frame; the ROI window sets its region on the view and the advanced one
// stops the acquisition at a captured pixel.
void MainWindow::createAnalysisWindows() {
  // A refresh function together with the shared copy and its lock: both windows work on one copy,
  // which explains why neither of them may free it alone.
  const StatisticsSource source{[this] { copyFrameForStatistics(); }, &statisticsFrame, &statisticsFrameLock};
  histogram_ = new MolbHistogram(this, source);
  roiHistogram_ = new MolbRoiHistogram(this, source, [this](int x, int y, int w, int h, bool whole) {
    return acquisition_->setRoi(x, y, w, h, whole);
  });
  CaptureHooks hooks;
  hooks.stopAcquisition = [this] { acquisition_->stopAll(); };
  hooks.refreshFrame = [this] { acquisition_->refreshFrame(); };
  hooks.gotoPixel = [this](int x, int y) { acquisition_->gotoPixel(x, y); };
  advHistogram_ = new MolbAdvancedHistogram(this, std::move(hooks));
  measure_ = new MolbMeasureLength(this);
  // Bound before the meter window is built, so the pointers are in place for its constructor.
  bindMeterSettings();
  luminanceMeter_ = new ZunLuminanceMeterWgt(this);
  // The statistics copy is kept while one of its two windows is open.
  const auto releaseStatistics = [](StatisticsWindow* other) {
    // Called as one of the two windows closes, with the other as argument; the copy goes only if
    // that one is not open either.
    if (other->isVisible()) return;
    // The write lock waits until no reader holds the copy.
    QWriteLocker hold(&statisticsFrameLock);
    statisticsFrame.release();
  };
  connect(histogram_, &StatisticsWindow::signal_close_widget, this, [this, releaseStatistics] {
    action("actionImage_Analytics")->setChecked(false);
    releaseStatistics(roiHistogram_);
  });
  // The ROI window gets a second handler on the same signal below: this one deals with the
  // statistics copy, that one with the check mark and the overlay.
  connect(roiHistogram_, &StatisticsWindow::signal_close_widget, this,
          [this, releaseStatistics] { releaseStatistics(histogram_); });
  connect(advHistogram_, &StatisticsWindow::signal_close_widget, this,
          [this] { action("actionAdvanced_Analytics")->setChecked(false); });
  const auto closeTool = [this](const char* name) {
    // setChecked does not send triggered, so clearing the mark does not lead back into the command
    // that may have closed the window.
    action(name)->setChecked(false);
    acquisition_->setOverlayMode(0);
  };
  connect(roiHistogram_, &StatisticsWindow::signal_close_widget, this, [closeTool] { closeTool("actionROi_Analytics"); });
  connect(measure_, &MolbMeasureLength::signal_close_widget, this, [closeTool] { closeTool("actionMeasure"); });
}

// The meter reads and writes the viewer's settings of its own keys.
void MainWindow::bindMeterSettings() {
  // The meter receives pointers to the settings themselves, so what it changes is saved with the
  // rest and needs no copying back.
  MeterBindings& b = meterBindings();
  b.adaptiveImageColor = &AdaptiveImageColor;
  b.circle = &MeterCircle;
  b.startX = &MeterStartX;
  b.startY = &MeterStartY;
  b.spacingX = &MeterSpacingX;
  b.spacingY = &MeterSpacingY;
  b.offsetX = &MeterOffsetX;
  b.offsetY = &MeterOffsetY;
  b.radius = &MeterRadius;
  b.focalLength = &FocalLength;
  b.workingDistance = &WorkingDistance;
  b.nominalExposure = &NominalExposure;
  b.exposureTime = &currentExposureTime;
  b.cameraModel = [] {
    char text[256] = {};
    uint32_t size = sizeof text;
    // No camera and a failed read both give an empty name.
    if (!g_deviceHandle || ZunDevToString(g_deviceHandle, "DeviceModelName", text, &size) != 0) return QByteArray();
    return QByteArray(text);
  };
}

void MainWindow::slot_action_LuminanceMeter() { luminanceMeter_->showMeter(); }

// Every few displayed frames: the visible statistics windows and the meter follow.
void MainWindow::slot_update_histogram() {
  // The ROI histogram is not among these; its updates come through slot_update_roihistogram.
  if (histogram_->isVisible()) histogram_->updateChannels();
  if (advHistogram_->isVisible()) advHistogram_->updateChannels();
  if (luminanceMeter_->isVisible()) luminanceMeter_->updateFromCurrentFrame();
}

void MainWindow::slot_action_serialControl() {
  if (!g_deviceHandle) {
    QBaseMessageBox::warning(nullptr, trWindow("Waring"), trWindow("The device did not open and exit!"), 512, 512);
    return;
  }
  // A second start must not get past this line: suspendHeartbeat would read back the switched-off
  // value and the camera's own time-out would be lost.
  if (serialDlg_->isVisible()) return;
  // Polling and the heartbeat rest while the terminal has the camera;
  // slot_close_widget_serialControl brings both back.
  cameraPanel_->pausePolling();
  suspendHeartbeat();
  serialDlg_->showTerminal();
}

void MainWindow::slot_close_widget_serialControl() {
  // When the program is closing the polling must not start again, and without a camera there is
  // nothing to restore.
  if (!g_deviceHandle || g_closingRequested) return;
  cameraPanel_->resumePolling();
  restoreHeartbeat();
}

void MainWindow::suspendHeartbeat() {
  int64_t value = 0;
  // Emptied first, so that a failed read leaves no older value behind for restoreHeartbeat to
  // write.
  savedHeartbeat_.reset();
  if (g_deviceHandle && ZunDevGetPrm(g_deviceHandle, 4, &value) == 0) {
    savedHeartbeat_ = value;
    ZunDevSetPrm(g_deviceHandle, 4, -1);
  }
}

// Only a time-out that was read (and so switched off) is written back.
void MainWindow::restoreHeartbeat() {
  if (g_deviceHandle && savedHeartbeat_) ZunDevSetPrm(g_deviceHandle, 4, *savedHeartbeat_);
  // Cleared after use, so a second call writes nothing.
  savedHeartbeat_.reset();
}

void MainWindow::slot_action_firmware() {
  if (g_grabbing) {
    QBaseMessageBox::warning(nullptr, trWindow("Waring"),
                             trWindow("During image acquisition, please exit before doing this operation !"), 512, 512);
    return;
  }
  // Remembers whether polling ran, so the end of the upgrade does not start a polling that was off
  // before.
  const bool polling = cameraPanel_->pausePolling();
  suspendHeartbeat();
  // The callback scans for devices again, after taking away both busy displays. The scan may close
  // the camera, which is why restoreHeartbeat tests the handle once more.
  runFirmwareUpgrade(this, !hideDebugFeatures, [this] {
    loadingLabel_->hide();
    cameraPanel_->busyOverlay()->hide();  // else the panel refuses the scan as busy
    cameraPanel_->slot_detect_buttonclicked();
  });
  // Undone in the opposite order: the heartbeat returns before polling uses the camera again.
  restoreHeartbeat();
  if (polling) cameraPanel_->resumePolling();
}

void MainWindow::slot_action_sendTables() { sendTablesDlg_->show(); }
void MainWindow::slot_action_check_singal() { showSignalCheck(signalCheckDlg_); }
// Follows the check mark, which the click has already flipped; the handler of signal_close_widget
// keeps the two in step when the user closes the window.
void MainWindow::slot_action_command() { commandDlg_->setVisible(action("actionCommand")->isChecked()); }
void MainWindow::slot_action_boardcommand() {
  boardCommandDlg_->setVisible(action("actionBoardCommand")->isChecked());
}

// One object of each tool window for the window's life; a window closed by
// its user clears its command's check mark.
void MainWindow::createToolWindows() {
  commandDlg_ = new OperationRegisterDlg(this);
  boardCommandDlg_ = new ZunBoardRegisterDlg(this);
  serialDlg_ = new ZunSerialControlDlg(this);
  sendTablesDlg_ = new ZunSendTablesDlg(this);
  signalCheckDlg_ = new ZunSignalCheckDlg(this);
  connect(commandDlg_, &OperationRegisterDlg::signal_close_widget, this,
          [this] { action("actionCommand")->setChecked(false); });
  connect(boardCommandDlg_, &ZunBoardRegisterDlg::signal_close_widget, this,
          [this] { action("actionBoardCommand")->setChecked(false); });
  // Ends the pause that slot_action_serialControl began, however the terminal came to be closed.
  connect(serialDlg_, &ZunSerialControlDlg::signal_close_widget, this, &MainWindow::slot_close_widget_serialControl);
}

// --- folders, files and videos

void MainWindow::openFolder(const QString& path) {
  // The empty path is tested first, because QDir takes it as the current folder, which exists. A
  // folder that is there but cannot be opened gets the same warning.
  if (!path.isEmpty() && QDir(path).exists() && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  QBaseMessageBox::warning(nullptr, trWindow("Waring"),
                           trWindow("The path does not exist, make sure the software is installed correctly?"), 512, 512);
}

void MainWindow::slot_action_help() {
  const QString installed = QString::fromStdString(installDirectory("SOFTWARE\\MOLB\\VornC"));
  // An unknown installation folder is passed on as empty, so the warning appears; joining "Doc" to
  // it would name a folder below the current one.
  openFolder(installed.isEmpty() ? QString() : QDir(installed).filePath(QStringLiteral("Doc")));
}

// The board library keeps its logs below the user's local application data.
void MainWindow::slot_action_showLog() {
  openFolder(QDir(QString::fromStdString(win32::DataDirectory())).filePath(QStringLiteral("Dededaz_O")));
}

void MainWindow::slot_action_open_image() {
  static const char* const kFilters[] = {"BMP(*.bmp)", "JPEG(*.jpg *.jpeg)", "PNG(*.png)",
                                         "TIFF(*.tif *.tiff)", "Raw(*.raw)", "zqi(*.zqi)"};
  // The list is in the order of ImageType. A stored value outside 0 to 5 falls back to the first
  // filter.
  const QString selected = kFilters[ImageType >= 0 && ImageType <= 5 ? ImageType : 0];
  const QString path = QBaseFileDialog::getOpenFileName(
      this, trWindow("Open Image"), QString(),
      trWindow("BMP(*.bmp);;JPEG(*.jpg *.jpeg);;PNG(*.png);;TIFF(*.tif *.tiff);;Raw(*.raw);;zqi(*.zqi)"), selected);
  if (path.isEmpty()) return;
  if (!acquisition_->loadImageFile(QFile::encodeName(path))) {
    slot_command_status(QStringLiteral("Load Image Fail"), 0);
    return;
  }
  // The same order as kFilters, since the index found here becomes ImageType and selects the
  // filter next time: "photo.JPEG" gives 1. An unlisted suffix leaves the setting alone.
  static const QStringList kSuffixes[] = {{"bmp"}, {"jpg", "jpeg"}, {"png"}, {"tif", "tiff"}, {"raw"}, {"zqi"}};
  const QString suffix = QFileInfo(path).suffix().toLower();
  for (int i = 0; i < 6; ++i)
    if (kSuffixes[i].contains(suffix)) ImageType = i;
  setTitleInfo(QFileInfo(path).fileName(), 1);
}

// The viewer's save choices, handed to the dialogs and kept from them.
namespace {
// Filled by position, so the order has to be that of the members of SaveSettings. A member added
// there belongs in both of these functions.
SaveSettings viewerSaveSettings() { return {ImageType, stretchImage, shift, switchType}; }
void keepSaveSettings(const SaveSettings& s) {
  ImageType = s.imageType;
  stretchImage = s.stretchImage;
  shift = s.shift;
  switchType = s.switchType;
}
}  // namespace

void MainWindow::slot_action_save_image() {
  SaveSettings settings = viewerSaveSettings();
  const auto request = ZunFileDialog::run(nullptr, settings, !hideDebugFeatures, acquisition_->frameBitDepth(),
                                          acquisition_->framePixelFormat());
  // Kept before the request is tested, so choices the dialog put into settings last even when it
  // was cancelled.
  keepSaveSettings(settings);
  if (!request) return;
  acquisition_->saveCurrentImage(request->fileName, request->stretch, request->bitShift, request->imageTypeIndex);
}

void MainWindow::slot_action_save_sequence_image() {
  SaveSettings settings = viewerSaveSettings();
  // A working copy that the dialog may change; its four fields go back to the stored settings
  // after the dialog.
  SequenceSettings sequence{SequenceImage, SequencePrefix, SequenceBeginNumber, SequenceImageCount};
  const auto options = ZunFileSequenceDialog::run(
      nullptr, settings, sequence, !hideDebugFeatures,
      [] {
        // The acquisition can replace the frame meanwhile, so the read lock is held for the moment
        // of reading the size. No frame counts as 0 bytes.
        FrameLocker lock(FrameLocker::kRead);
        return isImageBufferEmpty(currentFrame) ? qint64(0) : qint64(currentFrame->byteSize);
      },
      acquisition_->frameBitDepth(), acquisition_->framePixelFormat());
  keepSaveSettings(settings);
  SequenceImage = sequence.folder;
  SequencePrefix = sequence.prefix;
  SequenceBeginNumber = sequence.beginNumber;
  SequenceImageCount = sequence.count;
  if (!options) return;
  // A refused start is a warning and not an error: the user can try again once the statistics have
  // ended.
  if (!acquisition_->startSequenceSaving(*options))
    slot_command_status(trWindow("Data statistics are underway. Please try again after exiting the statistics"), 1);
}

void MainWindow::slotSaveImage(int nSaveStatus) {
  // Status 0 locks both save commands; any other status, a failed save included, opens them again.
  action("actionSave_Image")->setEnabled(nSaveStatus != 0);
  action("actionSave_Image_Sequence")->setEnabled(nSaveStatus != 0);
  if (nSaveStatus == 1) slot_command_status(trWindow("Image saved successfully"), 0);
  // Files that could not be written are reported, never passed off as saved.
  if (nSaveStatus == ZunImageSaverThread::kFinishedWithFailures)
    slot_command_status(
        (english() ? QStringLiteral("%1 image file(s) could not be saved") : QStringLiteral("%1 个图片文件未能保存"))
            .arg(acquisition_->failedSaveCount()),
        2);
}
QString MainWindow::chooseSaveName(const char* caption, const char* filter, const QString& suffix) {
  QString name = QBaseFileDialog::getSaveFileName(this, trWindow(caption), QString(), trWindow(filter), QString());
  // An empty name is a cancelled dialog and stays empty for the caller to test. Otherwise "clip"
  // becomes "clip.h264", and a suffix in any case is accepted.
  if (!name.isEmpty() && !name.endsWith(suffix, Qt::CaseInsensitive)) name += suffix;
  return name;
}

// The recorder opens the file itself: the name goes in the file system's
// encoding, so that names outside ASCII land where the user chose.
void MainWindow::slot_action_start_video_x264() {
  const QString name = chooseSaveName("Save Video File", "Video File(*.h264)", QStringLiteral(".h264"));
  if (name.isEmpty()) return;
  videoRecorder_->everyFrame = !hideDebugFeatures;
  // Begins the series before its first file; slotVideoErrorCode later asks for the follow-on
  // names.
  videoRecorder_->newSeries();
  double rate = acquisition_->streamFrameRate();
  // For a line-scan camera on a board the stream rate counts lines, so it is divided by the frame
  // height: 10000 lines per second at height 500 make 20 frames per second. The height is tested
  // first, because it is the divisor.
  if (isLineScan() && currentFrameGrabber && currentFrameGrabber->kind() != 0 && acquisition_->frameHeight() > 0)
    rate /= acquisition_->frameHeight();
  // Outside debug mode not every frame is recorded, so the rate written to the file is held to the
  // stored video rate.
  if (hideDebugFeatures && rate > VideoFrameRate) rate = VideoFrameRate;
  // At least 1 is passed on, so a rate of 0 before the first frames still gives the recorder a
  // usable value.
  startVideo(QFile::encodeName(name), std::max(rate, 1.0));
  slot_update_camera_status();
}

bool MainWindow::startVideo(const QByteArray& name, double frameRate) {
  // Size, format and depth are read at each start, so a follow-on file takes the frame as it is
  // then.
  if (videoRecorder_->startRecord(name, acquisition_->frameWidth(), acquisition_->frameHeight(),
                                  acquisition_->framePixelFormat(), acquisition_->frameBitDepth(), frameRate))
    return true;
  slot_command_status(trWindow("Failed to create video file"), 0);
  return false;
}

void MainWindow::slot_action_stop_video_x264() {
  videoRecorder_->stopRecord();
  slot_update_camera_status();
}

void MainWindow::slotVideoErrorCode(VideoErrorCode code) {
  // The codes index kTexts directly, so a value outside the enumeration has to be turned away
  // here, and a new code needs its row at the same place.
  if (code < VideoOk || code > VideoWriteFailed) return;
  // Debug mode records every frame and ends a recording at its first error;
  // otherwise the recording goes on in the next file of the series.
  const bool stop = videoRecorder_->everyFrame;
  // Each code's text, and where the recording goes on, its text for that.
  static const struct {
    const char* text;
    // Null where there is no separate wording: after running out of memory the recording can go on
    // too, but the first text is shown.
    const char* goingOn;
  } kTexts[] = {{"Video saved successfully", nullptr},
                {"Out of memory, waiting for the image to save ...", nullptr},
                {"Save video file is too large, Exit save", "Save video file is too large, Let's save it next time"},
                {"Failed to write data, Exit saving", "Failed to write data,  Let's save it next time"}};
  const auto& t = kTexts[code];
  // "next time" only where a next file is started.
  const bool restart = !stop && code != VideoOk && g_grabbing && videoRecorder_->takeRestart();
  // Reported before the next file is started, so a failure of that start appears below its cause
  // in the output.
  slot_command_status(trWindow(restart && t.goingOn ? t.goingOn : t.text), 0);
  if (restart) {
    // After running out of memory the next file runs at half the rate, 50 becoming 25, but never
    // below 1; after the other errors the rate stays.
    const double rate = videoRecorder_->recorder().frameRate() / (code == VideoOutOfMemory ? 2 : 1);
    startVideo(videoRecorder_->nextFileName(), std::max(rate, 1.0));
  }
  slot_update_camera_status();
}

void MainWindow::slot_action_open_ccf() {
  const QString path = QBaseFileDialog::getOpenFileName(this, trWindow("Open Camera File"), QString(),
                                                        trWindow("Config File(*.ccf)"), QString());
  if (path.isEmpty()) return;
  // Shown before the start, because slotCcfThreadExit hides it again when the operation ends, and
  // that must not come first.
  loadingLabel_->show();
  loadingLabel_->raise();
  // A refused start while another file operation runs leaves that one's busy label.
  if (!ccfOperation_->startLoad(path) && !ccfOperation_->isRunning()) loadingLabel_->hide();
}

void MainWindow::slot_action_save_ccf() {
  const QString path = chooseSaveName("Save Camra File", "Config File(*.ccf)", QStringLiteral(".ccf"));
  if (path.isEmpty()) return;
  loadingLabel_->show();
  loadingLabel_->raise();
  // Hidden here only if nothing runs, since a refused start sends no end of its own.
  if (!ccfOperation_->startSave(path) && !ccfOperation_->isRunning()) loadingLabel_->hide();
}

// Serves loading and saving alike.
void MainWindow::slotCcfThreadExit() { loadingLabel_->hide(); }
void MainWindow::slot_action_options() {
  ZunOptionsDlg dialog;
  // A cancelled dialog hands nothing on to the panel or the acquisition.
  if (dialog.exec() != QDialog::Accepted) return;
  // The polling thread follows the switch from its next pass.
  g_pollingEnabled = PollingTime;
  cameraPanel_->setSoftwareLevel(softwareLevel);
  applySettings();
  // Comes after applySettings, so the frame on show is drawn again with the new values even when
  // no grab runs.
  acquisition_->refreshFrame();
}
void MainWindow::applySettings() {
  // The stored settings, with a capital first letter, are copied into the working variables of
  // similar name; a change to a stored one has no effect until this runs.
  bayerInterMethod = BayerInterMethod;
  resizeInterMethod = ResizeInterMethod;
  denoiseThreshold = DenoiseThreshold;
  // Merging a pixel-shift camera's four frames is the user's stored choice.
  pixelShiftEnabled = PixelDisSynthesize;
  acquisition_->applySettings(storedAcquisitionSettings());
  // A save that runs takes these before its next file (its thread owns the
  // settings meanwhile: every field comes from the stored ones).
  if (ZunImageSaverThread* saver = acquisition_->imageSaver()) saver->setSettings(storedSaverSettings({}));
  // The measure window, the ROI histogram and the ruler get the same scale, so they give the same
  // length for the same distance.
  measure_->setScale(pixelLen, lengthUnit);
  roiHistogram_->setPixelScale(pixelLen, lengthUnit);
  acquisition_->setRulerScale(pixelLen, lengthUnit);
}

void MainWindow::slot_action_preference() {
  // Refused during a grab, so the library parameters passed at the end do not change under a
  // running stream.
  if (g_grabbing) {
    QBaseMessageBox::warning(nullptr, trWindow("Waring"),
                             trWindow("During image acquisition, please exit before doing this operation !"), 512, 512);
    return;
  }
  ZunPreferenceDlg dialog;
  if (dialog.exec() != QDialog::Accepted) return;
  // A changed denoise threshold shows on the current image at once.
  applySettings();
  acquisition_->refreshFrame();
  // Only this dialog and the constructor pass these on; the options dialog does not.
  passCoaXPressSettings();
}

void MainWindow::passCoaXPressSettings() {
  // The library takes integers, so the two switches go in as 1 or 0 and the packet sizes as they
  // are stored.
  ZunManSetPrm(ZUN_MAN_CXP12, bSupportCoaXPress12 ? 1 : 0);
  ZunManSetPrm(ZUN_MAN_CXP_COMM_TAG, bSupportCoaXPressCommTag ? 1 : 0);
  ZunManSetPrm(ZUN_MAN_CXP_CONTROL_PACKET, nCoaxPressControlPacketMaxSize);
  ZunManSetPrm(ZUN_MAN_CXP_STREAM_PACKET, nCoaxPressStreamPacketMaxSize);
}
void MainWindow::slot_action_about() {
  RoVadozoAboutDlg box;
  box.exec();
}
