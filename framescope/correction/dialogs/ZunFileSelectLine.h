// A read-only line edit with a small button at its right end that asks for
// a file or folder; the owner fills the text.
#pragma once

#include <QLineEdit>

class QPushButton;

class ZunFileSelectLine : public QLineEdit {
  Q_OBJECT
 public:
  explicit ZunFileSelectLine(QWidget* parent = nullptr);
  void setButtonIcon(const QIcon& icon);
  QPushButton* button() const { return button_; }

 signals:
  void clicked();

 private:
  QPushButton* button_;
};
