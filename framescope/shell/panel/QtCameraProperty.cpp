/*
 * Runs the side panel that lists capture boards and cameras and lets the user edit their features
 * in two property trees. The property thread does the scans, loads and writes and reports by
 * signal; the load slots turn each record into an editor under its category, and the "load all"
 * slots then put the finished categories into the tree. An edit travels the other way: the
 * value-changed slot starts a write, and the answer slot keeps the new value or restores the
 * previous one. Closing stops polling and loading, empties both trees and turns away records still
 * queued, so the next device starts from empty lists. Device callbacks hand over to the panel
 * through signals or queued calls.
 */
#include "QtCameraProperty.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "BoardLegends.h"
#include "ImageFormatSync.h"
#include "KitScale.h"
#include "LanguageTables.h"
#include "PollingThread.h"
#include "PropertyThread.h"
#include "QZunTreePropertyBrowser.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"
#include "ZunFeatureStruct.h"
#include "ZunForceIpDlg.h"
#include "ZunFrameGrabber.h"

namespace {

// Hidden column holding an address check result as text: "0" no problem found, "1" not in the
// host's subnet, "2" same as the host address, "3" same as a later camera row.
// checkCameraAddresses writes it; the open path and the selection colour read it.
constexpr int kCameraStatusColumn = 2;

// Zero selects the Chinese tables and any other value English, so a new language number would
// count as English here.
bool english() { return LanguageType != 0; }

// A QVariant holding some other type yields a default-constructed record rather than an error.
ZunFeatureStruct recordOf(const QVariant& v) { return v.value<ZunFeatureStruct>(); }

// The editor's value as the write tasks take it.
ZunEditedValue editedValue(QtZunProperty* e) {
  ZunEditedValue v;
  v.kind = e->type();
  v.name = e->name();
  v.value = e->value();
  v.previous = e->previousValue();
  v.hasMinimum = e->minimum(v.minimum);
  v.hasIncrement = e->increment(v.increment);
  return v;
}

// The starters snap the value to the feature's increments: the editor shows
// the value sent, with the previous one kept as the restore point.
void showCorrected(QtZunProperty* e, const ZunEditedValue& edited) {
  // Nothing is touched when the starter left the value alone. Otherwise the restore point is
  // written last, so it ends up as the value from before the edit whatever setValue does to it.
  if (edited.value == e->value()) return;
  e->setValue(edited.value);
  e->setPreviousValue(edited.previous);
}

// Matches whole names, case included: "Width" matches but "WidthMax" does not.
bool isImageGeometry(const QString& key, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (key == QLatin1String(n)) return true;
  return false;
}

// Set while slot_remove_device runs, so that a second removal handled inside it is dropped instead
// of starting another scan. It is shared by every panel in the process.
bool removalRescanRunning = false;

}  // namespace

QString subnetPrefix(const QString& address) {
  const QStringList parts = address.split('.');
  if (parts.size() != 4) return {};
  return parts[0] + '.' + parts[1] + '.' + parts[2] + '.';
}

// The order of the steps counts: widgets come first because everything below uses them, and the
// property thread exists before the format sync and the polling thread are tied to it.
QtCameraProperty::QtCameraProperty(QWidget* parent) : QWidget(parent) {
  initViewerResources();
  setupUi();
  legendDlg_ = new ZunIntergrationStobeDlg(this);
  tapDlg_ = new ZunTapArrangementDlg(this);
  connect(tapDlg_, &ZunTapArrangementDlg::signal_update_tap_geometry, this, &QtCameraProperty::slot_update_tap_geometry);
  // Fills the user level box before its signal is connected further down, so this first fill does
  // not overwrite userLevel and softwareLevel.
  retranslateUi();
  loadLanguageTables();
  tabs_->setStyleSheet(QStringLiteral("QTabBar{font-size: %1pt;};").arg(font().pointSize() + 2));
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 2);
  connect(tabs_, &QTabWidget::currentChanged, this, &QtCameraProperty::slot_tabWidget_currentChanged);

  propertyThread = new PropertyThread(this);
  PropertyThread* t = propertyThread;
  // Signals emitted on the worker thread reach these slots as queued calls on the GUI thread, in
  // the order they were emitted. Single records therefore arrive before the "load all" that
  // follows them, and some can still arrive after a load was stopped; acceptsLoads deals with
  // those.
  connect(t, &PropertyThread::signal_crc_check_happen, this, &QtCameraProperty::signal_crc_check_happen);
  connect(t, &PropertyThread::signal_command_status, this, &QtCameraProperty::signal_command_status);
  connect(t, &PropertyThread::signal_update_camera_status, this, &QtCameraProperty::signal_update_camera_status);
  connect(t, &PropertyThread::signal_detect_cameralist, this, &QtCameraProperty::slot_detect_cameralist);
  connect(t, &PropertyThread::signal_thread_exit, this, &QtCameraProperty::slot_thread_exit);
  connect(t, &PropertyThread::signal_load_all_property, this, &QtCameraProperty::slot_load_all_property);
  connect(t, &PropertyThread::signal_load_devProperty, this, &QtCameraProperty::slot_load_devProperty);
  connect(t, &PropertyThread::signal_update_devProperty, this, &QtCameraProperty::slot_update_devProperty);
  connect(t, &PropertyThread::signal_update_devPropertyEnable, this, &QtCameraProperty::slot_update_devPropertyEnable);
  connect(t, &PropertyThread::signal_load_all_devProperty, this, &QtCameraProperty::slot_load_all_devProperty);
  connect(t, &PropertyThread::signal_close_all_device, this, &QtCameraProperty::slot_close_all_device);
  connect(t, &PropertyThread::signal_set_devProperty, this, &QtCameraProperty::slot_set_devProperty);
  connect(t, &PropertyThread::signal_devRegesiter_List, this, &QtCameraProperty::slot_regesiter_List);
  connect(t, &PropertyThread::signal_load_boardProperty, this, &QtCameraProperty::slot_load_Zunfg_property);
  connect(t, &PropertyThread::signal_update_boardProperty, this, &QtCameraProperty::slot_update_Zunfg_property);
  connect(t, &PropertyThread::signal_load_all_boardProperty, this, &QtCameraProperty::slot_load_all_Zunfg_property);
  connect(t, &PropertyThread::signal_set_boardProperty, this, &QtCameraProperty::slot_set_Zunfg_property);

  formatSync = new ImageFormatSync(propertyThread, this);
  connect(formatSync, &ImageFormatSync::signal_command_status, this, &QtCameraProperty::signal_command_status);
  connect(formatSync, &ImageFormatSync::signal_Image_Switch_sizeAndType, this,
          &QtCameraProperty::signal_Image_Switch_sizeAndType);

  // Polling results go straight to the property thread, not through the panel.
  pollingThread = new PollingThread(this);
  connect(pollingThread, &PollingThread::signal_update_polling, propertyThread, &PropertyThread::slot_update_polling);

  // Makes a property browser that fills the given pane without margins. The pane owns both the
  // layout and the browser.
  auto tree = [](QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* b = new QZunTreePropertyBrowser(pane);
    layout->addWidget(b);
    return b;
  };
  boardBrowser = tree(boardPane_);
  connect(boardBrowser, &QZunTreePropertyBrowser::signal_value_changed, this, &QtCameraProperty::slot_board_value_changed);
  connect(boardBrowser, &QZunTreePropertyBrowser::signal_item_clicked, this, &QtCameraProperty::slot_board_item_clicked);
  connect(boardBrowser, &QZunTreePropertyBrowser::signal_item_enter, this, &QtCameraProperty::slot_board_item_enter);
  connect(boardBrowser, &QZunTreePropertyBrowser::signal_item_buttonClicked, this,
          &QtCameraProperty::slot_board_item_buttonClicked);
  cameraBrowser = tree(cameraPane_);
  connect(cameraBrowser, &QZunTreePropertyBrowser::signal_value_changed, this, &QtCameraProperty::slot_value_changed);
  connect(cameraBrowser, &QZunTreePropertyBrowser::signal_item_clicked, this, &QtCameraProperty::slot_item_clicked);
  connect(cameraBrowser, &QZunTreePropertyBrowser::signal_item_enter, this, &QtCameraProperty::slot_item_enter);

  connect(detectButton_, &QPushButton::clicked, this, &QtCameraProperty::slot_detect_buttonclicked);
  // Queued because the signal is emitted inside a device callback, while the slot closes that very
  // device. It runs from the event loop instead of inside the callback.
  connect(this, &QtCameraProperty::signal_remove_device, this, &QtCameraProperty::slot_remove_device, Qt::QueuedConnection);
  connect(featureTypeCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &QtCameraProperty::slot_feature_type_currentIndexChanged);
  connect(userLevelCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &QtCameraProperty::slot_user_level_currentIndexChanged);
  connect(deviceList_, &QTreeWidget::doubleClicked, this, &QtCameraProperty::slot_devicelist_doubleClicked);
  connect(deviceList_, &QTreeWidget::itemPressed, this, &QtCameraProperty::slot_devicelist_itemPressed);
  // Queued for the same reason: the emitter is a device callback, and the slot touches widgets,
  // which belong to the GUI thread.
  connect(this, &QtCameraProperty::signal_update_feature_value_changed, this,
          &QtCameraProperty::slot_update_feature_value_changed, Qt::QueuedConnection);

  // Column 0 is what the user sees. Columns 1 and 2 are storage: an IP address (the host's on an
  // entry row, the camera's on a camera row) and the address status.
  deviceList_->setColumnCount(3);
  deviceList_->setColumnHidden(1, true);
  deviceList_->setColumnHidden(2, true);

  contextMenu = new QMenu(this);
  openAction = contextMenu->addAction(tr("Open Device"));
  closeAction = contextMenu->addAction(tr("Close Device"));
  connect(openAction, &QAction::triggered, this, &QtCameraProperty::slot_open_action);
  // Closing from the menu goes out as a signal, the same one that is emitted before a scan or an
  // open, so the request takes one route whatever started it.
  connect(closeAction, &QAction::triggered, this, &QtCameraProperty::signal_close_device);

  scaleWidgetTree(this);

  // The label lies over the whole panel outside any layout, so resizeEvent has to size it. Its
  // hidden state also serves as the "nothing running" flag that the detect button checks.
  busyLabel = new QLabel(this);
  busyLabel->setAlignment(Qt::AlignCenter);
  auto* movie = new QMovie(QStringLiteral(":/Image/Load"), QByteArray(), busyLabel);
  busyLabel->setMovie(movie);
  movie->start();
  busyLabel->hide();
  detectButton_->hide();
}

// slot_close_action must run while the members still exist: it unregisters the device callbacks,
// which hold this object as their context, and closes the device. Waiting for the property thread
// keeps it from running on with a panel that is gone.
QtCameraProperty::~QtCameraProperty() {
  legendDlg_->deleteLater();
  tapDlg_->deleteLater();
  slot_close_action();
  pollingThread->stopPolling(true);
  propertyThread->wait();
}

// Creates and lays out the widgets without visible texts; retranslateUi supplies those, so a
// language change does not have to rebuild anything.
void QtCameraProperty::setupUi() {
  setObjectName(QStringLiteral("QtCameraProperty"));
  resize(583, 747);
  QFont f(QString::fromUtf8("微软雅黑"), 9);
  setFont(f);
  auto* outer = new QVBoxLayout(this);
  outer->setObjectName(QStringLiteral("verticalLayout"));
  outer->setSpacing(4);
  outer->setContentsMargins(2, 2, 2, 2);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName(QStringLiteral("splitter"));
  splitter_->setHandleWidth(2);
  outer->addWidget(splitter_);

  auto* top = new QWidget(splitter_);
  top->setObjectName(QStringLiteral("layoutWidget"));
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setObjectName(QStringLiteral("verticalLayout_2"));
  topLayout->setSpacing(6);
  topLayout->setContentsMargins(0, 0, 0, 0);
  deviceList_ = new QTreeWidget(top);
  deviceList_->setObjectName(QStringLiteral("treeWidget_device_list"));
  deviceList_->setMinimumHeight(100);
  deviceList_->setIndentation(10);
  topLayout->addWidget(deviceList_);
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout_3"));
  row->setSpacing(6);
  userLevelLabel_ = new QLabel(top);
  userLevelLabel_->setObjectName(QStringLiteral("label_2"));
  userLevelLabel_->setFixedWidth(65);
  userLevelCombo_ = new QComboBox(top);
  userLevelCombo_->setObjectName(QStringLiteral("comboBox_user_level"));
  userLevelCombo_->setMinimumWidth(70);
  featureTypeLabel_ = new QLabel(top);
  featureTypeLabel_->setObjectName(QStringLiteral("label"));
  featureTypeLabel_->setFixedWidth(80);
  featureTypeCombo_ = new QComboBox(top);
  featureTypeCombo_->setObjectName(QStringLiteral("comboBox_featureType"));
  featureTypeCombo_->setMinimumWidth(70);
  detectButton_ = new QPushButton(top);
  detectButton_->setObjectName(QStringLiteral("pushButton_detect_camera"));
  detectButton_->setFixedSize(30, 30);
  detectButton_->setIcon(QIcon(QStringLiteral(":/Image/DetectDevice")));
  for (QWidget* w : std::initializer_list<QWidget*>{userLevelLabel_, userLevelCombo_, featureTypeLabel_,
                                                    featureTypeCombo_, detectButton_})
    row->addWidget(w);
  topLayout->addLayout(row);

  tabs_ = new QTabWidget(splitter_);
  tabs_->setObjectName(QStringLiteral("tabWidget"));
  auto* boardTab = new QWidget;
  boardTab->setObjectName(QStringLiteral("tab_FrameGrabber"));
  auto* boardLayout = new QHBoxLayout(boardTab);
  boardLayout->setSpacing(0);
  boardLayout->setContentsMargins(0, 0, 0, 0);
  boardPane_ = new QWidget(boardTab);
  boardPane_->setObjectName(QStringLiteral("widget_board_tree"));
  boardLayout->addWidget(boardPane_);
  auto* cameraTab = new QWidget;
  cameraTab->setObjectName(QStringLiteral("tab_Camera"));
  auto* cameraLayout = new QHBoxLayout(cameraTab);
  cameraLayout->setSpacing(0);
  cameraLayout->setContentsMargins(0, 0, 0, 0);
  cameraPane_ = new QWidget(cameraTab);
  cameraPane_->setObjectName(QStringLiteral("widget_device_tree"));
  cameraPane_->setMinimumHeight(100);
  cameraLayout->addWidget(cameraPane_);
  // The tab order is relied on elsewhere: index 0 means the board and index 1 the camera wherever
  // currentIndex is tested.
  tabs_->addTab(boardTab, QIcon(QStringLiteral(":/Image/NetCard")), QString());
  tabs_->addTab(cameraTab, QIcon(QStringLiteral(":/Image/Camera")), QString());
  tabs_->setCurrentIndex(0);
}

// Can be run again at each language change. Once the user level signal is connected, the caller
// has to block it, because refilling the box moves its current index.
void QtCameraProperty::retranslateUi() {
  deviceList_->headerItem()->setText(0, tr("Camera List"));
  userLevelLabel_->setText(tr("User Level:"));
  // clear() loses the selection, so it is saved and put back. On the first call the box is empty,
  // the index is -1, and the selection is left to the box.
  const int level = userLevelCombo_->currentIndex();
  userLevelCombo_->clear();
  userLevelCombo_->addItems({tr("Beginner"), tr("Expert"), tr("Guru")});
  if (level >= 0) userLevelCombo_->setCurrentIndex(level);
  featureTypeLabel_->setText(tr("Feature Type:"));
  tabs_->setTabText(0, tr("Frame Grabber"));
  tabs_->setTabText(1, tr("Camera"));
}

void QtCameraProperty::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  busyLabel->setGeometry(0, 0, width(), height());
}

// Raised above its siblings, the label also keeps mouse clicks from the widgets under it.
// slot_thread_exit hides it again.
void QtCameraProperty::showBusy() {
  busyLabel->show();
  busyLabel->raise();
}

// --- scan and device list

void QtCameraProperty::slot_detect_buttonclicked() {
  // isHidden is asked rather than isVisible because a label that was shown still counts as not
  // visible while the panel itself is off screen.
  if (!busyLabel->isHidden()) {
    emit signal_command_status(tr("The device is doing other operations. Please try again later"), 1);
    return;
  }
  emit signal_close_device();
  showBusy();
  // clear() deletes the rows, and both maps are keyed by row pointers. They have to be emptied
  // together, or entryRow and cameraRow would hand out deleted rows.
  deviceList_->clear();
  cameraItemIndex.clear();
  entryItemIndex.clear();
  // Stays set until slot_thread_exit reports that the thread has finished.
  g_viewerBusy = true;
  propertyThread->startScan();
}

// Rebuilds the tree from the scan result, with one top row per entry and one child per camera. The
// two maps lead back from a row to the data: an entry row maps to its position in the entries
// list, a camera row to the index stored in its record.
void QtCameraProperty::slot_detect_cameralist() {
  deviceList_->clear();
  cameraItemIndex.clear();
  entryItemIndex.clear();
  const QList<ZunDeviceEntry>& entries = propertyThread->entries();
  for (int i = 0; i < entries.size(); ++i) {
    const ZunDeviceEntry& e = entries[i];
    auto* row = new QTreeWidgetItem(deviceList_, QStringList{e.label});
    row->setIcon(0, QIcon(QStringLiteral(":/Image/NetCard")));
    // For kind 7 the host address comes from the first camera's record; checkCameraAddresses
    // compares every camera under the row with it.
    if (e.kind == 7 && !e.cameras.isEmpty())
      row->setText(1, QString::fromLatin1(e.cameras.first().gige.hostIp));
    entryItemIndex.insert(row, i);
    // An entry with a negative index cannot be opened by itself, as slot_open_action refuses it.
    // With no cameras below, the row is greyed out; with cameras it has to stay enabled so that
    // they can be reached.
    if (e.index < 0) {
      if (e.cameras.isEmpty())
        row->setDisabled(true);
      else if (e.kind >= 1 && e.kind <= 4)
        row->setDisabled(false);
    }
    for (const ZunCameraRecord& c : e.cameras) {
      QString text;
      const QString name = QString::fromLatin1(c.info.name);
      switch (c.kind) {
        case 1: case 4: case 5: case 6: text = name; break;
        case 2: case 3: {
          // The master index is the link number of the board's open block.
          const int n = static_cast<int>(c.kind == 2 ? c.cxp.words[1] : c.kwb.words[1]);
          // Link numbers below 26 become letters: 0 gives "Master A # ", 25 gives "Master Z # ",
          // while 26 is written as "Master 26 # ".
          text = (n < 26 ? QString::asprintf("Master %c # ", 'A' + n) : QString::asprintf("Master %d # ", n)) + name;
          break;
        }
        case 7: text = name + '(' + QString::fromLatin1(c.gige.ip) + ')'; break;
        // Continues the camera loop, not the switch, so a camera of another kind gets no row and
        // no map entry.
        default: continue;
      }
      auto* camera = new QTreeWidgetItem(row, QStringList{text});
      camera->setIcon(0, QIcon(QStringLiteral(":/Image/Camera")));
      camera->setText(kCameraStatusColumn, QStringLiteral("0"));
      if (c.kind == 7) camera->setText(1, QString::fromLatin1(c.gige.ip));
      cameraItemIndex.insert(camera, c.index);
    }
  }
  deviceList_->expandAll();
  // Has to wait until all rows exist, because each camera is compared with its siblings.
  checkCameraAddresses();
  emit signal_update_date_prasing(0, true);
}

// Grades each camera under a kind 7 entry, with the first matching rule deciding: wrong subnet,
// then same as host, then shared with a later row. It starts from a clean status each time, so it
// can be run again after any address change.
void QtCameraProperty::checkCameraAddresses() {
  for (int t = 0; t < deviceList_->topLevelItemCount(); ++t) {
    QTreeWidgetItem* top = deviceList_->topLevelItem(t);
    const int entry = entryItemIndex.value(top, -1);
    // The default of -1 and the range check turn away rows that no longer match the entries list.
    if (entry < 0 || entry >= propertyThread->entries().size() || propertyThread->entries()[entry].kind != 7) continue;
    const QString host = top->text(1);
    QSet<QTreeWidgetItem*> sharedAddress;  // later rows an earlier one shares its address with
    for (int i = 0; i < top->childCount(); ++i) {
      QTreeWidgetItem* cam = top->child(i);
      // A row that an earlier one has already marked keeps its warning icon; resetting it here
      // would erase half of the pair.
      if (!sharedAddress.contains(cam)) cam->setIcon(0, QIcon(QStringLiteral(":/Image/Camera")));
      cam->setText(kCameraStatusColumn, QStringLiteral("0"));
      const QString address = cam->text(1);
      // Tested first, so a camera outside the host's subnet turns red and is not compared any
      // further.
      if (!host.contains(subnetPrefix(address))) {
        cam->setForeground(0, QColor(255, 0, 0));
        cam->setText(kCameraStatusColumn, QStringLiteral("1"));
        continue;
      }
      cam->setForeground(0, QColor(0, 0, 0));
      if (address == host) {
        cam->setIcon(0, QIcon(QStringLiteral(":/Image/WarnIp")));
        cam->setText(kCameraStatusColumn, QStringLiteral("2"));
        continue;
      }
      // Looks at later rows only, so one row of a pair gets status 3. With addresses .5, .6, .5
      // the first row gets "3" and the third keeps "0", though both show the warning icon. Moving
      // the first camera is then enough to clear the clash.
      for (int j = i + 1; j < top->childCount(); ++j) {
        if (top->child(j)->text(1) == address) {
          cam->setIcon(0, QIcon(QStringLiteral(":/Image/WarnIp")));
          top->child(j)->setIcon(0, QIcon(QStringLiteral(":/Image/WarnIp")));
          sharedAddress.insert(top->child(j));
          cam->setText(kCameraStatusColumn, QStringLiteral("3"));
          // One match is enough: with three equal addresses the first row marks the second, and
          // the second marks the third on its own turn.
          break;
        }
      }
    }
  }
}

// Proposes a free address in the host's subnet and returns it with the host address. Both are
// empty when there is no row or its status is "0", since nothing needs changing then.
QStringList QtCameraProperty::suggestCameraAddress(QTreeWidgetItem* row) {
  QString candidate, host;
  QRandomGenerator random(static_cast<quint32>(QDateTime::currentSecsSinceEpoch()));
  const quint32 r = random.generate();
  if (!row || row->text(kCameraStatusColumn) == QLatin1String("0")) return {candidate, host};
  if (ZunCameraRecord* c = propertyThread->findCamera(cameraItemIndex.value(row, -1)))
    host = QString::fromLatin1(c->gige.hostIp);
  QTreeWidgetItem* parent = row->parent();
  for (int n = 1; n <= 254; ++n) {
    // Starts at a random last number and counts on from there, wrapping within 1 to 254, so 0 and
    // 255 are not proposed. With r = 300 the first try is 301 % 254 + 1 = 48, the next 49.
    candidate = subnetPrefix(host) + QString::number((r + n) % 254 + 1);
    if (candidate == host) continue;
    bool taken = false;
    // The row itself is among the siblings, so its present address counts as taken and the
    // proposal differs from it.
    for (int i = 0; parent && i < parent->childCount(); ++i)
      if (parent->child(i)->text(1) == candidate) taken = true;
    if (!taken) break;
  }
  return {candidate, host};
}

// Returns true when the camera can be opened: either its address had no problem, or a new one was
// accepted. False covers a cancelled dialog, an unknown camera and a failed change, and
// slot_open_action then stops.
bool QtCameraProperty::ForceToIpAddress(QTreeWidgetItem* row) {
  // Indexed by the status number. Entry 0 is a filler, because status 0 has returned before the
  // table is read.
  static const char* const kProblems[] = {nullptr, "Camera IP and Host NIC IP in not subnet !",
                                          "Camera IP is the same as Host NIC IP !", "Multiple cameras have the same IP !"};
  const int status = row ? row->text(kCameraStatusColumn).toInt() : 0;
  if (status == 0) return true;
  const QStringList suggestion = suggestCameraAddress(row);
  const QString reason = status >= 1 && status <= 3 ? tr(kProblems[status]) : QString();
  QString address;
  if (!askForcedIp(nullptr, reason, suggestion.value(0), suggestion.value(1), &address)) return false;
  ZunCameraRecord* c = propertyThread->findCamera(cameraItemIndex.value(row, 0));
  if (!c) return false;
  const QByteArray ip = address.toLatin1();
  const QString mac = QString::fromLatin1(c->gige.mac);
  bool forced = false;
  // Zero means success. Record and row are changed only then, so list and data keep the old
  // address after a failure. qstrncpy cuts the text to the field and still ends it with a zero.
  if (ZunGigEDevForceIp(c->gige.mac, ip.constData(), c->gige.hostMask, c->gige.gateway) == 0) {
    qstrncpy(c->gige.ip, ip.constData(), sizeof c->gige.ip);
    row->setText(0, QString::fromLatin1(c->info.name) + '(' + address + ')');
    row->setText(1, address);
    forced = true;
  } else {
    emit signal_command_status(tr("MAC : ") + mac + tr(",Force to Ip : ") + address + tr(" Failure"), 0);
  }
  // The new address may end a clash for other rows or cause one, so the whole list is graded
  // again.
  checkCameraAddresses();
  // Replays a press on the row so that the selection colour follows the status just computed.
  emit deviceList_->itemPressed(row, 0);
  return forced;
}

// Returns whether polling was running, so a caller can resume it only if it had been active.
// resumePolling itself does not check.
bool QtCameraProperty::pausePolling() {
  const bool running = pollingThread->isRunning();
  if (running) pollingThread->stopPolling(false);
  return running;
}

void QtCameraProperty::resumePolling() { pollingThread->startPolling(); }

// A selected row takes its text colour from the style sheet, not from the item, so the red of a
// wrong-subnet camera has to be repeated here.
void QtCameraProperty::slot_devicelist_itemPressed(QTreeWidgetItem* item, int) {
  const bool red = item && item->text(kCameraStatusColumn) == QLatin1String("1");
  deviceList_->setStyleSheet(red ? QStringLiteral("QTreeWidget::item:selected{color:#FF0000;} ")
                                 : QStringLiteral("QTreeWidget::item:selected{color:#FFFFFF;} "));
}

// Searches the map backwards, from index to row. It returns null once the list was cleared or the
// index is unknown, so callers test the result.
QTreeWidgetItem* QtCameraProperty::entryRow(int entryIndex) const {
  for (auto it = entryItemIndex.cbegin(); it != entryItemIndex.cend(); ++it)
    if (it.value() == entryIndex) return it.key();
  return nullptr;
}

QTreeWidgetItem* QtCameraProperty::cameraRow(int cameraIndex) const {
  for (auto it = cameraItemIndex.cbegin(); it != cameraItemIndex.cend(); ++it)
    if (it.value() == cameraIndex) return it.key();
  return nullptr;
}

// --- open and close

void QtCameraProperty::slot_open_action() {
  // Turns the selected row into an entry index and a camera index. A camera row supplies both; an
  // entry row leaves the camera at -1, which asks for the board alone.
  QTreeWidgetItem* row = deviceList_->currentItem();
  if (!row) {
    emit signal_command_status(tr("Please select the camera you want to open !"), 1);
    return;
  }
  int cameraIndex = -1, entryIndex = -1;
  bool cameraOnly = false;
  QByteArray movedMac;
  if (QTreeWidgetItem* parent = row->parent()) {
    cameraIndex = cameraItemIndex.value(row, 0);
    ZunDeviceEntry* entry = propertyThread->findEntry(QString::fromLatin1(parent->text(0).toLatin1()));
    if (entry && entry->kind == 7) {
      // Read before the call, because a successful change resets the row's status and the
      // information would be lost.
      const bool forcing = row->text(kCameraStatusColumn) != QLatin1String("0");
      if (!ForceToIpAddress(row)) return;
      // The MAC address stays the same when the IP address changes, so it can identify the camera
      // after the move. It stays empty when no address was forced.
      if (forcing)
        if (const ZunCameraRecord* c = propertyThread->findCamera(cameraIndex)) movedMac = QByteArray(c->gige.mac);
      cameraOnly = true;
    }
    entryIndex = entryItemIndex.value(parent, 0);
  } else {
    ZunDeviceEntry* entry = propertyThread->findEntry(QString::fromLatin1(row->text(0).toLatin1()));
    if (!entry || entry->index < 0) return;
    entryIndex = entryItemIndex.value(row, -1);
  }
  // A camera that is already open is taken out of the request. Under a kind 7 entry nothing is
  // left to open, and the next line returns; for other kinds the request goes on with the entry
  // alone.
  if (g_deviceOpen && g_openCameraIndex == cameraIndex) cameraIndex = -1;
  if (cameraIndex == -1 && (entryIndex == -1 || cameraOnly)) return;
  emit signal_close_device();
  showBusy();
  propertyThread->openDevice(entryIndex, cameraIndex, movedMac);
}

void QtCameraProperty::slot_devicelist_doubleClicked(const QModelIndex&) {
  QTreeWidgetItem* row = deviceList_->currentItem();
  // A double click on an entry with cameras is left to the tree, which folds or unfolds it. Camera
  // rows and entries without children are opened.
  if (!row || (!row->parent() && row->childCount() > 0)) return;
  slot_open_action();
}

// Settles the tabs once a load has finished. With only a board open the camera tab is disabled,
// with only a camera the board tab; with both or neither, both stay enabled.
void QtCameraProperty::slot_load_all_property() {
  if (!acceptsLoads()) return;
  const bool board = currentFrameGrabber && currentFrameGrabber->handle() != VORN_INVALID_HANDLE;
  tabs_->setTabEnabled(0, board || !g_deviceOpen);
  tabs_->setTabEnabled(1, g_deviceOpen || !board);
  emit signal_update_camera_status();
  if (board || g_deviceOpen) emit signal_command_status(tr("Load All Feature Success"), 0);
  DetermineCxpLineIsEqual();
  emit signal_update_pcieLineState();
}

void QtCameraProperty::DetermineCxpLineIsEqual() { formatSync->DetermineCxpLineIsEqual(propertyThread->cxpLinkCount()); }

// Ends the busy state that a task began. The size request is dropped too, so a device event
// arriving later is not taken for the answer to an old edit.
void QtCameraProperty::slot_thread_exit() {
  QThread::usleep(100);
  busyLabel->hide();
  sizeChangeRequested = false;
  g_viewerBusy = false;
}

// Takes the panel back to "nothing open". Polling and loading stop first, so neither works on a
// device that is closing, and the call returns only when the property thread has finished.
void QtCameraProperty::slot_close_action() {
  // Filter 0 is the "All Feature" entry; a choice made for this device may not exist on the next.
  cameraFeatureType = boardFeatureType = 0;
  tabs_->setTabEnabled(0, true);
  tabs_->setTabEnabled(1, true);
  pollingThread->stopPolling(true);
  propertyThread->stopLoading();
  // What the stopped load queued before it ended arrives ahead of this call.
  staleLoads_ = true;
  // Posted events run in order, so this call comes after all records already queued for the panel,
  // and they find the flag still set.
  QMetaObject::invokeMethod(this, [this] { staleLoads_ = false; }, Qt::QueuedConnection);
  if (QTreeWidgetItem* row = entryRow(g_openEntryIndex)) row->setIcon(0, QIcon(QStringLiteral(":/Image/NetCard")));
  boardBrowser->clearProperties();
  boardCategories.clear();
  // Without this, a count left over from the closed board would make the first answer of the next
  // one look outdated.
  unansweredBoardWrites_.clear();
  {
    const QSignalBlocker block(featureTypeCombo_);
    featureTypeCombo_->clear();
  }
  cameraBrowser->clearProperties();
  cameraCategories.clear();
  // These remembered editors belong to the trees just emptied, so they must not outlive them.
  lastCameraEditor = lastBoardEditor = describedEditor_ = nullptr;
  if (QTreeWidgetItem* row = cameraRow(g_openCameraIndex)) row->setIcon(0, QIcon(QStringLiteral(":/Image/Camera")));
  // Done while the handle is still open, that is before closeDevice. The callbacks were registered
  // with this object as their context.
  for (const QString& name : registeredEvents) ZunDevUnregisterCallback(g_deviceHandle, name.toLatin1().constData());
  registeredEvents.clear();
  propertyThread->closeDevice();
  // The link state is that of the closed board.
  propertyThread->wait();
  emit signal_update_pcieLineState();
}

// False from slot_close_action until its posted call has run. The slots that receive records and
// write answers ask this first, so late results of a closed device do not end up among the next
// one's editors.
bool QtCameraProperty::acceptsLoads() const { return !staleLoads_; }

void QtCameraProperty::slot_remove_device() {
  if (removalRescanRunning) return;
  removalRescanRunning = true;
  // A removed device cannot wait for the current task, so loading is stopped here, where the
  // detect button would refuse and ask the user to try later.
  propertyThread->stopLoading();
  emit signal_close_device();
  showBusy();
  deviceList_->clear();
  cameraItemIndex.clear();
  entryItemIndex.clear();
  propertyThread->startScan();
  removalRescanRunning = false;
}

// No menu appears while the property thread is at work, so an open or close cannot be started in
// the middle of a task.
void QtCameraProperty::contextMenuEvent(QContextMenuEvent*) {
  if (propertyThread->isRunning()) return;
  const QPoint at = mapFromGlobal(QCursor::pos());
  // geometry() is given in the coordinates of the list's parent, so the cursor position is mapped
  // to that widget before the test.
  if (!deviceList_->currentItem() || !deviceList_->geometry().contains(deviceList_->parentWidget()->mapFrom(this, at)))
    return;
  const bool board = currentFrameGrabber && currentFrameGrabber->handle() != VORN_INVALID_HANDLE;
  openAction->setEnabled(!g_deviceOpen && !board);
  closeAction->setEnabled(g_deviceOpen || board);
  contextMenu->move(QCursor::pos());
  contextMenu->show();
}

// --- filters and language

void QtCameraProperty::slot_tabWidget_currentChanged(int index) {
  featureTypeCombo_->clear();
  const bool camera = index == 1;
  // The box serves both trees and is refilled from the shown tab's categories. An empty list
  // leaves it empty.
  const QList<QtZunProperty*>& list = camera ? cameraCategories : boardCategories;
  if (list.isEmpty()) return;
  {
    const QSignalBlocker block(featureTypeCombo_);
    featureTypeCombo_->addItem(tr("All Feature"));
    for (QtZunProperty* c : list)
      if (c->accessCode() != 4) featureTypeCombo_->addItem(c->displayName());
    // Relabelled before the selection: the camera filter matches the chosen
    // entry's text against the relabelled rows.
    if (LanguageType == 0)
      for (int i = 1; i < featureTypeCombo_->count(); ++i) {
        // Entry 0 was already translated by tr(), so the loop starts at 1.
        const QString t = featureTypeCombo_->itemText(i);
        featureTypeCombo_->setItemText(i, camera ? translateDeviceName(t, t) : translateBoardName(t, t));
      }
  }
  // Unblocked, so the filter and the relabelling run for the shown tab.
  featureTypeCombo_->setCurrentIndex(camera ? cameraFeatureType : boardFeatureType);
}

void QtCameraProperty::slot_feature_type_currentIndexChanged(int index) {
  // Clearing the box signals a change while it has no entries. Ignoring that keeps the stored
  // choice, which a tab change needs to restore the filter.
  if (featureTypeCombo_->count() == 0) return;
  if (tabs_->currentIndex() == 0) {
    boardFeatureType = index;
    applyBoardFilter();
  } else {
    cameraFeatureType = index;
    applyCameraFilter();
  }
}

// Maps box index 0 to 2 onto levels 1 to 3. softwareLevel keeps the choice for retranslate, which
// has to select it again.
void QtCameraProperty::slot_user_level_currentIndexChanged(int index) {
  if (index < 0) return;
  userLevel = index + 1;
  applyCameraFilter();
  applyBoardFilter();
  softwareLevel = userLevel;
}

// A level outside 1 to 3 falls back to the first entry. The filters are run by the box's own
// change signal, not from here.
void QtCameraProperty::setSoftwareLevel(int level) {
  userLevelCombo_->setCurrentIndex(level >= 1 && level <= 3 ? level - 1 : 0);
}

// Relies on row i showing cameraCategories[i], which holds because slot_load_all_devProperty adds
// the categories in list order. Checking both sizes covers a tree that is not filled yet.
void QtCameraProperty::applyCameraFilter() {
  // "All Feature" gives -1. Categories with access code 4 are missing from the box, so its
  // positions can differ from the list's; that is why the text is compared.
  const int selected = cameraFeatureType - 1;
  const QString selectedText = featureTypeCombo_->currentText();
  for (int i = 0; i < cameraCategories.size() && i < cameraBrowser->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = cameraBrowser->topLevelItem(i);
    QtZunProperty* category = cameraCategories[i];
    // Relabelling comes before the comparison, because the chosen text is in the current language.
    cameraBrowser->retranslateItem(row, english(), false);
    if (category->accessCode() == 4 || (selected != -1 && row->text(0) != selectedText)) {
      row->setHidden(true);
      continue;
    }
    row->setHidden(false);
    const QList<QtZunProperty*> children = category->children();
    for (int j = 0; j < row->childCount() && j < children.size(); ++j) {
      cameraBrowser->retranslateItem(row->child(j), english(), false);
      // At level 2 a feature with visibility 3 is hidden and one with 1 or 2 is shown. Access code
      // 4 hides it at any level.
      row->child(j)->setHidden(children[j]->visibility() > userLevel || children[j]->accessCode() == 4);
    }
  }
}

// Selects by position, unlike the camera filter: box index 3 leaves only boardCategories[2]
// visible, and index 0 shows them all.
void QtCameraProperty::applyBoardFilter() {
  const int selected = boardFeatureType - 1;
  for (int i = 0; i < boardCategories.size() && i < boardBrowser->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = boardBrowser->topLevelItem(i);
    boardBrowser->retranslateItem(row, english(), true);
    if (selected != -1 && selected != i) {
      row->setHidden(true);
      continue;
    }
    row->setHidden(false);
    const QList<QtZunProperty*> children = boardCategories[i]->children();
    for (int j = 0; j < row->childCount() && j < children.size(); ++j)
      row->child(j)->setHidden(children[j]->visibility() > userLevel);
  }
}

void QtCameraProperty::retranslate() {
  legendDlg_->retranslate();
  tapDlg_->retranslate();
  {
    // Refilling the level box would otherwise signal index 0 and set softwareLevel to 1 before it
    // is used below to restore the user's level.
    const QSignalBlocker block(userLevelCombo_);
    openAction->setText(tr("Open Device"));
    closeAction->setText(tr("Close Device"));
    const QString feature = english() ? QStringLiteral("Feature") : QString::fromUtf8("特征");
    const QString value = english() ? QStringLiteral("Value") : QString::fromUtf8("值");
    cameraBrowser->setHeaderTexts(feature, value);
    boardBrowser->setHeaderTexts(feature, value);
    retranslateUi();
  }
  setSoftwareLevel(softwareLevel);
  QZunTreePropertyBrowser* visible = tabs_->currentIndex() == 0 ? boardBrowser : cameraBrowser;
  visible->slot_item_Changed(visible->currentItem(), nullptr);
}

// --- editors from records

QtZunProperty* QtCameraProperty::findCategory(const QList<QtZunProperty*>& list, const QString& key) const {
  for (QtZunProperty* c : list)
    if (c->name() == key) return c;
  return nullptr;
}

QtZunProperty* QtCameraProperty::findChild(QtZunProperty* category, const QString& key) const {
  // Accepting a null category lets callers pass the result of findCategory straight in.
  if (!category) return nullptr;
  for (QtZunProperty* e : category->children())
    if (e->name() == key) return e;
  return nullptr;
}

// Searches every category, because a write answer and a device event carry just the feature's
// name. The first match in load order is returned.
QtZunProperty* QtCameraProperty::cameraEditor(const QString& name) const {
  for (QtZunProperty* c : cameraCategories)
    if (QtZunProperty* e = findChild(c, name)) return e;
  return nullptr;
}

QtZunProperty* QtCameraProperty::boardEditor(const QString& name) const {
  for (QtZunProperty* c : boardCategories)
    if (QtZunProperty* e = findChild(c, name)) return e;
  return nullptr;
}

// Copies a record into its editor for both trees. Entries and limits go in before the value, so a
// new value does not meet the limits of the previous record.
void QtCameraProperty::fillEditor(QZunTreePropertyBrowser* tree, QtZunProperty* e, const ZunFeatureStruct& r, bool load,
                                  bool board) {
  const int kind = r.type;
  if (kind == 3 || kind == 4) e->setEntries(r.entries);
  if (kind >= 5 && kind <= 7) {
    e->setPrecision(r.precision, r.hasPrecision);
    e->setMinimum(r.minimum, r.hasMinimum);
    e->setMaximum(r.maximum, r.hasMaximum);
    e->setIncrement(r.increment, r.hasIncrement);
  }
  e->setValue(r.value);
  e->setEditable(r.accessMode);
  // Visibility and parameter name are set once at load; later updates leave them as they are.
  if (load) e->setVisibility(r.visibility);
  if (board && load) e->setParamName(r.paramName);
  e->setAccessCode(r.accessCode);
  if (kind < 5 || kind > 7) tree->retranslateEditor(e, english(), board);
}

// Builds editors without showing them; slot_load_all_devProperty puts them into the tree. Type 0
// describes a category, types 1 to 10 a feature, and other types are ignored.
void QtCameraProperty::slot_load_devProperty(QVariant v) {
  if (!acceptsLoads() || !g_deviceOpen) return;
  const ZunFeatureStruct r = recordOf(v);
  if (r.type == 0) {
    QtZunProperty* c = findCategory(cameraCategories, r.name);
    if (!c) {
      c = cameraBrowser->createEditor(0, r.name, r.displayName);
      cameraCategories.append(c);
    }
    c->setDisplayName(r.displayName);
    c->setEditable(r.accessMode);
    c->setVisibility(r.visibility);
    c->setAccessCode(r.accessCode);
    return;
  }
  if (r.type < 1 || r.type > 10) return;
  QtZunProperty* e = cameraBrowser->createEditor(r.type, r.name, r.displayName);
  e->setCategory(r.category);
  fillEditor(cameraBrowser, e, r, true, false);
  QtZunProperty* c = findCategory(cameraCategories, r.category);
  if (!c) {
    // A feature can arrive before its category's own record. The category is then made with its
    // key as the label, and the type 0 record fills in the rest when it comes.
    c = cameraBrowser->createEditor(0, r.category, r.category);
    cameraCategories.append(c);
  }
  c->addChild(e);
  lastCameraEditor = e;
  syncBoardImageFormat(e);
  if (r.type == 6 && r.name == QLatin1String("ExposureTime")) currentExposureTime = r.value.toInt();
}

// Shows the collected categories and starts polling. The rows are added in list order, which the
// filters depend on.
void QtCameraProperty::slot_load_all_devProperty() {
  if (!acceptsLoads() || !g_deviceOpen) return;
  const bool cameraTab = tabs_->currentIndex() == 1;
  // The box is filled here only if the camera tab is in front; otherwise
  // slot_tabWidget_currentChanged does it when the user switches.
  if (cameraTab) featureTypeCombo_->addItem(tr("All Feature"), QString());
  for (QtZunProperty* c : cameraCategories) {
    cameraBrowser->addProperty(c);
    if (cameraTab && c->accessCode() != 4) featureTypeCombo_->addItem(c->displayName());
  }
  applyCameraFilter();
  cameraBrowser->expandAll();
  // The old list is emptied first, so features of an earlier load are not polled again.
  pollingThread->clearFeatures();
  for (const ZunPollingRecord& p : propertyThread->polledFeatures()) pollingThread->addFeature(p);
  pollingThread->startPolling();
  if (QTreeWidgetItem* row = cameraRow(g_openCameraIndex))
    row->setIcon(0, QIcon(g_deviceOpen ? QStringLiteral(":/Image/OpenCamera") : QStringLiteral(":/Image/Camera")));
}

void QtCameraProperty::slot_update_devProperty(QVariant v) {
  // Sent even when the record itself is turned away below, so the status display is still
  // refreshed.
  emit signal_update_camera_status();
  if (!acceptsLoads()) return;
  const ZunFeatureStruct r = recordOf(v);
  QtZunProperty* e = findChild(findCategory(cameraCategories, r.category), r.name);
  if (!e) return;
  if (r.type >= 1 && r.type <= 10) fillEditor(cameraBrowser, e, r, false, false);
  // The description shown for this editor would otherwise keep the old value.
  if (e == describedEditor_) describe(e, false);
  syncBoardImageFormat(e);
}

// Changes access alone and leaves the value as it is, so an edit in progress is not overwritten.
void QtCameraProperty::slot_update_devPropertyEnable(QVariant v) {
  if (g_openDeviceKind == 5 || g_openDeviceKind == 6) emit signal_update_camera_status();
  if (!acceptsLoads()) return;
  const ZunFeatureStruct r = recordOf(v);
  if (QtZunProperty* e = findChild(findCategory(cameraCategories, r.category), r.name)) {
    e->setEditable(r.accessMode);
    e->setAccessCode(r.accessCode);
  }
}

void QtCameraProperty::syncBoardImageFormat(QtZunProperty* e) {
  if (e) formatSync->syncBoardImageFormat(e->name(), e->value());
}

// Starts a write for a user's edit; the outcome comes back in slot_set_devProperty.
void QtCameraProperty::slot_value_changed(QtZunProperty* e) {
  if (!e) return;
  showBusy();
  lastCameraEditor = e;
  if (isImageGeometry(e->name(), {"Width", "Height", "PixelFormat", "SensorTaps"})) {
    // Both flags are raised before the write starts, because the device can report the change
    // while the write is still running and onFeatureValueChanged reads sizeChangeRequested.
    g_imageSwitchPending = true;
    sizeChangeRequested = true;
  }
  ZunEditedValue edited = editedValue(e);
  propertyThread->writeCameraFeature(edited);
  showCorrected(e, edited);
}

// Receives the outcome of a camera write. A refused value is replaced by the previous one, and the
// signals below carry the state that finally holds for the enable switches.
void QtCameraProperty::slot_set_devProperty(bool ok, const QString& name) {
  QtZunProperty* e = acceptsLoads() ? cameraEditor(name) : nullptr;
  if (!e) return;
  // Both values are copied before setValue is called, so the call cannot alter what is used
  // afterwards.
  const QVariant previous = e->previousValue(), current = e->value();
  const QString key = e->name();
  bool flag;
  if (ok) {
    e->setValue(current);
    flag = current.toBool();
  } else {
    e->setValue(previous);
    flag = previous.toBool();
  }
  if (key == QLatin1String("LUTEnable")) emit signal_update_date_prasing(1, flag);
  else if (key == QLatin1String("DefectPixelCorrectionEnable")) emit signal_update_date_prasing(2, flag);
  else if (key == QLatin1String("FlatFieldCorrectionEnable") || key == QLatin1String("FF_Enable"))
    emit signal_update_date_prasing(3, flag);
  else if (key == QLatin1String("LUTSelector")) emit signal_update_date_prasing(4, previous.toBool());
  if (key == QLatin1String("ExposureTime") && e->type() == 6) currentExposureTime = e->value().toInt();
  // Refreshes the description and makes this the described editor, as a click would.
  slot_item_clicked(e);
  syncBoardImageFormat(e);
}

QString QtCameraProperty::describeTip(const ZunDescription& pairs) const {
  QStringList lines;
  for (const auto& p : pairs) lines << p.first + QStringLiteral(" : ") + p.second;
  return lines.join('\n');
}

void QtCameraProperty::slot_item_clicked(QtZunProperty* e) { describe(e, false); }

// Remembers the editor so that later updates can refresh its description. Null empties the
// description.
void QtCameraProperty::describe(QtZunProperty* e, bool board) {
  describedEditor_ = e;
  if (!e) {
    emit signal_property_feature({});
    return;
  }
  if (!board) {
    emit signal_property_feature(e->describeFeature());
    return;
  }
  readBoardRawValue(e);
  emit signal_property_feature(e->describeBoardParameter());
}

// Reads the board model on the GUI thread, so it holds back while board writes are pending on the
// property thread. The editor then keeps its last raw text.
void QtCameraProperty::readBoardRawValue(QtZunProperty* e) {
  if (!currentFrameGrabber || propertyThread->boardWritesPending()) return;
  if (ZunBoardParam* p = currentFrameGrabber->findParamByName(e->name().toLatin1().constData()))
    e->setValueText(QString::number(p->rawValue()));
}

void QtCameraProperty::slot_item_enter(QtZunProperty* e) {
  if (e && FeatureToolTip) QToolTip::showText(QCursor::pos(), describeTip(e->describeFeature()));
}

// The camera is read on the property thread; the tree is walked here, on the
// GUI thread, and only names cross.
void QtCameraProperty::slot_update_feature_property(QString name) {
  // A name that has no editor is dropped before it costs a device read.
  if (!cameraEditor(name)) return;
  propertyThread->queueChangedFeature(name);
  propertyThread->refreshChangedFeatures();
}

// All names are queued first, so a single refresh request covers the whole set.
void QtCameraProperty::slot_update_all_features() {
  for (QtZunProperty* c : cameraCategories)
    for (QtZunProperty* e : c->children()) propertyThread->queueChangedFeature(e->name());
  propertyThread->refreshChangedFeatures();
}

void QtCameraProperty::slot_update_feature_value_changed(QString name) {
  showBusy();
  propertyThread->queueChangedFeature(name);
  propertyThread->refreshChangedFeatures();
}

// --- device events

void QtCameraProperty::slot_regesiter_List(QStringList events) {
  // The handle and the open flag are checked again because the list arrives queued, and the device
  // may have closed in the meantime.
  if (!acceptsLoads() || !g_deviceOpen || !g_deviceHandle) return;
  for (const QString& name : events) {
    ZUN_EVENT_CALLBACK callback = nullptr;
    if (name == QLatin1String("DeviceRemove")) callback = &QtCameraProperty::onDeviceRemoved;
    else if (name == QLatin1String("FeatureValueChanged")) callback = &QtCameraProperty::onFeatureValueChanged;
    else if (name == QLatin1String("FrameTriggerIgnored")) callback = &QtCameraProperty::onFrameTriggerIgnored;
    else continue;
    ZunDevRegisterCallback(g_deviceHandle, name.toLatin1().constData(), callback, this);
    // slot_close_action goes through this list to unregister the same callbacks.
    registeredEvents << name;
  }
}

// Called by the device library, with the panel as context. It just emits signals; the closing and
// rescanning wait for the queued slot.
void QtCameraProperty::onDeviceRemoved(void* context, ZUN_EVENT_INFO) {
  auto* self = static_cast<QtCameraProperty*>(context);
  emit self->signal_command_status(tr("The camera is disconnected"), 1);
  emit self->signal_remove_device();
}

void QtCameraProperty::onFeatureValueChanged(void* context, ZUN_EVENT_INFO info) {
  auto* self = static_cast<QtCameraProperty*>(context);
  char text[128] = {};
  // Passes in the size of the buffer, so the name cannot be written past its end.
  uint32_t size = sizeof text;
  if (ZunEventInfoGetPrm(info, 0x10080, text, &size) != 0 || !g_featureEventsEnabled) return;
  const QString name = QString::fromLatin1(text);
  // Kind 6 takes the route that shows the busy label. Other kinds go to the quiet refresh, called
  // by name and queued so that it runs on the GUI thread.
  if (g_openDeviceKind == 6)
    emit self->signal_update_feature_value_changed(name);
  else
    QMetaObject::invokeMethod(self, "slot_update_feature_property", Qt::QueuedConnection, Q_ARG(QString, name));
  if (!g_sizeEventsEnabled) return;
  const bool format = name.contains(QLatin1String("PixelFormat")) || name.contains(QLatin1String("SensorTaps"));
  if (format || name.contains(QLatin1String("Width")) || name.contains(QLatin1String("Height"))) {
    // Tells a change this panel asked for from one the device made. After an edit of Width, the
    // first matching event announces an image switch and uses up the request; a Height event right
    // after it announces nothing, while a PixelFormat event without a request emits
    // signal_Bayer_Mode.
    if (self->sizeChangeRequested) {
      g_imageSwitchPending = true;
      emit self->signal_Image_Switch_sizeAndType();
    } else if (format) {
      emit self->signal_Bayer_Mode();
    }
    self->sizeChangeRequested = false;
  }
}

void QtCameraProperty::onFrameTriggerIgnored(void* context, ZUN_EVENT_INFO) {
  if (g_grabbing) emit static_cast<QtCameraProperty*>(context)->signal_command_status(tr("Frame trigger ignored"), 1);
}

void QtCameraProperty::slot_update_date_prasing(int kind, bool flag) {
  // Indexed by kind, counting from 0. The signals sent from slot_set_devProperty number the same
  // three switches from 1.
  static const char* const kKeys[] = {"LUTEnable", "DefectPixelCorrectionEnable", "FlatFieldCorrectionEnable"};
  if (kind < 0 || kind > 2) return;
  if (QtZunProperty* e = cameraEditor(QLatin1String(kKeys[kind]))) e->setValue(flag);
}

// Sends the index editor's current value through the normal write path, as if the user had entered
// it. Kinds other than 0 and 2 have no index feature here and are ignored.
void QtCameraProperty::slot_update_index(int kind) {
  const char* key = kind == 0 ? "LUTIndex" : kind == 2 ? "FlatFieldIndex" : nullptr;
  if (!key) return;
  if (QtZunProperty* e = cameraEditor(QLatin1String(key))) slot_value_changed(e);
}

// --- the frame-grabber tree

void QtCameraProperty::slot_load_Zunfg_property(QVariant v) {
  // Collects board editors for slot_load_all_Zunfg_property. A record with a type outside 1 to 10
  // makes no editor but still creates its category.
  if (!acceptsLoads() || !currentFrameGrabber || !currentFrameGrabber->isOpen()) return;
  const ZunFeatureStruct r = recordOf(v);
  QtZunProperty* e = nullptr;
  if (r.type >= 1 && r.type <= 10) {
    e = boardBrowser->createEditor(r.type, r.name, r.displayName);
    fillEditor(boardBrowser, e, r, true, true);
  }
  QtZunProperty* c = findCategory(boardCategories, r.category);
  if (!c) {
    c = boardBrowser->createEditor(0, r.category, r.category);
    boardCategories.append(c);
  }
  if (e) c->addChild(e);
}

void QtCameraProperty::slot_load_all_Zunfg_property() {
  if (!acceptsLoads() || !currentFrameGrabber) return;
  // With no open board there is nothing to show, yet the link state display still has to be
  // updated.
  if (!currentFrameGrabber->isOpen()) {
    emit signal_update_pcieLineState();
    return;
  }
  const bool cameraTab = tabs_->currentIndex() != 0;
  if (!cameraTab) featureTypeCombo_->addItem(tr("All Feature"));
  for (QtZunProperty* c : boardCategories) {
    boardBrowser->addProperty(c);
    if (!cameraTab && c->accessCode() != 4) featureTypeCombo_->addItem(c->displayName());
  }
  boardBrowser->expandAll();
  applyBoardFilter();
  // Installed after the tree is complete, so from here on the format sync hears of parameter
  // changes.
  currentFrameGrabber->setParamChangedCallback(&ImageFormatSync::onBoardParamChanged, formatSync);
  if (QTreeWidgetItem* row = entryRow(g_openEntryIndex)) row->setIcon(0, QIcon(QStringLiteral(":/Image/OpenNetCard")));
  g_boardLoaded = 1;
  emit signal_update_pcieLineState();
}

void QtCameraProperty::slot_update_Zunfg_property(QVariant v) {
  if (!acceptsLoads()) return;
  const ZunFeatureStruct r = recordOf(v);
  QtZunProperty* e = findChild(findCategory(boardCategories, r.category), r.name);
  // Types 8 and 9 get an editor at load but are not refreshed from later records.
  if (!e || r.type == 8 || r.type == 9 || r.type < 1 || r.type > 10) return;
  // The user chose again while this record's write ran: the row keeps that
  // choice until the last write answers.
  if (unansweredBoardWrites_.value(r.name) > 1) {
    ZunFeatureStruct kept = r;
    kept.value = e->value();
    fillEditor(boardBrowser, e, kept, false, true);
    return;
  }
  fillEditor(boardBrowser, e, r, false, true);
  if (e == describedEditor_) describe(e, true);
}

void QtCameraProperty::slot_board_value_changed(QtZunProperty* e) {
  if (!e) return;
  showBusy();
  lastBoardEditor = e;
  if (isImageGeometry(e->name(), {"Data Format", "Image Type", "Bayer Pattern", "Image Width", "Image Height"}))
    g_imageSwitchPending = true;
  ZunEditedValue edited = editedValue(e);
  // Counted before the write starts, so that its answer finds the count in place.
  // slot_set_Zunfg_property takes it down again.
  ++unansweredBoardWrites_[e->name()];
  propertyThread->writeBoardParam(edited);
  showCorrected(e, edited);
}

void QtCameraProperty::slot_set_Zunfg_property(bool ok, const QString& name) {
  const auto unanswered = unansweredBoardWrites_.find(name);
  // With two writes out, the first answer lowers the count to 1 and is dropped, even a failure;
  // the second lowers it to 0 and is applied. A name without a count goes straight on.
  if (unanswered != unansweredBoardWrites_.end() && --*unanswered > 0) return;  // the newer write's answer decides
  unansweredBoardWrites_.remove(name);
  QtZunProperty* e = acceptsLoads() ? boardEditor(name) : nullptr;
  if (!e) return;
  e->setValue(ok ? e->value() : e->previousValue());
  slot_board_item_clicked(e);
  // An open picture window follows the accepted value without being raised.
  if (ok && (legendDlg_->isVisible() || tapDlg_->isVisible())) {
    // Lowered just for this call. The slot copies the flag at once, so it can be raised again even
    // if the drawing itself happens later.
    showPictureOnButton_ = false;
    slot_board_item_buttonClicked(e);
    showPictureOnButton_ = true;
  }
}

void QtCameraProperty::slot_board_item_clicked(QtZunProperty* e) { describe(e, true); }

void QtCameraProperty::slot_board_item_enter(QtZunProperty* e) {
  if (!e) return;
  readBoardRawValue(e);
  if (FeatureToolTip) QToolTip::showText(QCursor::pos(), describeTip(e->describeBoardParameter()));
}

// The button's dialog and the tap choice read and write the board model here,
// on the GUI thread: they wait for the board writes queued on the property
// thread, which may be changing the same parameters.
void QtCameraProperty::slot_board_item_buttonClicked(QtZunProperty* e) {
  if (!e) return;
  // The name is captured instead of the editor pointer, because the editor may be gone by the time
  // the queued writes have finished.
  const QByteArray name = e->name().toLatin1();
  const bool show = showPictureOnButton_;
  propertyThread->whenBoardWritesDone(this, [this, name, show] { showBoardPicture(name, show); });
}

// Looks the parameter up afresh, since the board may have been closed or changed while the call
// was waiting.
void QtCameraProperty::showBoardPicture(const QByteArray& name, bool show) {
  if (!currentFrameGrabber) return;
  ZunBoardParam* clicked = currentFrameGrabber->findParamByName(name.constData());
  if (!clicked) return;
  // The lookup gives an empty optional for a parameter this board lacks, which keeps "missing"
  // apart from a value of 0.
  const BoardPictureRequest r =
      boardPictureRequest(currentFrameGrabber->kind(), static_cast<uint32_t>(clicked->id()), [](uint32_t id) {
        const ZunBoardParam* p = currentFrameGrabber->findParamById(static_cast<int>(id));
        return p ? std::optional<int>(p->value) : std::nullopt;
      });
  QWidget* shown = nullptr;
  if (r.window == BoardPictureRequest::kLegend) {
    legendDlg_->showLegend(r.kind, r.method, r.polarity1, r.polarity2);
    shown = legendDlg_;
  } else if (r.window == BoardPictureRequest::kTap) {
    tapDlg_->setTapGeometry(r.imageType, r.tapNumber, r.arrangement);
    shown = tapDlg_;
  }
  // Without the flag the dialog's content is renewed, but a closed window stays closed.
  if (shown && show) shown->show();
}

void QtCameraProperty::slot_update_tap_geometry() {
  // Taken now, so the choice written is the one made at this moment even if the dialog changes
  // while writes are pending.
  const int arrangement = tapDlg_->arrangement();
  propertyThread->whenBoardWritesDone(this, [this, arrangement] { setTapArrangement(arrangement); });
}

// Needs both tap parameters on the board; one without them is left alone without an error.
void QtCameraProperty::setTapArrangement(int arrangement) {
  if (!currentFrameGrabber || !currentFrameGrabber->findParamById(static_cast<int>(VRN_TAP_NUMBER)) ||
      !currentFrameGrabber->findParamById(static_cast<int>(VRN_TAP_ARRANGEMENT)))
    return;
  if (!currentFrameGrabber->setParamValue("Tap Arrangement", arrangement)) {
    emit signal_command_status(tr("Set Tap Arrangement Error"), 2);
    return;
  }
  ZunFeatureStruct record;
  boardParamToFeature(currentFrameGrabber->findParamById(static_cast<int>(VRN_TAP_ARRANGEMENT)), record);
  QVariant v;
  setFeatureStructVariant(v, record);
  // The change was made here and not by a write task, so the record is sent through the thread's
  // own signal and takes the usual update path to the editor.
  emit propertyThread->signal_update_boardProperty(v);
}

// Locks or frees board editors when grabbing starts or stops. It works in one pass over the
// "General" category, so the image type, data format and scan type have to come before the editors
// that depend on them.
void QtCameraProperty::updateBoardEditorsForGrab(bool grabbing) {
  if (g_openDeviceKind < 1 || g_openDeviceKind > 3 || !currentFrameGrabber) return;
  ZunBoardParam* lights = currentFrameGrabber->findParamById(static_cast<int>(VRN_MULTIPLE_LIGHT_COUNT));
  bool colour = false, eightBit = false, sixteenBit = false, linear = false;
  QtZunProperty* general = findCategory(boardCategories, QStringLiteral("General"));
  if (!general) return;
  for (QtZunProperty* e : general->children()) {
    const QString key = e->name(), text = e->value().toString();
    if (key == QLatin1String("Image Type")) {
      if (text == QLatin1String("RGB") || text == QLatin1String("BGR")) colour = true;
    } else if (key == QLatin1String("Data Format")) {
      if (text == QLatin1String("8-bit")) eightBit = true;
      if (text == QLatin1String("16-bit")) sixteenBit = true;
    } else if (key == QLatin1String("Scan Type")) {
      e->setEditable(!grabbing);
      linear = text == QLatin1String("Linear");
    } else if (key == QLatin1String("Working Mode")) {
      e->setEditable(!grabbing);
      // The working mode can be edited only while not grabbing and with a "Linear" scan type.
      if (!linear) e->setEditable(false);
    } else if (key == QLatin1String("Packed Transfer")) {
      e->setEditable(!grabbing);
      // On kind 3, packed transfer stays locked for 8-bit data or when the light count is not 1. A
      // board without the light parameter skips that second test.
      if (!grabbing && g_openDeviceKind == 3) {
        if (eightBit) e->setEditable(false);
        if (lights && lights->value != 1) e->setEditable(false);
      }
      // On kind 2 only 16-bit data locks packed transfer while idle.
      if (!grabbing && g_openDeviceKind == 2) e->setEditable(!sixteenBit);
    } else if (key == QLatin1String("JPEG Compress") && g_openDeviceKind == 2) {
      e->setEditable(!grabbing);
      // JPEG needs both conditions: "8-bit" with "RGB" can be edited, "16-bit" with "RGB" cannot.
      if (!grabbing) e->setEditable(eightBit && colour);
    }
  }
}
