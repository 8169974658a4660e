/*
 * Extends the table page with dependencies between fields: enabled controls, copied or inherited
 * values, and a check box that shares the width's key. Input passes through the base page, whose
 * AfterSend call merely records the accepted field in m_accepted; Finish then spreads its value,
 * redraws, calls AfterAccepted and runs the enabling rules. A camera read takes a separate path,
 * filling in derived values before redrawing and applying the rules. Shared row builders and
 * timing messages follow.
 */
#include "linescan_page.h"

namespace sensorpanel {
namespace {

bool IsEditField(const Field& f) { return f.kind == FieldKind::Edit || f.kind == FieldKind::Decimal; }

}  // namespace

CLineScanPage::CLineScanPage(const PageTable& table, std::string pageClass, LineScanRules rules)
    : CTablePage(table, std::move(pageClass)), m_rules(std::move(rules)) {
  // The width controls follow the box.
  if (m_rules.lowPass.checkId) m_rules.enables.push_back({m_rules.lowPass.checkKey, 1, m_rules.lowPass.widthKey});
}

// Buttons are skipped because their key is a whole command. The pointer refers into the table's
// own fields, so it lasts only as long as the table; the result is null for an unknown key.
const Field* CLineScanPage::FieldByKey(const std::string& key) const {
  for (const Field& f : FieldTable().fields)
    if (f.key == key && f.kind != FieldKind::Button) return &f;
  return nullptr;
}

void CLineScanPage::ApplyRules(bool listedOnly, const std::string& source) {
  ICameraPageHost* host = PageHost();
  for (const EnableRule& r : m_rules.enables) {
    if (!source.empty() && r.source != source) continue;
    // The low-pass box is read from the width's key.
    const std::string& key = r.source == m_rules.lowPass.checkKey ? m_rules.lowPass.widthKey : r.source;
    // v only proves that the listing holds the key. The comparison below uses the shown value: a
    // listed width of 5 shows the box as 1, which matches the rule's 1, whereas 5 would not.
    if (int v; listedOnly && (!host || !host->GetParamInt(key.c_str(), &v))) continue;
    EnableField(r.target, Shown(r.source) == r.value);
  }
}

BOOL CLineScanPage::OnInitDialog() {
  CTablePage::OnInitDialog();
  if (m_rules.rangeTips && m_ToolTip.Create(this)) {
    m_ToolTip.Activate(TRUE);
    for (const Field& f : FieldTable().fields) {
      CWnd* edit = f.ids.empty() ? nullptr : GetDlgItem(static_cast<int>(f.ids[0]));
      if (!edit || (f.kind != FieldKind::Edit && f.kind != FieldKind::Decimal)) continue;
      // Integer limits appear as they are; decimal ones get two places below and none above, so
      // 2.2 and 64000 read "2.20 ~ 64000".
      const std::string tip = f.kind == FieldKind::Edit
                                  ? FormatInt("%d", f.range.lower) + " ~ " + FormatInt("%d", f.range.upper)
                                  : FormatDouble("%.02f", f.lower) + " ~ " + FormatDouble("%.0f", f.upper);
      m_ToolTip.AddTool(edit, tip.c_str());
    }
  }
  if (!m_rules.enablesFromListing) ApplyRules();
  return TRUE;
}

void CLineScanPage::ReadCameraParams(int opened) {
  CTablePage::ReadCameraParams(opened);
  ICameraPageHost* host = PageHost();
  double d;
  // d only tests for the key's presence; the value copied is the one the page has stored for
  // `from`, so the base read must come first.
  for (const auto& [from, to] : m_rules.copies)
    if (host && host->GetParamDouble(from.c_str(), &d)) SetFieldValue(to, AppliedDecimal(from));
  int v;
  // One key carries both switch and width: 0 gives a cleared box and width 1, 7 gives a checked
  // box and width 7. This precedes ApplyRules, which looks at the box.
  if (m_rules.lowPass.checkId && host && host->GetParamInt(m_rules.lowPass.widthKey.c_str(), &v)) {
    SetFieldValue(m_rules.lowPass.checkKey, v != 0);
    SetFieldValue(m_rules.lowPass.widthKey, v != 0 ? v : 1);
  }
  ShowValues();
  ApplyRules(m_rules.enablesFromListing);
}

std::string CLineScanPage::ParentOf(const std::string& key) const {
  for (const auto& [parent, children] : m_rules.hierarchy.children)
    for (const std::string& c : children)
      if (c == key) return parent;
  return {};
}

// Recurses through the descendants, so the hierarchy must contain no cycle. The caller redraws.
void CLineScanPage::Spread(const std::string& key, double value) {
  SetFieldValue(key, value);
  for (const auto& [parent, children] : m_rules.hierarchy.children)
    if (parent == key)
      for (const std::string& c : children) Spread(c, value);
}

// Only notes the field; the value is not used until Finish, after the base handler has returned
// and stored it.
void CLineScanPage::AfterSend(const Field& field, bool ok) {
  if (ok) m_accepted = &field;
}

void CLineScanPage::Finish() {
  const Field* accepted = m_accepted;
  if (const Field* f = m_accepted) {
    // Cleared before the redraw and the hook, so that a nested Finish does not handle the same
    // change twice.
    m_accepted = nullptr;
    if (IsEditField(*f) && !m_rules.hierarchy.children.empty()) {
      const double v = AppliedDecimal(f->key);
      Spread(f->key, v);
      // Climbs while all siblings agree. With children B and C of A, setting B to 5 makes A 5 if C
      // holds 5, and A's own parent is tried next; if C holds 4, A and everything above it stay
      // unchanged.
      for (std::string p = ParentOf(f->key); m_rules.hierarchy.rollUp && !p.empty(); p = ParentOf(p)) {
        bool all = true;
        for (const auto& [parent, children] : m_rules.hierarchy.children)
          if (parent == p)
            for (const std::string& c : children) all = all && AppliedDecimal(c) == v;
        if (!all) break;
        SetFieldValue(p, v);
      }
      ShowValues();
    }
    // Runs after spreading but before the rules, so values a subclass sets here count in the
    // enabling.
    AfterAccepted(*f);
  }
  // Rules that follow the listing move with an accepted change of their key only.
  if (!m_rules.enablesFromListing) ApplyRules();
  else if (accepted) ApplyRules(false, accepted->key);
}

void CLineScanPage::ToggleLowPass() {
  const LowPass& lp = m_rules.lowPass;
  const int id = static_cast<int>(lp.checkId);
  const bool on = IsDlgButtonChecked(id) != 0;
  RestoreUnappliedEdit();
  const Field* width = FieldByKey(lp.widthKey);
  if (!width) return;
  int n = 0;
  if (on) {
    BOOL ok = FALSE;
    // The conversion also fails on an empty or overflowing edit, and then the last applied width
    // is used.
    n = static_cast<int>(GetDlgItemInt(static_cast<int>(width->ids[0]), &ok, TRUE));
    if (!ok) n = static_cast<int>(Applied(lp.widthKey));  // text that is no number is never sent
  }
  if (SendFieldCommand(*width, lp.widthKey + "=" + std::to_string(n))) {
    SetFieldValue(lp.checkKey, on);
    // Switching off leaves the stored width alone here, although 0 was sent.
    if (on) SetFieldValue(lp.widthKey, n);
  } else {
    CheckDlgButton(id, on ? 0 : 1);
  }
  // The send may have recorded the width as accepted. Clearing it keeps a Finish in an enclosing
  // PreTranslateMessage, as when the space bar toggles the box, from treating this as a width
  // edit.
  m_accepted = nullptr;
  ShowValues();
}

BOOL CLineScanPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Drops any leftover, so Finish acts only on a change accepted during this message.
  m_accepted = nullptr;
  if (m_rules.lowPass.checkId && LOWORD(wParam) == m_rules.lowPass.checkId) {
    if (HIWORD(wParam) == BN_CLICKED) ToggleLowPass();
    if (!m_rules.enablesFromListing) ApplyRules();
    else if (HIWORD(wParam) == BN_CLICKED) ApplyRules(false, m_rules.lowPass.checkKey);
    return TRUE;
  }
  const BOOL handled = CTablePage::OnCommand(wParam, lParam);
  Finish();
  return handled;
}

CString CLineScanPage::RangeTip(UINT editId) const {
  CWnd* edit = GetDlgItem(static_cast<int>(editId));
  return m_rules.rangeTips && edit ? m_ToolTip.GetToolText(edit) : CString();
}

// Keys can apply a change inside the base call without passing through OnCommand, hence the same
// clear and Finish around it. If a nested OnCommand has already finished the change, the second
// Finish merely repeats the rules.
BOOL CLineScanPage::PreTranslateMessage(MSG* msg) {
  m_accepted = nullptr;
  // What the frame does not consume reaches the tooltip first.
  const bool frameKey = msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
  if (m_rules.rangeTips && !frameKey && msg->message != WM_MOUSEWHEEL) m_ToolTip.RelayEvent(msg);
  const BOOL consumed = CTablePage::PreTranslateMessage(msg);
  Finish();
  return consumed;
}

// The factory keeps a reference to the table but copies of the class name and rules. The table
// must therefore outlive the registration; a temporary would leave the reference dangling.
void RegisterLineScanPage(const std::string& pageClass, const PageTable& table, LineScanRules rules) {
  RegisterTablePage(pageClass, table, [pageClass, &table, rules] {
    return std::make_unique<CLineScanPage>(table, pageClass, rules);
  });
}

const std::vector<std::string> kBaudRates10 = {"4800",  "9600",   "14400",  "19200",  "38400",
                                               "57600", "115200", "230400", "380400", "460800"};

Field CalibrationRow(std::string caption, UINT id, std::string command) {
  return ButtonRow(std::move(caption), id, std::move(command), 6000, 2000);
}

PageTable IntEditTable(UINT idd, UINT base, const std::vector<std::tuple<std::string, std::string, Range>>& rows,
                       std::vector<Field> extra) {
  PageTable t{idd, {}, {}};
  UINT id = base;
  for (const auto& [caption, key, range] : rows) {
    t.fields.push_back(EditRow(caption, EditIds(id), key, range));
    t.readOrder.push_back(key);
    id += 10;
  }
  // Extra fields do not enter readOrder; a caller that needs their keys there must append them.
  for (Field& f : extra) t.fields.push_back(std::move(f));
  return t;
}

// The wire number is scaled by 256 and lowered by 1, so a gain of 2 travels as 511 and 0.5 as 127.
// "%d" formats that whole number, while shownFormat keeps three decimals for the user.
Field DigitalGain256Row(std::vector<UINT> ids, int waitMs) {
  // Its arrows step the gain where it stands: the focus stays put.
  Field f =
      Wire(DecimalRow("Digital Gain:", std::move(ids), "dign", 0.01, 8, 0.001, "%d", waitMs), 256, -1);
  f.shownFormat = "%.3f";
  return f;
}

// In these reports the phrase lists repeat wording from the message in the same language; keep
// both in step when rewording.
const Conflict kTapConflict{
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t\t  Note: CamLink Mode Tap Number limits Line Period "
    "value minimum.",
    "请检查:线周期设置。\n\t\t\t\t\t\t\t\t 注意:相机连接模式Tap数限制线周期最小值。",
    {"CamLink Mode Tap Number", "Line Period"},
    {"相机连接模式Tap数", "线周期"}};
const Conflict kExposureConflict{
    "PleasePlease check: Line Period settings.\n\t\t\t\t\t\t\t  Note: Exposure Time should be at least 4us Less "
    "than Line Period.",
    "请检查:线周期设置。\n\t\t\t\t\t\t\t 注意:曝光时间应至少比线周期小4us。",
    {"Exposure Time", "Line Period", "4us"},
    {"曝光时间", "线周期", "4us"}};
// The period is bounded from two sides: an exposure of 20 us asks for at least 24 us, and the tap
// mode may demand more.
const Conflict kPeriodConflict{
    "Please check: \n\t\t\t\t\t\t\t 1. Exposure Time settings.\n\t\t\t\t\t\t\t 2. CamLink Mode Tap Number "
    "settings.\n\t\t\t\t\t\t\t Note: \n\t\t\t\t\t\t\t 1. Line Period should be at least 4us Larger than Exposure "
    "Time.\n\t\t\t\t\t\t\t 2. Minimum Line Period Value is limited by CamLink Mode Tap Number settings.",
    "请检查: \n\t\t\t\t\t\t\t 1. 曝光时间设置。\n\t\t\t\t\t\t\t 2. 相机连接模式Tap数设置。\n\t\t\t\t\t\t\t 注意: "
    "\n\t\t\t\t\t\t\t 1.线周期应至少比曝光时间大4us。\n\t\t\t\t\t\t\t 2.最小线周期值受相机连接模式Tap数设置的限制。",
    {"Exposure Time", "Line Period", "4us", "CamLink Mode Tap Number"},
    {"曝光时间", "线周期", "4us", "相机连接模式Tap数"}};

}  // namespace sensorpanel
