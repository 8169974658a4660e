// The "Preference" dialog: buffer counts, CRC handling, CoaXPress options,
// heartbeat and stream time-outs, GigE Vision resend parameters and the
// denoise threshold, copied back into the settings only on "Ok".
#pragma once

#include "QBaseDialog.h"

class ZunPreferenceDlg : public QBaseDialog {
  Q_OBJECT
 public:
  explicit ZunPreferenceDlg(QWidget* parent = nullptr);
  template <class T>
  T* control(const char* name) const { return contentWidget()->findChild<T*>(QLatin1String(name)); }
  void updateControls();

 private slots:
  void slotPushButtonOk();
  void slotPushButtonCancel();
  void slotCheckTimeoutInfinite() { updateControls(); }
  void slotCheckBufferAuto() { updateControls(); }
  void slotCheckBoardBufferAuto() { updateControls(); }
  void slotCheckFrequentRetransmissionMode() { updateControls(); }
};
