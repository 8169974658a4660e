#include "page_engine.h"

#include <cerrno>
#include <climits>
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

}  // namespace

std::string PageTemplateText(const PageTable& table) {
  std::ostringstream t;
  t << table.idd << " DIALOGEX 0, 0, 400, 230\nSTYLE DS_SETFONT | WS_CHILD\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
  int row = 0;
  for (const Field& f : table.fields) {
    const int y = kTop + row * kRowHeight;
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
        t << "    EDITTEXT " << f.ids[0] << ", " << x << ", " << y << ", 70, 12, ES_AUTOHSCROLL" << hide << "\n"
          << "    CONTROL \"\", " << f.ids[1]
          << ", \"msctls_updown32\", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS" << hide
          << ", " << x + 70 << ", " << y << ", 10, 12\n"
          << "    PUSHBUTTON \"Set\", " << f.ids[2] << ", " << x + 84 << ", " << y << ", 30, 12" << hideStyle << "\n";
        break;
      case FieldKind::Check:
        t << "    CONTROL " << Quoted(f.caption) << ", " << f.ids[0] << ", \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP"
          << hide << ", " << kLeft << ", " << y << ", 120, 12\n";
        break;
      case FieldKind::Button:
        t << "    PUSHBUTTON " << Quoted(f.caption) << ", " << f.ids[0] << ", " << kLeft << ", " << y << ", 50, 14"
          << hideStyle << "\n";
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
      m_applied(table.fields.size(), 0) {
  for (size_t i = 0; i < table.fields.size(); ++i)
    if (table.fields[i].kind == FieldKind::Edit) m_edits.push_back(static_cast<int>(i));
}

ICameraPageHost* CTablePage::PageHost() const { return Host(); }

int CTablePage::FieldOf(const std::string& key) const {
  for (size_t i = 0; i < m_table.fields.size(); ++i)
    if (m_table.fields[i].key == key && m_table.fields[i].kind != FieldKind::Button) return static_cast<int>(i);
  return -1;
}

int CTablePage::EditIndex(int field) const {
  for (size_t i = 0; i < m_edits.size(); ++i)
    if (m_edits[i] == field) return static_cast<int>(i);
  return -1;
}

int CTablePage::Shown(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : m_shown[f];
}

int CTablePage::Applied(const std::string& key) const {
  const int f = FieldOf(key);
  return f < 0 ? 0 : m_applied[f];
}

Range CTablePage::SpinRange(const std::string& key) const {
  Range r;
  const int f = FieldOf(key);
  if (f < 0 || m_table.fields[f].kind != FieldKind::Edit) return r;
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(m_table.fields[f].ids[1]))))
    spin->GetRange32(r.lower, r.upper);
  return r;
}

void CTablePage::SetSpinRange(const std::string& key, Range range) {
  const int f = FieldOf(key);
  if (f < 0 || m_table.fields[f].kind != FieldKind::Edit) return;
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(m_table.fields[f].ids[1]))))
    spin->SetRange32(range.lower, range.upper);
}

BOOL CTablePage::OnInitDialog() {
  CCameraPage::OnInitDialog();
  for (int f : m_edits) {
    const Field& field = m_table.fields[f];
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(field.ids[1])))) {
      spin->SetRange32(field.range.lower, field.range.upper);
      spin->SetBuddy(GetDlgItem(static_cast<int>(field.ids[0])));
    }
  }
  ShowValues();
  return TRUE;
}

void CTablePage::ShowValues() {
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& f = m_table.fields[i];
    switch (f.kind) {
      case FieldKind::Radio:
        for (size_t b = 0; b < f.ids.size(); ++b) {
          const int value = f.values.empty() ? static_cast<int>(b) : f.values[b];
          CheckDlgButton(static_cast<int>(f.ids[b]), value == m_shown[i] ? 1 : 0);
        }
        break;
      case FieldKind::Edit:
        SetDlgItemInt(static_cast<int>(f.ids[0]), static_cast<UINT>(m_shown[i]), TRUE);
        break;
      case FieldKind::Check:  // a check box keeps the state the user gave it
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
    int v;
    if (f < 0 || !host || !host->GetParamInt(key.c_str(), &v)) continue;
    m_shown[f] = v;
    if (m_table.fields[f].kind == FieldKind::Edit) m_applied[f] = v;
  }
  ShowValues();
  AfterRead();
}

void CTablePage::RestoreUnappliedEdit() {
  if (m_nActiveEdit < 0 || m_nActiveEdit >= static_cast<int>(m_edits.size())) return;
  const int f = m_edits[m_nActiveEdit];
  m_shown[f] = m_applied[f];
  SetDlgItemInt(static_cast<int>(m_table.fields[f].ids[0]), static_cast<UINT>(m_applied[f]), TRUE);
}

void CTablePage::ClampEdit(int f) {
  const Field& field = m_table.fields[f];
  CString text;
  GetDlgItemText(static_cast<int>(field.ids[0]), text);
  int v;
  // Text that is no number is not sent: the edit shows its applied value again.
  if (!ParseInt(text, &v)) v = m_applied[f];
  Range r = field.range;
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(field.ids[1]))))
    spin->GetRange32(r.lower, r.upper);
  if (v > r.upper) v = r.upper;
  if (v < r.lower) v = r.lower;
  m_shown[f] = v;
  SetDlgItemInt(static_cast<int>(field.ids[0]), static_cast<UINT>(v), TRUE);
}

bool CTablePage::Send(const Field& field, const std::string& command) {
  ICameraPageHost* host = PageHost();
  if (!host || !host->SendCommand(command.c_str(), field.waitMs, 1)) return false;
  if (field.after != OnSuccess::Store) host->SendCommand(host->ListCommand(), field.listWaitMs, 1);
  return true;
}

void CTablePage::ApplyEdit(int f) {
  if (m_nActiveEdit != EditIndex(f)) RestoreUnappliedEdit();
  const Field& field = m_table.fields[f];
  CString text;
  GetDlgItemText(static_cast<int>(field.ids[0]), text);
  int v;
  if (!ParseInt(text, &v)) {  // refused before sending, as the camera would
    m_nActiveEdit = EditIndex(f);
    RestoreUnappliedEdit();
    return;
  }
  m_shown[f] = v;
  if (!Send(field, field.key + "=" + std::to_string(v))) return;
  // After a listing the reload has brought the camera's value already.
  if (field.after == OnSuccess::Store) m_applied[f] = m_shown[f] = v;
  SetDlgItemInt(static_cast<int>(field.ids[0]), static_cast<UINT>(m_shown[f]), TRUE);
}

void CTablePage::ChooseRadio(int f, int button) {
  RestoreUnappliedEdit();
  const Field& field = m_table.fields[f];
  const int v = field.values.empty() ? button : field.values[button];
  if (Send(field, field.key + "=" + std::to_string(v)) && field.after != OnSuccess::ListOnly) m_shown[f] = v;
  ShowValues();
}

void CTablePage::ToggleCheck(int f) {
  const Field& field = m_table.fields[f];
  if (field.restoreFirst) RestoreUnappliedEdit();
  const int state = IsDlgButtonChecked(static_cast<int>(field.ids[0])) ? 1 : 0;
  if (!Send(field, field.key + "=" + std::to_string(state)))
    CheckDlgButton(static_cast<int>(field.ids[0]), state ? 0 : 1);
}

void CTablePage::PressButton(int f) {
  RestoreUnappliedEdit();
  Send(m_table.fields[f], m_table.fields[f].key);
}

void CTablePage::ApplyFocusedEdit() {
  CWnd* focus = CWnd::GetFocus();
  if (!focus) return;
  const UINT id = static_cast<UINT>(focus->GetDlgCtrlID());
  for (int f : m_edits) {
    const Field& field = m_table.fields[f];
    if (field.ids[0] != id || !field.enter || GetDlgItem(static_cast<int>(id)) != focus) continue;
    ClampEdit(f);
    ApplyEdit(f);
    return;
  }
}

BOOL CTablePage::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    ApplyFocusedEdit();
    return TRUE;
  }
  if ((msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) || msg->message == WM_MOUSEWHEEL) return TRUE;
  return CCameraPage::PreTranslateMessage(msg);
}

BOOL CTablePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  for (size_t i = 0; i < m_table.fields.size(); ++i) {
    const Field& field = m_table.fields[i];
    const int f = static_cast<int>(i);
    for (size_t b = 0; b < field.ids.size(); ++b) {
      if (field.ids[b] != id) continue;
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
        case FieldKind::Edit:
          if (b == 0 && code == EN_SETFOCUS && m_nActiveEdit != EditIndex(f)) {
            RestoreUnappliedEdit();
            m_nActiveEdit = EditIndex(f);
          } else if (b == 0 && code == EN_KILLFOCUS) {
            ClampEdit(f);
          } else if (b == 2 && code == BN_CLICKED) {
            ApplyEdit(f);
          }
          return TRUE;
      }
    }
  }
  return CCameraPage::OnCommand(wParam, lParam);
}

}  // namespace sensorpanel
