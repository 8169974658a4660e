// Dialogs from templates, the modal loop and data exchange.
#include "host.h"

#include <mfc/controls.h>

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QWidget>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace mfc {

namespace {
// Builds dialogs from registered or in-memory templates, runs them modally and moves data between
// members and controls. Create and DoModal both arrive at CreateFrom, which makes the window and
// its controls and then sends WM_INITDIALOG; the default handling loads the controls through
// UpdateData(FALSE). OK calls UpdateData(TRUE), where the DDX functions read a control and the DDV
// functions check the value; a failure prompts, throws and leaves the dialog open. CDataExchange
// remembers the last control, so a DDV call belongs right after the DDX call for the same control.
std::mutex& DialogLock() { static std::mutex m; return m; }
// Allocated once and not deleted, so the templates stay usable while other statics are destroyed
// at exit. Take DialogLock before touching the map.
std::map<UINT, DialogTemplate>& Dialogs() { static auto* d = new std::map<UINT, DialogTemplate>; return *d; }
}  // namespace

void RegisterDialog(UINT id, DialogTemplate tmpl) {
  std::lock_guard g(DialogLock());
  Dialogs()[id] = std::move(tmpl);
}

// The pointer outlives the lock. Adding other ids does not move a map's elements, but registering
// the same id again assigns over the template it points to.
const DialogTemplate* FindDialog(UINT id) {
  std::lock_guard g(DialogLock());
  auto it = Dialogs().find(id);
  return it == Dialogs().end() ? nullptr : &it->second;
}

CDialog::CDialog(UINT idTemplate, CWnd* parent) : m_nIDHelp(idTemplate), m_nIDTemplate(idTemplate), m_pParentWnd(parent) {}

// The window goes first because it points at font_, a member that is destroyed after this body.
CDialog::~CDialog() {
  if (m_hWnd) DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(UINT id, CWnd* parent) {
  // An in-memory template wins over the id, which is then ignored. DoModal relies on this after
  // InitModalIndirect.
  if (indirect_) return CreateFrom(*indirect_, parent);
  const DialogTemplate* found = FindDialog(id);
  if (!found) return FALSE;
  m_nIDTemplate = id;
  return CreateFrom(*found, parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& tmpl, CWnd* parent) {
  InitModalIndirect(tmpl, parent);
  return CreateFrom(*indirect_, parent);
}

// Keeps a copy, so the caller's template may go away before DoModal or a later Template() call. A
// null parent leaves the one set earlier.
BOOL CDialog::InitModalIndirect(const DialogTemplate& tmpl, CWnd* parent) {
  indirect_ = std::make_unique<DialogTemplate>(tmpl);
  if (parent) m_pParentWnd = parent;
  return TRUE;
}

// Follows the same precedence as CreateFromTemplate, so DDX_Radio reads the template the controls
// were made from.
const DialogTemplate* CDialog::Template() const {
  return indirect_ ? indirect_.get() : FindDialog(m_nIDTemplate);
}

BOOL CDialog::CreateFrom(const DialogTemplate& tmpl, CWnd* parent) {
  const DialogTemplate* t = &tmpl;
  // One window at a time: a second creation fails and leaves the existing window alone.
  if (m_hWnd) return FALSE;
  if (parent) m_pParentWnd = parent;
  // Dialog units: a quarter of the font's average character width across, an
  // eighth of its height down.
  font_.CreatePointFont(t->pointSize * 10, t->face);
  LOGFONT lf;
  font_.GetLogFont(&lf);
  QFontMetrics fm(MakeQFont(lf));
  // The 52 letters divided by 26 give twice the average width, and adding 1 before halving rounds
  // it. A total of 364 gives 14, then 15 / 2 = 7.
  baseX_ = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  baseY_ = fm.height();
  CRect rc(t->x, t->y, t->x + t->cx, t->y + t->cy);
  MapDialogRect(&rc);
  CPoint origin(rc.left, rc.top);
  if (m_pParentWnd && m_pParentWnd->m_hWnd) {
    CRect pr;
    m_pParentWnd->GetWindowRect(&pr);
    origin.Offset(pr.left, pr.top);
  }
  rc.MoveToXY(origin.x, origin.y);
  EnsureApplication();
  // A child dialog (a page) lies inside its parent's client area; others are
  // top-level windows owned by the parent.
  bool child = (t->style & WS_CHILD) && m_pParentWnd && m_pParentWnd->m_hWnd;
  // A child is placed relative to its parent's client area, so the screen offset added above is
  // replaced by the mapped template position alone.
  if (child) rc.MoveToXY(MulDiv(t->x, baseX_, 4), MulDiv(t->y, baseY_, 8));
  // WS_VISIBLE is held back so that the window stays hidden until its controls exist and
  // WM_INITDIALOG has run; the end of this method shows it if the template asked for that.
  if (!CreateHost(0, t->style & ~WS_VISIBLE, rc, child ? m_pParentWnd : nullptr, 0, t->caption)) return FALSE;
  if (!child) SetOwner(m_hWnd, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
  // The template gives the client area's size: the window grows by its frame.
  CSize frame(rc.Width() - m_hWnd->clientRect.Width(), rc.Height() - m_hWnd->clientRect.Height());
  if (frame.cx > 0 || frame.cy > 0) {
    CRect grown = m_hWnd->rect;
    grown.right += frame.cx;
    grown.bottom += frame.cy;
    MoveWindow(&grown, FALSE);
  }
  m_hWnd->client->setFont(MakeQFont(lf));
  m_hWnd->font = &font_;
  for (const DialogControl& c : t->controls) {
    CRect cr(c.x, c.y, c.x + c.cx, c.y + c.cy);
    MapDialogRect(&cr);
    auto* generic = new CWnd;
    BOOL made = c.kind == ControlKind::Custom
                    ? (IsWindowClassRegistered(c.className) &&
                       generic->CreateEx(c.exStyle, c.className, c.text, c.style | WS_CHILD, cr, this, c.id))
                    : CreateControl(generic, c.kind, c.style | WS_CHILD, cr, this, c.id, c.text);
    if (!made) {
      // A control of an unknown class fails the dialog, as the window system does.
      delete generic;
      DestroyWindow();
      return FALSE;
    }
    // From here the control's window owns the wrapper. Before this line a failure has to delete it
    // by hand, as above.
    generic->m_hWnd->generic.reset(generic);
    generic->m_hWnd->font = &font_;  // the widget inherits the dialog's font
  }
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_.m_hObject));
  // Taken after the controls are made, so that a move during WM_INITDIALOG can be told from the
  // placement done here.
  const CPoint beforeInit = m_hWnd->rect.TopLeft();
  BOOL focusDefault = static_cast<BOOL>(SendMessage(WM_INITDIALOG));
  // As the framework does after WM_INITDIALOG: a top-level dialog that did not
  // move itself (a skinned dialog growing by its caption only changed its
  // size) opens centred over its owner, within the screen, when it is modal,
  // owned by none or by a disabled window; a modeless one keeps its place.
  CWnd* owner = m_pParentWnd && m_pParentWnd->m_hWnd ? m_pParentWnd->GetTopLevelParent() : nullptr;
  const bool ownerAllows = modal_ || !owner || !owner->IsWindowEnabled();
  if (m_hWnd && !child && !(t->style & WS_VISIBLE) && m_hWnd->rect.TopLeft() == beforeInit && ownerAllows)
    CenterWindow();
  // A nonzero result asks for the default focus: the first enabled WS_TABSTOP control in template
  // order. A handler that has set the focus itself returns FALSE to keep it.
  if (focusDefault) {
    for (const DialogControl& c : t->controls) {
      CWnd* w = GetDlgItem(static_cast<int>(c.id));
      if (w && (c.style & WS_TABSTOP) && w->IsWindowEnabled()) { w->SetFocus(); break; }
    }
  }
  if (m_hWnd && (t->style & WS_VISIBLE)) ShowWindow(SW_SHOW);
  // A modeless dialog that ends itself during WM_INITDIALOG has no window left, and creation then
  // reports FALSE.
  return m_hWnd != nullptr;
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent) {
  return CreateFromTemplate(idTemplate, parent);
}

INT_PTR CDialog::DoModal() {
  modal_ = true;
  // Stays -1 unless EndDialog sets another value, so a failed creation and a loop that ends
  // without EndDialog both give -1.
  result_ = -1;
  CWnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
  // Remembered so that an owner that was already disabled, say by another modal dialog, is not
  // enabled at the end.
  BOOL ownerWasEnabled = owner && owner->m_hWnd && owner->IsWindowEnabled();
  QEventLoop loop;
  // Set before creation because OnInitDialog may call EndDialog. That clears loop_, and the check
  // below then skips the loop; a quit sent before exec would not stop it.
  loop_ = &loop;
  if (!CreateFromTemplate(m_nIDTemplate, m_pParentWnd)) {
    loop_ = nullptr;
    modal_ = false;
    return -1;
  }
  if (m_hWnd && loop_) {
    if (ownerWasEnabled) owner->EnableWindow(FALSE);
    m_hWnd->frame->setWindowModality(Qt::ApplicationModal);
    EndMouseCapture();
    ShowWindow(SW_SHOW);
    loop.exec();
  }
  loop_ = nullptr;
  if (ownerWasEnabled && owner->m_hWnd) owner->EnableWindow(TRUE);
  // The owner is the active window again once the dialog has gone, so that
  // the keys reach it without a click (no window manager may hand it back).
  if (owner && owner->m_hWnd && owner->m_hWnd->frame && owner->m_hWnd->frame->isVisible())
    owner->m_hWnd->frame->activateWindow();
  if (m_hWnd) DestroyWindow();
  modal_ = false;
  return result_;
}

// A modal dialog is only hidden here: DoModal destroys the window after its loop returns, when the
// handler that called this has finished. A modeless one is destroyed at once.
void CDialog::EndDialog(int result) {
  result_ = result;
  if (modal_) {
    if (m_hWnd) ShowWindow(SW_HIDE);
    if (loop_) static_cast<QEventLoop*>(loop_)->quit();
    loop_ = nullptr;
  } else {
    DestroyWindow();
  }
}

// Turns dialog units into pixels in place, using the base units CreateFrom measured, so it has
// meaning only after that. With baseX_ 7 and baseY_ 16, the point (40, 14) becomes (70, 28).
void CDialog::MapDialogRect(RECT* rc) const {
  rc->left = MulDiv(rc->left, baseX_, 4);
  rc->right = MulDiv(rc->right, baseX_, 4);
  rc->top = MulDiv(rc->top, baseY_, 8);
  rc->bottom = MulDiv(rc->bottom, baseY_, 8);
}

void CDialog::NextDlgCtrl() const {
  if (QWidget* w = QApplication::focusWidget()) w->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void CDialog::GotoDlgCtrl(CWnd* ctrl) {
  if (ctrl) ctrl->SetFocus();
}

// Reached through DefWindowProc. A derived class that overrides it calls this one to load its
// controls; TRUE leaves the choice of focus to CreateFrom.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The first failing control ends the exchange. Members read before it keep their new values, and
// so does one whose DDV check failed, because the DDX call had already stored it. Exceptions of
// other types pass through.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // The dialog keys: Enter presses the default button (IDOK), Escape cancels.
  // A child dialog (a page) leaves the dialog keys to the dialog it sits in.
  if (msg->message != WM_KEYDOWN || !m_hWnd || (GetStyle() & WS_CHILD)) return FALSE;
  // A control that wants the key gets it.
  if (CWnd* focus = GetFocus(); focus && focus->m_hWnd && focus != this) {
    // The focused control is asked before either key is handled, so DLGC_WANTALLKEYS keeps Escape
    // as well as Enter from the dialog.
    UINT code = static_cast<UINT>(focus->SendMessage(WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
    if (code & DLGC_WANTALLKEYS) return FALSE;
  }
  if (msg->wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    return TRUE;
  }
  if (msg->wParam == VK_RETURN) {
    CWnd* focus = GetFocus();
    if (focus && (focus->GetStyle() & ES_WANTRETURN) && focus->m_hWnd->kind == ControlKind::Edit) return FALSE;
    int id = IDOK;
    // The button types up to BS_DEFPUSHBUTTON are the plain push buttons, so Enter presses the
    // focused one: with the focus on Cancel it sends IDCANCEL. On a check box or radio button it
    // still means IDOK.
    if (focus && focus->m_hWnd->kind == ControlKind::Button && (focus->GetStyle() & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
      id = focus->GetDlgCtrlID();
    CWnd* button = GetDlgItem(id);
    // A disabled button swallows the key. If no control has the id, the command is still sent,
    // with a null window, so OnOK works in a dialog without an OK button.
    if (button && !button->IsWindowEnabled()) return TRUE;
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
    return TRUE;
  }
  return FALSE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // Closing takes the same path as the Cancel button, so an override of OnCancel can keep the
    // dialog open.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    return 0;
  }
  // The result travels back through SendMessage to CreateFrom, which reads it as the focus choice.
  if (message == WM_INITDIALOG) return OnInitDialog();
  return CWnd::DefWindowProc(message, wParam, lParam);
}

const MessageMap* CDialog::GetMessageMap() const { return GetThisMessageMap(); }
const MessageMap* CDialog::GetThisMessageMap() {
  using ThisClass = CDialog;
  // The all-zero entry ends the table and has to stay last.
  static const MessageMapEntry entries[] = {
      ON_COMMAND(IDOK, OnOK)
      ON_COMMAND(IDCANCEL, OnCancel)
      {0, 0, 0, 0, nullptr, nullptr}};
  static const MessageMap map = {&CWnd::GetThisMessageMap, entries};
  return &map;
}

// Does nothing before the window exists, and the colour is not kept for later, so call it once the
// dialog is created, for example from OnInitDialog.
void CDialogEx::SetBackgroundColor(COLORREF color, BOOL repaint) {
  if (!m_hWnd || !m_hWnd->client) return;
  QPalette pal = m_hWnd->client->palette();
  pal.setColor(QPalette::Window, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
  m_hWnd->client->setPalette(pal);
  if (repaint) Invalidate();
}

// ---- data exchange -------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int id) {
  // An id with no control leaves a null handle, which the DDX functions have to allow for.
  CWnd* w = m_pDlgWnd->GetDlgItem(id);
  m_hWndLastControl = w ? w->m_hWnd : nullptr;
  m_bEditLastControl = FALSE;
  return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return h;
}

// Throws in both directions, but moves the focus only when saving. The window is checked again
// because FailWith shows a message box first, and the control may have gone by then.
void CDataExchange::Fail() {
  // The failing control gets the focus (an edit with its text selected).
  if (m_bSaveAndValidate && IsLiveWindow(m_hWndLastControl) && m_hWndLastControl->wnd) {
    m_hWndLastControl->wnd->SetFocus();
    if (m_bEditLastControl) static_cast<CEdit*>(m_hWndLastControl->wnd)->SetSel(0, -1);
  }
  throw CUserException{};
}

namespace {
// Prompts of the data exchange.
const char kPromptInt[] = "Please enter an integer.";
const char kPromptUInt[] = "Please enter a positive integer.";
const char kPromptReal[] = "Please enter a number.";
const char kPromptIntRange[] = "Please enter an integer between %1 and %2.";
const char kPromptRealRange[] = "Please enter a number between %1 and %2.";
const char kPromptMaxChars[] = "Enter no more than %1 characters.";

// A prompt with one placeholder leaves b empty. With 1 and 10 the range prompt ends in "between 1
// and 10."
CString Substitute(const char* prompt, const CString& a, const CString& b = CString()) {
  CString s(prompt);
  s.Replace("%1", a);
  s.Replace("%2", b);
  return s;
}

// Does not return, since Fail throws; callers rely on this to skip the assignment that follows.
[[noreturn]] void FailWith(CDataExchange* dx, const CString& prompt) {
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  dx->Fail();
}

CString WindowTextOf(HWND h) { return h ? ControlText(h) : CString(); }

// A number is the whole text but for blanks around it.
bool ParseLong(const CString& text, bool isUnsigned, long long& out) {
  const char* s = text.GetString();
  while (*s == ' ' || *s == '\t') ++s;
  // Refuses the sign itself, so "-0" fails too, which a range check alone would accept.
  if (isUnsigned && *s == '-') return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would look
  // like a failure.
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  // No digits at all, as in an empty text or "abc", leaves end at s.
  if (end == s || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Whatever is left after the blanks makes the text invalid: " 42 " gives 42, while "42abc"
  // fails. The out value is written only on success.
  if (*end) return false;
  out = v;
  return true;
}

// Works like ParseLong, with the exponent and decimal point that strtod accepts. A value too large
// for a double, such as "1e400", is refused.
bool ParseDouble(const CString& text, double& out) {
  const char* s = text.GetString();
  while (*s == ' ' || *s == '\t') ++s;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s, &end);
  if (end == s || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  out = v;
  return true;
}

template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value, const char* fmt, bool isUnsigned, long long lo, long long hi) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    long long v = 0;
    // The range is checked in 64 bits before the cast narrows the value: 3000000000 is refused for
    // an int but accepted for a UINT. When saving, a missing control reads as empty text and
    // therefore fails; when loading, it is skipped.
    if (!ParseLong(WindowTextOf(h), isUnsigned, v) || v < lo || v > hi) FailWith(dx, isUnsigned ? kPromptUInt : kPromptInt);
    value = static_cast<T>(v);
  } else if (h && h->wnd) {
    CString s;
    s.Format(fmt, value);
    h->wnd->SetWindowText(s);
  }
}

// The digits are significant digits, not decimals. With 6 of them 0.1f shows as "0.1" instead of
// its longer binary value, and 1234567 becomes "1.23457e+06".
CString FormatReal(double v, int digits) {
  CString s;
  s.Format("%.*g", digits, v);
  return s;
}
}  // namespace

// Text needs no parsing, so this cannot fail. When saving, a missing control empties the value.
void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = WindowTextOf(h);
  else if (h && h->wnd) h->wnd->SetWindowText(value);
}
void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInteger(dx, id, value, "%d", false, INT32_MIN, INT32_MAX); }
// Held to 32 bits even where long is 64 bits wide.
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeInteger(dx, id, value, "%ld", false, INT32_MIN, INT32_MAX); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeInteger(dx, id, value, "%u", true, 0, UINT32_MAX); }

void DDX_Text(CDataExchange* dx, int id, double& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseDouble(WindowTextOf(h), v)) FailWith(dx, kPromptReal);
    value = v;
  } else if (h && h->wnd) {
    h->wnd->SetWindowText(FormatReal(value, DBL_DIG));
  }
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    // Parsed as a double first, so "1e39" is caught here before the cast could exceed the range of
    // a float.
    if (!ParseDouble(WindowTextOf(h), v) || std::fabs(v) > FLT_MAX) FailWith(dx, kPromptReal);
    value = static_cast<float>(v);
  } else if (h && h->wnd) {
    h->wnd->SetWindowText(FormatReal(value, FLT_DIG));
  }
}

// A missing control leaves the value as it was, in either direction.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h || !h->wnd) return;
  if (dx->m_bSaveAndValidate) value = static_cast<int>(h->wnd->SendMessage(BM_GETCHECK));
  else h->wnd->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  // The group runs from the given radio button to the next control with WS_GROUP.
  HWND first = dx->PrepareCtrl(id);
  if (!first) return;
  // The template supplies the group's order and styles, so a window that is not a CDialog, or has
  // no template, exchanges nothing.
  const DialogTemplate* t = nullptr;
  if (auto* dlg = dynamic_cast<CDialog*>(dx->m_pDlgWnd)) t = dlg->Template();
  if (!t) return;
  std::vector<UINT> group;
  bool in = false;
  for (const DialogControl& c : t->controls) {
    // The first button usually carries WS_GROUP itself, so the id is tested before the style;
    // otherwise the group would end where it starts.
    if (c.id == static_cast<UINT>(id)) in = true;
    else if (in && (c.style & WS_GROUP)) break;
    // Other controls inside the group are passed over and do not count towards the index.
    if (in && c.kind == ControlKind::Button &&
        ((c.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON || (c.style & BS_TYPEMASK) == BS_RADIOBUTTON))
      group.push_back(c.id);
  }
  // Remains -1 if no button is checked. With the second of three checked, the value becomes 1;
  // when loading, -1 clears them all.
  if (dx->m_bSaveAndValidate) value = -1;
  for (size_t i = 0; i < group.size(); ++i) {
    CWnd* b = dx->m_pDlgWnd->GetDlgItem(static_cast<int>(group[i]));
    if (!b) continue;
    if (dx->m_bSaveAndValidate) {
      if (b->SendMessage(BM_GETCHECK)) value = static_cast<int>(i);
    } else {
      b->SendMessage(BM_SETCHECK, static_cast<int>(i) == value ? 1 : 0);
    }
  }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareCtrl(id);
  if (!h || !h->wnd) return;
  auto* combo = static_cast<CComboBox*>(h->wnd);
  if (dx->m_bSaveAndValidate) {
    combo->GetWindowText(value);
  } else if (combo->SelectString(-1, value) == CB_ERR) {
    combo->SetWindowText(value);  // a drop-down combo shows any text
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND h = dx->PrepareCtrl(id);
  if (!h || !h->wnd) return;
  auto* combo = static_cast<CComboBox*>(h->wnd);
  if (dx->m_bSaveAndValidate) index = combo->GetCurSel();
  else combo->SetCurSel(index);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // A control already attached is left alone, so repeated UpdateData calls do no harm. The
  // attaching happens in either direction, usually on the first load from OnInitDialog.
  if (control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  if (h) control.SubclassWindow(h);
}

// Both limits are allowed values. Loading is not checked, so a member that starts out of range is
// still shown.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
  if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString a, b;
  a.Format("%d", minVal);
  b.Format("%d", maxVal);
  FailWith(dx, Substitute(kPromptIntRange, a, b));
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
  if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString a, b;
  a.Format("%u", minVal);
  b.Format("%u", maxVal);
  FailWith(dx, Substitute(kPromptIntRange, a, b));
}

// A NaN fails both comparisons and is therefore refused like a value out of range.
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal) {
  if (!dx->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  FailWith(dx, Substitute(kPromptRealRange, FormatReal(minVal, DBL_DIG), FormatReal(maxVal, DBL_DIG)));
}

// Works in both directions: loading limits what can be typed into the last prepared control, which
// has to be an edit, and saving checks the length. A text of exactly maxChars passes.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_hWndLastControl && dx->m_hWndLastControl->wnd)
      static_cast<CEdit*>(dx->m_hWndLastControl->wnd)->SetLimitText(static_cast<UINT>(maxChars));
    return;
  }
  if (value.GetLength() <= maxChars) return;
  CString a;
  a.Format("%d", maxChars);
  FailWith(dx, Substitute(kPromptMaxChars, a));
}

}  // namespace mfc
