#include "page_engine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sensorpanel {
namespace {

// Template layout in dialog units: one row per visible field.
constexpr int kRowHeight = 16, kLabelWidth = 96, kOptionWidth = 66, kTop = 8, kLeft = 8;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// An integer typed in an edit; false for empty or non-numeric text.
bool ParseInt(const CString& text, int* value) {
  const char* s = text;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseDouble(const CString& text, double* value) {
  const char* s = text;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

bool IsEdit(FieldKind k) { return k == FieldKind::Edit || k == FieldKind::Decimal || k == FieldKind::Text; }
UINT IdAt(const Field& f, size_t i) { return i < f.ids.size() ? f.ids[i] : 0; }
UINT SpinId(const Field& f) { return f.kind == FieldKind::Text ? 0 : IdAt(f, 1); }
UINT SetId(const Field& f) { return IdAt(f, f.kind == FieldKind::Text ? 1 : 2); }

// Characters that would end a command line or start another one on the wire.
bool AcceptedCharacter(const Field& f, char c) {
  if (!f.allowed.empty()) return f.allowed.find(c) != std::string::npos;
  return c > ' ' && c < 0x7f && c != '=';
}

}  // namespace

std::string TrimDecimalZeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string FormatInt(const std::string& format, int value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format.empty() ? "%d" : format.c_str(), value);
  return buf;
}

std::string FormatDouble(const std::string& format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format.empty() ? "%.3f" : format.c_str(), value);
  return buf;
}

TransferResult RunTransfer(ICameraPageHost* host, const Transfer& t) {
  if (!host) return TransferResult::Failed;
  struct Guard {
    ICameraPageHost* h;
    ~Guard() { h->EndTransfer(); }
  } guard{host};
  host->BeginTransfer(t.steps);
  bool skipped = false, skipAll = false;
  int done = 0;
  for (int step = 0; step < t.steps;) {
    if (host->SendCommand(t.command(step).c_str(), t.waitMs, 1)) {
      if (host->TransferCancelled()) return TransferResult::Cancelled;
      host->SetTransferProgress(++done);
      ++step;
      continue;
    }
    if (host->TransferCancelled()) return TransferResult::Cancelled;
    const StepChoice choice = skipAll ? StepChoice::Skip : t.onFailure ? t.onFailure(step) : StepChoice::Stop;
    switch (choice) {
      case StepChoice::Retry:
        continue;
      case StepChoice::SkipAll:
        skipAll = true;
        [[fallthrough]];
      case StepChoice::Skip:
        skipped = true;
        ++step;
        continue;
      case StepChoice::Stop:
        // What was written stays in the camera, but the table is not whole.
        return done > 0 || skipped ? TransferResult::Partial : TransferResult::Failed;
    }
  }
  if (skipped) return TransferResult::Partial;
  if (!t.save.empty() && !host->SendCommand(t.save.c_str(), t.saveWaitMs, 1)) return TransferResult::SaveFailed;
  return TransferResult::Complete;
}

std::string PageTemplateText(const PageTable& table) {
  std::ostringstream t;
  t << table.idd << " DIALOGEX 0, 0, 400, 230\nSTYLE DS_SETFONT | WS_CHILD\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
  int row = 0, nextX = kLeft;  // nextX: where a field joining the row starts
  for (const Field& f : table.fields) {
    const bool narrow = f.kind == FieldKind::Check || f.kind == FieldKind::Button;
    const bool joined = f.sameRow && narrow && !f.hidden && row > 0 && nextX < 400;
    if (joined) --row;
    const int y = kTop + row * kRowHeight;
    const int left = joined ? nextX : kLeft;
    nextX = f.kind == FieldKind::Check ? left + 126 : f.kind == FieldKind::Button ? left + 56 : 400;
    const std::string hide = f.hidden ? " | NOT WS_VISIBLE" : "";    // inside a style expression
    const std::string hideStyle = f.hidden ? ", NOT WS_VISIBLE" : "";  // as the style field
    const int x = kLeft + kLabelWidth;
    if (f.kind != FieldKind::Check && f.kind != FieldKind::Button)
      t << "    LTEXT " << Quoted(f.caption) << ", -1, " << kLeft << ", " << y + 2 << ", " << kLabelWidth - 4
        << ", 10" << hideStyle << "\n";
    switch (f.kind) {
      case FieldKind::Radio:
        for (size_t i = 0; i < f.ids.size(); ++i)
          t << "    CONTROL " << Quoted(i < f.options.size() ? f.options[i] : "") << ", " << f.ids[i]
            << ", \"Button\", BS_RADIOBUTTON | WS_TABSTOP" << (i == 0 ? " | WS_GROUP" : "") << hide << ", "
            << x + static_cast<int>(i) * kOptionWidth << ", " << y << ", " << kOptionWidth - 4 << ", 12\n";
        break;
      case FieldKind::Edit:
      case FieldKind::Decimal:
      case FieldKind::Text: {
        t << "    EDITTEXT " << f.ids[0] << ", " << x << ", " << y << ", 70, 12, ES_AUTOHSCROLL" << hide << "\n";
        // A decimal's spin steps the text itself; an integer's sets its buddy.
        if (const UINT spin = SpinId(f))
          t << "    CONTROL \"\", " << spin << ", \"msctls_updown32\", "
            << (f.kind == FieldKind::Edit && f.step == 0 ? "UDS_SETBUDDYINT | " : "") << "UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS"
            << hide << ", " << x + 70 << ", " << y << ", 10, 12\n";
        if (const UINT set = SetId(f))
          t << "    PUSHBUTTON \"Set\", " << set << ", " << x + 84 << ", " << y << ", 30, 12" << hideStyle << "\n";
        break;
      }
      case FieldKind::Check:
        t << "    CONTROL " << Quoted(f.caption) << ", " << f.ids[0] << ", \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP"
          << hide << ", " << left << ", " << y << ", 120, 12\n";
        break;
      case FieldKind::Button:
        t << "    PUSHBUTTON " << Quoted(f.caption) << ", " << f.ids[0] << ", " << left << ", " << y << ", 50, 14"
          << hideStyle << "\n";
        break;
      case FieldKind::Combo:
        t << "    COMBOBOX " << f.ids[0] << ", " << x << ", " << y << ", 100, 120, CBS_DROPDOWNLIST | WS_VSCROLL"
          << hide << "\n";
        break;
    }
    if (!f.hidden) ++row;
  }
  t << "END\n";
  return t.str();
}

void RegisterTablePage(const std::string& pageClass, const PageTable& table,
                       std::function<std::unique_ptr<CCameraPage>()> factory) {
  LoadDialogTemplates(PageTemplateText(table));
  RegisterPageClass(pageClass, std::move(factory));
}

CTablePage::CTablePage(const PageTable& table, std::string pageClass)
    : CCameraPage(table.idd, std::move(pageClass)),
      m_table(table),
      m_shown(table.fields.size(), 0),
      m_applied(table.fields.size(), 0),
      m_textShown(table.fields.size()),
      m_textApplied(table.fields.size()),
      m_limits(table.fields.size()),
      m_aligns(table.fields.size()),
      m_steps(table.fields.size()) {
  for (size_t i = 0; i < table.fields.size(); ++i) {
    const Field& f = table.fields[i];
    if (IsEdit(f.kind)) m_edits.push_back(static_cast<int>(i));
    m_limits[i] = {f.lower, f.upper};
    m_aligns[i] = f.align;
    m_steps[i] = static_cast<int>(f.step);
  }
}

ICameraPageHost* CTablePage::PageHost() const { return Host(); }

bool CTablePage::IsEditKind(int f) const { return IsEdit(m_table.fields[f].kind); }

int CTablePage::FieldOf(const std::string& key) const {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& f = m_table.fields[i];
    if (f.kind != FieldKind::Button && (f.key == key || (!f.readKey.empty() && f.readKey == key)))
      return static_cast<int>(i);
  }
  return -1;
}

int CTablePage::EditIndex(int field) const {
  for (size_t i = 0; i < m_edits.size(); ++i)
    if (m_edits[i] == field) return static_cast<int>(i);
  return -1;
}

int CTablePage::Shown(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : static_cast<int>(std::lround(m_shown[f]));
}

int CTablePage::Applied(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : static_cast<int>(std::lround(m_applied[f]));
}

double CTablePage::ShownDecimal(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : m_shown[f];
}

std::string CTablePage::ShownText(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? std::string() : m_textShown[f];
}

Range CTablePage::SpinRange(const std::string& key) const {
  Range r;
  const int f = FieldOf(key);
  if (f < 0 || m_table.fields[f].kind != FieldKind::Edit) return r;
  const UINT spin = SpinId(m_table.fields[f]);
  if (!spin) return m_table.fields[f].range;
  if (auto* s = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(spin)))) s->GetRange32(r.lower, r.upper);
  return r;
}

void CTablePage::SetSpinRange(const std::string& key, Range range) {
  const int f = FieldOf(key);
  if (f < 0 || m_table.fields[f].kind != FieldKind::Edit) return;
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(SpinId(m_table.fields[f])))))
    spin->SetRange32(range.lower, range.upper);
}

void CTablePage::SetDecimalLimits(const std::string& key, double lower, double upper) {
  const int f = FieldOf(key);
  if (f >= 0) m_limits[f] = {lower, upper};
}

BOOL CTablePage::OnInitDialog() {
  CCameraPage::OnInitDialog();
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& field = m_table.fields[i];
    if (field.kind == FieldKind::Combo) {
      if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(field.ids[0]))))
        for (const std::string& item : field.options) combo->AddString(item.c_str());
      continue;
    }
    if (!IsEdit(field.kind) || !SpinId(field)) continue;
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(SpinId(field))))) {
      if (field.kind == FieldKind::Edit) spin->SetRange32(field.range.lower, field.range.upper);
      spin->SetBuddy(GetDlgItem(static_cast<int>(field.ids[0])));
    }
  }
  ShowValues();
  return TRUE;
}

void CTablePage::ShowEdit(int f, double value) {
  const Field& field = m_table.fields[f];
  const int id = static_cast<int>(field.ids[0]);
  switch (field.kind) {
    case FieldKind::Edit:
      SetDlgItemInt(id, static_cast<UINT>(static_cast<int>(std::lround(value))), TRUE);
      break;
    case FieldKind::Decimal:
      SetDlgItemText(
          id, TrimDecimalZeros(FormatDouble(field.shownFormat.empty() ? field.format : field.shownFormat, value)).c_str());
      break;
    case FieldKind::Text:
      SetDlgItemText(id, m_textShown[f].c_str());
      break;
    default:
      break;
  }
}

void CTablePage::ShowValues() {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& f = m_table.fields[i];
    const int v = static_cast<int>(std::lround(m_shown[i]));
    switch (f.kind) {
      case FieldKind::Radio:
        for (size_t b = 0; b < f.ids.size(); ++b) {
          const int value = f.values.empty() ? static_cast<int>(b) : f.values[b];
          CheckDlgButton(static_cast<int>(f.ids[b]), value == v ? 1 : 0);
        }
        break;
      case FieldKind::Combo:
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(f.ids[0])))) combo->SetCurSel(v);
        break;
      case FieldKind::Check:
        CheckDlgButton(static_cast<int>(f.ids[0]), v ? 1 : 0);
        break;
      case FieldKind::Edit:
      case FieldKind::Decimal:
      case FieldKind::Text:
        ShowEdit(static_cast<int>(i), m_shown[i]);
        break;
      case FieldKind::Button:
        break;
    }
  }
}

void CTablePage::ReadCameraParams(int) {
  ICameraPageHost* host = PageHost();
  BeforeRead();
  for (const std::string& key : m_table.readOrder) {
    const int f = FieldOf(key);
    if (f < 0 || !host) continue;
    const Field& field = m_table.fields[f];
    int v;
    double d;
    CString text;
    switch (field.kind) {
      case FieldKind::Decimal:
        if (!host->GetParamDouble(key.c_str(), &d)) break;
        m_shown[f] = m_applied[f] = field.scale > 0 ? d / field.scale : d;
        break;
      case FieldKind::Text:
        if (!host->GetParamText(key.c_str(), &text)) break;
        m_textShown[f] = m_textApplied[f] = text.str();
        break;
      case FieldKind::Combo:
        if (field.send == ComboSend::Index) {
          if (!host->GetParamInt(key.c_str(), &v)) break;
          int index = v;
          if (!field.values.empty()) {
            index = -1;
            for (size_t i = 0; i < field.values.size(); ++i)
              if (field.values[i] == v) index = static_cast<int>(i);
          }
          if (index >= 0 && index < static_cast<int>(field.options.size())) m_shown[f] = index;
        } else if (host->GetParamText(key.c_str(), &text)) {
          // Text items select by their text; rates compare as numbers.
          const bool baud = field.send == ComboSend::Baud;
          const int rate = std::atoi(text);
          for (size_t i = 0; i < field.options.size(); ++i) {
            if (baud ? std::atoi(field.options[i].c_str()) != rate || rate == 0 : field.options[i] != text.str())
              continue;
            m_shown[f] = static_cast<double>(i);
            if (baud) host->SetBaudRate(rate);
            break;
          }
        }
        break;
      default:
        if (!host->GetParamInt(key.c_str(), &v)) break;
        m_shown[f] = v;
        if (field.kind == FieldKind::Check) m_shown[f] = v != 0;
        if (field.kind == FieldKind::Edit) m_applied[f] = v;
        break;
    }
  }
  ShowValues();
  AfterRead();
}

void CTablePage::RestoreUnappliedEdit() {
  if (m_nActiveEdit < 0 || m_nActiveEdit >= static_cast<int>(m_edits.size())) return;
  const int f = m_edits[m_nActiveEdit];
  m_shown[f] = m_applied[f];
  m_textShown[f] = m_textApplied[f];
  ShowEdit(f, m_applied[f]);
}

bool CTablePage::ReadEdit(int f, double* value) {
  const Field& field = m_table.fields[f];
  CString text;
  GetDlgItemText(static_cast<int>(field.ids[0]), text);
  if (field.kind == FieldKind::Decimal) return ParseDouble(text, value);
  int v;
  if (!ParseInt(text, &v)) return false;
  *value = v;
  return true;
}

void CTablePage::ClampEdit(int f) {
  const Field& field = m_table.fields[f];
  if (field.kind == FieldKind::Text) return;
  double v;
  // Text that is no number is not sent: the edit shows its applied value again.
  if (!ReadEdit(f, &v)) v = m_applied[f];
  if (field.kind == FieldKind::Decimal) {
    const auto [lo, hi] = m_limits[f];
    if (v > hi) v = hi;
    if (v < lo) v = lo;
  } else {
    Range r = SpinRange(field.key);
    if (v > r.upper) v = r.upper;
    if (v < r.lower) v = r.lower;
    if (const int align = EditAlign(field); align > 1) {
      long long n = static_cast<long long>(v);
      n -= ((n % align) + align) % align;
      if (n < r.lower) n += align;
      v = static_cast<double>(n);
    }
  }
  m_shown[f] = v;
  ShowEdit(f, v);
}

bool CTablePage::RefreshListing(int waitMs) {
  ICameraPageHost* host = PageHost();
  if (!host) return false;
  if (host->CameraType() == 1) return host->SendCommand("sta", 4000, 1);
  return host->SendCommand(host->ListCommand(), waitMs, 1);
}

void CTablePage::ReportConflict(const Field& field) { ShowConflictReport(field.conflict); }

void CTablePage::ShowConflictReport(const Conflict& conflict) {
  ICameraPageHost* host = PageHost();
  const int language = host ? host->Language() : -1;
  if (!host || conflict.empty() || (language != 0 && language != 1)) return;
  const std::string& text = language == 0 ? conflict.chinese : conflict.english;
  std::vector<CString> names;
  for (const std::string& n : language == 0 ? conflict.namesChinese : conflict.namesEnglish) names.emplace_back(n.c_str());
  host->ShowConflict(text.c_str(), names);
}

bool CTablePage::SendFieldCommand(const Field& field, const std::string& command) {
  ICameraPageHost* host = PageHost();
  if (!host) return false;
  if (!host->SendCommand(command.c_str(), field.waitMs, 1)) {
    if (host->LastError() == -3) ReportConflict(field);
    AfterSend(field, false);
    return false;
  }
  if (field.after != OnSuccess::Store) RefreshListing(field.listWaitMs);
  AfterSend(field, true);
  return true;
}

std::string CTablePage::CommandValue(int f, double value) const {
  const Field& field = m_table.fields[f];
  if (field.kind == FieldKind::Decimal && field.scale > 0)
    return FormatInt(field.format, static_cast<int>(value * field.scale + 0.5));
  if (field.kind == FieldKind::Decimal) return FormatDouble(field.format, value);
  return FormatInt(field.format, static_cast<int>(std::lround(value)));
}

void CTablePage::ApplyEdit(int f) {
  if (m_nActiveEdit != EditIndex(f)) RestoreUnappliedEdit();
  const Field& field = m_table.fields[f];
  if (field.kind == FieldKind::Text) {
    CString typed;
    GetDlgItemText(static_cast<int>(field.ids[0]), typed);
    const std::string text = typed.str();
    bool ok = !text.empty() && (field.maxLength == 0 || text.size() <= field.maxLength);
    for (char c : text) ok = ok && AcceptedCharacter(field, c);
    if (!ok) {  // never sent: it could end the command or start another
      if (ICameraPageHost* host = PageHost())
        host->ShowInformation(host->Language() == 0 ? "输入含有相机不接受的字符或长度不对"
                                                    : "The text holds characters the camera does not accept or is too long");
      m_nActiveEdit = EditIndex(f);
      RestoreUnappliedEdit();
      return;
    }
    m_textShown[f] = text;
    if (SendFieldCommand(field, field.key + "=" + text) && field.after == OnSuccess::Store) m_textApplied[f] = text;
    return;
  }
  double v;
  if (!ReadEdit(f, &v)) {  // refused before sending, as the camera would
    m_nActiveEdit = EditIndex(f);
    RestoreUnappliedEdit();
    return;
  }
  m_shown[f] = v;
  const std::string value = CommandValue(f, v);
  if (!SendFieldCommand(field, CommandKey(field) + "=" + value)) return;
  // After a listing the reload has brought the camera's value already.
  if (field.after == OnSuccess::Store) {
    if (field.kind == FieldKind::Decimal)  // what was sent, in the shown unit
      v = field.scale > 0 ? std::atof(value.c_str()) / field.scale : std::atof(value.c_str());
    m_applied[f] = m_shown[f] = v;
  }
  ShowEdit(f, m_shown[f]);
}

void CTablePage::ChooseRadio(int f, int button) {
  RestoreUnappliedEdit();
  const Field& field = m_table.fields[f];
  const int v = field.values.empty() ? button : field.values[button];
  if (SendFieldCommand(field, field.key + "=" + FormatInt(field.format, v)) && field.after != OnSuccess::ListOnly) m_shown[f] = v;
  ShowValues();
}

void CTablePage::ChooseCombo(int f) {
  const Field& field = m_table.fields[f];
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(field.ids[0])));
  const int index = combo ? combo->GetCurSel() : -1;
  if (index < 0 || index >= static_cast<int>(field.options.size())) return;
  if (field.send == ComboSend::Baud) return ChooseBaud(f);
  RestoreUnappliedEdit();
  const std::string value = field.send == ComboSend::Text ? field.options[index]
                            : field.values.empty()         ? FormatInt(field.format, index)
                                                           : FormatInt(field.format, field.values[index]);
  if (SendFieldCommand(field, field.key + "=" + value) && field.after != OnSuccess::ListOnly) m_shown[f] = index;
  ShowValues();
}

void CTablePage::ChooseBaud(int f) {
  const Field& field = m_table.fields[f];
  ICameraPageHost* host = PageHost();
  auto* combo = static_cast<CComboBox*>(GetDlgItem(static_cast<int>(field.ids[0])));
  if (!host || !combo) return;
  RestoreUnappliedEdit();
  const int index = combo->GetCurSel();
  const std::string rate = field.options[index];
  host->SetBaudRate(std::atoi(rate.c_str()));
  if (host->SendCommand(("BAUD=" + rate).c_str(), 1000, 1)) {
    m_shown[f] = index;
    // The check at the new rate: a failed listing means the link is lost.
    if (!host->SendCommand(host->ListCommand(), 5000, 1)) {
      const int language = host->Language();
      if (language == 0) host->SetStatusText("波特率设置失败，请重新连接");
      if (language == 1) host->SetStatusText("Set Baud Rate Failure,Please Reconnect");
    }
  }
  ShowValues();
}

void CTablePage::ToggleCheck(int f) {
  const Field& field = m_table.fields[f];
  const int state = IsDlgButtonChecked(static_cast<int>(field.ids[0])) ? 1 : 0;
  if (field.restoreFirst) RestoreUnappliedEdit();
  if (SendFieldCommand(field, field.key + "=" + std::to_string(state))) {
    if (field.after != OnSuccess::ListOnly) m_shown[f] = state;
  } else {
    CheckDlgButton(static_cast<int>(field.ids[0]), state ? 0 : 1);
  }
}

void CTablePage::PressButton(int f) {
  RestoreUnappliedEdit();
  SendFieldCommand(m_table.fields[f], m_table.fields[f].key);
}

void CTablePage::StepDecimal(int f, int delta) {
  const Field& field = m_table.fields[f];
  double v;
  if (!ReadEdit(f, &v)) v = m_applied[f];
  const auto [lo, hi] = m_limits[f];
  if (delta < 1)
    v = v <= lo ? lo : v - field.step;
  else
    v = v >= hi ? hi : v + field.step;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  m_shown[f] = v;
  ShowEdit(f, v);
  if (CWnd* edit = GetDlgItem(static_cast<int>(field.ids[0]))) edit->SetFocus();
}

void CTablePage::ApplyFocusedEdit(HWND target) {
  if (!target) {
    CWnd* focus = CWnd::GetFocus();
    if (!focus) return;
    target = focus->m_hWnd;
  }
  for (int f : m_edits) {
    const Field& field = m_table.fields[f];
    CWnd* edit = GetDlgItem(static_cast<int>(field.ids[0]));
    if (!edit || edit->m_hWnd != target || !field.enter) continue;
    ClampEdit(f);
    ApplyEdit(f);
    return;
  }
}

BOOL CTablePage::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    ApplyFocusedEdit(msg->hwnd);  // a key message goes to the window with the focus
    return TRUE;
  }
  if ((msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) || msg->message == WM_MOUSEWHEEL) return TRUE;
  return CCameraPage::PreTranslateMessage(msg);
}

BOOL CTablePage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->code == UDN_DELTAPOS) {
    for (size_t i = 0; i < m_table.fields.size(); ++i) {
      const Field& field = m_table.fields[i];
      const bool stepped = field.kind == FieldKind::Decimal || (field.kind == FieldKind::Edit && field.step > 0);
      if (!stepped || !SpinId(field) || SpinId(field) != header->idFrom) continue;
      const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      if (field.kind == FieldKind::Decimal) StepDecimal(static_cast<int>(i), delta);
      else StepEdit(static_cast<int>(i), delta);
      *result = 0;
      return TRUE;
    }
  }
  return CCameraPage::OnNotify(wParam, lParam, result);
}

BOOL CTablePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& field = m_table.fields[i];
    const int f = static_cast<int>(i);
    for (size_t b = 0; b < field.ids.size(); ++b) {
      if (field.ids[b] != id || id == 0) continue;
      switch (field.kind) {
        case FieldKind::Radio:
          if (code == BN_CLICKED) ChooseRadio(f, static_cast<int>(b));
          return TRUE;
        case FieldKind::Check:
          if (code == BN_CLICKED) ToggleCheck(f);
          return TRUE;
        case FieldKind::Button:
          if (code == BN_CLICKED) PressButton(f);
          return TRUE;
        case FieldKind::Combo:
          if (code == CBN_SELCHANGE) ChooseCombo(f);
          return TRUE;
        case FieldKind::Edit:
        case FieldKind::Decimal:
        case FieldKind::Text:
          if (b == 0 && code == EN_SETFOCUS && m_nActiveEdit != EditIndex(f)) {
            RestoreUnappliedEdit();
            m_nActiveEdit = EditIndex(f);
          } else if (b == 0 && code == EN_KILLFOCUS) {
            ClampEdit(f);
          } else if (id == SetId(field) && code == BN_CLICKED) {
            ApplyEdit(f);
          }
          return TRUE;
      }
    }
  }
  return CCameraPage::OnCommand(wParam, lParam);
}

// --- values moved by hooks, runtime alignment, stepped integer spins --------

void CTablePage::SetFieldValue(const std::string& key, double value) {
  const int f = FieldOf(key);
  if (f < 0) return;
  m_shown[f] = m_applied[f] = value;
  ShowValues();
}

int CTablePage::EditAlign(const Field& field) const {
  const auto f = static_cast<size_t>(&field - m_table.fields.data());
  return f < m_aligns.size() ? m_aligns[f] : field.align;
}

void CTablePage::SetEditAlign(const std::string& key, int align, int step) {
  if (const int f = FieldOf(key); f < 0) return;
  else {
    m_aligns[f] = align;
    if (step > 0) m_steps[f] = step;
  }
}

// One click steps by the field's step within the spin's range; the edit is
// then clamped and aligned as on leaving it. Nothing is sent.
void CTablePage::StepEdit(int f, int delta) {
  double v;
  if (!ReadEdit(f, &v)) v = m_applied[f];
  const Range r = SpinRange(m_table.fields[f].key);
  if (delta > 0)
    v = v < r.upper ? v + m_steps[f] : r.upper;
  else
    v = v > r.lower ? v - m_steps[f] : r.lower;
  ShowEdit(f, v);
  ClampEdit(f);
}

}  // namespace sensorpanel
