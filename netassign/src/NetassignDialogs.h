// Netassign's two small frameless dialogs: the confirmation of a forced
// temporary address and the about box.
#pragma once

#include "QBaseDialog.h"

#include <QString>

class MolbIpAdder;
class QLabel;
class QPushButton;

class ZunForceIpDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunForceIpDlg(QWidget* parent = nullptr);
  ~ZunForceIpDlg() override;

  void setInfo(const QString& message, const QString& address);
  // The proposal from setInfo() until OK replaces it with the editor's text; an edit that is
  // cancelled does not show here.
  QString address() const { return address_; }

  // These accessors let the tests read the dialog and press its buttons.
  QLabel* messageLabel() const { return message_label_; }
  MolbIpAdder* addressEditor() const { return editor_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 public slots:
  void slot_pushbutton_ok();
  void slot_pushbutton_cancel();

 private:
  // The content form is the parent of these widgets and deletes them; the pointers own nothing.
  QLabel* message_label_;
  MolbIpAdder* editor_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QString message_;
  QString address_;
};

class RoVadozoAboutDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit RoVadozoAboutDlg(QWidget* parent = nullptr);
  ~RoVadozoAboutDlg() override;

  QLabel* linkLabel() const { return link_; }
  QPushButton* okButton() const { return ok_; }

 public slots:
  // strlink is the href of the clicked anchor, not its visible text.
  void slot_linkActivated(const QString& strlink);
  void slot_ok();

 private:
  QLabel* link_;
  QPushButton* ok_;
};
