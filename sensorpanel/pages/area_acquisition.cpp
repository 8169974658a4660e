/*
 * Supplies the acquisition pages with shared rows and one page class steered by AcquisitionRules.
 * A listed or accepted sync mode goes into AreaValues as the rules allow. An accepted frame count
 * sends "brun" unless m_bStartBurst is off, which OnCommand arranges for the set-only button.
 */
#include "area_acquisition.h"

namespace sensorpanel {
const std::vector<std::string>& PreAdcGains8() {
  static const std::vector<std::string> gains = {"x1", "x1.2", "x1.4", "x1.6", "x2", "x2.4", "x2.8", "x3.2"};
  return gains;
}

PageTable AcquisitionTable(PageTable table) { return ReadsControlsFirst(std::move(table)); }

// Calls the two-argument overload, not itself.
Field TapNumberRow(UINT id) { return Waiting(TapNumberRow(id, kLinkModeConflict), 5000); }
Field DataFormatRow(UINT id, std::vector<std::string> formats) {
  return Waiting(DataFormatRow(id, std::move(formats), kLinkModeConflict), 5000);
}
// The list position is mapped to the camera's code, so "80M", third in the list, stands for 3.
Field PixelClock4Row(UINT id) {
  return WithConflict(
      Mapped(Waiting(ComboRow("Pixel Clock:", {"60M", "70M", "80M", "85M"}, id, "pclk"), 5000), {1, 2, 3, 4}),
      kPixelClockConflictB);
}
Field FrameCountRow(std::vector<UINT> ids) { return EditRow("Frame Count:", std::move(ids), "fcnt", {1, 255}); }

CAcquisitionPage::CAcquisitionPage(const PageTable& table, std::string pageClass, AcquisitionRules rules)
    : CAreaPage(table, std::move(pageClass)), m_acquisition(std::move(rules)) {
  // Reads the member, because rules has already been moved from.
  if (m_acquisition.link) UseLinkLists(m_acquisition.link, m_acquisition.tapList, m_acquisition.formatList);
}

BOOL CAcquisitionPage::OnInitDialog() {
  CAreaPage::OnInitDialog();
  if (m_acquisition.startButton) SetDlgItemText(static_cast<int>(m_acquisition.startButton), "Start");
  ShowControls(m_acquisition.hiddenControls, false);
  return TRUE;
}

BOOL CAcquisitionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // The test against 0 keeps a page without a set-only button, whose rule is 0, from matching a
  // command with id 0.
  if (id == m_acquisition.setOnlyButton && id != 0 && code == BN_CLICKED) {
    // The same Set as the Start button, without the burst.
    m_bStartBurst = false;
    // Accepted has to run before this call returns, since the flag is raised again right after it.
    CAreaPage::OnCommand(MAKEWPARAM(static_cast<int>(m_acquisition.startButton), BN_CLICKED), lParam);
    m_bStartBurst = true;
    return TRUE;
  }
  return CAreaPage::OnCommand(wParam, lParam);
}

void CAcquisitionPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  int v;
  if (!host) return;
  // A listing without "fsyn" leaves the stored mode as it was.
  if (m_acquisition.syncFromListing && host->GetParamInt("fsyn", &v)) AreaValues().syncMode = v;
}

void CAcquisitionPage::Accepted(const Field& field) {
  if (field.key == "fsyn" && m_acquisition.syncToApp) {
    // Stored before the notice, so that the new mode is in place when the picture is redrawn.
    AreaValues().syncMode = Shown("fsyn");
    NotifyTimingPicture();
  } else if (field.key == m_acquisition.countKey && m_acquisition.startButton && m_bStartBurst) {
    // The burst starts once the camera took the count; its answer is not looked at.
    if (ICameraPageHost* host = PageHost()) host->SendCommand("brun", 4000, 1);
  }
}

}  // namespace sensorpanel
