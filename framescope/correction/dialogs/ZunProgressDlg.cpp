/*
 * Shows a bar over a Cancel button and turns the button, done() and a window close into
 * signalCancel followed by hide(). Nothing here deletes the dialog, so its owner can show the same
 * object again.
 */
#include "ZunProgressDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ZunProgressDlg::ZunProgressDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->resize(400, 101);
  form->setWindowTitle(QStringLiteral("Dialog"));
  auto* column = new QVBoxLayout(form);
  column->setObjectName(QStringLiteral("verticalLayout"));
  bar_ = new QProgressBar(form);
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setRange(0, 100);
  bar_->setValue(24);
  column->addWidget(bar_);
  auto* row = new QHBoxLayout;
  row->setObjectName(QStringLiteral("horizontalLayout"));
  row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  cancel_ = new QPushButton(tr("Cancel"), form);
  cancel_->setObjectName(QStringLiteral("pushButtonCancel"));
  row->addWidget(cancel_);
  column->addLayout(row);
  adjustToContent();
  connect(cancel_, &QPushButton::clicked, this, &ZunProgressDlg::slotButtonCancel);
  setFixedSize(300, 100);
}

void ZunProgressDlg::setRange(int minimum, int maximum) { bar_->setRange(minimum, maximum); }
void ZunProgressDlg::setValue(int value) { bar_->setValue(value); }

void ZunProgressDlg::slotButtonCancel() {
  emit signalCancel();
  hide();
}

// The result code is dropped and the base done() is not called, so no finished signal comes from
// here.
void ZunProgressDlg::done(int) { slotButtonCancel(); }

void ZunProgressDlg::closeEvent(QCloseEvent* event) {
  emit signalCancel();
  hide();
  // Ignoring the event keeps Qt from closing the window itself; hide() has already taken it off
  // the screen.
  event->ignore();
}
