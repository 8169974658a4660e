// The "Options" dialog: eighteen viewer settings in nine groups, copied into
// the controls when it opens and back only on "Ok".
#pragma once

#include "QBaseDialog.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

class ZunOptionsDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunOptionsDlg(QWidget* parent = nullptr);
  // A control of the form by its object name.
  template <class T>
  T* control(const char* name) const { return contentWidget()->findChild<T*>(QLatin1String(name)); }

 public slots:
  void slot_apply();
  void slot_cancel();
  void slotCheckExtractFrame();

 private:
  QButtonGroup* bayerGroup_;
  QButtonGroup* resizeGroup_;
};
