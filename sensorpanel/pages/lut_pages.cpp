/*
 * Builds and drives the look-up-table dialogs: LutTemplate writes the resource text,
 * RegisterLutPage loads it, and one CLutPage class serves the three kinds by asking kind and
 * camera type at each choice. The table lives in m_curve.m_table: gamma calculation, file import
 * and the camera's reply enter it through ShowTable, while Export and Write read it. AfterRead
 * copies the host's parameters into the members, and it or Calc must set m_nLutSize before range
 * checks, import and block writes have a real length. Switch and selection controls are redrawn
 * from the remembered values, so a refused command puts them back.
 */
#include "lut_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sensorpanel {
namespace {

// LutTemplate writes these ids as plain numerals, so a change here must be made there too. 1985 is
// the table choice on the selection pages but the curve control in the editor.
constexpr UINT kDisable = 1004, kEnable = 1005, kGamma = 1009, kGammaSpin = 1008, kCalc = 1068, kSpline = 1230,
               kImport = 1002, kExport = 1003, kRead = 1006, kWrite = 1007, kMode = 1984, kSelect = 1985,
               kGammaEnable = 1231, kSelectLabel = 2870;

bool In(int type, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); }

// Types that take 16 outputs per command instead of one entry. Write asks this for the selection
// kinds alone; the editor sends single entries whatever the type.
bool BlockWrite(int type) { return In(type, {48, 49, 50, 53, 56, 57, 58, 59}); }

// Number of tables offered, listed as 0 .. count - 1. For Select, type 4 gives 9, type 7 gives 8,
// type 48 gives 2 and an unlisted type 4; SelectGamma has its own list, where type 49 gives 2.
int SelectCount(LutKind kind, int type) {
  if (kind == LutKind::Select) return In(type, {4, 5}) ? 9 : In(type, {6, 7, 8, 9}) ? 8 : In(type, {48, 53}) ? 2 : 4;
  return In(type, {49, 50, 56, 57, 58, 59}) ? 2 : 4;
}

// Text beyond 127 bytes is cut by snprintf. A format with a single conversion ignores b.
std::string Format(const char* format, int a, int b = 0) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

// The length sets the curve's axes, the gamma table's size and the number of blocks written. An
// unlisted type, including 0 for no host, gets 4096.
int LutLength(LutKind kind, int type) {
  if (kind != LutKind::Editor) return In(type, {12, 15, 16, 29, 30}) ? 1024 : 4096;
  if (type == 3) return 16384;
  return In(type, {12, 15, 16, 23, 29, 30, 31, 32, 54, 55, 60, 61}) ? 1024 : 4096;
}

// Differs from the length for editor type 23: its table has 1024 entries, yet values up to 4096
// pass, so ShowTable keeps a pair such as 5,3000.
int LutLimit(LutKind kind, int type) {
  if (kind != LutKind::Editor) return LutLength(kind, type);
  if (type == 3) return 16384;
  return In(type, {12, 15, 16, 29, 30, 31, 32, 54, 55, 60, 61}) ? 1024 : 4096;
}

// Lays the right-hand column out from top to bottom with y as the running position. In the editor
// the gamma row is at 28, the B-Spline box at 46, input at 62, output at 78 and the four buttons
// at 98, 116, 134 and 152.
std::string LutTemplate(LutKind kind) {
  const bool editor = kind == LutKind::Editor;
  const UINT idd = editor ? 136 : kind == LutKind::Select ? 287 : 302;
  // The same numbers change meaning between dialogs: 1986 is the output box in the editor but the
  // curve on the selection pages. The CLutPage constructor holds the same assignment and must
  // agree with this line.
  const UINT curve = editor ? 1985 : 1986, output = editor ? 1986 : 1987, input = editor ? 1987 : 1990;
  std::ostringstream t;
  t << idd << " DIALOGEX 0, 0, 400, 230\nSTYLE DS_SETFONT | WS_CHILD\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n"
    << "    CONTROL \"\", " << curve << ", \"Static\", SS_NOTIFY, 8, 8, 250, 200\n";
  int y = 10;
  if (editor) {
    t << "    CONTROL \"Disable\", 1004, \"Button\", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 266, 10, 50, 12\n"
      << "    CONTROL \"Enable\", 1005, \"Button\", BS_AUTORADIOBUTTON, 320, 10, 50, 12\n";
    y = 28;
  } else {
    t << "    LTEXT \"Mode:\", -1, 266, 12, 44, 10\n"
      << "    COMBOBOX 1984, 312, 10, 80, 60, CBS_DROPDOWNLIST | WS_VSCROLL\n"
      << "    LTEXT \"Select LUT:\", 2870, 266, 28, 44, 10\n"
      << "    COMBOBOX 1985, 312, 26, 80, 90, CBS_DROPDOWNLIST | WS_VSCROLL\n";
    y = 42;
  }
  // The camera's own gamma has a box of its own, its check box and the
  // second (hidden) gamma row inside it.
  if (kind == LutKind::SelectGamma) {
    t << "    GROUPBOX \"Gamma\", -1, 262, " << y << ", 134, 58\n";
    // Moves the rows below the group box's caption. The box starts at 42, so its first row is at
    // 54.
    y += 12;
  }
  t << "    LTEXT \"Gamma:\", -1, 266, " << y + 2 << ", 32, 10\n"
    << "    EDITTEXT 1009, 300, " << y << ", 50, 12, ES_AUTOHSCROLL\n";
  if (kind == LutKind::SelectGamma)
    t << "    CONTROL \"\", 1008, \"msctls_updown32\", UDS_ALIGNRIGHT | UDS_ARROWKEYS, 350, " << y << ", 10, 12\n"
      << "    PUSHBUTTON \"Set\", 1068, 362, " << y << ", 30, 12\n"
      << "    AUTOCHECKBOX \"Enable\", 1231, 266, " << y + 16 << ", 60, 12\n"
      << "    LTEXT \"Gamma2:\", 2350, 266, " << y + 32 << ", 32, 10\n"
      << "    EDITTEXT 1010, 300, " << y + 32 << ", 50, 12, ES_AUTOHSCROLL\n"
      << "    CONTROL \"\", 1011, \"msctls_updown32\", UDS_ALIGNRIGHT | UDS_ARROWKEYS, 350, " << y + 32 << ", 10, 12\n"
      << "    PUSHBUTTON \"Set\", 1069, 362, " << y + 32 << ", 30, 12\n";
  else
    t << "    PUSHBUTTON \"Calc\", 1068, 354, " << y << ", 36, 12\n";
  // The larger step clears the group box: 54 + 52 = 106, while the box ends at 42 + 58 = 100. The
  // last button then ends at 212 + 14 = 226, just inside the dialog's height of 230, so another
  // row needs a taller dialog.
  y += kind == LutKind::SelectGamma ? 52 : 18;
  t << "    AUTOCHECKBOX \"B-Spline\", 1230, 266, " << y << ", 60, 12\n"
    << "    LTEXT \"Input:\", 1989, 266, " << y + 18 << ", 32, 10\n"
    << "    EDITTEXT " << input << ", 300, " << y + 16 << ", 50, 12, ES_AUTOHSCROLL\n"
    << "    LTEXT \"Output:\", 1988, 266, " << y + 34 << ", 32, 10\n"
    << "    EDITTEXT " << output << ", 300, " << y + 32 << ", 50, 12, ES_AUTOHSCROLL\n";
  y += 52;
  for (const auto& [id, caption] : {std::pair{kImport, "Import from File"}, std::pair{kExport, "Export to File"},
                                    std::pair{kRead, "Read from Camera"}, std::pair{kWrite, "Write to Camera"}}) {
    t << "    PUSHBUTTON \"" << caption << "\", " << id << ", 266, " << y << ", 126, 14\n";
    y += 18;
  }
  t << "END\n";
  return t.str();
}

namespace {
// Indexed by the enum's value, so the rows must stay in the order Editor, Select, SelectGamma,
// with the dialog ids LutTemplate uses. The array is static because a reference to it is returned.
const PageTable& EmptyTable(LutKind kind) {
  // The page's controls depend on the camera type: the page drives them itself.
  static const PageTable tables[3] = {{136, {}, {}}, {287, {}, {}}, {302, {}, {}}};
  return tables[static_cast<int>(kind)];
}
}  // namespace

CLutPage::CLutPage(LutKind kind, std::string pageClass)
    : CTablePage(EmptyTable(kind), std::move(pageClass)), m_kind(kind) {
  // The initialisers go by position: curve, output, output label, input, input label. Handlers use
  // m_ids instead of fixed numbers because the ids differ between the editor and the selection
  // dialogs.
  m_ids = kind == LutKind::Editor ? Ids{1985, 1986, 1988, 1987, 1989} : Ids{1986, 1987, 1988, 1990, 1989};
}

// Without a host the type is 0, which is in none of the type lists, so callers fall through to
// their default values.
int CLutPage::Type() const { return PageHost() ? PageHost()->CameraType() : 0; }

void CLutPage::Inform(const std::string& english, const std::string& chinese) {
  InformUser(PageHost(), english, chinese);
}

// Prepares what does not depend on the camera type; lengths, table choices and the final gamma
// range follow in AfterRead.
BOOL CLutPage::OnInitDialog() {
  CTablePage::OnInitDialog();
  m_curve.SubclassDlgItem(m_ids.curve, this);
  if (ICameraPageHost* host = PageHost())
    if (CFont* font = host->DialogFont()) {
      LOGFONT lf;
      font->GetLogFont(&lf);
      m_curve.m_fontLabels.CreateFontIndirect(&lf);
    }
  // The editor's template has no mode combo, so the lookup finds nothing there. The order of the
  // strings matters: index 0 is off and 1 is on, the same values SendSwitch sends and m_nSwitch
  // holds.
  if (auto* mode = static_cast<CComboBox*>(GetDlgItem(kMode))) {
    mode->AddString("Disable");
    mode->AddString("Enable");
  }
  if (m_kind == LutKind::SelectGamma) {
    for (const auto& [spin, edit] : {std::pair{kGammaSpin, kGamma}, std::pair{1011u, 1010u}})
      if (auto* s = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(spin)))) {
        // A first range only; AfterRead replaces it for the main gamma spin with the camera type's
        // maximum.
        s->SetRange32(0, 400);
        s->SetBuddy(GetDlgItem(static_cast<int>(edit)));
      }
    for (UINT id : {2350u, 1010u, 1011u, 1069u})
      if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
  }
  SetDlgItemText(kGamma, TrimDecimalZeros(FormatDouble("%.2f", m_dGamma)).c_str());
  m_curve.UpdateWindow();  // the plot area is known before the first mouse event
  ShowPointEdits(false);
  return TRUE;
}

// The input and output boxes belong to the selected curve point. They are hidden whenever the
// curve is reset and shown again when WM_CURVE_POINT reports a point.
void CLutPage::ShowPointEdits(bool shown) {
  for (UINT id : {m_ids.output, m_ids.outputLabel, m_ids.input, m_ids.inputLabel})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// Name of the parameter that holds on or off. The name slut serves two purposes: for Select type 5
// it is the switch and lutc holds the table choice, while for Select type 10 enlt is the switch
// and slut the table choice.
std::string CLutPage::ModeKey() const {
  const int type = Type();
  if (m_kind == LutKind::Editor) return In(type, {3, 17, 18, 23, 31, 32}) ? "enlt" : "slut";
  if (m_kind == LutKind::Select) return In(type, {4, 5, 6, 7, 8, 9}) ? "slut" : "enlt";
  return In(type, {46, 47}) ? "slut" : "enlt";
}

// For SelectGamma types 46 and 47 this is the same name as the mode key, which does not clash on
// screen because AfterRead hides the table choice for them.
std::string CLutPage::SelectKey() const {
  return m_kind == LutKind::Select && In(Type(), {4, 5, 6, 7, 8, 9}) ? "lutc" : "slut";
}

// Upper end for the gamma box, its spin and the value sent; the lower end is 0.01 in ClampGamma
// and OnNotify.
double CLutPage::GammaMax() const {
  const int type = Type();
  return In(type, {46, 47}) ? 4 : In(type, {57, 59}) ? 400 : 127;
}

// Brings the controls in line with the camera type and the host's stored parameters. A parameter
// the host cannot supply leaves the remembered member as it was.
void CLutPage::AfterRead() {
  ICameraPageHost* host = PageHost();
  const int type = Type();
  const int n = LutLength(m_kind, type);
  auto* mode = static_cast<CComboBox*>(GetDlgItem(kMode));
  auto* select = static_cast<CComboBox*>(GetDlgItem(kSelect));
  // The kind is tested because id 1985 is the curve in the editor, not a combo box. Clearing the
  // list first keeps repeated reads from adding the same numbers again.
  if (select && m_kind != LutKind::Editor) {
    select->ResetContent();
    for (int i = 0; i < SelectCount(m_kind, type); ++i) select->AddString(std::to_string(i).c_str());
  }
  m_curve.m_nMinX = m_curve.m_nMinY = 0;
  m_curve.m_nMaxX = m_curve.m_nMaxY = n;
  // A repeated read with an unchanged length leaves the user's curve and table alone. The initial
  // size 0 equals no real length, so a fresh page does take this branch and starts in spline mode.
  if (m_nLutSize != n) {
    m_curve.Reset(0);
    CheckDlgButton(kSpline, 1);
    ShowPointEdits(false);
    m_nLutSize = n;
  }
  m_curve.Invalidate();
  int v;
  double g;
  if (!host) return;
  if (m_kind == LutKind::Editor) {
    if (host->GetParamInt(ModeKey().c_str(), &v)) m_nSwitch = v;
    // Each radio is set by its own comparison, so a value other than 0 or 1 leaves both clear.
    CheckDlgButton(kDisable, m_nSwitch == 0);
    CheckDlgButton(kEnable, m_nSwitch == 1);
    return;
  }
  if (host->GetParamInt(SelectKey().c_str(), &v)) m_nSelect = v;
  if (m_kind == LutKind::Select) {
    if (host->GetParamInt(ModeKey().c_str(), &v)) m_nSwitch = v;
  } else {
    if (host->GetParamInt("enlt", &v)) m_nSwitch = v;
    // Types 46 and 47 keep their switch under slut, so this later read overrides the value taken
    // from enlt.
    if (In(type, {46, 47}) && host->GetParamInt("slut", &v)) m_nSwitch = v;
    if (host->GetParamDouble("gama", &g)) m_dGamma = g;
    SetDlgItemText(kGamma, TrimDecimalZeros(FormatDouble("%.2f", m_dGamma)).c_str());
    // These types swap the table choice for the gamma enable box; the others show the choice and
    // hide the box.
    const bool own = In(type, {46, 47});
    if (CWnd* w = GetDlgItem(kGammaEnable)) w->ShowWindow(own ? SW_SHOW : SW_HIDE);
    for (UINT id : {kSelect, kSelectLabel})
      if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(own ? SW_HIDE : SW_SHOW);
    if (own && host->GetParamInt("sgam", &v)) CheckDlgButton(kGammaEnable, v ? 1 : 0);
    if (auto* s = static_cast<CSpinButtonCtrl*>(GetDlgItem(kGammaSpin))) s->SetRange32(0, static_cast<int>(GammaMax()));
  }
  // Comes last because the selection list was emptied and refilled above, which loses its current
  // item.
  if (mode) mode->SetCurSel(m_nSwitch);
  if (select) select->SetCurSel(m_nSelect);
}

// Common end of Calc, Import and the camera's reply. The pairs are a finished table without
// control points, so the curve goes to mode 1, the B-Spline box is cleared and the point boxes are
// hidden.
void CLutPage::ShowTable(const std::vector<IntPair>& pairs) {
  m_curve.Reset(1);
  CheckDlgButton(kSpline, 0);
  ShowPointEdits(false);
  // A pair whose input or output exceeds the type's limit is dropped (the
  // limit itself stays); the camera judges a negative one.
  const int limit = LutLimit(m_kind, Type());
  for (const IntPair& p : pairs)
    if (p.first <= limit && p.second <= limit) m_curve.m_table.emplace_back(p.first, p.second);
  m_curve.Invalidate();
}

// Fills the curve from the typed gamma without sending anything; the table reaches the camera
// through Write.
void CLutPage::Calc() {
  CString text;
  GetDlgItemText(kGamma, text);
  m_nLutSize = LutLength(m_kind, Type());
  // A failed parse leaves m_dGamma and the shown table unchanged.
  if (!ParseDecimal(text.str(), &m_dGamma)) {
    Inform("Please enter a number.", "请输入一个数字。");
    return;
  }
  ShowTable(GammaTable(m_nLutSize, m_dGamma));
}

// Unlike Calc it shows no message: text that is no number reads as 0 and becomes 0.01. For type
// 57, 500 becomes 400.
void CLutPage::ClampGamma() {
  CString text;
  GetDlgItemText(kGamma, text);
  m_dGamma = std::clamp(std::atof(text), 0.01, GammaMax());
  SetDlgItemText(kGamma, TrimDecimalZeros(FormatDouble("%.2f", m_dGamma)).c_str());
}

// Clamps first so that the box shows the value being sent. The command carries two decimals, so
// 0.5 goes out as gama=0.50.
void CLutPage::SetGamma() {
  ClampGamma();
  if (ICameraPageHost* host = PageHost()) host->SendCommand(FormatDouble("gama=%.2f", m_dGamma).c_str(), 2000, 1);
}

// Moves the selected point vertically. With a length of 1024 the range is 0 .. 1023, so 2000 is
// replaced by 1023 and the user is told.
void CLutPage::ApplyOutput() {
  const int x = static_cast<int>(GetDlgItemInt(static_cast<int>(m_ids.input), nullptr, TRUE));
  int y = static_cast<int>(GetDlgItemInt(static_cast<int>(m_ids.output), nullptr, TRUE));
  if (y < 0 || y >= m_nLutSize) {
    // The inner max keeps the upper bound from falling below 0 while no length is set, since
    // std::clamp requires low <= high.
    y = std::clamp(y, 0, std::max(0, m_nLutSize - 1));
    SetDlgItemInt(static_cast<int>(m_ids.output), static_cast<UINT>(y), TRUE);
    Inform(Format("Range: %d ~ %d。The most recent value has been inserted。", 0, m_nLutSize - 1),
           Format("范围: %d ~ %d。已插入最接近的值。", 0, m_nLutSize - 1));
  }
  m_curve.SetSelectedPoint(x, y);
}

// Moves the selected point horizontally but keeps it 10 away from its neighbours, so the points
// stay in order. Between neighbours at 100 and 300 the bounds are 110 and 290, and an entry of 295
// becomes 290.
void CLutPage::ApplyInput() {
  const int s = m_curve.SelectedPoint();
  if (s < 0) return;
  int x = static_cast<int>(GetDlgItemInt(static_cast<int>(m_ids.input), nullptr, TRUE));
  const int y = static_cast<int>(GetDlgItemInt(static_cast<int>(m_ids.output), nullptr, TRUE));
  const auto& pts = m_curve.m_points;
  const int last = static_cast<int>(pts.size()) - 1;
  // The end points have one neighbour, so the table's edge takes the place of the other; this also
  // keeps the index inside m_points.
  const int lower = s == 0 ? 0 : pts[static_cast<size_t>(s - 1)].x() + 10;
  const int upper = s == last ? m_nLutSize - 1 : pts[static_cast<size_t>(s + 1)].x() - 10;
  if (x < lower || x >= upper) {
    x = x >= upper ? upper : lower;
    SetDlgItemInt(static_cast<int>(m_ids.input), static_cast<UINT>(x), TRUE);
    Inform(Format("Range: %d ~ %d。The most recent value has been inserted。", lower, upper),
           Format("范围: %d ~ %d。已插入最接近的值。", lower, upper));
  }
  m_curve.SetSelectedPoint(x, y);
}

// The auto check box has already changed when its click arrives, so the state read here is the new
// one. Mode 0 goes with the box checked and 1 with it cleared, as in AfterRead and ShowTable.
void CLutPage::ToggleSpline() {
  const bool on = IsDlgButtonChecked(kSpline);
  m_curve.m_nMaxX = m_curve.m_nMaxY = m_nLutSize;
  m_curve.Reset(on ? 0 : 1);
  CheckDlgButton(kSpline, on);
  ShowPointEdits(false);
}

void CLutPage::Import() {
  // A file without pairs shows an empty curve; a longer one gives its pairs
  // 0 .. N (N + 1 of them).
  std::vector<IntPair> points;
  // Cancelling or an unreadable file leaves the present curve untouched.
  switch (ImportPoints(PageHost(), &points)) {
    case PointFileResult::Cancelled:
      return;
    case PointFileResult::Unreadable:
      Inform("File format error, please select", "文件格式错误，请重新选择");
      return;
    case PointFileResult::Empty:
      points.clear();
      break;
    case PointFileResult::Read:
      break;
  }
  // This cut is by count; ShowTable then drops pairs by value, so fewer may appear. For a length
  // of 4096 at most 4097 pairs pass, enough for inputs 0 to 4096.
  if (points.size() > static_cast<size_t>(m_nLutSize) + 1) points.resize(static_cast<size_t>(m_nLutSize) + 1);
  ShowTable(points);
}

void CLutPage::Export() {
  if (m_curve.m_table.empty()) {
    Inform("No Look Up Table Data", "无查找表数据");
    return;
  }
  std::vector<IntPair> points;
  for (const QPoint& p : m_curve.m_table) points.emplace_back(p.x(), p.y());
  ExportPoints(PageHost(), points);
}

// m_nSwitch changes only when the command succeeds, and the controls are then set from it. After a
// refusal they therefore return to the last accepted state.
bool CLutPage::SendSwitch(int on) {
  ICameraPageHost* host = PageHost();
  if (!host) return false;
  const int type = Type();
  std::string command;
  // The editor cannot build its command from ModeKey: it sends SLUT in capitals, while the
  // parameter is read as slut.
  if (m_kind == LutKind::Editor)
    command = In(type, {3, 17, 18, 23, 31, 32}) ? Format("enlt=%d", on) : Format("SLUT=%d", on);
  else
    command = ModeKey() + "=" + std::to_string(on);
  const bool ok = host->SendCommand(command.c_str(), m_kind == LutKind::Editor ? 2000 : 5000, 1);
  if (ok) m_nSwitch = on;
  CheckDlgButton(kDisable, m_nSwitch == 0);
  CheckDlgButton(kEnable, m_nSwitch == 1);
  if (auto* mode = static_cast<CComboBox*>(GetDlgItem(kMode))) mode->SetCurSel(m_nSwitch);
  return ok;
}

void CLutPage::ChooseSelection() {
  auto* select = static_cast<CComboBox*>(GetDlgItem(kSelect));
  ICameraPageHost* host = PageHost();
  if (!select || !host) return;
  const int index = select->GetCurSel();
  // The index is remembered only if the command succeeds; the line below puts the combo back to
  // the old choice otherwise.
  if (host->SendCommand((SelectKey() + "=" + std::to_string(index)).c_str(), 5000, 1)) m_nSelect = index;
  select->SetCurSel(m_nSelect);
}

// Sends one wlut command per pair and returns true unless the transfer was stopped. The callbacks
// refer to the live curve table while the step count is fixed at the start, so the table must not
// shrink during the transfer.
bool CLutPage::WriteEntries(ICameraPageHost* host, int waitMs, bool* stopped) {
  const int type = Type();
  const auto& table = m_curve.m_table;
  Transfer t;
  t.steps = static_cast<int>(table.size());
  t.waitMs = waitMs;
  t.progressAt = [](int i) { return i; };
  t.command = [&](int i) {
    // Type 12 switches its table on before the last entry.
    if (m_kind == LutKind::Editor && type == 12 && i == t.steps - 1) SendSwitch(1);
    return Format("wlut=%d,%d", table[static_cast<size_t>(i)].x(), table[static_cast<size_t>(i)].y());
  };
  t.onFailure = [&](int i) {
    const QPoint& p = table[static_cast<size_t>(i)];
    const int choice = host->AskFailedStep(
        (host->Language() == 0 ? Format("写入查找表数据 (%d,%d) 失败!", p.x(), p.y())
                               : Format("Write LUT Data (%d,%d) Error!", p.x(), p.y()))
            .c_str());
    // Answers 0 and 1 skip one or all failures and let the write count as complete. Any other
    // answer sets the flag that keeps Write from switching the table on again.
    if (choice != 0 && choice != 1) *stopped = true;
    return choice == 0 ? StepChoice::Skip : choice == 1 ? StepChoice::SkipAll : StepChoice::Stop;
  };
  const TransferResult r = RunTransfer(host, t);
  if (r == TransferResult::Cancelled || r == TransferResult::Failed) *stopped = true;
  return !*stopped;
}

// Sends outputs by their position in the table; the inputs are not transmitted, so entry i must be
// the one for input i.
bool CLutPage::WriteBlocks(ICameraPageHost* host, bool* stopped) {
  std::vector<IntPair> table;
  for (const QPoint& p : m_curve.m_table) table.emplace_back(p.x(), p.y());
  Transfer t;
  // A length of 4096 gives 256 blocks and 1024 gives 64. The count comes from the length, not from
  // the pairs present: LutBlockCommand fills the gaps, and an extra pair at index 4096 is not
  // sent.
  t.steps = m_nLutSize / 16;
  t.waitMs = 2000;
  t.progressAt = [](int k) { return k; };
  t.command = [&](int k) { return LutBlockCommand(k, table); };
  t.onFailure = [&](int k) {
    const int choice = host->AskFailedStep(
        (host->Language() == 0 ? Format("写入查找表数据第%d个失败!", k) : Format("Write LUT Data %d Error!", k)).c_str());
    if (choice != 0 && choice != 1) *stopped = true;
    return choice == 0 ? StepChoice::Skip : choice == 1 ? StepChoice::SkipAll : StepChoice::Stop;
  };
  const TransferResult r = RunTransfer(host, t);
  if (r == TransferResult::Cancelled || r == TransferResult::Failed) *stopped = true;
  return !*stopped;
}

// Wraps the transfer in the switch commands the camera type needs, then restores the earlier
// switch state where the outcome allows it.
void CLutPage::Write() {
  ICameraPageHost* host = PageHost();
  if (!host) return;
  if (m_curve.m_table.empty()) {
    Inform("No Look Up Table Data", "无查找表数据");
    return;
  }
  const int type = Type();
  const bool blocks = m_kind != LutKind::Editor && BlockWrite(type);
  // Taken before the first SendSwitch, which changes m_nSwitch; the steps after the transfer need
  // the original state.
  const int was = m_nSwitch;
  bool stopped = false;
  // The progress window is up from the switch before the table to the one after it.
  TransferScope scope(host, blocks ? m_nLutSize / 16 : static_cast<int>(m_curve.m_table.size()));
  if (m_kind == LutKind::Editor) {
    // The table is off during the transfer (type 34 the other way round).
    if (type == 34 && was == 0) SendSwitch(1);
    if (type != 34 && was == 1) SendSwitch(0);
    WriteEntries(host, 5000, &stopped);
    // A table that was off goes off again even after a stop: type 34 was switched on above, type
    // 12 inside WriteEntries. A table that was on is switched on again only after a complete
    // write, so for types other than 34 a stopped one leaves it off.
    if ((type == 12 || type == 34) && was == 0) SendSwitch(0);
    else if (was == 1 && !stopped) SendSwitch(1);
  } else {
    if (was == 1) SendSwitch(0);
    if (blocks) WriteBlocks(host, &stopped);
    else WriteEntries(host, 2000, &stopped);
    if (was == 1 && !stopped) SendSwitch(1);
  }
}

BOOL CLutPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case kDisable:
      case kEnable:
        if (m_kind == LutKind::Editor) SendSwitch(id == kEnable ? 1 : 0);
        return TRUE;
      case kCalc:
        // Button 1068 is labelled Set on the gamma page and sends the value to the camera; on the
        // other two it is Calc and only redraws the curve.
        if (m_kind == LutKind::SelectGamma) SetGamma();
        else Calc();
        return TRUE;
      case kSpline:
        ToggleSpline();
        return TRUE;
      case kImport:
        Import();
        return TRUE;
      case kExport:
        Export();
        return TRUE;
      case kRead:
        // The table arrives as WM_LUT_DATA before SendCommand returns.
        if (ICameraPageHost* host = PageHost()) host->SendCommand("rlut", 180000, 1);
        return TRUE;
      case kWrite:
        Write();
        return TRUE;
      case kGammaEnable: {
        const int state = IsDlgButtonChecked(kGammaEnable) ? 1 : 0;
        ICameraPageHost* host = PageHost();
        // The check box has already toggled itself, so a refused command has to set it back to the
        // opposite state.
        if (!host || !host->SendCommand(Format("sgam=%d", state).c_str(), 2000, 1))
          CheckDlgButton(kGammaEnable, state ? 0 : 1);
        return TRUE;
      }
      default:
        break;
    }
  }
  if (code == CBN_SELCHANGE && id == kMode) {
    auto* mode = static_cast<CComboBox*>(GetDlgItem(kMode));
    SendSwitch(mode ? mode->GetCurSel() : 0);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kSelect) {
    ChooseSelection();
    return TRUE;
  }
  // Leaving a point box applies its value, just as Enter does in PreTranslateMessage.
  if (code == EN_KILLFOCUS && id == m_ids.output) {
    ApplyOutput();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && id == m_ids.input) {
    ApplyInput();
    return TRUE;
  }
  // Leaving the gamma box corrects the text but sends nothing; sending takes the Set button or
  // Enter.
  if (code == EN_KILLFOCUS && id == kGamma && m_kind == LutKind::SelectGamma) {
    ClampGamma();
    return TRUE;
  }
  return CTablePage::OnCommand(wParam, lParam);
}

BOOL CLutPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
  // The spin control counts in whole numbers, so the step is worked out here from the text. The
  // nonzero result tells the control not to move its own position.
  if (m_kind == LutKind::SelectGamma && nm && nm->hdr.code == UDN_DELTAPOS && nm->hdr.idFrom == kGammaSpin) {
    // The gamma steps by 0.01 within its limits; nothing is sent.
    CString text;
    GetDlgItemText(kGamma, text);
    const double g = std::atof(text);
    // A step down from 0.5 gives 0.49 and stops at 0.01; a value at or above the maximum goes to
    // the maximum.
    m_dGamma = nm->iDelta < 1 ? std::max(g - 0.01, 0.01) : g < GammaMax() ? g + 0.01 : GammaMax();
    SetDlgItemText(kGamma, TrimDecimalZeros(FormatDouble("%.2f", m_dGamma)).c_str());
    *result = 1;
    return TRUE;
  }
  return CTablePage::OnNotify(wParam, lParam, result);
}

// Catches Enter before the dialog can treat it as its default button, and applies the box that has
// the focus. The gamma box sends on the gamma page and calculates on the others.
BOOL CLutPage::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    const UINT id = target ? static_cast<UINT>(target->GetDlgCtrlID()) : 0;
    if (id == kGamma) {
      if (m_kind == LutKind::SelectGamma) SetGamma();
      else Calc();
    } else if (id == m_ids.output) {
      ApplyOutput();
    } else if (id == m_ids.input) {
      ApplyInput();
    }
    return TRUE;  // Enter elsewhere is swallowed
  }
  return CTablePage::PreTranslateMessage(msg);
}

LRESULT CLutPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LUT_DATA) {
    const auto* reply = reinterpret_cast<const CString*>(lParam);
    // A reply without a CR holds no complete line and leaves the curve as it is. One with a CR but
    // no pairs shows an empty table.
    if (reply && std::string(*reply).find('\r') != std::string::npos) ShowTable(ParseLutReply(std::string(*reply)));
    return 0;
  }
  if (message == WM_CURVE_POINT) {
    const int x = static_cast<int>(wParam), y = static_cast<int>(lParam);
    // -1 in either coordinate means that no point is selected. The boxes are filled before they
    // are shown, so old numbers do not appear.
    if (x != -1 && y != -1) {
      SetDlgItemInt(static_cast<int>(m_ids.input), static_cast<UINT>(x), TRUE);
      SetDlgItemInt(static_cast<int>(m_ids.output), static_cast<UINT>(y), TRUE);
    }
    ShowPointEdits(x != -1 && y != -1);
    return 0;
  }
  return CTablePage::WindowProc(message, wParam, lParam);
}

// The kind and class name are captured by value because the factory outlives this call's
// arguments.
void RegisterLutPage(LutKind kind, const std::string& pageClass) {
  LoadDialogTemplates(LutTemplate(kind));
  RegisterPageClass(pageClass, [kind, pageClass] { return std::make_unique<CLutPage>(kind, pageClass); });
}

}  // namespace sensorpanel
