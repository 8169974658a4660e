// The "Goto Pixel" dialog of the image view: the column and row of a pixel,
// on the picture viewer's pixel position form.
#pragma once

#include "MolbDisplaySetting.h"

class ZunPixelSetting : public PixelPositionForm {
  Q_OBJECT
 public:
  explicit ZunPixelSetting(QWidget* parent = nullptr);

  void setPoint(int x, int y) { setPosition(x, y); }
  // Text that is not a decimal number reads as 0.
  QPoint point() const { return position(); }

 public slots:
  void slot_pushbutton_ok_clicked() { accept(); }
  void slot_pushbutton_cancel_clicked() { reject(); }
};
