// The settings-lock password dialog: sets the password while the lock is
// off, takes it while the lock is on. Only the buttons close it.
#pragma once

#include <mfckit/BaseDialogEx.h>

#include <string>

#include "settings_lock.h"

class CEncryptedDlg : public CBaseDialogEx {
 public:
  // stored: the kept form of the password (rewritten when set or re-hashed).
  CEncryptedDlg(sensorpanel::CSettingsLock& lock, std::string& stored, bool locked);
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  ~CEncryptedDlg() override;
  void OnOK() override;
  // The dialog while it is open (the command mode of tests drives it).
  static CEncryptedDlg* Current();

  static constexpr UINT IDD = 356;

 private:
  void Tell(const char* english, const char* chinese);
  sensorpanel::CSettingsLock& m_lock;
  std::string& m_stored;
  bool m_bLocked;
  DECLARE_MESSAGE_MAP()
};
