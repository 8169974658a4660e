// A compact editor for one dotted IPv4 address: four octet fields that look
// like one line edit and move the cursor on as the user types.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

class QLabel;

class IpPartLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit IpPartLineEdit(QWidget* parent);
  ~IpPartLineEdit() override;
  void setNextPart(IpPartLineEdit* next) { next_ = next; }

 public slots:
  void text_edited(const QString& text);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void focusNextPart(bool advanced);

  IpPartLineEdit* next_ = nullptr;
  // The focus came by an automatic advance and nothing was typed since: a "."
  // now only confirms the advance.
  bool advancedInto_ = false;
};

class MolbIpAdder : public QWidget {
  Q_OBJECT
 public:
  explicit MolbIpAdder(QWidget* parent = nullptr);
  ~MolbIpAdder() override;

  void setText(const QString& text);
  QString text() const;
  int octet(int index) const;
  void setOctet(int index, int value);
  // Enables or disables octets 0 to 2 only; the widget and octet 3 keep their state.
  void setEnabled(bool enabled);
  IpPartLineEdit* part(int index) const { return index >= 0 && index < 4 ? parts_[index] : nullptr; }

 signals:
  void textchanged(const QString& text);
  void textedited(const QString& text);
  void signal_editingFinished(int octet);
  void signal_editingFinished();

 public slots:
  void editingFinishedslot0();
  void editingFinishedslot1();
  void editingFinishedslot2();
  void editingFinishedslot3();
  void returnPressedslot();

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void octetFinished(int index);

  IpPartLineEdit* parts_[4];
  QLabel* dots_[3];
  QString remembered_;
  bool pointerOutside_ = false;
};
