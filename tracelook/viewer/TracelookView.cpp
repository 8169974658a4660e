/*
 * Draws the records of the frame's model in a virtual list: while painting, the control asks for
 * text and colours, and the handlers look them up in the model. The model pointer is null until
 * OnInitialUpdate fetches it from the frame. A filter change takes RebuildFilterList and then
 * RefilterRows, which carries the focus over as a record index because row numbers change. New
 * records only mark the row count as stale until UpdateRowCount passes it to the control.
 */
#include "TracelookView.h"

#include <QWidget>

#include <mfc/mfc.h>

#include <cstring>

#include "MainFrm.h"
#include "TracelookDoc.h"
#include "resource.h"
#include "window_calls.h"

namespace tracelook {

using namespace mfc;

namespace {

enum : DWORD { LVS_EX_INFOTIP = 0x400 };

// The system's colours of rows, read once.
struct SystemColours {
  COLORREF window = GetSysColor(COLOR_WINDOW);
  COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);
};
const SystemColours& Colours() {
  static const SystemColours colours;
  return colours;
}

constexpr UINT kListId = AFX_IDW_PANE_FIRST;

// The position in this table becomes the subitem number the model is asked for, and FitIndexColumn
// relies on Index standing at position 1.
constexpr struct {
  const char* header;
  int width;
} kColumns[] = {{"Type", 40}, {"Index", 60}, {"Time", 200}, {"Message", 600}, {"Source File", 400}, {"Line", 200}};

}  // namespace

int CTracelookView::ColumnsWidth() {
  int width = 0;
  for (const auto& c : kColumns) width += c.width;
  return width;
}

IMPLEMENT_DYNCREATE(CTracelookView, CListView)

BEGIN_MESSAGE_MAP(CTracelookView, CListView)
  ON_WM_CONTEXTMENU()
  ON_WM_RBUTTONUP()
  ON_NOTIFY(LVN_GETDISPINFO, kListId, OnGetDispInfo)
  ON_NOTIFY(NM_CUSTOMDRAW, kListId, OnCustomDraw)
  ON_COMMAND(ID_EDIT_COPY_ROWS, OnEditCopy)
  ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
  ON_COMMAND(ID_FILE_SAVE_ALL_MESSAGES, OnSaveAllMessages)
  ON_COMMAND(ID_EDIT_CLEAR_ALL, OnClearAll)
END_MESSAGE_MAP()

CTracelookView::CTracelookView() : accelerators_(LoadAccelerators(IDR_MAINFRAME)) {}

CTracelookDoc* CTracelookView::GetDocument() const { return dynamic_cast<CTracelookDoc*>(m_pDocument); }

BOOL CTracelookView::Create(LPCTSTR className, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                            CCreateContext* context) {
  // LVS_OWNERDATA makes the list virtual: it keeps a row count but no item text, and requests the
  // text through LVN_GETDISPINFO.
  if (!CListView::Create(className, text,
                         style | WS_BORDER | LVS_OWNERDATA | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER, rc,
                         parent, id, context))
    return FALSE;
  int subItem = 0;
  for (const auto& c : kColumns) columns_.push_back(ColumnInfo{true, c.header, c.width, subItem++});
  CListCtrl& list = GetListCtrl();
  while (list.GetColumnCount() > 0) list.DeleteColumn(0);
  int at = 0;
  for (const ColumnInfo& c : columns_) {
    // The position counts only the inserted columns, the subitem every table entry: with Index
    // disabled, Time would stand at position 1 and still ask for subitem 2.
    if (c.enabled) list.InsertColumn(at++, c.header, LVCFMT_LEFT, c.width, c.subItem);
  }
  return TRUE;
}

void CTracelookView::OnInitialUpdate() {
  CListView::OnInitialUpdate();
  CListCtrl& list = GetListCtrl();
  list.ModifyStyle(0, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_OWNERDATA | LVS_NOSORTHEADER);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  // The pointer must be set before the two calls below, which return at once while it is null.
  if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) model_ = &frame->Model();
  RebuildFilterList();
  RefilterRows();
}

BOOL CTracelookView::PreTranslateMessage(MSG* msg) {
  // The keys' commands go to the frame, which offers them to this view, the
  // document and the application in turn: the framework's Open and New among them.
  CFrameWnd* frame = GetParentFrame();
  if (accelerators_ && TranslateAccelerator(frame ? frame->m_hWnd : m_hWnd, accelerators_, msg)) return TRUE;
  return CListView::PreTranslateMessage(msg);
}

void CTracelookView::OnGetDispInfo(NMHDR* nm, LRESULT*) {
  auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
  // The control's row count can lag behind the model, so the row is checked against the model
  // itself.
  if (!model_ || !(di->item.mask & LVIF_TEXT) || di->item.iItem < 0 ||
      static_cast<std::size_t>(di->item.iItem) >= model_->RowCount())
    return;
  // The columns keep their subitem numbers whatever order the header shows them in.
  int column = di->item.iSubItem;
  // The control reads the text after this handler has returned, so it lives in a member; the next
  // request overwrites it.
  displayText_ = model_->RowColumnText(static_cast<std::size_t>(di->item.iItem), column);
  di->item.pszText = displayText_.data();
}

std::pair<COLORREF, COLORREF> CTracelookView::RowColours(int level) {
  switch (level) {
    case kLevelNone:
    case kLevelInfo: return {Colours().windowText, Colours().window};
    case kLevelWarning: return {RGB(166, 125, 61), Colours().window};
    case kLevelError: return {RGB(255, 127, 0), Colours().window};
    case kLevelCritical: return {RGB(255, 0, 0), Colours().window};
    default: return {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
  }
}

void CTracelookView::OnCustomDraw(NMHDR* nm, LRESULT* result) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
  *result = CDRF_DODEFAULT;
  // The control sends the per-row stage only if this first stage is answered with
  // CDRF_NOTIFYITEMDRAW.
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
    *result = CDRF_NOTIFYITEMDRAW;
  } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && model_) {
    std::size_t row = cd->nmcd.dwItemSpec;
    if (row >= model_->RowCount()) return;
    // A row is a position among the filtered records, so it is turned into a record index before
    // the level is read.
    auto [text, back] = RowColours(model_->Records()[model_->RecordOfRow(row)].level);
    cd->clrText = text;
    cd->clrTextBk = back;
  }
}

void CTracelookView::OnContextMenu(CWnd*, CPoint point) {
  if (auto* app = dynamic_cast<CWinAppEx*>(AfxGetApp())) {
    app->GetContextMenuManager()->ShowPopupMenu(IDR_POPUP_EDIT, point.x, point.y, this, TRUE);
  }
}

void CTracelookView::OnRButtonUp(UINT, CPoint point) {
  // The button message carries client coordinates, while the popup menu is placed in screen
  // coordinates.
  ClientToScreen(&point);
  OnContextMenu(this, point);
}

void CTracelookView::OnSaveAllMessages() {
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->SaveAllMessagesCommand();
}

void CTracelookView::OnClearAll() {
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ClearAll();
}

void CTracelookView::UpdateRowCount() {
  if (!dirty_ || !model_) return;
  // The flags keep appended rows from repainting the whole list or moving the scroll position.
  GetListCtrl().SetItemCountEx(static_cast<int>(model_->RowCount()), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  dirty_ = false;
  FitIndexColumn();
}

void CTracelookView::FitIndexColumn() {
  constexpr int kIndexColumn = 1, kCellMargins = 12;
  const std::size_t digits = std::to_string(model_->RowCount()).size();
  // Going from 999 to 1000 rows raises the digits from 3 to 4 and measures four zeros; further
  // rows up to 9999 return here without measuring.
  if (digits <= fittedDigits_) return;
  fittedDigits_ = digits;
  CListCtrl& list = GetListCtrl();
  // Measured in the font the list draws its cells with.
  QWidget* cells = list.GetClientWidget();
  if (!cells) return;
  const int need = cells->fontMetrics().horizontalAdvance(QString(static_cast<int>(digits), '0')) + kCellMargins;
  if (need > list.GetColumnWidth(kIndexColumn)) list.SetColumnWidth(kIndexColumn, need);
}

void CTracelookView::ClearRows() {
  GetListCtrl().SetItemCount(0);
  dirty_ = false;
  GetListCtrl().Invalidate(TRUE);
}

void CTracelookView::RebuildFilterList() {
  CTracelookDoc* doc = GetDocument();
  if (!doc || !model_) return;
  model_->SetSettings(&doc->Settings());
  model_->RebuildFilterList();
}

void CTracelookView::RefilterRows() {
  if (!model_) return;
  RestoreCursor restore(SetCursor(LoadCursor(nullptr, IDC_WAIT)));
  CListCtrl& list = GetListCtrl();
  DeselectAllRows();
  int focused = list.GetNextItem(-1, LVNI_FOCUSED);
  long focusedRecord = -1;
  // The row is translated to its record before the model refilters, since afterwards the same
  // number may mean another record. Without a focused row, -1 is passed.
  if (focused >= 0) {
    list.SetItemState(focused, 0, LVIS_FOCUSED);
    if (static_cast<std::size_t>(focused) < model_->RowCount()) focusedRecord = model_->RecordOfRow(focused);
  }
  long focus = model_->RefilterRows(focusedRecord);
  list.SetItemCountEx(static_cast<int>(model_->RowCount()), LVSICF_NOSCROLL);
  FitIndexColumn();
  // The rows that stay in number now show other records.
  if (list.GetItemCount() > 0) list.RedrawItems(0, list.GetItemCount() - 1);
  CenterOnRow(static_cast<int>(focus), false);
  if (focus >= 0) list.SetItemState(static_cast<int>(focus), LVIS_FOCUSED, LVIS_FOCUSED);
  // Settles a mark left by an earlier batch; without one it returns at once.
  UpdateRowCount();
}

void CTracelookView::CenterOnRow(int row, bool centred) {
  CListCtrl& list = GetListCtrl();
  int count = list.GetItemCount();
  if (row < 0 || row >= count) return;
  DeselectAllRows();
  const UINT state = UINT{LVIS_SELECTED} | UINT{LVIS_FOCUSED};
  list.SetItemState(row, state, state);
  // With 20 rows a page, row 100 of 1000 first brings row 90 into view, then itself, and when
  // centred also row 110. That leaves it mid-page whether the list came from above or below. The
  // limits keep both neighbours inside the list.
  int half = list.GetCountPerPage() / 2;
  list.EnsureVisible(std::max(row - half, 0), FALSE);
  list.EnsureVisible(row, FALSE);
  if (centred && row > half) list.EnsureVisible(std::min(row + half, count - 1), FALSE);
}

bool CTracelookView::SearchAndSelect(const std::string& text, int direction) {
  if (!model_) return false;
  long row;
  {
    CWaitCursor wait;
    row = model_->SearchRows(text, direction, GetListCtrl().GetNextItem(-1, LVNI_FOCUSED));
  }
  if (row < 0) return false;
  // A hit on the row that already has the focus counts as found but leaves selection and scrolling
  // alone.
  if (row != GetListCtrl().GetNextItem(-1, LVNI_FOCUSED)) CenterOnRow(static_cast<int>(row), true);
  return true;
}

void CTracelookView::CopySelectedRows() {
  CListCtrl& list = GetListCtrl();
  std::string text;
  if (model_) {
    for (int row = list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, LVNI_SELECTED)) {
      text += model_->RowCopyText(static_cast<std::size_t>(row));
      text += "\r\n";
    }
  }
  // The clipboard needs a movable block, and CF_TEXT a terminating zero, hence the extra byte.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!mem) return;
  std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  if (!OpenClipboard()) {
    // The block is freed only here: once SetClipboardData has accepted it, it belongs to the
    // system.
    GlobalFree(mem);
    return;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
}

// Row -1 stands for every row: one selection range instead of a million.
void CTracelookView::SelectAllRows() {
  if (GetListCtrl().GetItemCount() > 0) GetListCtrl().SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void CTracelookView::DeselectAllRows() {
  // The mask names only the selection, so the focus survives and RefilterRows can still read it
  // after this call.
  if (GetListCtrl().GetItemCount() > 0) GetListCtrl().SetItemState(-1, 0, LVIS_SELECTED);
}

}  // namespace tracelook
