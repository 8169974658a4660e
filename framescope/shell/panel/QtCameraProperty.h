// The dockable camera panel: the device list (frame grabbers, network
// interfaces and the cameras behind them), the board parameter and camera
// feature trees, and the two worker threads that scan, open, read, write and
// poll. Everything here runs on the GUI thread; the workers report through
// queued signals.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <atomic>

#include <vornc/vornc.h>

#include "QtZunProperty.h"

class ImageFormatSync;
class PollingThread;
class PropertyThread;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QZunTreePropertyBrowser;
struct ZunFeatureStruct;
class ZunIntergrationStobeDlg;
class ZunTapArrangementDlg;

// The part of an address text before its last number, "192.168.1." for
// 192.168.1.7; empty when the text is not four dotted parts.
QString subnetPrefix(const QString& address);


class QtCameraProperty : public QWidget {
  Q_OBJECT
 public:
  // The maintenance tools rest the feature polling while they talk to the
  // camera: pausePolling says whether it was running.
  bool pausePolling();
  void resumePolling();

  explicit QtCameraProperty(QWidget* parent = nullptr);
  ~QtCameraProperty() override;

  void retranslate();
  void setSoftwareLevel(int level);
  void checkCameraAddresses();
  QStringList suggestCameraAddress(QTreeWidgetItem* cameraRow);
  void applyCameraFilter();
  void applyBoardFilter();
  void updateBoardEditorsForGrab(bool grabbing);
  QSize sizeHint() const override { return {550, 900}; }

  // The form's widgets, for the main window and the tests.
  QTreeWidget* deviceList() const { return deviceList_; }
  QTabWidget* tabs() const { return tabs_; }
  QComboBox* userLevelCombo() const { return userLevelCombo_; }
  QComboBox* featureTypeCombo() const { return featureTypeCombo_; }
  QZunTreePropertyBrowser* cameraTree() const { return cameraBrowser; }
  QZunTreePropertyBrowser* boardTree() const { return boardBrowser; }
  QLabel* busyOverlay() const { return busyLabel; }
  PropertyThread* worker() const { return propertyThread; }
  QAction* openDeviceAction() const { return openAction; }
  QAction* closeDeviceAction() const { return closeAction; }
  // The camera editor of a feature, or null.
  QtZunProperty* cameraEditor(const QString& name) const;
  QtZunProperty* boardEditor(const QString& name) const;
  // The picture windows of the board rows' buttons.
  ZunIntergrationStobeDlg* legendWindow() const { return legendDlg_; }
  ZunTapArrangementDlg* tapWindow() const { return tapDlg_; }

 signals:
  void signal_Bayer_Mode();
  void signal_update_pcieLineState();
  void signal_close_device();
  void signal_remove_device();
  void signal_command_status(QString text, int level);
  void signal_update_camera_status();
  void signal_update_open_status();
  void signal_property_feature(QList<QPair<QString, QString>> pairs);
  void signal_update_feature_value_changed(QString name);
  void signal_update_date_prasing(int kind, bool flag);
  void signal_Image_Switch_sizeAndType();
  void signal_crc_check_happen();

 public slots:
  void slot_tabWidget_currentChanged(int index);
  void slot_devicelist_itemPressed(QTreeWidgetItem* item, int column);
  void slot_value_changed(QtZunProperty* property);
  void slot_item_clicked(QtZunProperty* property);
  void slot_item_enter(QtZunProperty* property);
  void slot_open_action();
  void slot_close_action();
  void slot_update_feature_property(QString name);
  void slot_update_feature_value_changed(QString name);
  void slot_feature_type_currentIndexChanged(int index);
  void slot_user_level_currentIndexChanged(int index);
  void slot_update_all_features();
  void slot_thread_exit();
  void slot_detect_cameralist();
  void slot_load_all_property();
  void DetermineCxpLineIsEqual();
  void slot_load_devProperty(QVariant record);
  void slot_update_devProperty(QVariant record);
  void slot_update_devPropertyEnable(QVariant record);
  void slot_load_all_devProperty();
  void slot_close_all_device() {}
  void slot_set_devProperty(bool ok, const QString& name);
  void slot_detect_buttonclicked();
  void slot_remove_device();
  bool ForceToIpAddress(QTreeWidgetItem* cameraRow);
  void slot_update_date_prasing(int kind, bool flag);
  void slot_update_index(int kind);
  void slot_board_value_changed(QtZunProperty* property);
  void slot_board_item_clicked(QtZunProperty* property);
  void slot_board_item_enter(QtZunProperty* property);
  void slot_board_item_buttonClicked(QtZunProperty* property);
  void slot_load_Zunfg_property(QVariant record);
  void slot_update_Zunfg_property(QVariant record);
  void slot_load_all_Zunfg_property();
  void slot_set_Zunfg_property(bool ok, const QString& name);
  // The tap window's choice to the board's "Tap Arrangement".
  void slot_update_tap_geometry();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void slot_regesiter_List(QStringList events);
  void slot_devicelist_doubleClicked(const QModelIndex& index);

 private:
  void setupUi();
  void retranslateUi();
  void showBusy();
  void syncBoardImageFormat(QtZunProperty* editor);
  // The picture window of the board parameter named `name` (display name, Latin-1).
  void showBoardPicture(const QByteArray& name, bool show);
  void setTapArrangement(int arrangement);
  // Fills a new or updated editor from a record; `load` also sets the visibility.
  void fillEditor(QZunTreePropertyBrowser* tree, QtZunProperty* e, const ZunFeatureStruct& r, bool load, bool board);
  QtZunProperty* findCategory(const QList<QtZunProperty*>& list, const QString& key) const;
  QtZunProperty* findChild(QtZunProperty* category, const QString& key) const;
  QTreeWidgetItem* entryRow(int entryIndex) const;
  QTreeWidgetItem* cameraRow(int cameraIndex) const;
  static void onDeviceRemoved(void* context, ZUN_EVENT_INFO info);
  static void onFeatureValueChanged(void* context, ZUN_EVENT_INFO info);
  static void onFrameTriggerIgnored(void* context, ZUN_EVENT_INFO info);
  QString describeTip(const ZunDescription& pairs) const;

  QTreeWidget* deviceList_ = nullptr;
  QComboBox* userLevelCombo_ = nullptr;
  QComboBox* featureTypeCombo_ = nullptr;
  QPushButton* detectButton_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* boardPane_ = nullptr;
  QWidget* cameraPane_ = nullptr;
  QLabel* userLevelLabel_ = nullptr;
  QLabel* featureTypeLabel_ = nullptr;
  QSplitter* splitter_ = nullptr;

  QZunTreePropertyBrowser* cameraBrowser = nullptr;
  QZunTreePropertyBrowser* boardBrowser = nullptr;
  PropertyThread* propertyThread = nullptr;
  PollingThread* pollingThread = nullptr;
  ImageFormatSync* formatSync = nullptr;
  QtZunProperty* lastCameraEditor = nullptr;
  QLabel* busyLabel = nullptr;
  QList<QtZunProperty*> cameraCategories;
  int userLevel = 1;
  int cameraFeatureType = 0;
  int boardFeatureType = 0;
  std::atomic<bool> sizeChangeRequested{false};
  QHash<QTreeWidgetItem*, int> cameraItemIndex;
  QHash<QTreeWidgetItem*, int> entryItemIndex;
  QMenu* contextMenu = nullptr;
  QAction* openAction = nullptr;
  QAction* closeAction = nullptr;
  QStringList registeredEvents;
  QtZunProperty* lastBoardEditor = nullptr;
  QList<QtZunProperty*> boardCategories;
  ZunIntergrationStobeDlg* legendDlg_ = nullptr;
  ZunTapArrangementDlg* tapDlg_ = nullptr;
  bool showPictureOnButton_ = true;  // cleared while an open window follows a new value
  // The editor whose description the feature table shows (refreshed when
  // the program sets its value), or null.
  QtZunProperty* describedEditor_ = nullptr;
  // Set by a close until the results that the stopped load had queued are
  // delivered: they belong to the closed device and are dropped.
  bool staleLoads_ = false;
  // Writes of each board row (by key) sent and not yet answered: while a
  // newer one is queued, what an older one reports is not shown.
  QHash<QString, int> unansweredBoardWrites_;
  bool acceptsLoads() const;
  void describe(QtZunProperty* e, bool board);
  // The board model's raw value into a row's value text, read only while no
  // board write may be changing the model (else the last one read stays).
  void readBoardRawValue(QtZunProperty* e);
};
