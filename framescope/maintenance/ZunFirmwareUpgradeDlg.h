// "Firmware Upgrade": the firmware type and file, their checks, the update
// worker's progress and messages, and no closing in the middle of an update.
#pragma once

#include <QBaseDialog.h>

#include <functional>

class QComboBox;
class ZunFileSelectLine;
class QProgressBar;
class QPushButton;
class FirmwareThread;

class ZunFirmwareUpgradeDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunFirmwareUpgradeDlg(QWidget* parent = nullptr, bool debugMode = false);
  ~ZunFirmwareUpgradeDlg() override;
  FirmwareThread* worker() const { return worker_; }
  // The file filter of the type shown, by the viewer's debug mode.
  QString fileFilter() const;

 public slots:
  void slot_pushButton_selectFile();
  void slot_pushButton_upgrade();
  void slot_update_progress(QString strInfor, int nValue, bool bShow);
  void slot_command_status(QString text, int nStatus);
  void slot_exit_thread(bool ok);
  void slot_fireware_upgrading();

 signals:
  // A successful update that asks for a new device scan (the camera panel's).
  void signal_rescan_devices();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setControlsEnabled(bool on);
  bool debugMode_;
  QComboBox* comboBox_type_;
  ZunFileSelectLine* lineEdit_fileName_;
  QProgressBar* progressBar_;
  QPushButton* pushButton_upgrade_;
  FirmwareThread* worker_;
};

// The main window's firmware command: runs the dialog modally; `rescan` is
// called after an update that asks for a new device scan.
int runFirmwareUpgrade(QWidget* parent, bool debugMode, const std::function<void()>& rescan);
