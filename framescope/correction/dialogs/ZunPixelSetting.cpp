#include "ZunPixelSetting.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString tr_(const char* text) { return QCoreApplication::translate("ZunPixelSetting", text); }
}  // namespace

ZunPixelSetting::ZunPixelSetting(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName("ZunPixelSetting");
  form->setFixedSize(345, 206);
  auto* column = new QVBoxLayout(form);
  auto* input = new QHBoxLayout;
  input->setContentsMargins(30, 0, 30, 0);
  xLabel_ = new QLabel(form);
  x_ = new QLineEdit(form);
  x_->setObjectName("lineEdit_x");
  x_->setFixedWidth(75);
  yLabel_ = new QLabel(form);
  y_ = new QLineEdit(form);
  y_->setObjectName("lineEdit_y");
  y_->setFixedWidth(75);
  input->addWidget(xLabel_);
  input->addWidget(x_);
  input->addStretch();
  input->addWidget(yLabel_);
  input->addWidget(y_);
  column->addLayout(input);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(30);
  buttons->setContentsMargins(0, 0, 30, 0);
  ok_ = new QPushButton(form);
  ok_->setObjectName("pushButton_ok");
  ok_->setFixedWidth(75);
  cancel_ = new QPushButton(form);
  cancel_->setObjectName("pushButton_cancel");
  cancel_->setFixedWidth(75);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);
  retranslate();
  adjustToContent();
  connect(ok_, &QPushButton::clicked, this, &ZunPixelSetting::slot_pushbutton_ok_clicked);
  connect(cancel_, &QPushButton::clicked, this, &ZunPixelSetting::slot_pushbutton_cancel_clicked);
}

void ZunPixelSetting::retranslate() {
  contentWidget()->setWindowTitle(tr_("Pixel Setting"));
  setWindowTitle(contentWidget()->windowTitle());
  titleBar()->titleLabel()->setText(contentWidget()->windowTitle());
  xLabel_->setText(tr_("X :"));
  yLabel_->setText(tr_("Y :"));
  x_->setText("0");
  y_->setText("0");
  ok_->setText(tr_("OK"));
  cancel_->setText(tr_("Cancel"));
}

void ZunPixelSetting::setPoint(int x, int y) {
  x_->setText(QString::number(x));
  y_->setText(QString::number(y));
}

QPoint ZunPixelSetting::point() const { return {x_->text().toInt(), y_->text().toInt()}; }

void ZunPixelSetting::slot_pushbutton_ok_clicked() { accept(); }
void ZunPixelSetting::slot_pushbutton_cancel_clicked() { reject(); }
