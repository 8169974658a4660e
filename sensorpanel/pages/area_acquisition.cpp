#include "area_acquisition.h"

namespace sensorpanel {
namespace {
constexpr char kTapKey[] = "clnk.tap", kFormatKey[] = "clnk.format";
}  // namespace

const std::vector<std::string>& PreAdcGains8() {
  static const std::vector<std::string> gains = {"x1", "x1.2", "x1.4", "x1.6", "x2", "x2.4", "x2.8", "x3.2"};
  return gains;
}

Field TapNumberRow(UINT id) {
  return WithConflict(Waiting(ComboRow("Tap Number:", {"2Tap", "4Tap", "8Tap", "10Tap"}, id, kTapKey), 5000),
                      kLinkModeConflict);
}
Field DataFormatRow(UINT id, std::vector<std::string> formats) {
  return WithConflict(Waiting(ComboRow("Data Format:", std::move(formats), id, kFormatKey), 5000), kLinkModeConflict);
}
Field PixelClock4Row(UINT id) {
  return WithConflict(
      Mapped(Waiting(ComboRow("Pixel Clock:", {"60M", "70M", "80M", "85M"}, id, "pclk"), 5000), {1, 2, 3, 4}),
      kPixelClockConflictB);
}
Field FrameCountRow(std::vector<UINT> ids) { return EditRow("Frame Count:", std::move(ids), "fcnt", {1, 255}); }

CAcquisitionPage::CAcquisitionPage(const PageTable& table, std::string pageClass, AcquisitionSpec spec)
    : CAreaPage(table, std::move(pageClass)), m_spec(std::move(spec)) {}

BOOL CAcquisitionPage::OnInitDialog() {
  CAreaPage::OnInitDialog();
  if (m_spec.startButton) SetDlgItemText(static_cast<int>(m_spec.startButton), "Start");
  ShowControls(m_spec.hiddenControls, false);
  return TRUE;
}

BOOL CAcquisitionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (m_spec.link && code == CBN_SELCHANGE && (id == m_spec.tapList || id == m_spec.formatList)) {
    ChooseLinkMode(id);
    return TRUE;
  }
  if (id == m_spec.setOnlyButton && id != 0 && code == BN_CLICKED) {
    // The same Set as the Start button, without the burst.
    m_bStartBurst = false;
    CAreaPage::OnCommand(MAKEWPARAM(static_cast<int>(m_spec.startButton), BN_CLICKED), lParam);
    m_bStartBurst = true;
    return TRUE;
  }
  return CAreaPage::OnCommand(wParam, lParam);
}

// Both lists make one code; a pair without a code is not sent, a format list
// without a choice counts as its last entry. The lists show the last
// accepted pair again after a refusal.
void CAcquisitionPage::ChooseLinkMode(UINT list) {
  auto* tap = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_spec.tapList)));
  auto* format = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_spec.formatList)));
  const Field* changed = FieldByKey(list == m_spec.tapList ? kTapKey : kFormatKey);
  if (!tap || !format || !changed) return;
  const int t = tap->GetCurSel();
  int f = format->GetCurSel();
  if (f < 0) f = format->GetCount() - 1;
  RestoreUnappliedEdit();
  const int linkCode = t < 0 ? -1 : LinkModeCode(*m_spec.link, t, f);
  if (linkCode >= 0 && SendFieldCommand(*changed, "clnk=" + std::to_string(linkCode)))
    SetShown(changed->key, list == m_spec.tapList ? t : f);
  ShowValues();
}

void CAcquisitionPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  int v, tap, format;
  if (!host) return;
  if (m_spec.link && host->GetParamInt("clnk", &v) && LinkModePair(*m_spec.link, v, &tap, &format)) {
    SetShown(kTapKey, tap);
    SetShown(kFormatKey, format);
    ShowValues();
  }
  if (m_spec.syncFromListing && host->GetParamInt("fsyn", &v)) AreaValues().syncMode = v;
}

void CAcquisitionPage::Accepted(const Field& field) {
  if (field.key == "fsyn" && m_spec.syncToApp) {
    AreaValues().syncMode = Shown("fsyn");
    NotifyTimingPicture();
  } else if (field.key == m_spec.countKey && m_spec.startButton && m_bStartBurst) {
    // The burst starts once the camera took the count; its answer is not looked at.
    if (ICameraPageHost* host = PageHost()) host->SendCommand("brun", 4000, 1);
  }
}

}  // namespace sensorpanel
