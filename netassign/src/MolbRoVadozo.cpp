/*
 * Shows what the worker found and sends it the changes the user asks for. A refresh empties the
 * views and starts a list job; its end signal rebuilds the tree and marks each camera's address
 * status. Selecting a camera fills the table and proposes a free address, and saving copies the
 * editors into the worker's currentRecord before a job starts. A successful result is written back
 * to the tree and the statuses are computed again. Jobs go through startJob, whose count in
 * pendingJobs_ tells slot_thread_exit when the last one is over.
 */
#include "MolbRoVadozo.h"

#include "IpRules.h"
#include "KitScale.h"
#include "MolbIpAdder.h"
#include "NetassignDialogs.h"
#include "win32/process.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <cstring>

namespace {

// The address and status columns are hidden and serve as storage on the items; the address checks,
// the proposals and the force dialog read them back.
enum Column { kTextColumn = 0, kAddressColumn = 1, kStatusColumn = 2 };
// The platform's network-connections panel.
constexpr const char* kNetworkPanel = "control.exe";
constexpr const char* kNetworkPanelArgument = "netconnections";
// The adapter's subnet mask, kept on its host entry for the address check.
constexpr int kMaskRole = Qt::UserRole;

// What the force dialog tells the user about each camera status.
const char* const kStatusTexts[] = {
    "Current IP address available, whether to reset ?",
    "Camera IP and Host NIC IP in not subnet !",
    "Camera IP is the same as Host NIC IP !",
    "Multiple cameras have the same IP !",
};

// An address goes to the camera in its plain form ("010" is refused as an
// octet by the library's parser); other texts as they stand.
void copyField(char (&field)[32], const QString& text) {
  const auto address = netassign::parseAddress(text);
  const QByteArray latin = (address ? netassign::formatAddress(*address) : text).toLatin1();
  std::memset(field, 0, sizeof field);
  std::memcpy(field, latin.constData(), std::min<size_t>(latin.size(), sizeof field - 1));
}

QLabel* gridLabel(const char* name, const char* text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setFixedWidth(100);
  l->setMinimumHeight(20);
  l->setMaximumHeight(30);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

MolbIpAdder* gridEditor(const char* name, QWidget* parent) {
  auto* e = new MolbIpAdder(parent);
  e->setObjectName(name);
  e->setFixedSize(120, 25);
  return e;
}

void warn(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::warning(parent, title, text, QMessageBox::Yes);
}

}  // namespace

MolbRoVadozo::MolbRoVadozo(QWidget* parent)
    : QWidget(parent), random_(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())) {
  suggestion_ = true;
  setupForm();
  // Hidden buttons remain in the exclusive group, and slot_save_device still acts on them if one
  // is checked.
  dhcp_->hide();
  force_->hide();
  tree_->setColumnCount(3);
  tree_->setColumnHidden(kAddressColumn, true);
  tree_->setColumnHidden(kStatusColumn, true);
  // setEnabled is not virtual, so the cast decides that QWidget's own version runs. Mask and
  // gateway stay disabled because they follow from the adapter and the address.
  static_cast<QWidget*>(mask_)->setEnabled(false);
  static_cast<QWidget*>(gateway_)->setEnabled(false);

  worker_ = new IpContorlThread;
  // Connected before the first job starts, so that its end signal cannot be missed.
  connect(worker_, &IpContorlThread::signal_thread_exit, this, &MolbRoVadozo::slot_thread_exit);
  connect(worker_, &IpContorlThread::signal_set_ip_success, this, &MolbRoVadozo::slot_set_ip_success);

  overlay_ = new QLabel(this);
  overlay_->setObjectName("label_loading");
  overlay_->setAlignment(Qt::AlignCenter);
  auto* movie = new QMovie(":/Image/Load", QByteArray(), overlay_);
  overlay_->setMovie(movie);
  movie->start();
  overlay_->hide();

  // Needs the worker and the overlay, so it comes after both have been created.
  slot_refresh_device();
  address_->setText("192.168.1.10");
  mask_->setText("255.255.255.0");
  gateway_->setText("192.168.1.1");
  table_->setColumnCount(2);

  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &MolbRoVadozo::slot_itemSelectionChanged);
  connect(refresh_, &QPushButton::clicked, this, &MolbRoVadozo::slot_refresh_device);
  connect(save_, &QPushButton::clicked, this, &MolbRoVadozo::slot_save_device);
  for (QRadioButton* choice : {static_, dhcp_, force_})
    connect(choice, &QRadioButton::clicked, this, &MolbRoVadozo::slot_radio_clicked);
  connect(link_, &QLabel::linkActivated, this, &MolbRoVadozo::slot_config_network_adapter);
  // Where this machine has no network settings to open, the link stays disabled.
  link_->setEnabled(win32::SystemCommandAvailable(kNetworkPanel, {kNetworkPanelArgument}));
  // The signal has two forms: the one with an octet number checks that octet and then updates the
  // gateway, the one without only updates the gateway.
  connect(address_, qOverload<int>(&MolbIpAdder::signal_editingFinished), this,
          qOverload<int>(&MolbRoVadozo::slot_editingFinished));
  connect(address_, qOverload<>(&MolbIpAdder::signal_editingFinished), this,
          qOverload<>(&MolbRoVadozo::slot_editingFinished));
  // Without tracking, widgets get mouse moves only while a button is held. The setting is not
  // inherited, so every child needs it as well.
  setMouseTracking(true);
  for (QWidget* w : findChildren<QWidget*>()) w->setMouseTracking(true);
  // Comes last because it works on the finished widget tree, overlay included.
  scaleWidgetTree(this);
}

MolbRoVadozo::~MolbRoVadozo() {
  // The worker has no parent, so the page owns it. It must have finished before it is deleted, or
  // a job would go on using a destroyed object.
  worker_->wait();
  delete worker_;
}

void MolbRoVadozo::setupForm() {
  setObjectName("MolbRoVadozo");
  resize(667, 481);
  auto* outer = new QHBoxLayout(this);
  outer->setObjectName("horizontalLayout_3");
  outer->setSpacing(10);
  outer->setContentsMargins(4, 4, 4, 4);

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setObjectName("splitter");
  tree_ = new QTreeWidget(splitter_);
  tree_->setObjectName("treeWidget_list");
  tree_->setHeaderHidden(true);
  table_ = new QTableWidget(splitter_);
  table_->setObjectName("tableWidget_describe");
  table_->setColumnCount(2);
  table_->setHorizontalHeaderLabels({"Name", "Description"});
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setDefaultSectionSize(150);
  table_->horizontalHeader()->setMinimumSectionSize(30);
  table_->horizontalHeader()->setStretchLastSection(true);
  outer->addWidget(splitter_);

  config_ = new QWidget(this);
  config_->setObjectName("widget_config");
  // With this width fixed, the splitter beside it takes up all changes of the window's width.
  config_->setFixedWidth(230);
  auto* column = new QVBoxLayout(config_);
  column->setObjectName("verticalLayout");
  column->setSpacing(20);
  column->setContentsMargins(0, 20, 0, 0);

  auto* refreshRow = new QHBoxLayout;
  refresh_ = new QPushButton("Refresh", config_);
  refresh_->setObjectName("pushButton_refresh");
  refresh_->setFixedWidth(150);
  refreshRow->addStretch();
  refreshRow->addWidget(refresh_);
  refreshRow->addStretch();
  column->addLayout(refreshRow);

  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  // Every mode button goes through this helper, so checking one in the exclusive group unchecks
  // the others.
  auto choice = [&](const char* name, const char* text) {
    auto* b = new QRadioButton(text, config_);
    b->setObjectName(name);
    group->addButton(b);
    return b;
  };
  static_ = choice("radioButton_staticIP", "Static IP");
  static_->setChecked(true);
  column->addWidget(static_);

  auto* grid = new QGridLayout;
  grid->setObjectName("gridLayout");
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->setVerticalSpacing(20);
  grid->setHorizontalSpacing(0);
  address_ = gridEditor("widget_ipAdder", config_);
  mask_ = gridEditor("widget_subnetMask", config_);
  gateway_ = gridEditor("widget_gateWay", config_);
  grid->addWidget(gridLabel("label", "Ip Adder:", config_), 0, 0);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(gridLabel("label_2", "Subnet Mask:", config_), 1, 0);
  grid->addWidget(mask_, 1, 1);
  grid->addWidget(gridLabel("label_3", "Gate Way:", config_), 2, 0);
  grid->addWidget(gateway_, 2, 1);
  column->addLayout(grid);

  dhcp_ = choice("radioButton_dhcp", "DHCP");
  force_ = choice("radioButton_lla", "Force IP");
  column->addWidget(dhcp_);
  column->addWidget(force_);

  auto* saveRow = new QHBoxLayout;
  saveRow->setContentsMargins(0, 0, 20, 0);
  save_ = new QPushButton("Save", config_);
  save_->setObjectName("pushButton_save");
  save_->setFixedWidth(100);
  saveRow->addStretch();
  saveRow->addWidget(save_);
  column->addLayout(saveRow);

  auto* spare = new QLabel(config_);
  spare->setObjectName("label_4");
  column->addWidget(spare);
  link_ = new QLabel("<a href>Configure network adapter</a>", config_);
  link_->setObjectName("label_network_adapter");
  link_->setTextFormat(Qt::RichText);
  column->addWidget(link_);
  column->addStretch();
  outer->addWidget(config_);
}

void MolbRoVadozo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The overlay belongs to no layout, so its size has to follow the page by hand.
  overlay_->setGeometry(rect());
}

void MolbRoVadozo::slot_refresh_device() {
  overlay_->show();
  overlay_->raise();
  // Clearing the tree can report a selection change, and slot_itemSelectionChanged may then fill
  // the table and enable the controls. Both are therefore reset after it.
  tree_->clear();
  table_->clearContents();
  table_->setRowCount(0);
  enableControls(false);
  // The keys point to tree items that clear() has just deleted, so the map must not outlive them.
  items_.clear();
  startJob(IpContorlThread::kList);
}

void MolbRoVadozo::startJob(int type) {
  // Counted before the start, so that the end of this job always finds itself in the count.
  ++pendingJobs_;
  worker_->startJob(type);
}

// After two quick refreshes the count is 2: the first end lowers it to 1 and returns, the second
// lowers it to 0, rebuilds the tree and hides the overlay.
void MolbRoVadozo::slot_thread_exit() {
  // Only the end of the last job started: until then the worker may be
  // filling its list again.
  if (pendingJobs_ > 0 && --pendingJobs_ > 0) return;
  // Jobs that change a camera leave the tree as it is; slot_set_ip_success updates the one item
  // concerned.
  if (worker_->jobType() == IpContorlThread::kList) rebuildTree();
  overlay_->hide();
}

void MolbRoVadozo::rebuildTree() {
  for (const IpDeviceRecord* r : worker_->deviceList) {
    const QString host = hostText(*r);
    auto* camera = new QTreeWidgetItem;
    camera->setText(kTextColumn, cameraText(*r));
    camera->setIcon(kTextColumn, QIcon(":/Image/LogoIP"));
    camera->setText(kAddressColumn, QString::fromLatin1(r->gige.ip));
    // Links the item to its record by index rather than by pointer, so later lookups search the
    // worker's list for that index.
    items_.insert(camera, r->index);
    QTreeWidgetItem* hostItem = nullptr;
    // Cameras of one adapter share a top-level entry. The first entry whose text contains the
    // adapter's text is taken, and a new one is made only when none matches.
    for (int i = 0; i < tree_->topLevelItemCount() && !hostItem; ++i)
      if (tree_->topLevelItem(i)->text(kTextColumn).contains(host)) hostItem = tree_->topLevelItem(i);
    if (!hostItem) {
      hostItem = new QTreeWidgetItem;
      hostItem->setText(kTextColumn, host);
      hostItem->setIcon(kTextColumn, QIcon(":/Image/Host"));
      hostItem->setText(kAddressColumn, QString::fromLatin1(r->gige.hostIp));
      hostItem->setData(kTextColumn, kMaskRole, QString::fromLatin1(r->gige.hostMask));
      tree_->addTopLevelItem(hostItem);
    }
    hostItem->addChild(camera);
  }
  checkAddresses();
  tree_->expandAll();
}

// Whether each camera's address is usable under its adapter; conflicts are
// marked with the warning icon, other subnets in red.
void MolbRoVadozo::checkAddresses() {
  // Resets every camera before any is judged. The second pass puts warning icons on later siblings
  // too, and a reset inside that pass would wipe them out again.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* host = tree_->topLevelItem(i);
    for (int j = 0; j < host->childCount(); ++j) {
      host->child(j)->setIcon(kTextColumn, QIcon(":/Image/LogoIP"));
      host->child(j)->setText(kStatusColumn, QString::number(netassign::kStatusUsable));
    }
  }
  const QIcon warnIcon(":/Image/Warn");
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* host = tree_->topLevelItem(i);
    const QString h = host->text(kAddressColumn), mask = host->data(kTextColumn, kMaskRole).toString();
    for (int j = 0; j < host->childCount(); ++j) {
      QTreeWidgetItem* camera = host->child(j);
      const QString c = camera->text(kAddressColumn);
      const int status = netassign::addressStatus(c, h, mask);
      camera->setForeground(kTextColumn, status == netassign::kStatusOtherSubnet ? QColor(255, 0, 0) : QColor(Qt::black));
      if (status != netassign::kStatusUsable) {
        if (status == netassign::kStatusHostAddress) camera->setIcon(kTextColumn, warnIcon);
        camera->setText(kStatusColumn, QString::number(status));
        // Only cameras with a usable address go on to the duplicate test; the others keep the
        // status just written.
        continue;
      }
      for (int k = j + 1; k < host->childCount(); ++k) {
        if (host->child(k)->text(kAddressColumn) != c) continue;
        camera->setIcon(kTextColumn, warnIcon);
        host->child(k)->setIcon(kTextColumn, warnIcon);
        camera->setText(kStatusColumn, QString::number(netassign::kStatusDuplicate));
        break;
      }
    }
  }
}

// Adapter entries and null are not in the map and give 0.
int MolbRoVadozo::deviceIndexOf(QTreeWidgetItem* item) const { return items_.value(item, 0); }

void MolbRoVadozo::setRows(const QList<QPair<QString, QString>>& rows) {
  table_->clearContents();
  // The rows must exist before setItem, which needs a valid row. The table owns the items and
  // deletes the old ones in clearContents.
  table_->setRowCount(rows.size());
  for (int i = 0; i < rows.size(); ++i) {
    table_->setItem(i, 0, new QTableWidgetItem(rows[i].first));
    table_->setItem(i, 1, new QTableWidgetItem(rows[i].second));
  }
}

// An item with a parent is a camera, one without is an adapter. Only a camera enables the editors,
// and suggestion_ suppresses the proposal for a single call, since it is set back at the end.
void MolbRoVadozo::slot_itemSelectionChanged() {
  QTreeWidgetItem* current = tree_->currentItem();
  if (!current) {
    table_->clearContents();
    table_->setRowCount(0);
  } else if (current->parent()) {
    fillCameraTable(current);
    if (suggestion_) propose(current);
    enableControls(true);
  } else {
    fillHostTable(current);
    enableControls(false);
  }
  suggestion_ = true;
}

void MolbRoVadozo::fillCameraTable(QTreeWidgetItem* camera) {
  // Finds the record by index; when none matches, the table keeps its rows.
  const int index = deviceIndexOf(camera);
  for (const IpDeviceRecord* r : worker_->deviceList) {
    if (r->index != index) continue;
    auto t = [](const char* text) { return QString::fromLatin1(text); };
    setRows({{"Manufacturer", t(r->info.manufacturer)},
             {"User Defined Name", t(r->info.userName)},
             {"Model Name", t(r->info.model)},
             {"Serial Number", t(r->info.serial)},
             {"IP Address", t(r->gige.ip)},
             {"Subnet Mask", t(r->gige.mask)},
             {"Gate Way", t(r->gige.gateway)},
             {"MAC Address", t(r->gige.mac)}});
    return;
  }
}

void MolbRoVadozo::fillHostTable(QTreeWidgetItem* host) {
  // Each camera record also carries the data of its adapter, so the first camera found under this
  // adapter supplies all the rows.
  for (const IpDeviceRecord* r : worker_->deviceList) {
    if (!host->text(kTextColumn).contains(hostText(*r))) continue;
    auto t = [](const char* text) { return QString::fromLatin1(text); };
    setRows({{"Show Name", hostText(*r)},
             {"IP Address", t(r->gige.hostIp)},
             {"Subnet Mask", t(r->gige.hostMask)},
             {"Gate Way", t(r->gige.hostGateway)},
             {"MAC Address", t(r->gige.hostMac)}});
    return;
  }
}

QString MolbRoVadozo::freeAddressFor(const IpDeviceRecord& record, QTreeWidgetItem* host) {
  QStringList taken;
  // The list includes the selected camera's own address, so a proposal normally differs from it.
  // Without a host entry the list stays empty and only the adapter's address is avoided.
  for (int i = 0; host && i < host->childCount(); ++i) taken << host->child(i)->text(kAddressColumn);
  return netassign::freeAddress(QString::fromLatin1(record.gige.hostIp), QString::fromLatin1(record.gige.hostMask),
                                taken, [this](uint32_t lo, uint32_t hi) {
                                  // Both ends are included, as pick requires. freeAddress has
                                  // already ruled out lo above hi, which the distribution does not
                                  // accept.
                                  return std::uniform_int_distribution<uint32_t>(lo, hi)(random_);
                                });
}

void MolbRoVadozo::propose(QTreeWidgetItem* camera) {
  QTreeWidgetItem* host = camera->parent();
  for (const IpDeviceRecord* r : worker_->deviceList) {
    if (!host->text(kTextColumn).contains(hostText(*r))) continue;
    address_->setText(freeAddressFor(*r, host));
    mask_->setText(QString::fromLatin1(r->gige.hostMask));
    // Derives the gateway from the address set above, so it has to come after it.
    slot_editingFinished();
    return;
  }
}

void MolbRoVadozo::enableControls(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(static_), static_cast<QWidget*>(dhcp_), static_cast<QWidget*>(force_),
                     static_cast<QWidget*>(address_), static_cast<QWidget*>(save_)})
    w->setEnabled(on);
  // Has to follow the loop, which would otherwise switch the address editor on again. In force
  // mode the address comes from the dialog instead.
  if (force_->isChecked()) static_cast<QWidget*>(address_)->setEnabled(false);
}

void MolbRoVadozo::slot_radio_clicked() {
  static_cast<QWidget*>(address_)->setEnabled(!force_->isChecked());
}

void MolbRoVadozo::slot_save_device() {
  const int index = deviceIndexOf(tree_->currentItem());
  const IpDeviceRecord* record = nullptr;
  for (const IpDeviceRecord* r : worker_->deviceList)
    if (r->index == index) record = r;
  // With no matching record nothing is copied, no overlay appears and no job starts.
  if (!record) return;
  IpDeviceRecord& current = worker_->currentRecord;
  // Copies the whole record first, so that names and adapter data stay with it and only the three
  // edited address fields differ.
  current = *record;
  copyField(current.gige.ip, address_->text());
  copyField(current.gige.mask, mask_->text());
  copyField(current.gige.gateway, gateway_->text());
  // Shown before the job starts; slot_thread_exit hides it, or forceDialogFlow when the user
  // cancels.
  overlay_->show();
  overlay_->raise();
  if (static_->isChecked()) {
    startJob(IpContorlThread::kSetPersistent);
  } else if (dhcp_->isChecked()) {
    startJob(IpContorlThread::kNothing);
  } else if (force_->isChecked()) {
    forceDialogFlow(index);
  }
}

void MolbRoVadozo::forceDialogFlow(int index) {
  QTreeWidgetItem* current = tree_->currentItem();
  const QString proposal = freeAddressFor(worker_->findRecord(index), current ? current->parent() : nullptr);
  bool known = false;
  // An empty or non-numeric status text leaves known false, and the dialog then opens without a
  // message or proposal.
  const int status = current ? current->text(kStatusColumn).toInt(&known) : -1;
  ZunForceIpDlg dialog;
  // The status is used as an index, so kStatusTexts must keep the order of the CameraStatus codes;
  // the range test keeps it within the four texts.
  if (known && status >= 0 && status <= 3) dialog.setInfo(kStatusTexts[status], proposal);
  if (dialog.exec() != QDialog::Accepted) {
    // No job has been started on this path, so no end signal would come to hide the overlay.
    overlay_->hide();
    return;
  }
  const QString address = dialog.address();
  copyField(worker_->currentRecord.gige.ip, address);
  copyField(worker_->currentRecord.gige.gateway, netassign::derivedGateway(address));
  startJob(IpContorlThread::kForce);
}

void MolbRoVadozo::slot_editingFinished(int octet) {
  const int v = address_->octet(octet);
  // Octets count from 0, and the two middle ones are not checked. A first octet of 127 is set to 1
  // before the modal warning opens, while the message still names 127 because v was read earlier.
  if (octet == 0 && !netassign::firstOctetValid(v)) {
    address_->setOctet(0, 1);
    warn(nullptr, "Waring", netassign::firstOctetMessage(v));
  } else if (octet == 3 && !netassign::lastOctetValid(v)) {
    address_->setOctet(3, 1);
    warn(nullptr, "Waring", netassign::lastOctetMessage(v));
  }
  // The gateway only shows what the address gives: an octet corrected here,
  // or typed again after a correction, would otherwise leave it stale.
  slot_editingFinished();
}

void MolbRoVadozo::slot_editingFinished() { gateway_->setText(netassign::derivedGateway(address_->text())); }

void MolbRoVadozo::slot_set_ip_success(bool ok, QString strInfo) {
  // After a failure the tree keeps the old address, since the item is updated only below.
  if (!ok) {
    QMessageBox::warning(this, "Error", strInfo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return;
  }
  if (QTreeWidgetItem* current = tree_->currentItem()) {
    current->setText(kTextColumn, cameraText(worker_->currentRecord));
    current->setText(kAddressColumn, QString::fromLatin1(worker_->currentRecord.gige.ip));
  }
  // Keeps the address just stored in the editor: the call below refreshes the table but makes no
  // new proposal.
  suggestion_ = false;
  slot_itemSelectionChanged();
  // The new address can create or resolve a conflict with a sibling, so all cameras are judged
  // again, not just this one.
  checkAddresses();
}

void MolbRoVadozo::slot_config_network_adapter(const QString&) {
  // Runs the same command whose availability decided in the constructor whether the link is
  // enabled.
  win32::RunSystemCommand(kNetworkPanel, {kNetworkPanelArgument}, false);
}

void MolbRoVadozo::slot_devicelist_itemPressed(QTreeWidgetItem* item, int) {
  const bool otherSubnet = item && item->text(kStatusColumn).toInt() == netassign::kStatusOtherSubnet;
  tree_->setStyleSheet(otherSubnet ? "QTreeWidget::item:selected{color:#FF0000;} "
                                   : "QTreeWidget::item:selected{color:#000000;} ");
}
