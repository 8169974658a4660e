// Address edits of the property trees: an IPv4 edit (the shared IP entry
// widget) and a MAC edit of six hexadecimal pairs, each looking like one
// framed field. Both report the end of an edit once the mouse has left them
// with a changed address, or at once on Return.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "MolbIpAdder.h"

class QLabel;

class QtIpAddrEdit : public MolbIpAdder {
  Q_OBJECT
 public:
  explicit QtIpAddrEdit(QWidget* parent = nullptr) : MolbIpAdder(parent) {}
  QString enteredText() const { return enteredText_; }

 protected:
  void enterEvent(QEvent* event) override {
    enteredText_ = text();
    MolbIpAdder::enterEvent(event);
  }

 private:
  QString enteredText_;
};

class MacPartLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit MacPartLineEdit(QWidget* parent);
  void setNextPart(MacPartLineEdit* next) { nextPart_ = next; }

 public slots:
  void text_edited(const QString& text);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void focusNext();
  MacPartLineEdit* nextPart_ = nullptr;
};

class QtMacAddrEdit : public QWidget {
  Q_OBJECT
 public:
  explicit QtMacAddrEdit(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;
  QString enteredText() const { return enteredText_; }
  MacPartLineEdit* part(int index) const { return index >= 0 && index < 6 ? parts_[index] : nullptr; }

 signals:
  void signal_editingFinished();

 public slots:
  void editingFinishedslot();
  void returnPressedslot();

 protected:
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  MacPartLineEdit* parts_[6];
  QLabel* separators_[5];
  QString enteredText_;
  bool mouseLeft_ = false;
};
