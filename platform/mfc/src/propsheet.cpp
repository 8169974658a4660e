// Property sheets over child dialogs.
#include <mfc/propsheet.h>

#include <algorithm>

#include "host.h"

namespace mfc {

CPropertyPage::CPropertyPage(UINT idTemplate, UINT) : CDialog(idTemplate) {}

namespace {
// A page's tab shows its caption, or its template's.
CString CaptionOf(const CPropertyPage* p) {
  if (!p->m_strCaption.IsEmpty()) return p->m_strCaption;
  const DialogTemplate* t = FindDialog(p->m_nIDTemplate);
  return t ? t->caption : CString();
}
}  // namespace

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// UpdateData(TRUE) copies the controls into the page's members, and its FALSE is the page's
// refusal to be left: SetActivePage then keeps it in front and Apply stops before calling any
// OnApply.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
// The flag is kept even before AddPage has set sheet_. The sheet looks at all its pages again, so
// clearing one page leaves Apply enabled while another is still modified.
void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed;
  if (sheet_) sheet_->PageChanged();
}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : CDialog(0, parent), caption_(caption ? caption : ""), select_(selectPage) {}

// The sheet keeps the bare pointer and does not delete it here or in RemovePage, so the page
// object must outlive its use by the sheet. Before the tab control exists only the list grows, and
// OnInitDialog adds the tabs later.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  page->sheet_ = this;
  pages_.push_back(page);
  if (tab_.m_hWnd) tab_.InsertItem(GetPageCount() - 1, CaptionOf(page));
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = pages_[static_cast<size_t>(index)];
  if (page->m_hWnd) page->DestroyWindow();
  pages_.erase(pages_.begin() + index);
  if (tab_.m_hWnd) tab_.DeleteItem(index);
  // With three pages and page 2 active, removing page 2 leaves a count of 2, so min(2, 1) shows
  // page 1. Removing page 0 instead only renumbers the active page from 2 to 1.
  if (active_ == index) {
    active_ = -1;
    if (!pages_.empty()) ShowPage(std::min(index, GetPageCount() - 1));
  } else if (active_ > index) {
    --active_;
  }
}

// An index out of range, including the -1 that stands for no active page, gives null. ShowPage and
// SetActivePage rely on this as their range check.
CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// The sheet's size follows its largest page, in the pages' dialog units.
DialogTemplate CPropertySheet::SheetTemplate() const {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  t.caption = caption_;
  int w = 100, h = 60;
  for (CPropertyPage* p : pages_) {
    if (const DialogTemplate* pt = FindDialog(p->m_nIDTemplate)) {
      w = std::max(w, pt->cx);
      h = std::max(h, pt->cy);
      // The font comes from the last page whose template is found, while the size is the maximum
      // over them all.
      t.face = pt->face;
      t.pointSize = pt->pointSize;
    }
  }
  const int margin = 7, tabBand = 14, button = 14, bw = 50;
  // A largest page of 200 by 100 gives a sheet of 218 by 153. The tab control then ends at 7 + 118
  // = 125 and the buttons start at 153 - 7 - 14 = 132, one margin below it.
  t.cx = w + 2 * margin + 4;
  t.cy = h + tabBand + 4 + 3 * margin + button;
  t.controls.push_back({ControlKind::Tab, "", AFX_IDC_TAB_CONTROL, margin, margin, w + 4,
                        h + tabBand + 4, WS_VISIBLE | WS_TABSTOP});
  int y = t.cy - margin - button;
  bool apply = !(m_psh.dwFlags & PSH_NOAPPLYNOW);
  // Buttons are placed from the right edge leftwards. At a width of 218, Apply is at 161, Cancel
  // at 107 and OK at 53; without Apply, the other two each move one place right.
  int x = t.cx - margin - bw;
  if (apply) {
    // Apply starts disabled, and PageChanged enables it once a page reports a change.
    t.controls.push_back({ControlKind::Button, "&Apply", ID_APPLY_NOW, x, y, bw, button,
                          WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON});
    x -= bw + 4;
  }
  t.controls.push_back({ControlKind::Button, "Cancel", IDCANCEL, x, y, bw, button,
                        WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON});
  x -= bw + 4;
  t.controls.push_back({ControlKind::Button, "OK", IDOK, x, y, bw, button,
                        WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON});
  return t;
}

INT_PTR CPropertySheet::DoModal() {
  // The template is built at this moment, so pages, caption and PSH_NOAPPLYNOW must be set
  // beforehand to affect the size and the buttons.
  InitModalIndirect(SheetTemplate(), m_pParentWnd);
  return CDialog::DoModal();
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD, DWORD) {
  return CreateIndirect(SheetTemplate(), parent);
}

BOOL CPropertySheet::OnInitDialog() {
  tab_.SubclassDlgItem(AFX_IDC_TAB_CONTROL, this);
  for (int i = 0; i < GetPageCount(); ++i)
    tab_.InsertItem(i, CaptionOf(pages_[static_cast<size_t>(i)]));
  // Tabs go in first because ShowPage selects one of them. With no pages the index is -1 and
  // ShowPage returns without effect.
  ShowPage(std::min<int>(static_cast<int>(select_), GetPageCount() - 1));
  return TRUE;
}

// Pages are made the first time they are shown, as children of the sheet
// over the tab control's display area.
BOOL CPropertySheet::ShowPage(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page) return FALSE;
  if (!page->m_hWnd) {
    const DialogTemplate* t = FindDialog(page->m_nIDTemplate);
    if (!t) return FALSE;
    DialogTemplate child = *t;
    // The page must be a child without a caption to sit inside the sheet, and it stays hidden
    // until it has been placed.
    child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
    child.x = child.y = 0;
    if (!page->CreateIndirect(child, this)) return FALSE;
    // The tab's screen rectangle is turned into sheet coordinates, AdjustRect cuts a copy at the
    // origin down to the display area, and the offset moves that area back over the tab.
    CRect area;
    tab_.GetWindowRect(&area);
    ScreenToClient(&area);
    CRect inner(0, 0, area.Width(), area.Height());
    tab_.AdjustRect(FALSE, &inner);
    inner.OffsetRect(area.left, area.top);
    page->MoveWindow(&inner);
  }
  // A page that refuses activation returns here, before the previous page is hidden or active_
  // changes.
  if (!page->OnSetActive()) return FALSE;
  for (CPropertyPage* p : pages_)
    if (p != page && p->m_hWnd) p->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
  active_ = index;
  if (tab_.GetCurSel() != index) tab_.SetCurSel(index);
  return TRUE;
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (!GetPage(index)) return FALSE;
  // Before the window exists the choice is only remembered, for OnInitDialog to use.
  if (!m_hWnd) {
    select_ = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == active_) return TRUE;
  if (CPropertyPage* cur = GetActivePage(); cur && cur->m_hWnd && !cur->OnKillActive()) {
    // After a click the tab control has already moved to the new tab, so a refusal has to put the
    // selection back.
    tab_.SetCurSel(active_);
    return FALSE;
  }
  return ShowPage(index);
}

void CPropertySheet::SetTitle(LPCTSTR title, UINT) {
  caption_ = title ? title : "";
  if (m_hWnd) SetWindowText(caption_);
}

void CPropertySheet::PageChanged() {
  bool any =
      std::any_of(pages_.begin(), pages_.end(), [](CPropertyPage* p) { return p->IsModified(); });
  // GetDlgItem finds nothing when PSH_NOAPPLYNOW left the button out.
  if (CWnd* apply = m_hWnd ? GetDlgItem(ID_APPLY_NOW) : nullptr) apply->EnableWindow(any);
}

BOOL CPropertySheet::Apply() {
  CPropertyPage* cur = GetActivePage();
  // Only the active page still needs its data fetched, since other pages went through OnKillActive
  // when they were left. Pages never shown have no window and are skipped below.
  if (cur && cur->m_hWnd && !cur->OnKillActive()) return FALSE;
  for (CPropertyPage* p : pages_) {
    if (!p->m_hWnd) continue;
    if (!p->OnApply()) {
      SetActivePage(p);
      return FALSE;
    }
  }
  // Flags are cleared only after every created page has accepted. After a refusal they all stay
  // set, although earlier pages have already run OnApply.
  for (CPropertyPage* p : pages_) p->modified_ = FALSE;
  PageChanged();
  return TRUE;
}

// TRUE for IDOK means the button was handled, even if a page refused and the sheet stays open.
// Only ID_APPLY_NOW returns the outcome of Apply.
BOOL CPropertySheet::PressButton(int button) {
  switch (button) {
    case IDOK:
      OnOK();
      return TRUE;
    case IDCANCEL:
      OnCancel();
      return TRUE;
    case ID_APPLY_NOW:
      return Apply();
    default:
      return FALSE;
  }
}

void CPropertySheet::OnOK() {
  if (Apply()) EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  // All pages are asked before one is cancelled, so a refusal leaves every page untouched.
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd && !p->OnQueryCancel()) return;
  for (CPropertyPage* p : pages_)
    if (p->m_hWnd) p->OnCancel();
  EndDialog(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_APPLY_NOW && HIWORD(wParam) == BN_CLICKED) {
    Apply();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && nm->idFrom == AFX_IDC_TAB_CONTROL && nm->code == TCN_SELCHANGE) {
    // GetCurSel is already the new tab while active_ is still the old page, which lets
    // SetActivePage ask the old page first.
    SetActivePage(tab_.GetCurSel());
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) { return CDialog::PreTranslateMessage(msg); }

}  // namespace mfc
