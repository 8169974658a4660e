/*
 * Runs a report list whose cells can be plain text, edit fields, check boxes, radio buttons,
 * drop-downs or progress bars. The kind belongs to the column, while flags, image, choices and
 * progress sit in a record per row and column that is created on demand. Custom draw paints each
 * cell from its record, and a left click on an enabled cell either toggles it or opens the
 * in-place edit or combo. Records are keyed by row index, so deleting and sorting rows must move
 * them as well. The parent window is told of clicks, check changes and edits by messages.
 */
#include <mfckit/controls/ListCtrlEx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ListCtrlEx {

namespace {

// Marks cells without kCellEnabled: box and radio frames, tick, dot, drop button, and the text of
// an edit cell that is not selected.
constexpr COLORREF kDisabledGrey = RGB(192, 192, 192);
// Serves twice, as the frame of an enabled check box and as the filled part of a progress bar, so
// a change shows in both.
constexpr COLORREF kBoxFrame = RGB(143, 143, 143);
constexpr COLORREF kRadioOuter = RGB(51, 102, 153);
constexpr COLORREF kDropInner = RGB(255, 255, 255);
constexpr COLORREF kDropOuter = RGB(177, 203, 250);
constexpr COLORREF kDropArrow = RGB(77, 97, 133);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Windows fixes these two numbers for the list view's rectangle messages, so they cannot be
// renumbered.
constexpr int LVIR_BOUNDS = 0, LVIR_LABEL = 2;

// LineTo leaves out its end point: a line from y 5 to y 8 paints pixels 5, 6 and 7. The tick and
// arrow loops in DrawCell count on this.
void Line(CDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

// Fills r with B, then shrinking quarter circles round r's top-left corner
// from B towards A.
void RoundGradient(CDC* dc, const CRect& r, COLORREF a, COLORREF b) {
  // With both sides 0, n would be 0 and the divisions below would fail.
  if (r.Width() <= 0 || r.Height() <= 0) return;
  dc->FillSolidRect(&r, b);
  const int n = std::max(r.Width(), r.Height());
  // Whole-number colour steps per pixel of radius. Red from 255 to 177 over 17 pixels gives -78 /
  // 17 = -4, while blue from 255 to 250 gives 0, so blue stays at 255 in every circle after the
  // first.
  const int step[3] = {(GetRValue(b) - GetRValue(a)) / n, (GetGValue(b) - GetGValue(a)) / n,
                       (GetBValue(b) - GetBValue(a)) / n};
  COLORREF brush = b;
  const int saved = dc->SaveDC();
  // The circles are centred on the corner and reach up to n pixels to every side of it, so without
  // the clip they would paint over neighbouring cells.
  dc->IntersectClipRect(r.left, r.top, r.right, r.bottom);
  CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
  // The largest circle comes first because each smaller one covers the middle of the last. The
  // colour worked out at the end of a pass is used by the next circle; the first one takes B
  // itself.
  for (int k = n; k >= 0; --k) {
    CBrush fill(brush);
    CBrush* old = dc->SelectObject(&fill);
    dc->Ellipse(r.left - k, r.top - k, r.left + k, r.top + k);
    // GDI does not delete a brush that is still selected, so the old one goes back before fill is
    // destroyed at the end of the pass.
    dc->SelectObject(old);
    brush = RGB((GetRValue(a) + step[0] * k) & 0xFF, (GetGValue(a) + step[1] * k) & 0xFF,
                (GetBValue(a) + step[2] * k) & 0xFF);
  }
  if (oldPen) dc->SelectObject(oldPen);
  dc->RestoreDC(saved);
}

void Disc(CDC* dc, CPoint centre, int diameter, COLORREF colour) {
  CBrush brush(colour);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
  // Splitting the diameter in two unequal halves keeps odd sizes whole: 13 gives 6 to the left and
  // top and 7 to the right and bottom.
  const int r0 = diameter / 2, r1 = diameter - r0;
  dc->Ellipse(centre.x - r0, centre.y - r0, centre.x + r1, centre.y + r1);
  dc->SelectObject(oldBrush);
  if (oldPen) dc->SelectObject(oldPen);
}

// Text follows its column header's alignment, except that a left-aligned header leaves only edit
// columns left-aligned; other kinds are centred. The same defaults hold when the header cannot be
// read.
UINT FormatAlignment(CListCtrl* list, int column, bool editKind) {
  LVCOLUMN col;
  col.mask = LVCF_FMT;
  CHeaderCtrl* header = list->GetHeaderCtrl();
  HDITEM item;
  item.mask = HDI_FORMAT;
  if (!header || !header->GetItem(column, &item)) return editKind ? DT_LEFT : DT_CENTER;
  if (item.fmt & HDF_RIGHT) return DT_RIGHT;
  if ((item.fmt & HDF_CENTER) || !editKind) return DT_CENTER;
  return DT_LEFT;
}

}  // namespace

// Accepts digits with at most one dot anywhere and a minus only in front, so "-3.5" passes and
// "1-2" does not. Empty text, "-" and "." pass too, and count as 0 when CompareCellTexts converts
// them.
bool IsNumberText(const CString& text) {
  int dots = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (c == '-') {
      if (i != 0) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Returns exactly -1, 0 or 1, which lets the sort callback reverse the order by negating it. If
// either text is not a number, both are compared as text, byte by byte and with case.
int CompareCellTexts(int sortType, const CString& a, const CString& b) {
  if (sortType == kSortNone) return 0;
  if (sortType == kSortNumber && IsNumberText(a) && IsNumberText(b)) {
    // Conversion stops at the dot, so "2.9" and "2.1" compare as equal while "10" comes after "9".
    const long long d = std::atoll(a) - std::atoll(b);  // integer parts, as text to integer gives
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  const int c = std::strcmp(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- the list ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CListCtrlEx, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_WM_DESTROY()
// The parent's measure request reflected to the list: the overridable MeasureItem.
MFC_MSG_(OCM__BASE + WM_MEASUREITEM, self->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return 1;)
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CListCtrlEx::~CListCtrlEx() {
  CInPlaceEdit::DeleteInstance();
  CInPlaceCombo::DeleteInstance();
  // Detaching comes before the member is destroyed, so that m_header does not take a window with
  // it that it does not own.
  if (m_header.m_hWnd) m_header.UnsubclassWindow();  // the header window belongs to the list view
}

void CListCtrlEx::PreSubclassWindow() {
  CListCtrl::PreSubclassWindow();
  // A header exists only once the list view has made one, and the last test keeps m_header from
  // being attached a second time.
  if (CHeaderCtrl* header = GetHeaderCtrl(); header && header->m_hWnd && !m_header.m_hWnd)
    m_header.SubclassWindow(header->m_hWnd);
}

// The kind and sort type are stored under the index passed in, before the column itself is
// inserted.
int CListCtrlEx::InsertColumnEx(int column, LPCTSTR heading, int width, int kind, int format,
                                int sortType, int subItem) {
  m_columnKinds[column] = kind;
  // A new column starts with ascending FALSE, and since OnColumnClick flips it before sorting, the
  // first click sorts upwards. A column that already has a setting keeps its direction and only
  // changes its type.
  auto [it, added] = m_sortSettings.try_emplace(column, SortSetting{sortType, FALSE});
  if (!added) it->second.type = sortType;
  return InsertColumn(column, heading, format, width, subItem);
}

// Never fails: a missing record is created, even for an index outside the list, so callers that
// care use ValidCell first. The first call on an empty map makes records for all present cells;
// later calls add just the one asked for. The reference survives later insertions, as std::map
// does not move its nodes, but not DeleteRow or a sort, which rebuild the map.
CellInfo& CListCtrlEx::GetCell(int row, int column) {
  if (m_cells.empty()) {
    const int rows = GetItemCount(), columns = GetColumnCount();
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) m_cells.emplace(std::make_pair(r, c), CellInfo(c));
  }
  return m_cells.try_emplace({row, column}, CellInfo(column)).first->second;
}

// A column not added through InsertColumnEx is entered as kText on the first question, so it draws
// as plain text and does not react to clicks.
int CListCtrlEx::GetColumnKind(int column) {
  return m_columnKinds.try_emplace(column, kText).first->second;
}

bool CListCtrlEx::ValidCell(int row, int column) const {
  return row >= 0 && column >= 0 && row < GetItemCount() && column < GetColumnCount();
}

// UpdateWindow paints at once instead of waiting for the message queue, so DrawCell runs before
// this returns and the record must be up to date by then.
void CListCtrlEx::RedrawCell(int row, int column) {
  CRect rc;
  if (GetCellRect(row, column, rc)) {
    InvalidateRect(&rc);
    UpdateWindow();
  }
}

// Radio cells can only be switched on here: check is ignored and the parent is told 1. For kinds
// other than check box and radio, nothing changes and no message goes out.
void CListCtrlEx::SetCheck(int row, int column, BOOL check) {
  const int kind = GetColumnKind(column);
  CellState state{row, column, check};
  if (kind == kCheckBox) {
    CellInfo& cell = GetCell(row, column);
    cell.dwFlags = check ? (cell.dwFlags | kCellChecked) : (cell.dwFlags & ~kCellChecked);
    RedrawCell(row, column);
  } else if (kind == kRadio) {
    const int group = GetCell(row, column).nGroup;
    // A radio group spans the whole list, over rows and columns, wherever nGroup is equal.
    // RedrawCell paints inside this loop and may add records through GetCell, which a std::map
    // allows without upsetting the iteration.
    for (auto& [key, cell] : m_cells) {
      if (GetColumnKind(key.second) != kRadio || cell.nGroup != group ||
          !(cell.dwFlags & kCellChecked))
        continue;
      cell.dwFlags &= ~kCellChecked;
      RedrawCell(key.first, key.second);
    }
    GetCell(row, column).dwFlags |= kCellChecked;
    RedrawCell(row, column);
    state.state = 1;
  } else {
    return;
  }
  // state lives on this stack frame, so the message has to be sent, not posted, and the parent
  // must copy what it wants to keep.
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_LISTCTRLEX_CHECKCHANGED, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(&state));
}

// Removes the row from the list first, so that a refusal leaves the records untouched.
BOOL CListCtrlEx::DeleteRow(int row) {
  if (!DeleteItem(row)) return FALSE;
  // The records of the rows below move up with their rows.
  std::map<std::pair<int, int>, CellInfo> kept;
  for (auto& [key, cell] : m_cells) {
    if (key.first == row) continue;
    // After deleting row 2, the record (3, 1) becomes (2, 1) and (1, 1) stays. Without this, flags
    // and images would stick to the wrong rows.
    kept.emplace(std::make_pair(key.first > row ? key.first - 1 : key.first, key.second),
                 std::move(cell));
  }
  m_cells = std::move(kept);
  return TRUE;
}

// For column 0 the list view returns the bounds of the whole row, so the right edge is cut back to
// where column 1 begins. With a single column, the whole row is the cell.
BOOL CListCtrlEx::GetCellRect(int row, int column, CRect& rc) const {
  auto* self = const_cast<CListCtrlEx*>(this);
  if (column != 0) return self->GetSubItemRect(row, column, LVIR_BOUNDS, rc);
  if (!self->GetItemRect(row, &rc, LVIR_BOUNDS)) return FALSE;
  if (GetColumnCount() > 1) {
    CRect next;
    if (self->GetSubItemRect(row, 1, LVIR_BOUNDS, next)) rc.right = next.left;
  }
  return TRUE;
}

CellHit CListCtrlEx::HitTestCell(CPoint point) const {
  auto* self = const_cast<CListCtrlEx*>(this);
  // HitTest may miss points beyond the first column's item, so SubItemHitTest is asked next. Both
  // give only the row here; the column comes from comparing the cell rectangles.
  int row = self->HitTest(point);
  if (row < 0) {
    LVHITTESTINFO info;
    info.pt = point;
    row = self->SubItemHitTest(&info);
  }
  if (row < 0) return {};
  for (int c = 0; c < GetColumnCount(); ++c) {
    CRect rc;
    if (GetCellRect(row, c, rc) && rc.PtInRect(point)) return {row, c};
  }
  return {};
}

void CListCtrlEx::OnLButtonDown(UINT flags, CPoint point) {
  // The cell is found before Default runs, because the list view's own handling may scroll or
  // change the selection.
  CellHit hit = HitTestCell(point);
  const bool valid = ValidCell(hit.row, hit.column);
  Default();
  // Shift and Ctrl clicks are for selecting only: they neither edit nor toggle, and the parent
  // gets no message.
  if (flags & (MK_SHIFT | MK_CONTROL)) return;
  if (valid && (GetCell(hit.row, hit.column).dwFlags & kCellEnabled)) {
    const int kind = GetColumnKind(hit.column);
    if (kind == kDropDown || kind == kEdit) {
      BeginCellEdit(kind, hit.row, hit.column);
    } else if (kind == kCheckBox || kind == kRadio) {
      CRect cell;
      GetCellRect(hit.row, hit.column, cell);
      // The clickable square starts 7 pixels in and is as wide as the cell is high: a cell at 100
      // with height 18 reacts from 107 up to 125. Clicks on the text beside it do not toggle.
      CRect area(cell.left + 7, cell.top, cell.left + 7 + cell.Height(), cell.bottom);
      if (area.PtInRect(point)) {
        // SetCheck sends its own change message first; the clicked message that follows comes only
        // from the mouse. The state is read again because a radio cell stays on even when FALSE is
        // asked for.
        SetCheck(hit.row, hit.column, !(GetCell(hit.row, hit.column).dwFlags & kCellChecked));
        CellState state{hit.row, hit.column,
                        static_cast<int>(GetCell(hit.row, hit.column).dwFlags & kCellChecked)};
        if (CWnd* parent = GetParent())
          parent->SendMessage(WM_LISTCTRLEX_CHECKCLICKED, reinterpret_cast<WPARAM>(this),
                              reinterpret_cast<LPARAM>(&state));
      }
    }
  }
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_LISTCTRLEX_LBUTTONDOWN, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(&hit));
}

void CListCtrlEx::OnLButtonDblClk(UINT, CPoint point) {
  // Kept in a member because the message below is posted: the parent reads the pointer after this
  // method has returned. Another double click before then overwrites the value.
  m_dblClickHit = HitTestCell(point);
  if (ValidCell(m_dblClickHit.row, m_dblClickHit.column) &&
      (GetCell(m_dblClickHit.row, m_dblClickHit.column).dwFlags & kCellEnabled)) {
    RedrawItems(m_dblClickHit.row, m_dblClickHit.row);
    UpdateWindow();
  }
  if (CWnd* parent = GetParent())
    parent->PostMessage(WM_LISTCTRLEX_LBUTTONDBLCLK, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(&m_dblClickHit));
  Default();
}

void CListCtrlEx::OnRButtonDown(UINT, CPoint point) {
  // A member for the same reason as m_dblClickHit, since this message is posted too.
  m_rightClickHit = HitTestCell(point);
  if (CWnd* parent = GetParent())
    parent->PostMessage(WM_LISTCTRLEX_RBUTTONDOWN, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(&m_rightClickHit));
  Default();
}

void CListCtrlEx::BeginCellEdit(int kind, int row, int column) {
  // Scrolling must come first, because the in-place control is placed by the cell rectangle read
  // afterwards.
  if (!EnsureVisible(row, TRUE)) return;
  if (kind == kDropDown)
    ShowInPlaceCombo(row, column);
  else if (kind == kEdit)
    ShowInPlaceEdit(row, column);
}

// Text and rectangle are read before the parent hears of the edit, so changes it makes to the text
// then do not reach the control. Choices and permitted characters are fetched afterwards, so the
// parent can still set those while handling the message.
bool CListCtrlEx::PrepareInPlaceEdit(int row, int column, CString& text, CRect& rc) {
  if (!ValidCell(row, column)) return false;
  text = GetItemText(row, column);
  if (!GetCellRect(row, column, rc)) return false;
  CellHit hit{row, column};
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_LISTCTRLEX_BEGINEDIT, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(&hit));
  return true;
}

void CListCtrlEx::ShowInPlaceCombo(int row, int column) {
  CString text;
  CRect rc;
  if (!PrepareInPlaceEdit(row, column, text, rc)) return;
  const CellInfo& cell = GetCell(row, column);
  // Without choices no combo opens, although the parent has already received the begin message.
  if (cell.choices.empty()) return;
  CInPlaceCombo* combo = CInPlaceCombo::GetInstance();
  combo->ShowComboCtrl(m_comboStyle, rc, this, row, column, cell.choices, text, -1);
  // A search from -1 starts at the first entry and matches by prefix without regard to case; if
  // nothing matches, the selection stays as it is.
  combo->SelectString(-1, text);
}

void CListCtrlEx::ShowInPlaceEdit(int row, int column) {
  CString text;
  CRect rc;
  if (!PrepareInPlaceEdit(row, column, text, rc)) return;
  CInPlaceEdit::GetInstance()->ShowEditCtrl(m_editStyle, rc, this, row, column,
                                            GetCell(row, column).strValidChars, text);
}

// TRUE in the result refuses the edit, so cells without kCellEnabled cannot be edited by label
// either.
void CListCtrlEx::OnBeginLabelEdit(NMHDR* nm, LRESULT* result) {
  auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
  *result = (GetCell(di->item.iItem, di->item.iSubItem).dwFlags & kCellEnabled) ? FALSE : TRUE;
}

void CListCtrlEx::OnEndLabelEdit(NMHDR* nm, LRESULT* result) {
  auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
  // No text (an edit given up) leaves the cell as it was.
  if (di->item.pszText) SetItemText(di->item.iItem, di->item.iSubItem, di->item.pszText);
  // Sent for an abandoned edit as well, with a null text. Unlike the other messages, this one
  // carries the control's ID in WPARAM instead of the list's pointer.
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_LISTCTRLEX_ENDEDIT, static_cast<WPARAM>(GetDlgCtrlID()),
                        reinterpret_cast<LPARAM>(di));
  *result = 0;
}

namespace {
// The sort column's texts by the rows' old indexes (their item data while
// sorting): rows move while the list sorts, their texts are read up front.
struct SortContext {
  std::vector<CString> texts;
  SortSetting setting;
};
// The list view passes the item data of two rows, which OnColumnClick has set to their old
// indexes, so both index texts directly.
int CALLBACK_CompareRows(LPARAM a, LPARAM b, LPARAM data) {
  auto* s = reinterpret_cast<SortContext*>(data);
  const int c = CompareCellTexts(s->setting.type, s->texts[static_cast<size_t>(a)],
                                 s->texts[static_cast<size_t>(b)]);
  return s->setting.ascending ? c : -c;
}
}  // namespace

void CListCtrlEx::OnColumnClick(NMHDR* nm, LRESULT* result) {
  *result = 0;
  if (!(m_dwExFlags & kExSortOnHeaderClick)) return;
  const int column = reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem;
  const int rows = GetItemCount();
  std::vector<DWORD_PTR> data(static_cast<size_t>(rows));
  // Item data is borrowed to carry each row's old index through the sort. The caller's values wait
  // in data and must be put back afterwards.
  for (int r = 0; r < rows; ++r) {
    data[static_cast<size_t>(r)] = GetItemData(r);
    SetItemData(r, static_cast<DWORD_PTR>(r));
  }
  if (m_sortSettings.empty())
    for (int c = 0; c < GetColumnCount(); ++c) m_sortSettings[c] = SortSetting{};
  SortSetting& setting = m_sortSettings.try_emplace(column, SortSetting{}).first->second;
  setting.ascending = !setting.ascending;
  // Takes a copy of the setting, so the direction has to be flipped before this line.
  SortContext context{{}, setting};
  for (int r = 0; r < rows; ++r) context.texts.push_back(GetItemText(r, column));
  SortItems(CALLBACK_CompareRows, reinterpret_cast<DWORD_PTR>(&context));
  std::map<std::pair<int, int>, CellInfo> moved;
  for (int i = 0; i < rows; ++i) {
    // The item data now tells where the row came from. If old row 2 lands at 0, its records (2, c)
    // become (0, c) and data[2] is restored to row 0.
    const int old = static_cast<int>(GetItemData(i));
    for (auto it = m_cells.lower_bound({old, 0}); it != m_cells.end() && it->first.first == old;
         ++it)
      moved.emplace(std::make_pair(i, it->first.second), it->second);
    SetItemData(i, data[static_cast<size_t>(old)]);
  }
  m_cells = std::move(moved);
}

void CListCtrlEx::OnDestroy() {
  CListCtrl::OnDestroy();
  // Closing is posted, not sent, so the in-place control goes away after this handler is done; one
  // without a window is passed over.
  if (CInPlaceEdit* edit = CInPlaceEdit::GetInstance(); edit->m_hWnd) edit->PostMessage(WM_CLOSE);
  if (CInPlaceCombo* combo = CInPlaceCombo::GetInstance(); combo->m_hWnd)
    combo->PostMessage(WM_CLOSE);
}

void CListCtrlEx::MeasureItem(MEASUREITEMSTRUCT* mis) {
  // A height of 0 or less means none was chosen and leaves the height already in the structure.
  if (m_nRowHeight > 0) mis->itemHeight = static_cast<UINT>(m_nRowHeight);
}

void CListCtrlEx::OnMeasureItem(int, MEASUREITEMSTRUCT* mis) {
  mis->itemHeight = static_cast<UINT>(m_nRowHeight);
  Default();
}

void CListCtrlEx::OnCustomDraw(NMHDR* nm, LRESULT* result) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
  const DWORD stage = cd->nmcd.dwDrawStage;
  // The list view asks in stages: the whole control, then each row, then each cell. This answer at
  // the first two is what makes the next stage arrive; at the cell stage its own drawing is
  // skipped.
  if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
    *result = CDRF_NOTIFYSUBITEMDRAW;
  } else if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
    const int row = static_cast<int>(cd->nmcd.dwItemSpec), column = cd->iSubItem;
    const CRect rc = cd->nmcd.rc;  // the cell, in the coordinates of the DC given
    const BOOL selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    DrawCell(static_cast<CDC*>(cd->nmcd.hdc), GetItemText(row, column), rc, selected, row, column);
    *result = CDRF_SKIPDEFAULT;
  } else {
    *result = CDRF_DODEFAULT;
  }
}

void CListCtrlEx::DrawCell(CDC* dc, const CString& text, const CRect& rc, BOOL selected, int row,
                           int column) {
  const CellInfo& cell = GetCell(row, column);
  const bool enabled = cell.dwFlags & kCellEnabled, checked = cell.dwFlags & kCellChecked;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  const int kind = GetColumnKind(column);
  dc->SetBkMode(TRANSPARENT);
  CRect textRc = rc;
  // The cell image in a square of the cell's height at the left.
  auto drawImage = [&] {
    CImageList* images = GetImageList(m_nImageListKind);
    if (cell.nImage >= 0 && images) {
      CRect square(rc.left, rc.top, rc.left + rc.Height(), rc.bottom);
      dc->FillSolidRect(&square, back);
      images->Draw(dc, cell.nImage, square.TopLeft(), ILD_TRANSPARENT);
      textRc.left = square.right + 3;
    } else {
      textRc.left = rc.left + 3;
    }
  };
  switch (kind) {
    case kCheckBox: {
      // Both sides come to the cell height less 4: at height 18 the box runs from 7 to 21 and from
      // 2 to 16, 14 pixels each way.
      CRect box(rc.left + 7, rc.top + 2, rc.left + rc.Height() + 3, rc.bottom - 2);
      textRc.left = box.right + 3;
      dc->FillSolidRect(&textRc, back);
      dc->FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
      CPen frame(PS_SOLID, 2, enabled ? kBoxFrame : kDisabledGrey);
      CPen* oldPen = dc->SelectObject(&frame);
      CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
      dc->Rectangle(&box);
      if (oldBrush) dc->SelectObject(oldBrush);
      if (checked) {
        CPen mark(PS_SOLID, 1, enabled ? kBlack : kDisabledGrey);
        dc->SelectObject(&mark);
        const int q = box.Width() / 4, x0 = box.left + 3 * q, y0 = box.top + q;
        // The tick is made of upright strokes 3 pixels long, drawn from right to left: four going
        // down, then three going up again. In a 14 pixel box q is 3, so the long arm begins 9
        // pixels from the box's left edge.
        for (int k = 0; k <= 3; ++k) Line(dc, x0 - k, y0 + k, x0 - k, y0 + k + 3);
        for (int k = 4; k <= 6; ++k) Line(dc, x0 - k, y0 + 8 - k, x0 - k, y0 + 11 - k);
        // mark ends with this block, so the frame pen replaces it in the DC first.
        dc->SelectObject(&frame);
      }
      dc->SelectObject(oldPen);
      dc->SetTextColor(fore);
      dc->DrawText(text, &textRc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      return;
    }
    case kRadio: {
      CRect area(rc.left + 7, rc.top + 1, rc.left + rc.Height() + 5, rc.bottom - 1);
      textRc.left = area.right + 3;
      dc->FillSolidRect(&textRc, back);
      const int d = area.Height();
      const CPoint centre((area.left + area.right) / 2, area.top + d / 2);
      Disc(dc, centre, d, enabled ? kRadioOuter : kDisabledGrey);
      // Three discs on one centre make the ring and dot: at height 18 they measure 16, 12 and 8.
      // The floor of 4 keeps them visible in very low rows.
      const int d2 = d < 5 ? 4 : d - 4;
      Disc(dc, centre, d2, GetSysColor(COLOR_WINDOW));
      if (checked) Disc(dc, centre, d2 < 5 ? 4 : d2 - 4, enabled ? kBlack : kDisabledGrey);
      dc->SetTextColor(fore);
      dc->DrawText(text, &textRc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      return;
    }
    case kDropDown: {
      CRect button(rc.right - rc.Height() - 1, rc.top + 1, rc.right - 2, rc.bottom);
      textRc = CRect(rc.left + 2, rc.top, button.left - 3, rc.bottom);
      // The cell keeps the window colour and only the text part takes the highlight, so the button
      // looks the same in a selected row.
      dc->FillSolidRect(&rc, GetSysColor(COLOR_WINDOW));
      dc->FillSolidRect(&textRc, back);
      RoundGradient(dc, button, enabled ? kDropInner : kDisabledGrey,
                    enabled ? kDropOuter : kDisabledGrey);
      CPen arrow(PS_SOLID, 1, enabled ? kDropArrow : kBlack);
      CPen* oldPen = dc->SelectObject(&arrow);
      const int w4 = std::max(button.Width() / 4, 1), h4 = std::max(button.Height() / 4, 1);
      const int cx = button.left + button.Width() / 2,
                y0 = button.top + button.Height() / 2 + 2 - h4;
      // Each line is 2 pixels shorter than the one above, which gives a triangle pointing down:
      // with w4 at 4 the widths are 8, 6, 4 and 2.
      for (int k = 0; k < w4; ++k) Line(dc, cx - w4 + k, y0 + k, cx + w4 - k, y0 + k);
      dc->SelectObject(oldPen);
      dc->SetTextColor(fore);
      dc->DrawText(text, &textRc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      return;
    }
    case kProgress: {
      dc->FillSolidRect(&rc, back);
      drawImage();
      CRect bar(textRc.left, rc.top, rc.right, rc.bottom);
      dc->FillSolidRect(&bar, GetSysColor(selected ? COLOR_HOTLIGHT : COLOR_3DFACE));
      CRect edge = bar;
      dc->DrawEdge(&edge, EDGE_SUNKEN, BF_RECT);
      // Testing nPos >= nMax first shows a maximum of 0 as full and keeps it out of the division.
      // A position of 30 out of 120 gives 0.25.
      const float f = cell.nPos >= cell.nMax ? 1.0f
                      : (cell.nPos && cell.nMax)
                          ? static_cast<float>(cell.nPos) / static_cast<float>(cell.nMax)
                          : 0.0f;
      // Stays one pixel inside the sunken edge; the minimum stops a full bar, whose computed end
      // would lie beyond the right edge.
      CRect done(bar.left + 1, bar.top + 1,
                 std::min(bar.left + 1 + static_cast<int>(static_cast<float>(bar.Width()) * f),
                          bar.right - 1),
                 bar.bottom - 1);
      dc->FillSolidRect(&done, kBoxFrame);
      CString shown = text;
      if (m_dwExFlags & kExShowPercent) shown.Format("%.2f%%", static_cast<double>(f * 100.0f));
      dc->SetTextColor(fore);
      dc->DrawText(shown, &bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      return;
    }
    default: {
      dc->FillSolidRect(&rc, back);
      drawImage();
      if (kind == kEdit && !enabled && !selected) fore = kDisabledGrey;
      dc->SetTextColor(fore);
      dc->DrawText(
          text, &textRc,
          FormatAlignment(this, column, kind == kEdit) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      return;
    }
  }
}

void CListCtrlEx::DrawItem(DRAWITEMSTRUCT* dis) {
  CDC* dc = static_cast<CDC*>(dis->hDC);
  const int row = static_cast<int>(dis->itemID);
  const UINT state = GetItemState(row, static_cast<UINT>(LVIS_SELECTED) | LVIS_DROPHILITED);
  // A drop target is highlighted regardless of focus, while a selected row needs the focus or the
  // LVS_SHOWSELALWAYS style. This path uses fixed colours and none of the cell records.
  const bool highlighted =
      (state & LVIS_DROPHILITED) ||
      ((state & LVIS_SELECTED) && (GetFocus() == this || (GetStyle() & LVS_SHOWSELALWAYS)));
  CRect rowRc = dis->rcItem;
  dc->FillSolidRect(&rowRc, highlighted ? RGB(51, 153, 255) : RGB(255, 255, 255));
  dc->SetTextColor(highlighted ? RGB(255, 255, 255) : RGB(0, 0, 0));
  dc->SetBkMode(TRANSPARENT);
  if (!(dis->itemAction & ODA_DRAWENTIRE)) return;
  for (int c = 0; c < GetColumnCount(); ++c) {
    CRect label;
    if (!GetSubItemRect(row, c, LVIR_LABEL, label)) continue;
    label.left += 5;
    label.right -= 1;
    dc->DrawText(GetItemText(row, c), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

}  // namespace ListCtrlEx
