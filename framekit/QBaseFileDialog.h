// Qt's file chooser inside a kit dialog; the static functions return the
// chosen path, or an empty text when the dialog ends without a choice.
#pragma once

#include "QBaseDialog.h"

class QFileDialog;
class QVBoxLayout;

class QBaseFileDialog : public QBaseDialog {
  Q_OBJECT
 public:
  explicit QBaseFileDialog(QWidget* parent = nullptr);
  ~QBaseFileDialog() override;

  // mode 0 opens a file, any other value saves one.
  void setupFileDialog(int mode, const QString& caption, const QString& directory, const QString& filter,
                       const QString& selectedFilter);
  QString selectedFile() const { return selected_; }
  QFileDialog* chooser() const { return chooser_; }

  static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter, const QString& selectedFilter);
  static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter, const QString& selectedFilter);

 public slots:
  void slotBtnAccepted();

 private:
  static QString run(int mode, QWidget* parent, const QString& caption, const QString& directory,
                     const QString& filter, const QString& selectedFilter);

  QFileDialog* chooser_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QString selected_;
};
