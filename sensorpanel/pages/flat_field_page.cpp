#include "flat_field_page.h"

#include <cstdlib>

namespace sensorpanel {

BOOL CFlatFieldPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && m_ids.lpCheck && id == m_ids.lpCheck) return ToggleLpFilter(), TRUE;
  const BOOL handled = CTablePage::OnCommand(wParam, lParam);
  if (id == m_ids.modeOff || id == m_ids.modeOn) EnableReferences(Shown("ffcm") == 1);
  return handled;
}

void CFlatFieldPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  int v;
  if (host && host->GetParamInt("ffcm", &v)) EnableReferences(v == 1);
  if (m_ids.lpCheck && host && host->GetParamInt("lpfw", &v)) {
    CheckDlgButton(static_cast<int>(m_ids.lpCheck), v != 0);
    SetFieldValue("lpfw", v == 0 ? 1 : v);  // off: the edit keeps a usable width
    UpdateLpFilterControls();
  }
}

void CFlatFieldPage::EnableReferences(bool enable) {
  for (const std::string& key : m_ids.references) EnableField(key, enable);
}

void CFlatFieldPage::UpdateLpFilterControls() {
  EnableField("lpfw", IsDlgButtonChecked(static_cast<int>(m_ids.lpCheck)) != 0);
}

// On: the width shown is sent (after an unapplied one went back); off: 0.
void CFlatFieldPage::ToggleLpFilter() {
  const bool on = IsDlgButtonChecked(static_cast<int>(m_ids.lpCheck)) != 0;
  RestoreUnappliedEdit();
  ICameraPageHost* host = PageHost();
  CString text;
  GetDlgItemText(static_cast<int>(m_ids.lpWidthEdit), text);
  const int width = on ? std::atoi(text) : 0;
  const bool ok = host && host->SendCommand(("lpfw=" + std::to_string(width)).c_str(), 2000, 1);
  if (ok && on) SetFieldValue("lpfw", width);
  if (!ok) CheckDlgButton(static_cast<int>(m_ids.lpCheck), on ? 0 : 1);
  UpdateLpFilterControls();
}

}  // namespace sensorpanel
