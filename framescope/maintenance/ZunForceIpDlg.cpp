/*
 * Asks which address to force onto a camera and hands back the one the user settled on.
 * askForcedIp fills the dialog with setInfo, runs it modally and copies the address out after
 * acceptance. In between, the Ok slot reads the four octets, has refusal judge them against the
 * host's address and accepts when there is no objection. setInfo must run before exec, because it
 * stores the host address that the check compares with.
 */
#include "ZunForceIpDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "MolbIpAdder.h"
#include "ToolLog.h"

ZunForceIpDlg::ZunForceIpDlg(QWidget* parent) : QBaseDialog(parent) {
  QWidget* content = contentWidget();
  content->setFixedSize(350, 270);
  QFont font("微软雅黑");
  font.setWeight(QFont::Normal);
  content->setFont(font);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(20);
  label_strInfor_ = new QLabel;
  label_strInfor_->setObjectName("label_strInfor");
  label_strInfor_->setFixedHeight(25);
  layout->addWidget(label_strInfor_);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  auto* caption = new QLabel(tr("Force to IP:"));
  caption->setObjectName("label_ip");
  caption->setFixedSize(80, 25);
  widget_ipAddress_ = new MolbIpAdder;
  widget_ipAddress_->setObjectName("widget_ipAddress");
  row->addWidget(caption);
  row->addWidget(widget_ipAddress_);
  layout->addLayout(row);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(tr("Ok"));
  ok->setObjectName("pushButton_ok");
  auto* cancel = new QPushButton(tr("Cancel"));
  cancel->setObjectName("pushButton_cancel");
  for (QPushButton* b : {ok, cancel}) {
    b->setFixedSize(75, 25);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  content->setWindowTitle(tr("Information"));
  setWindowTitle(content->windowTitle());
  adjustToContent();
  connect(ok, &QPushButton::clicked, this, &ZunForceIpDlg::slot_pushbutton_ok);
  connect(cancel, &QPushButton::clicked, this, &ZunForceIpDlg::slot_pushbutton_cancel);
}

void ZunForceIpDlg::setInfo(const QString& reason, const QStringList& addresses) {
  reason_ = reason;
  // value() yields an empty string where the list is too short, so a missing host address leaves
  // nothing for the host comparison in refusal.
  cameraAddress_ = addresses.value(0);
  hostAddress_ = addresses.value(1);
  label_strInfor_->setText(reason_);
  widget_ipAddress_->setText(cameraAddress_);
}

// The last octet may not be 0 or 255 (network and broadcast of the /24 the
// proposal keeps), nor the host's last octet: only the fourth parts are
// compared, as texts.
QString ZunForceIpDlg::refusal(const QString& camera, const QString& host) {
  const QStringList parts = camera.split('.');
  if (parts.size() == 4) {
    // toInt gives 0 for text that is not a number, so an empty last octet is refused just like a
    // typed 0.
    const int last = parts[3].toInt();
    if (last == 0 || last == 255) return tr("The last column of an IP address cannot be 0 or 255!");
  }
  const QStringList hostParts = host.split('.');
  if (parts.size() == 4 && hostParts.size() == 4 && parts[3] == hostParts[3])
    return tr("Camera IP is the same as Host NIC IP,exit!");
  return {};
}

void ZunForceIpDlg::slot_pushbutton_ok() {
  QStringList octets;
  for (int i = 0; i < 4; ++i) octets << widget_ipAddress_->part(i)->text();
  cameraAddress_ = octets.join('.');
  const QString why = refusal(cameraAddress_, hostAddress_);
  // After the message the dialog stays open with the entry in place, so the user can correct it
  // and press Ok again.
  if (!why.isEmpty()) return toolInformation(why);
  accept();
}

void ZunForceIpDlg::slot_pushbutton_cancel() { reject(); }

bool askForcedIp(QWidget* parent, const QString& reason, const QString& proposal, const QString& host,
                 QString* address) {
  ZunForceIpDlg dialog(parent);
  dialog.setInfo(reason, {proposal, host});
  // On cancel the caller's *address keeps its old value.
  if (dialog.exec() != QDialog::Accepted) return false;
  *address = dialog.ipAddress();
  return true;
}
