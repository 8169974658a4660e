/*
 * Builds a window with a table over a model and two radio buttons that choose the number format.
 * Refreshes and format changes are both handed to the model, which supplies what the table shows.
 */
#include "MolbTableWidget.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include "PixelValueModel.h"

MolbTableWidget::MolbTableWidget(QWidget* parent) : QBaseWidget(parent) {
  QWidget* form = contentWidget();
  auto* layout = new QVBoxLayout(form);
  layout->setSpacing(6);
  layout->setContentsMargins(11, 11, 11, 11);
  table_ = new QTableView(form);
  layout->addWidget(table_);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  decimal_ = new QRadioButton(form);
  hexadecimal_ = new QRadioButton(form);
  for (QRadioButton* b : {decimal_, hexadecimal_}) {
    QFont font = b->font();
    font.setFamily(QString::fromUtf8("微软雅黑"));
    b->setFont(font);
    row->addWidget(b);
  }
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  layout->addLayout(row);
  model_ = new Model(this);
  table_->setModel(model_);
  // On a resize, only the newly exposed part of the viewport is repainted.
  table_->viewport()->setAttribute(Qt::WA_StaticContents);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  // These ids are what idClicked delivers; slotGroupDecimal() takes 0 as decimal.
  group_->addButton(decimal_, 0);
  group_->addButton(hexadecimal_, 1);
  // Checking a button in code emits no idClicked, so the model is not told of this first choice.
  decimal_->setChecked(true);
  connect(group_, &QButtonGroup::idClicked, this, &MolbTableWidget::slotGroupDecimal);
  retranslateUi();
  adjustToContent();
}

void MolbTableWidget::retranslateUi() {
  contentWidget()->setWindowTitle(tr("Pixel Viewer"));
  decimal_->setText(tr("Decimal"));
  hexadecimal_->setText(tr("Hexadecimal"));
  setTitle(contentWidget()->windowTitle());
}

void MolbTableWidget::slotGroupDecimal(int index) { model_->setDecimal(index == 0); }

void MolbTableWidget::refresh() { model_->updateFromFrame(); }

void MolbTableWidget::closeEvent(QCloseEvent* event) {
  // Emitted before the base class handles the event, so directly connected slots run first.
  emit signal_close_widget();
  QBaseWidget::closeEvent(event);
}
