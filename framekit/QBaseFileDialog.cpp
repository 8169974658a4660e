#include "QBaseFileDialog.h"

#include <QFileDialog>
#include <QVBoxLayout>

QBaseFileDialog::QBaseFileDialog(QWidget* parent) : QBaseDialog(parent) {}

QBaseFileDialog::~QBaseFileDialog() = default;

void QBaseFileDialog::setupFileDialog(int mode, const QString& caption, const QString& directory,
                                      const QString& filter, const QString& selectedFilter) {
  chooser_ = new QFileDialog(this);
  // A native dialog cannot be embedded.
  chooser_->setOption(QFileDialog::DontUseNativeDialog);
  chooser_->setAcceptMode(mode ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // No folder given: the chooser keeps the one it starts in (the last folder
  // a chooser visited, else the working folder), as the platform's own file
  // dialogs do; set to an empty path it would list the drives instead.
  if (!directory.isEmpty()) chooser_->setDirectory(directory);
  chooser_->setNameFilter(filter);
  chooser_->selectNameFilter(selectedFilter);
  // The caption is the content's title, which adjustToContent() puts into the title bar.
  contentWidget()->setWindowTitle(caption);
  setTitle(caption);
  layout_ = new QVBoxLayout;
  layout_->addWidget(chooser_);
  contentWidget()->setLayout(layout_);
  adjustToContent();
  connect(chooser_, &QFileDialog::accepted, this, &QBaseFileDialog::slotBtnAccepted);
  // The chooser's own cancel ends the frame without a choice.
  connect(chooser_, &QFileDialog::rejected, this, &QDialog::reject);
}

void QBaseFileDialog::slotBtnAccepted() {
  const QStringList files = chooser_->selectedFiles();
  selected_ = files.isEmpty() ? QString() : files.first();
  accept();
}

QString QBaseFileDialog::run(int mode, QWidget* parent, const QString& caption, const QString& directory,
                             const QString& filter, const QString& selectedFilter) {
  QBaseFileDialog dialog(parent);
  dialog.setupFileDialog(mode, caption, directory, filter, selectedFilter);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFile() : QString();
}

QString QBaseFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter, const QString& selectedFilter) {
  return run(0, parent, caption, directory, filter, selectedFilter);
}

QString QBaseFileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter, const QString& selectedFilter) {
  return run(1, parent, caption, directory, filter, selectedFilter);
}
