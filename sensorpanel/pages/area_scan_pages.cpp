/*
 * Carries the shared behaviour of the area-scan pages: a page base, a chart wrapper, row builders
 * and conflict texts. While CTablePage handles a message, AfterSend only notes each result; once
 * the handler returns, RunOutcomes passes the results to the Accepted and Refused hooks of the
 * derived page. The two link-mode lists take a separate path, because together they form one
 * "clnk" code. Derived pages change pictures, controls and field values through the small helpers
 * here.
 */
#include "area_scan_pages.h"

#include "area1_pages.h"

#include <sstream>

namespace sensorpanel {

// One instance serves every caller and is built on the first call, so a change made through the
// reference is seen by all pages.
AreaScanValues& AreaValues() {
  static AreaScanValues values;
  return values;
}

void RegisterAreaPage(const std::string& pageClass, const PageTable& table, const std::vector<std::string>& extra,
                      std::function<std::unique_ptr<CCameraPage>()> factory) {
  std::string lines;
  for (const std::string& line : extra) lines += "    " + line + "\n";
  RegisterTablePageWith(pageClass, table, lines, std::move(factory));
}

std::string PictureControl(UINT id, int x, int y, int w, int h, bool hidden) {
  std::ostringstream t;
  t << "CONTROL \"\", " << id << ", \"Static\", SS_BITMAP" << (hidden ? " | NOT WS_VISIBLE" : "") << ", " << x << ", "
    << y << ", " << w << ", " << h;
  return t.str();
}

std::string PictureBelow(const PageTable& table, UINT id, int w, int h) {
  // The picture is stretched to its control, which ends inside the tab area
  // (250 of the page's dialog units tall) however many rows stand above it.
  constexpr int kPageHeight = 250;
  // With rows ending at 180 the picture starts at 182, and a wanted height of 80 is cut to 250 -
  // 182 = 68.
  const int y = RowsBottom(table) + 2;
  return PictureControl(id, 8, y, w, std::min(h, kPageHeight - y));
}

// --- the page base ------------------------------------------------------------

void CAreaPage::AfterSend(const Field& field, bool ok) { m_outcomes.emplace_back(&field, ok); }

// The list is swapped out before the hooks run, so a hook that causes another message cannot alter
// the list being walked. The entries are pointers to fields, which must stay in place until then.
void CAreaPage::RunOutcomes() {
  std::vector<std::pair<const Field*, bool>> outcomes;
  outcomes.swap(m_outcomes);
  for (const auto& [field, ok] : outcomes) ok ? Accepted(*field) : Refused(*field);
}

BOOL CAreaPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The link lists are caught before the base class sees them, since one list alone does not make
  // a command.
  if (m_pLink && HIWORD(wParam) == CBN_SELCHANGE && (id == m_nTapList || id == m_nFormatList)) {
    ChooseLinkMode(id);
    return TRUE;
  }
  // Results left from an earlier send outside this handler are dropped, so the hooks hear only of
  // this message. The two handlers below do the same.
  m_outcomes.clear();
  const BOOL handled = CTablePage::OnCommand(wParam, lParam);
  RunOutcomes();
  return handled;
}

BOOL CAreaPage::PreTranslateMessage(MSG* msg) {
  m_outcomes.clear();
  const BOOL handled = CTablePage::PreTranslateMessage(msg);
  RunOutcomes();
  return handled;
}

BOOL CAreaPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  m_outcomes.clear();
  const BOOL handled = CTablePage::OnNotify(wParam, lParam, result);
  RunOutcomes();
  return handled;
}

namespace {
// These keys only name the two lists within the field table; the camera is read and written
// through "clnk".
constexpr char kTapKey[] = "clnk.tap", kFormatKey[] = "clnk.format";
}  // namespace

// The position in this list is the tap index given to LinkModeCode, so the order of the names must
// match the link-mode table.
Field TapNumberRow(UINT id, Conflict conflict) {
  return WithConflict(ComboRow("Tap Number:", {"2Tap", "4Tap", "8Tap", "10Tap"}, id, kTapKey), std::move(conflict));
}
Field DataFormatRow(UINT id, std::vector<std::string> formats, Conflict conflict) {
  return WithConflict(ComboRow("Data Format:", std::move(formats), id, kFormatKey), std::move(conflict));
}

// The table is kept as a pointer and must outlive the page. Without this call m_pLink guards both
// link-mode paths.
void CAreaPage::UseLinkLists(const LinkModeTable* table, UINT tapList, UINT formatList) {
  m_pLink = table;
  m_nTapList = tapList;
  m_nFormatList = formatList;
}

// The base class reads its own fields first, then the single "clnk" code is split into the two
// list positions. A missing or unknown code leaves both lists unchanged.
void CAreaPage::ReadCameraParams(int opened) {
  CTablePage::ReadCameraParams(opened);
  ICameraPageHost* host = PageHost();
  int v, tap, format;
  if (m_pLink && host && host->GetParamInt("clnk", &v) && LinkModePair(*m_pLink, v, &tap, &format)) {
    SetFieldValue(kTapKey, tap);
    SetFieldValue(kFormatKey, format);
    ShowValues();
  }
}

// Both lists make one code; a pair without a code is not sent, a format list
// without a choice counts as its last entry. The lists show the last
// accepted pair again after a refusal.
void CAreaPage::ChooseLinkMode(UINT list) {
  auto* tap = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_nTapList)));
  auto* format = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(m_nFormatList)));
  const Field* changed = FieldByKey(list == m_nTapList ? kTapKey : kFormatKey);
  if (!tap || !format || !changed) return;
  const int t = tap->GetCurSel();
  int f = format->GetCurSel();
  if (f < 0) f = format->GetCount() - 1;
  RestoreUnappliedEdit();
  // No tap choice gives -1 without a table lookup, and a negative code stops the send below.
  const int linkCode = t < 0 ? -1 : LinkModeCode(*m_pLink, t, f);
  if (linkCode >= 0 && SendFieldCommand(*changed, "clnk=" + std::to_string(linkCode)))
    SetFieldValue(changed->key, list == m_nTapList ? t : f);
  // Any result noted by this send is discarded, so Accepted and Refused do not run for a link-mode
  // choice.
  m_outcomes.clear();
  // Runs after success and failure alike; after a refusal the stored value is still the old one,
  // which puts the list back.
  ShowValues();
}

// The main window is the page's grandparent, with the tab between them. SendMessage returns only
// after the main window has handled the update.
void CAreaPage::NotifyTimingPicture() {
  CWnd* tab = GetParent();
  if (CWnd* main = tab ? tab->GetParent() : nullptr) main->SendMessage(WM_UPDATE_TIMING_PICTURE, 0, 0);
}

void CAreaPage::SetPicture(UINT id, int number) {
  m_nPicture = number;
  auto* picture = static_cast<CStatic*>(GetDlgItem(static_cast<int>(id)));
  if (!picture) return;
  // The old bitmap must be released first, because LoadBitmap attaches the new handle to the same
  // object. The number is recorded above even if the page lacks the control.
  m_bitmap.DeleteObject();
  if (number > 0 && m_bitmap.LoadBitmap(static_cast<UINT>(number)))
    picture->SetBitmap(static_cast<HBITMAP>(m_bitmap.m_hObject));
  picture->Invalidate();
  picture->UpdateWindow();
}

// Returns the first field with the key, or null. The pointer leads into the page's own table, so
// callers must not free it.
const Field* CAreaPage::FieldByKey(const std::string& key) const {
  for (const Field& f : FieldTable().fields)
    if (f.key == key) return &f;
  return nullptr;
}

// Ids without a control on the page are skipped, so one list can serve pages that lack some of
// them.
void CAreaPage::EnableControls(const std::vector<UINT>& ids, bool enable) {
  for (UINT id : ids)
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(enable);
}

void CAreaPage::ShowControls(const std::vector<UINT>& ids, bool show) {
  for (UINT id : ids)
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

int CAreaPage::Language() const {
  ICameraPageHost* host = PageHost();
  // Without a host the answer is 1, not the 0 that stands for Chinese.
  return host ? host->Language() : 1;
}

// --- the HDR chart --------------------------------------------------------------

void CKneeChart::Create(CDialog* page, const PageTable& table, UINT id, CFont* titleFont) {
  // In dialog units: from below the rows to inside the tab area (250 tall).
  const int top = RowsBottom(table) + 6;
  // Rows ending at 100 give a chart from 106 to 230; rows ending at 130 give 136 to 240, as the
  // lower limit then applies. MapDialogRect must turn these units into pixels before the chart is
  // created.
  CRect rc(8, top, 304, std::min(top + 124, 240));
  page->MapDialogRect(&rc);
  m_chart.Create(page, rc, id);
  m_pBottom = m_chart.CreateStandardAxis(mfc::CChartCtrl::BottomAxis);
  m_pLeft = m_chart.CreateStandardAxis(mfc::CChartCtrl::LeftAxis);
  SetAxis(false, 100);
  m_pSerie = m_chart.CreateLineSerie();
  m_pSerie->SetColor(RGB(255, 0, 0));
  if (titleFont && titleFont->m_hObject) {
    LOGFONT lf{};
    titleFont->GetLogFont(&lf);
    m_chart.SetTitleFont(lf);
  }
}

void CKneeChart::SetAxis(bool bottom, double maximum) {
  mfc::CChartStandardAxis* axis = bottom ? m_pBottom : m_pLeft;
  if (!axis) return;
  // The tick step equals the whole range, so for a maximum of 100 the ticks fall at 0 and 100.
  axis->SetTickIncrement(false, maximum);
  axis->SetMinMax(0, maximum);
}

void CKneeChart::SetTitles(const std::string& left, const std::string& bottom) {
  if (m_pLeft) m_pLeft->GetLabel()->SetText(left);
  if (m_pBottom) m_pBottom->GetLabel()->SetText(bottom);
}

void CKneeChart::Plot(const CurvePoints& points) {
  // The points are kept even when there is no series yet, but Create does not draw them; Plot must
  // be called after Create for a curve to appear.
  m_points = points;
  if (!m_pSerie) return;
  m_pSerie->ClearSerie();
  for (const auto& [x, y] : points) m_pSerie->AddPoint(x, y);
}

// --- rows ---------------------------------------------------------------------

const std::vector<std::string>& AreaBaudRates() {
  static const std::vector<std::string> rates = {"4800",  "9600",   "14400",  "19200",  "38400",
                                                 "57600", "115200", "230400", "380400", "460800"};
  return rates;
}

Field AreaBaudRow(UINT id, std::string caption) {
  // BaudStoredOnAccept is what sets this row apart from UnboundBaudRow, which offers the same
  // rates without it.
  Field f = BaudStoredOnAccept(BaudRow(id, AreaBaudRates()));
  f.caption = std::move(caption);
  return f;
}

Field UnboundBaudRow(UINT id, std::string caption) {
  Field f = BaudRow(id, AreaBaudRates());
  f.caption = std::move(caption);
  return f;
}

Field SyncModeRow(std::vector<UINT> ids, std::vector<std::string> names) {
  return RadioRow("Sync Mode:", std::move(names), std::move(ids), "fsyn");
}
Field FrameSourceRow(std::vector<UINT> ids) { return RadioRow("Frame Source:", {"IO0", "CC1", "CC3"}, std::move(ids), "ftsc"); }
Field BurstSourceRow(std::vector<UINT> ids) {
  return RadioRow("Burst Source:", {"Software", "IO0", "CC1", "CC3"}, std::move(ids), "btsc");
}
Field FrameModeRow(std::vector<UINT> ids, std::vector<std::string> names) {
  return RadioRow("Frame Mode:", std::move(names), std::move(ids), "fmod");
}

// --- conflict texts -------------------------------------------------------------
// The link-mode note and the second pixel-clock note begin "PleasePlease", as
// these cameras' users have always read them.

const Conflict kLinkModeConflict = {
    "PleasePlease check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: CamLink Mode limits Frame Period value minimum.",
    "请检查:帧周期设置。\n\t\t\t\t\t\t\t\t 注意:相机连接模式限制帧周期最小值。",
    {"CamLink Mode", "Frame Period"},
    {"相机连接模式", "帧周期"}};
const Conflict kPixelClockConflictA = {
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Camera Link Pixel Clock limits Frame Period value minimum.",
    "请检查:帧周期设置。\n\t\t\t\t\t\t\t 注意:相机像素时钟限制帧周期最小值。",
    {"Frame Period", "Camera Link Pixel Clock"},
    {"帧周期", "相机像素时钟"}};
// Built from kPixelClockConflictA, so it must stay below it: globals in one source file are
// initialised from top to bottom. Prefixing "Please" yields "PleasePlease check", and the two
// phrases are listed in the opposite order.
const Conflict kPixelClockConflictB = {"Please" + kPixelClockConflictA.english, kPixelClockConflictA.chinese,
                                       {"Camera Link Pixel Clock", "Frame Period"},
                                       {"相机像素时钟", "帧周期"}};
const Conflict kRoiBoxConflict = {
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: ROI limits Frame Period value minimum.",
    "请检查:帧周期设置。\n\t\t\t\t\t\t\t 注意:感兴趣区域限制帧周期最小值。",
    {"Frame Period", "ROI"},
    {"帧周期", "感兴趣区域"}};
// Differs from kRoiBoxConflict only in the tabs that indent the note, so a change of wording
// belongs in both.
const Conflict kRoiEditConflict = {
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: ROI limits Frame Period value minimum.",
    "请检查:帧周期设置。\n\t\t\t\t\t\t\t\t 注意:感兴趣区域限制帧周期最小值。",
    {"Frame Period", "ROI"},
    {"帧周期", "感兴趣区域"}};
const Conflict kBinningConflict = {
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: Binning limits Frame Period value minimum.",
    "请检查:帧周期设置。\n\t\t\t\t\t\t\t 注意:合并模式限制帧周期最小值。",
    {"Frame Period", "Binning"},
    {"帧周期", "合并模式"}};

}  // namespace sensorpanel
