/*
 * Builds the form under its own name and routes its OK and Cancel buttons to accept and reject.
 */
#include "ZunPixelSetting.h"

#include <QPushButton>

ZunPixelSetting::ZunPixelSetting(QWidget* parent) : PixelPositionForm(parent, "ZunPixelSetting") {
  connect(ok_, &QPushButton::clicked, this, &ZunPixelSetting::slot_pushbutton_ok_clicked);
  connect(cancel_, &QPushButton::clicked, this, &ZunPixelSetting::slot_pushbutton_cancel_clicked);
}
