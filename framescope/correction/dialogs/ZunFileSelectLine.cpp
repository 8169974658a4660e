/*
 * Lays a small button over the right end of a read-only line edit and forwards its click as the
 * widget's own signal.
 */
#include "ZunFileSelectLine.h"

#include <QHBoxLayout>
#include <QPushButton>

ZunFileSelectLine::ZunFileSelectLine(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  setContentsMargins(0, 0, 0, 0);
  setPlaceholderText(QString());
  button_ = new QPushButton(this);
  button_->setObjectName("selectButton");
  button_->setFixedSize(20, 20);
  // Without its own cursor the button would show the text cursor of the line edit around it.
  button_->setCursor(Qt::ArrowCursor);
  button_->setStyleSheet("border:non;background:transparent;");
  setButtonIcon(QIcon(":/Image/OpenFile"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 2, 4);
  row->addStretch();
  row->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, &ZunFileSelectLine::clicked);
}

void ZunFileSelectLine::setButtonIcon(const QIcon& icon) {
  button_->setIcon(icon);
  button_->setIconSize(button_->size());
}
