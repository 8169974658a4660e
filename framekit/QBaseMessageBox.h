// The kit's modal question and notice box: a picture, a text and the buttons
// "Yes" and "No". Results: 512 for "Yes", 1024 for "No" or any other ending.
#pragma once

#include "QBaseDialog.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

// The box keeps its answer apart from QDialog's own result code, so callers compare against Result
// and not against QDialog::Accepted.
class QBaseMessageBox : public QBaseDialog {
  Q_OBJECT
 public:
  enum Result { Yes = 512, No = 1024 };
  // The single sets share their numbers with Result. YesAndNo is a value of its own, not the two
  // combined, which would be 1536.
  enum Buttons { NoButton = 0, YesOnly = 512, NoOnly = 1024, YesAndNo = 2048 };
  enum Kind { Information = 0, Warning = 1, Error = 2 };

  explicit QBaseMessageBox(QWidget* parent = nullptr);
  ~QBaseMessageBox() override;

  void setMessage(int kind, const QString& title, const QString& text, int buttons, int defaultButton);
  // Hides QDialog::result(); through a QDialog pointer the other, non-virtual function answers.
  int result() const { return result_; }

  static int information(QWidget* parent, const QString& title, const QString& text, int buttons, int defaultButton);
  static int warning(QWidget* parent, const QString& title, const QString& text, int buttons, int defaultButton);
  static int critical(QWidget* parent, const QString& title, const QString& text, int buttons, int defaultButton);

  QLabel* pictureLabel() const { return picture_; }
  QLabel* textLabel() const { return text_; }
  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }

 public slots:
  void slotBtnYes();
  void slotBtnNo();

 private:
  static int run(int kind, QWidget* parent, const QString& title, const QString& text, int buttons, int defaultButton);

  QVBoxLayout* box_;
  QHBoxLayout* messageRow_;
  QHBoxLayout* buttonRow_;
  QLabel* picture_;
  QLabel* text_;
  QSpacerItem* spacer_;
  QPushButton* yes_;
  QPushButton* no_;
  // Starting at No makes Escape and the close button count as No without any code for them.
  int result_ = No;
};
