/*
 * Runs the general page of dialog 297, whose limits, reply time and timing picture depend on the
 * camera's state. The table describes the rows, and the class adds three reactions: a posted
 * message fetches new minimum times, an accepted or freshly read frame period sets the extra reply
 * time, and sync, strobe and polarity choose one of ten pictures.
 */
#include <cstdlib>
#include <cstring>
#include <utility>

#include "area1_pages.h"

namespace sensorpanel {
namespace {

constexpr UINT kSync = 2172, kStrobe = 2174, kTriggerPolarity = 2171, kPicture = 1081;

const PageTable& Table() {
  static const PageTable t = ReadsControlsFirst([] {
    // The combo rows share a wait of 5000 and the extra reply time, which follows the frame
    // period.
    auto combo = [](std::string caption, std::vector<std::string> items, UINT id, std::string key) {
      Field f = ComboRow(std::move(caption), std::move(items), id, std::move(key));
      f.waitMs = 5000;
      return WithExtraTime(f);
    };
    return PageTable{297,
                     {combo("Pre_ADC Gain:", {"x1", "x2", "x3", "x4"}, 2154, "pagn"),
                      combo("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, kSync, "sync"),
                      combo("Strobe Polarity:", {"High", "Low"}, kStrobe, "sopr"),
                      combo("Source:", {"CXP", "IO0"}, 2170, "ftsc"),
                      combo("Polarity:", {"Rising", "Falling"}, kTriggerPolarity, "ftpr"),
                      WithExtraTime(EditRow("Frame Period(t1,us):", {2164, 2165, 2166}, "tprd", {0, 50000000})),
                      WithExtraTime(EditRow("Exposure Time(t2,us):", {2167, 2168, 2169}, "texp", {0, 50000000})),
                      EditRow("Delay(t3,us):", {2158, 2159, 2160}, "tftd", {0, 10000000})},
                     {"pagn", "sync", "sopr", "texp", "tprd", "ftsc", "ftpr", "tftd"}};
  }());
  return t;
}

// The leading number of a query's answer ("mprd=1500" or "1500").
bool LeadingNumber(const CString& reply, int* value) {
  const char* text = reply;
  // Skips to just after the first equals sign; without one the number is read from the start of
  // the text.
  if (const char* eq = std::strchr(text, '=')) text = eq + 1;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // No digits were found, so the caller's value is left alone. Text after the number is ignored.
  if (end == text) return false;
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

CCam03_GeneralDlg::CCam03_GeneralDlg() : CTablePage(Table(), "CCam03_GeneralDlg") {
  // Ten pictures with consecutive resource ids: two for free run and four for each of the two
  // external modes. ShowTimingPicture relies on this order.
  for (int i = 0; i < 10; ++i) m_pictures[i].Load(kPngTimingFirst + static_cast<UINT>(i));
}

BOOL CCam03_GeneralDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The engine handles the selection first, and the picture is then chosen from the values the
  // page shows.
  const BOOL handled = CTablePage::OnCommand(wParam, lParam);
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == CBN_SELCHANGE && (id == kSync || id == kStrobe || id == kTriggerPolarity)) ShowTimingPicture();
  return handled;
}

void CCam03_GeneralDlg::RefreshPeriodExposureLimits() {
  // The queries go as any command (its wait, its busy rule, its message
  // boxes) but stay off the status line; a failed one keeps its minimum.
  if (ICameraPageHost* host = PageHost()) {
    for (auto [command, minimum] : {std::pair{"MPRD", &m_nMinPeriod}, std::pair{"MEXP", &m_nMinExposure}}) {
      host->ShowCommandStatus(false);
      int v;
      // The two tests run in order, so the reply is read only after a successful send. An answer
      // of "mprd=1500" makes the minimum period 1500.
      if (host->SendCommand(command, 1000, 1) && LeadingNumber(host->LastReply(), &v)) *minimum = v;
    }
    // Reached whether the queries worked or not, so the status line is back for later commands.
    host->ShowCommandStatus(true);
  }
  // The texts stay: the minimums apply at the next clamp.
  CString period, exposure;
  GetDlgItemText(2164, period);
  GetDlgItemText(2167, exposure);
  // The texts are fetched before the ranges change and written back after. With a new minimum of
  // 1500, a shown 1000 therefore stays 1000 for now.
  SetSpinRange("tprd", {m_nMinPeriod, 50000000});
  SetSpinRange("texp", {m_nMinExposure, 50000000});
  SetDlgItemText(2164, period);
  SetDlgItemText(2167, exposure);
}

LRESULT CCam03_GeneralDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_REFRESH_TIMING_LIMITS) {
    RefreshPeriodExposureLimits();
    return 0;
  }
  return CTablePage::WindowProc(message, wParam, lParam);
}

void CCam03_GeneralDlg::AfterRead() {
  // The extra time needs the frame period, so it is set only once the values have been read.
  KeepExtraTime(Shown("tprd"));
  ShowTimingPicture();
}

void CCam03_GeneralDlg::AfterSend(const Field& field, bool ok) {
  // The value just accepted is the shown one until the engine stores it.
  if (ok && field.key == "tprd") KeepExtraTime(Shown("tprd"));
}

// The extra reply time: 4/3000 of the frame period (3 s of period, 4 ms).
void CCam03_GeneralDlg::KeepExtraTime(int periodUs) {
  // A period of 3000000 gives 4000 ms and the largest, 50000000, gives 66666. The fraction is
  // dropped, so a period under 750 adds nothing.
  if (ICameraPageHost* host = PageHost()) host->SetExtraTimeoutMs(static_cast<int>(periodUs * 4.0 / 3000.0));
}

void CCam03_GeneralDlg::ShowTimingPicture() {
  const int sync = Shown("sync"), strobe = Shown("sopr") != 0, falling = Shown("ftpr") != 0;
  if (sync < 0 || sync > 2) return;  // any other sync leaves the picture
  // Free run uses only the strobe, giving 0 or 1. External modes start at 2, in blocks of four:
  // External Pwm, Falling and Low give 2 + 4 + 2 + 1 = 9, the last picture.
  const int index = sync == 0 ? strobe : 2 + (sync - 1) * 4 + falling * 2 + strobe;
  m_nPicture = kPngTimingFirst + static_cast<UINT>(index);
  // The control only borrows the bitmap, so m_pictures must keep it alive while it is shown.
  if (auto* picture = static_cast<CStatic*>(GetDlgItem(kPicture)))
    picture->SetBitmap(static_cast<HBITMAP>(m_pictures[index].m_hObject));
}

void RegisterCCam03_GeneralDlg() {
  // The extra template line creates the picture control; its 1081 must match kPicture, and
  // SS_BITMAP lets it take a bitmap.
  RegisterTablePageWith("CCam03_GeneralDlg", Table(), "    CONTROL \"\", 1081, \"Static\", SS_BITMAP, 230, 8, 172, 76\n",
                        [] { return std::make_unique<CCam03_GeneralDlg>(); });
}

}  // namespace sensorpanel
