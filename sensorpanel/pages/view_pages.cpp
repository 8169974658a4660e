#include "view_pages.h"

#include <cstdio>
#include <deque>
#include <sstream>

namespace sensorpanel {
namespace {

constexpr UINT kRoiEdits[4] = {kRowStart, kRowCount, kColumnStart, kColumnCount};

// The ROI limits the frame period: seven tabs before the note after the
// switch, eight after a value.
Conflict RoiConflict(int tabs) {
  const std::string t(static_cast<size_t>(tabs), '\t');
  return {"Please check: Frame Period settings.\n" + t + "  Note: ROI limits Frame Period value minimum.",
          "请检查:帧周期设置。\n" + t + " 注意:感兴趣区域限制帧周期最小值。",
          {"Frame Period", "ROI"},
          {"帧周期", "感兴趣区域"}};
}

}  // namespace

Field ViewBaudRow(UINT id, std::vector<std::string> rates) {
  Field f = BaudRow(id, std::move(rates));
  f.caption = "BaudRate:";
  return f;
}

PageTable ViewTable(const ViewPageLayout& layout) {
  PageTable t{layout.idd, {}, {}};
  Field roi = WithConflict(CheckRow("ROI", kRoiCheck, "sroi", layout.roiAfter, 5000), RoiConflict(7));
  roi.waitMs = layout.roiWaitMs;
  roi.hidden = layout.roiAlwaysOn;
  t.fields.push_back(roi);
  for (int i = 0; i < 4; ++i) {
    // No Set button: a ROI value reaches the camera by Enter only.
    Field e = Aligned(EditRow("", {kRoiEdits[i], kRoiEdits[i] + 1, 0}, layout.keys[static_cast<size_t>(i)],
                              layout.frame.ranges[static_cast<size_t>(i)], layout.roiWaitMs),
                      layout.steps[static_cast<size_t>(i)]);
    t.fields.push_back(WithConflict(e, RoiConflict(8)));
    t.readOrder.push_back(layout.keys[static_cast<size_t>(i)]);
  }
  t.readOrder.push_back("sroi");
  for (const Field& f : layout.settings) {
    t.fields.push_back(f);
    t.readOrder.push_back(f.readKey.empty() ? f.key : f.readKey);
  }
  if (layout.extraTime)
    for (Field& f : t.fields) f.extraTime = true;
  return t;
}

const PageTable& KeepViewTable(const ViewPageLayout& layout) {
  static std::deque<PageTable> tables;  // one per registered View page
  tables.push_back(ViewTable(layout));
  return tables.back();
}

BEGIN_MESSAGE_MAP(CViewPage, CTablePage)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HBRUSH CViewPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
  HBRUSH brush = CTablePage::OnCtlColor(dc, wnd, kind);
  if (!wnd || wnd->GetDlgCtrlID() != static_cast<int>(kResolution)) return brush;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(255, 255, 0));
  return static_cast<HBRUSH>(m_brushDark.m_hObject);
}

BOOL CViewPage::OnInitDialog() {
  CTablePage::OnInitDialog();
  m_picture.SubclassDlgItem(kSensorPicture, this);  // no picture until the first preview
  CreatePageFont(&m_font, PageHost(), m_layout.fontSize);
  ApplyLanguageFont();
  UpdateResolutionText();
  return TRUE;
}

void CViewPage::ApplyLanguageFont() {
  if (CWnd* text = GetDlgItem(kResolution)) text->SetFont(&m_font, TRUE);
}

bool CViewPage::RoiOn() const { return m_layout.roiAlwaysOn || IsDlgButtonChecked(kRoiCheck); }

void CViewPage::ApplyFrameRanges() {
  const RoiFrame frame = Frame();
  for (int i = 0; i < 4; ++i)
    SetSpinRange(m_layout.keys[static_cast<size_t>(i)], frame.ranges[static_cast<size_t>(i)]);
}

void CViewPage::AfterRead() {
  if (m_layout.roiAlwaysOn) CheckDlgButton(kRoiCheck, 1);
  UpdateResolutionText();
  UpdateRoiPreview();
}

void CViewPage::AfterSend(const Field& field, bool ok) {
  if (field.key == "sroi") {
    UpdateResolutionText();
    UpdateRoiPreview();
  } else if (ok) {
    // The engine stores the accepted value after this hook: the text takes it now.
    for (const std::string& key : m_layout.keys)
      if (field.key == key) UpdateResolutionText(key, Shown(key));
  }
}

void CViewPage::UpdateResolutionText(const std::string& sentKey, int sent) {
  const RoiFrame frame = Frame();
  auto applied = [&](const std::string& key) { return key == sentKey ? sent : Applied(key); };
  const bool on = RoiOn();
  char text[48];
  std::snprintf(text, sizeof text, "%d(H) X %d(V)", on ? applied(m_layout.keys[3]) : frame.width,
                on ? applied(m_layout.keys[1]) : frame.height);
  SetDlgItemText(kResolution, text);
}

void CViewPage::UpdateRoiPreview() {
  const bool on = RoiOn();
  if (m_picture.GetSafeHwnd()) m_picture.SetPicture(on || m_layout.roiPicture ? kBmpSensorRoi : kBmpSensor);
  // The ROI edits show with their spins and labels while the ROI is on.
  for (const std::string& key : m_layout.keys) ShowField(key, on);
}

BOOL CViewPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
  for (int i = 0; nm && nm->hdr.code == UDN_DELTAPOS && i < 4; ++i) {
    if (nm->hdr.idFrom != kRoiEdits[i] + 1) continue;
    // An arrow moves by the edit's step within the range and sends nothing.
    const std::string& key = m_layout.keys[static_cast<size_t>(i)];
    const Range r = SpinRange(key);
    const int step = m_layout.steps[static_cast<size_t>(i)];
    BOOL ok = FALSE;
    int v = static_cast<int>(GetDlgItemInt(static_cast<int>(kRoiEdits[i]), &ok, TRUE));
    if (!ok) v = static_cast<int>(Applied(key));
    if (nm->iDelta < 1) v = v > r.lower ? v - step : r.lower;
    else v = v < r.upper ? v + step : r.upper;
    SetDlgItemInt(static_cast<int>(kRoiEdits[i]), static_cast<UINT>(v), TRUE);
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(kRoiEdits[i]), EN_KILLFOCUS),
                reinterpret_cast<LPARAM>(GetDlgItem(static_cast<int>(kRoiEdits[i]))->m_hWnd));
    *result = 1;  // the step is the page's, not the spin's own
    return TRUE;
  }
  return CTablePage::OnNotify(wParam, lParam, result);
}

Field ViewCombo(std::string caption, std::vector<std::string> items, UINT id, std::string key, OnSuccess after,
                std::vector<int> values) {
  Field f = ComboRow(std::move(caption), std::move(items), id, std::move(key), after, 5000);
  f.waitMs = 5000;
  f.values = std::move(values);
  return f;
}

Field ViewFlip(std::string caption, UINT id, std::string key) { return CheckRow(std::move(caption), id, std::move(key)); }

ViewPageLayout Cam01ViewPageLayout(UINT idd) {
  ViewPageLayout s;
  s.idd = idd;
  s.frame = {{Range{0, 9182}, Range{2, 9184}, Range{0, 13232}, Range{16, 13248}}, 13248, 9184};
  s.steps = {2, 2, 2, 2};
  s.roiAlwaysOn = true;
  s.upperLeftKey = "binn";
  // A listed tap number or data format of no item leaves the selection.
  s.settings = {With(ViewCombo("Tap Number:", {"2", "4", "8", "10"}, 1030, "clnk", OnSuccess::Store, {2, 4, 8, 10}),
                     &Field::unlistedClears, false),
                With(ViewCombo("Data Format:", {"8", "10"}, 1031, "bits", OnSuccess::Store, {8, 10}),
                     &Field::unlistedClears, false),
                ViewCombo("Binning Mode:", {"1x1", "2x2", "4x4"}, 1032, "binn", OnSuccess::ListOnly),
                ViewCombo("Pixel Clock:", {"85MHZ", "80MHZ", "72MHZ", "40MHZ"}, 1033, "pclk"),
                ViewBaudRow(1034, {"9600", "19200", "38400", "57600", "115200", "230400", "460800"})};
  return s;
}

ViewPageLayout SensorModeViewPageLayout(UINT idd) {
  ViewPageLayout s;
  s.idd = idd;
  s.frame = SensorModeFrame(0);
  s.steps = {2, 2, 16, 16};
  s.settings = {ViewCombo("CamLink Mode:",
                          {"4Tap * 8bit", "4Tap * 10bit", "4Tap * 12bit", "8Tap * 8bit", "8Tap * 10bit", "10Tap * 8bit"},
                          1030, "clnk"),
                ViewCombo("Overlapped Mode:", {"Disable", "Enable"}, 1031, "fmod"), ViewBaudRow(1032)};
  s.lowerLeftKey = "fmod";
  s.sensorModeList = true;
  return s;
}

RoiFrame SensorModeFrame(int mode) {
  // Per mode: row count and column start upper bounds and the full frame;
  // the row start ends 2 below the row count, the column count 128 above
  // the column start.
  struct Mode {
    int rows, columns;
  };
  static const Mode kModes[] = {{6380, 9440}, {234, 3056}, {3190, 4640}, {4168, 6112}};
  const Mode m = kModes[mode >= 0 && mode <= 2 ? mode : 3];
  return {{Range{0, m.rows - 2}, Range{2, m.rows}, Range{0, m.columns}, Range{128, m.columns + 128}},
          m.columns + 128,
          m.rows};
}

BOOL CSensorModeViewPage::OnInitDialog() {
  CViewPage::OnInitDialog();
  if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kSensorModeCombo))) {
    combo->AddString("0C");
    combo->AddString("27");
    combo->SetCurSel(0);
  }
  return TRUE;
}

void CSensorModeViewPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  auto* combo = static_cast<CComboBox*>(GetDlgItem(kSensorModeCombo));
  int mode;
  if (m_bReadsMode && host && combo) {
    if (host->GetParamInt("mode", &mode)) host->SetSensorMode(mode);
    m_nSensorModeIndex = host->SensorMode();
    combo->SetCurSel(m_nSensorModeIndex);
  }
  ApplyFrameRanges();  // the ranges follow the sensor mode
  CViewPage::AfterRead();
}

void CSensorModeViewPage::AfterSend(const Field& field, bool ok) {
  if (field.key == "sroi") ApplyFrameRanges();
  CViewPage::AfterSend(field, ok);
}

BOOL CSensorModeViewPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kSensorModeCombo && HIWORD(wParam) == CBN_SELCHANGE) {
    ChooseSensorMode();
    return TRUE;
  }
  return CViewPage::OnCommand(wParam, lParam);
}

void CSensorModeViewPage::ChooseSensorMode() {
  ICameraPageHost* host = PageHost();
  auto* combo = static_cast<CComboBox*>(GetDlgItem(kSensorModeCombo));
  if (!host || !combo) return;
  const int index = combo->GetCurSel();
  RestoreUnappliedEdit();
  if (host->SendCommand(("mode=" + std::to_string(index)).c_str(), 3000, 1)) {
    m_nSensorModeIndex = index;
    host->SetSensorMode(index);
    RefreshListing(8000);
  } else {
    const char* text = host->Language() == 1 ? "The camera type has changed. Please open the camera again!"
                                             : "相机类型已发生改变，请重新打开相机！";
    host->SetStatusText(text);
    host->ShowPlainMessage(text);  // the page's own box: the text and OK
    // A refused change shows the previous item again.
    combo->SetCurSel(m_nSensorModeIndex);
  }
  UpdateResolutionText();
}

namespace {

// Dialog-unit places of the View template.
constexpr int kLeftColumn = 8, kLeftWidth = 70;                           // beside the picture
constexpr int kPictureX = 84, kPictureY = 32, kPictureW = 220, kPictureH = 132;
constexpr int kTopEdge = kPictureY - 14;                                  // the column edits' line
constexpr int kCellsY = kPictureY + kPictureH + 6, kCellH = 28, kCellW = 132, kListW = 110;

void Label(std::ostringstream& s, const std::string& text, int id, int x, int y, int w) {
  s << "    LTEXT \"" << text << "\", " << id << ", " << x << ", " << y << ", " << w << ", 10\n";
}
void List(std::ostringstream& s, UINT id, int x, int y, int w) {
  s << "    COMBOBOX " << id << ", " << x << ", " << y << ", " << w << ", 120, CBS_DROPDOWNLIST | WS_VSCROLL\n";
}

// The template of a View page: the sensor picture over the upper two thirds
// with the ROI switch above its left corner, the column edits along its top
// edge and the row edits along its left edge, the image size over its
// middle; the settings below it in two rows, each list under its label.
std::string ViewTemplateText(const PageTable& t, const ViewPageLayout& l) {
  std::ostringstream s;
  s << t.idd << " DIALOGEX 0, 0, 400, 230\nSTYLE DS_SETFONT | WS_CHILD\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
  s << "    CONTROL \"\", " << kSensorPicture << ", \"Static\", SS_BITMAP, " << kPictureX << ", " << kPictureY << ", "
    << kPictureW << ", " << kPictureH << "\n"
    << "    CTEXT \"\", " << kResolution << ", " << kPictureX + kPictureW / 2 - 50 << ", "
    << kPictureY + kPictureH / 2 - 6 << ", 100, 12\n"
    << "    CONTROL \"ROI\", " << kRoiCheck << ", \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP"
    << (l.roiAlwaysOn ? " | NOT WS_VISIBLE" : "") << ", " << kPictureX << ", " << kTopEdge << ", 40, 12\n";
  // Row start and count down the left edge (the count by the height arrow),
  // column start and count along the top (the count by the width arrow).
  const int places[4][2] = {{kLeftColumn, kPictureY + 16},
                            {kLeftColumn, kPictureY + kPictureH / 2 - 6},
                            {kPictureX + 46, kTopEdge},
                            {kPictureX + kPictureW / 2 + 16, kTopEdge}};
  for (int i = 0; i < 4; ++i) {
    const auto [x, y] = places[i];
    s << "    EDITTEXT " << kRoiEdits[i] << ", " << x << ", " << y << ", 60, 12, ES_AUTOHSCROLL\n"
      << "    CONTROL \"\", " << kRoiEdits[i] + 1
      << ", \"msctls_updown32\", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, " << x + 60 << ", "
      << y << ", 10, 12\n";
  }
  // The settings: lists under their labels, flip boxes side by side in a cell.
  int cell = -1;
  bool besideCheck = false;
  for (size_t i = 5; i < t.fields.size(); ++i) {  // after the ROI switch and edits
    const Field& f = t.fields[i];
    const int label = static_cast<int>(kFirstLabelId + i);
    if (f.key == l.upperLeftKey || f.key == l.lowerLeftKey) {
      const int y = f.key == l.upperLeftKey ? kTopEdge : kPictureY + kPictureH - 48;
      Label(s, f.caption, label, kLeftColumn, y, kLeftWidth);
      List(s, f.ids[0], kLeftColumn, y + 10, kLeftWidth);
      continue;
    }
    const bool check = f.kind == FieldKind::Check;
    if (!(check && besideCheck)) ++cell;
    const int x = kLeftColumn + cell % 3 * kCellW + (check && besideCheck ? 62 : 0), y = kCellsY + cell / 3 * kCellH;
    besideCheck = check && !besideCheck;
    if (check) {
      s << "    CONTROL \"" << f.caption << "\", " << f.ids[0] << ", \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, " << x
        << ", " << y + 10 << ", 58, 12\n";
    } else {
      Label(s, f.caption, label, x, y, kCellW - 4);
      List(s, f.ids[0], x, y + 10, kListW);
    }
  }
  if (l.sensorModeList) {
    Label(s, "Sensor Mode:", -1, kLeftColumn, kPictureY + kPictureH - 22, kLeftWidth);
    List(s, kSensorModeCombo, kLeftColumn, kPictureY + kPictureH - 12, kLeftWidth);
  }
  s << "END\n";
  return s.str();
}

}  // namespace

void RegisterViewTemplate(const PageTable& table, const ViewPageLayout& layout) {
  LoadDialogTemplates(ViewTemplateText(table, layout));
}

}  // namespace sensorpanel
