// The question asked before a GigE Vision camera whose address does not suit
// the host's network interface is opened: the address to force onto it.
#pragma once

#include <QBaseDialog.h>

class MolbIpAdder;
class QLabel;
class QPushButton;

class ZunForceIpDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunForceIpDlg(QWidget* parent = nullptr);
  // The reason, then [the proposed camera address, the host's address].
  void setInfo(const QString& reason, const QStringList& addresses);
  QString ipAddress() const { return cameraAddress_; }
  // Empty when the entry may be forced, else the reason it may not.
  static QString refusal(const QString& camera, const QString& host);

 public slots:
  void slot_pushbutton_ok();
  void slot_pushbutton_cancel();

 private:
  QLabel* label_strInfor_;
  MolbIpAdder* widget_ipAddress_;
  QString reason_, cameraAddress_, hostAddress_;
};

// The device panel's question: true with the address to force in `address`
// when the user accepted an entry.
bool askForcedIp(QWidget* parent, const QString& reason, const QString& proposal, const QString& host,
                 QString* address);
