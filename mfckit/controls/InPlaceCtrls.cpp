/*
 * Lets the user edit one list cell through an edit box or a combo box laid over it, and draws the
 * column header with a sort arrow. Both editors keep the cell's row, column and starting text when
 * shown, then take the focus. Enter, Escape and the closing of the combo's list merely hand the
 * focus back to the parent. Losing the focus is what ends an edit: the kill-focus handler sends
 * the text to the list's parent as a label-edit notification and then has the editor close.
 */
#include <mfckit/controls/ListCtrlEx.h>

namespace ListCtrlEx {

namespace {
bool IsKeyDown(const MSG* msg, UINT vk) { return msg->message == WM_KEYDOWN && msg->wParam == vk; }

// An empty text passes, but an empty `valid` rejects every other text, so a caller for whom empty
// means "no limit" must test that first.
bool AllValid(const CString& text, const CString& valid) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (valid.Find(text[i]) < 0) return false;
  return true;
}
}  // namespace

void NotifyEndEdit(CWnd* editor, UINT editorId, int row, int column, const CString& text) {
  CWnd* list = editor->GetParent();
  if (!list) return;
  // `pszText` points into this local copy. SendMessage returns after the handler has run, so the
  // pointer holds that long and a receiver that keeps the text must copy it.
  CString copy = text;
  NMLVDISPINFO di;
  di.hdr.hwndFrom = list->m_hWnd;
  di.hdr.idFrom = editorId;
  di.hdr.code = LVN_ENDLABELEDIT;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = row;
  di.item.iSubItem = column;
  di.item.pszText = const_cast<char*>(copy.GetString());
  di.item.cchTextMax = copy.GetLength();
  // Named as the list's own notification, it is reflected to the list.
  if (CWnd* owner = list->GetParent())
    owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(list->GetDlgCtrlID()),
                       reinterpret_cast<LPARAM>(&di));
}

void EndInPlaceEdit(CWnd* editor, UINT editorId, int row, int column, BOOL escaped,
                    const CString& initText) {
  // Escape still notifies, with the starting text: a cell showing 12, overtyped with 15 and
  // escaped, reports 12.
  CString text = initText;
  if (!escaped) editor->GetWindowText(text);
  NotifyEndEdit(editor, editorId, row, column, text);
  // Posted, not sent: the editor is still inside its own kill-focus handler and must not be
  // destroyed before that returns.
  editor->PostMessage(WM_CLOSE);
}

// ---- edit box ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
ON_WM_CHAR()
ON_MESSAGE(WM_PASTE, OnPaste)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInPlaceEdit::~CInPlaceEdit() {
  // Sent, so that the window is gone before the object that handles its messages.
  if (m_hWnd) SendMessage(WM_CLOSE);
}

BOOL CInPlaceEdit::ShowEditCtrl(DWORD style, const RECT& rc, CWnd* parent, int row, int column,
                                const CString& validChars, const CString& text) {
  m_nRow = row;
  m_nCol = column;
  m_strValidChars = validChars;
  m_strInitText = text;
  m_bEscape = FALSE;
  if (m_hWnd) DestroyWindow();
  if (!Create(style | WS_CHILD, rc, parent, kId)) return FALSE;
  SetFont(parent->GetFont());
  ShowWindow(SW_SHOW);
  SetWindowText(m_strInitText);
  SetSel(0, -1);
  SetFocus();
  return TRUE;
}

BOOL CInPlaceEdit::PreTranslateMessage(MSG* msg) {
  if (IsKeyDown(msg, VK_ESCAPE) || IsKeyDown(msg, VK_RETURN)) {
    // The flag has to be set before SetFocus, which runs OnKillFocus before it returns.
    if (msg->wParam == VK_ESCAPE) m_bEscape = TRUE;
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return TRUE;
  }
  return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit::OnChar(UINT ch, UINT, UINT) {
  constexpr UINT kCopy = 3, kBackspace = 8, kPaste = 22, kCut = 24;
  // The four control codes pass whatever the valid set holds. The range test comes before the
  // cast, which would otherwise cut 0x131 down to 0x31 and let it through as the digit 1.
  if (!m_strValidChars.IsEmpty() && ch != kCopy && ch != kBackspace && ch != kPaste && ch != kCut &&
      (ch > 0xFF || m_strValidChars.Find(static_cast<char>(ch)) < 0)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  // Ctrl+V pastes through WM_PASTE, where the text is checked.
  if (ch == kPaste)
    SendMessage(WM_PASTE);
  else
    Default();
}

LRESULT CInPlaceEdit::OnPaste(WPARAM, LPARAM) {
  // A paste is taken whole or not at all: with only digits valid, 12a leaves the box unchanged.
  if (!m_strValidChars.IsEmpty()) {
    if (!IsClipboardFormatAvailable(CF_TEXT) || !AllValid(GetClipboardText(), m_strValidChars))
      return 0;
  }
  return Default();
}

void CInPlaceEdit::OnKillFocus(CWnd*) {
  Default();
  EndInPlaceEdit(this, kId, m_nRow, m_nCol, m_bEscape, m_strInitText);
}

// ---- combo box ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CInPlaceCombo, CComboBox)
ON_WM_CHAR()
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CInPlaceCombo::~CInPlaceCombo() {
  if (m_hWnd) SendMessage(WM_CLOSE);
}

BOOL CInPlaceCombo::ShowComboCtrl(DWORD style, const RECT& rc, CWnd* parent, int row, int column,
                                  const std::vector<CString>& choices, const CString& text,
                                  int preselect) {
  m_nRow = row;
  m_nCol = column;
  m_bEscape = FALSE;
  m_choices = choices;
  // A usable index wins over `text`: with choices A and B, index 1 and text A, Escape reports B.
  if (preselect != -1 && preselect >= 0 && preselect < static_cast<int>(m_choices.size()))
    m_strInitText = m_choices[static_cast<size_t>(preselect)];
  else if (!text.IsEmpty())
    m_strInitText = text;
  BOOL created = TRUE;
  if (!m_hWnd) {
    created = Create(style, rc, parent, kId);
    if (created) {
      SetFont(parent->GetFont());
      SetFocus();
      ResetContent();
      for (const CString& choice : m_choices) AddString(choice);
    }
  }
  // Without a usable index the entry is looked up by text; SelectString accepts an item that
  // merely begins with it.
  if (preselect >= 0 && preselect < GetCount())
    SetCurSel(preselect);
  else
    SelectString(0, text);
  return created;
}

BOOL CInPlaceCombo::PreTranslateMessage(MSG* msg) {
  if (IsKeyDown(msg, VK_ESCAPE) || IsKeyDown(msg, VK_RETURN)) {
    OnChar(static_cast<UINT>(msg->wParam), 1, 0);  // handled here, not by the dialog round the list
    return TRUE;
  }
  return CComboBox::PreTranslateMessage(msg);
}

void CInPlaceCombo::OnChar(UINT ch, UINT, UINT) {
  if (ch == VK_ESCAPE) m_bEscape = TRUE;
  // PreTranslateMessage passes a virtual key and WM_CHAR a character, but both codes are equal for
  // Escape (27) and Enter (13), so one test serves both.
  if (ch == VK_ESCAPE || ch == VK_RETURN) {
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return;
  }
  Default();
}

void CInPlaceCombo::OnCloseUp() {
  // Picking an entry closes the list and thereby ends the edit, with no Enter needed.
  if (CWnd* parent = GetParent()) parent->SetFocus();
}

void CInPlaceCombo::OnKillFocus(CWnd*) {
  Default();
  EndInPlaceEdit(this, kId, m_nRow, m_nCol, m_bEscape, m_strInitText);
}

// ---- sort header -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CListCtrlExSortHead, CHeaderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

void CListCtrlExSortHead::DrawItem(DRAWITEMSTRUCT* dis) {
  CDC* dc = static_cast<CDC*>(dis->hDC);
  // The width of a space is the unit for the margins and the arrow, so both scale with the
  // header's font.
  const int s = dc->GetTextExtent(" ").cx;
  CRect item = dis->rcItem;
  dc->FillSolidRect(&item, GetSysColor(COLOR_3DFACE));
  char buffer[256] = {};
  HDITEM hd;
  hd.mask = HDI_TEXT | HDI_FORMAT;
  hd.pszText = buffer;
  hd.cchTextMax = 255;
  GetItem(static_cast<int>(dis->itemID), &hd);
  UINT flags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
  if (hd.fmt & HDF_CENTER)
    flags |= DT_CENTER;
  else if (hd.fmt & HDF_RIGHT)
    flags |= DT_RIGHT;
  CRect text = item;
  if (dis->itemState == ODS_SELECTED) {
    text.left += 1;
    text.right += 1;
    text.top += 2;
  }
  const bool sorted = static_cast<int>(dis->itemID) == m_nSortColumn;
  text.left += 2 * s;
  // A sorted column gives up six more units for the arrow. With s = 4 and an item from 0 to 100,
  // the text runs from 8 to 92, or to 68 when sorted, and the arrow lies between 78 and 88.
  text.right -= 2 * s + (sorted ? 6 * s : 0);
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(buffer, &text, flags);
  if (!sorted) return;
  const int R = item.right, B = item.bottom;
  CPen light(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT)),
      shadow(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  CPen* old = dc->SelectObject(&light);
  // Ascending draws a triangle with its tip at the bottom, descending one with its tip at the top.
  // The upper edge is counted from 0, not from `item.top`, so the item has to start at the top of
  // the header.
  if (m_bSortAscending) {
    dc->MoveTo(R - 3 * s, 2 * s - 1);
    dc->LineTo(R - 4 * s - 1, B - 2 * s + 1);
    dc->SelectObject(&shadow);
    dc->MoveTo(R - 4 * s - 1, B - 2 * s);
    dc->LineTo(R - 5 * s - 1, 2 * s - 1);
    dc->LineTo(R - 3 * s, 2 * s - 1);
  } else {
    dc->MoveTo(R - 4 * s, 2 * s - 1);
    dc->LineTo(R - 3 * s, B - 2 * s);
    dc->LineTo(R - 5 * s - 2, B - 2 * s);
    dc->SelectObject(&shadow);
    dc->MoveTo(R - 5 * s - 1, B - 2 * s - 1);
    dc->LineTo(R - 4 * s, 2 * s - 2);
  }
  // The local pens are destroyed on return and must not be selected in the device context then.
  dc->SelectObject(old);
}

}  // namespace ListCtrlEx
