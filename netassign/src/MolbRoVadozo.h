// The whole working area of Netassign: the host adapters with their GigE
// Vision cameras as a tree, the properties of the selected entry, and the
// editors of the address to store in the selected camera. Library calls run
// on the worker; the page starts jobs and shows a loading overlay meanwhile.
#pragma once

#include <QHash>
#include <QWidget>

#include <random>

#include "IpContorlThread.h"

class MolbIpAdder;
class QLabel;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class MolbRoVadozo : public QWidget {
  Q_OBJECT
 public:
  explicit MolbRoVadozo(QWidget* parent = nullptr);
  ~MolbRoVadozo() override;

  IpContorlThread* worker() const { return worker_; }
  void waitForWorker() { worker_->wait(); }

  QTreeWidget* deviceTree() const { return tree_; }
  QTableWidget* propertyTable() const { return table_; }
  MolbIpAdder* addressEditor() const { return address_; }
  MolbIpAdder* maskEditor() const { return mask_; }
  MolbIpAdder* gatewayEditor() const { return gateway_; }
  QRadioButton* staticChoice() const { return static_; }
  QRadioButton* dhcpChoice() const { return dhcp_; }
  QRadioButton* forceChoice() const { return force_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPushButton* saveButton() const { return save_; }
  QLabel* loadingOverlay() const { return overlay_; }
  QLabel* adapterLink() const { return link_; }

 public slots:
  void slot_devicelist_itemPressed(QTreeWidgetItem* item, int colomn);
  void slot_refresh_device();
  void slot_save_device();
  void slot_thread_exit();
  void slot_itemSelectionChanged();
  void slot_set_ip_success(bool ok, QString strInfo);
  void slot_radio_clicked();
  void slot_config_network_adapter(const QString& strLink);
  void slot_editingFinished(int octet);
  void slot_editingFinished();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupForm();
  void rebuildTree();
  void checkAddresses();
  void fillCameraTable(QTreeWidgetItem* camera);
  void fillHostTable(QTreeWidgetItem* host);
  void propose(QTreeWidgetItem* camera);
  void enableControls(bool on);
  int deviceIndexOf(QTreeWidgetItem* item) const;
  QString freeAddressFor(const IpDeviceRecord& record, QTreeWidgetItem* host);
  void forceDialogFlow(int index);
  void setRows(const QList<QPair<QString, QString>>& rows);
  void startJob(int type);

  bool suggestion_ = true;
  QTreeWidget* tree_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTableWidget* table_ = nullptr;
  QWidget* config_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QRadioButton* static_ = nullptr;
  QRadioButton* dhcp_ = nullptr;
  QRadioButton* force_ = nullptr;
  MolbIpAdder* address_ = nullptr;
  MolbIpAdder* mask_ = nullptr;
  MolbIpAdder* gateway_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* link_ = nullptr;
  IpContorlThread* worker_ = nullptr;
  QLabel* overlay_ = nullptr;
  QHash<QTreeWidgetItem*, int> items_;
  // Jobs started whose end the page has not yet seen: a job's end signal can
  // arrive after the next job has started (two refreshes in a row).
  int pendingJobs_ = 0;
  std::mt19937 random_;
};
