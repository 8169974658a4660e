// The "Pre-Processing" window of the camera's correction tables: the lookup
// table as a curve, the defect-pixel list and the flat-field table, read
// from and written to the open camera on the table transfer thread, edited
// here and exchanged with CSV point files.
#pragma once

#include <QModelIndex>
#include <QPoint>

#include "LutTables.h"
#include "QBaseWidget.h"

class LutThread;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class ZunCurveWidget;
class ZunProgressDlg;

class ZunLutDialog : public QBaseWidget {
  Q_OBJECT
 public:
  explicit ZunLutDialog(QWidget* parent = nullptr);
  ~ZunLutDialog() override;

  void updateLutControls();
  void retranslate();
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  ZunProgressDlg* progressDialog() const { return progressDialog_; }
  LutTables& tables() { return tables_; }
  LutThread* thread() const { return thread_; }
  ZunCurveWidget* curve() const { return curve_; }

  // The file halves of "Export to File" and "Import from File", by the
  // current tab; false after the failure message.
  bool exportTo(QString fileName);
  bool importFrom(const QString& fileName);

 signals:
  void signal_close_widget();
  void signal_update_date_prasing(int nType, bool bTrue);
  void signal_update_index(int nType);
  void signal_update_feature_property(QString strPro);

 private slots:
  void slot_switchUIStatus();
  void slot_tabwidget_currentChanged(int index);
  void slot_messagebox(QString text);
  void slot_calc_clicked();
  void slot_import_clicked();
  void slot_export_clicked();
  void slot_read_clicked();
  void slot_write_clicked();
  void slot_save_clicked();
  void slot_removeall_clicked();
  void slot_add_clicked();
  void slot_remove_clicked();
  void slot_progress_cancel_clicked();
  void slot_lut_enable_clicked();
  void slot_select_lut(int index);
  void slot_read_thread_exit(bool bRead);
  void slot_write_thread_exit(bool bRead);
  void slot_progress_range(int nRange);
  void slot_progress_value(int nValue);
  void slot_read_write_success(bool bRead, bool bSuccess, QPoint point);
  void slot_badpixel_clicked(QModelIndex index);
  void slot_ffc_clicked(QModelIndex index);
  void slot_badpixel_sortByColumn(int column);
  void slot_ffc_sortByColumn(int column);

 public slots:
  void slot_update_date_prasing(int nType, bool bTrue);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int tab() const;
  // Refuses with "Please open the device!" when no camera is open.
  bool deviceOpen();
  // Both axes 0 .. n, the coordinate system redrawn.
  void setCurveRange(int n);
  void showLut();
  void resetModel(ZunDataStatusModel& model);
  // Busy, the request fields of the current tab and `points`.
  void prepareRun(std::vector<QPoint> points);
  void runSingleWrite();
  void sortByColumn(QTableView* view, ZunDataStatusModel& model, int column);
  // One of the three "Enable" boxes from its feature; unchanged on failure.
  void readEnable(QCheckBox* box, const char* name, const char* fallback = nullptr);

  LutTables tables_;
  LutThread* thread_;
  ZunProgressDlg* progressDialog_ = nullptr;
  bool busy_ = false;

  QTabWidget* tabs_;
  ZunCurveWidget* curve_;
  QTableView* defectView_;
  QTableView* ffcView_;
  QPushButton* import_;
  QPushButton* export_;
  QPushButton* read_;
  QPushButton* write_;
  QPushButton* save_;
  QPushButton* removeAll_;
  QCheckBox* lutEnable_;
  QCheckBox* defectEnable_;
  QCheckBox* ffcEnable_;
  QLabel* selectLabel_;
  QComboBox* selectLut_;
  QDoubleSpinBox* gamma_;
  QPushButton* calc_;
  QLabel* columnLabel_;
  QSpinBox* column_;
  QLabel* rowLabel_;
  QSpinBox* row_;
  QPushButton* add_;
  QPushButton* remove_;
};
