// The grid control on QTableView: the first fixed row and column are the
// view's headers, the other cells the model's; in virtual mode every text the
// view draws comes from the callback at that moment.
#include "host.h"

#include <mfc/grid.h>

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include <cstdlib>
#include <cstring>

namespace mfc {

namespace {
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
}  // namespace

// Translates between the view's indices, which start after the fixed cells, and the grid's, which
// count them. It keeps no cell data: counts, texts and colours are read from grid_ at each call,
// so the grid must outlive the model.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(CGridCtrl* grid) : grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override {
    // A valid parent is a cell, and a table's cells have no children. With rows_ 10 and fixedRows_
    // 1 the view gets 9 rows.
    return parent.isValid() ? 0 : std::max(0, grid_->rows_ - grid_->fixedRows_);
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : std::max(0, grid_->cols_ - grid_->fixedCols_);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // With one fixed row and one fixed column, the view's index (0, 0) is the grid's cell (1, 1).
    return Cell(index.row() + grid_->fixedRows_, index.column() + grid_->fixedCols_, role);
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    // The header text comes from grid row 0, however many rows are fixed: with one fixed column,
    // section 2 reads cell (0, 3).
    if (o == Qt::Horizontal) return grid_->fixedRows_ ? Cell(0, section + grid_->fixedCols_, role) : QVariant();
    return grid_->fixedCols_ ? Cell(section + grid_->fixedRows_, 0, role) : QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A virtual grid stores no texts, and SetItemText refuses it, so its cells are not offered for
    // editing.
    if (grid_->editable_ && !grid_->virtual_) f |= Qt::ItemIsEditable;
    return f;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    grid_->SetItemText(index.row() + grid_->fixedRows_, index.column() + grid_->fixedCols_,
                       value.toString().toUtf8().constData());
    return true;
  }
  // The counts change in the grid without insert or remove signals, so a full reset is what makes
  // the view ask for them again.
  void Reset() { beginResetModel(); endResetModel(); }
  void Changed() {
    // Without a row or a column there is no valid corner index to name, so only the headers are
    // signalled.
    if (rowCount({}) && columnCount({})) emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount({}) - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount({}) - 1));
  }

 private:
  QVariant Cell(int row, int col, int role) const {
    // Leaving here for the other roles (font, alignment, tooltip) also keeps a virtual grid's
    // callback from being asked for them.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole)
      return {};
    GV_ITEM item;
    item.row = row;
    item.col = col;
    item.mask = GVIF_TEXT | GVIF_BKCLR | GVIF_FGCLR;
    if (!grid_->Fill(item)) return {};
    // The two tests index the defaults as [in a fixed row][in a fixed column]: a body cell takes
    // [0][0], a cell of the top row outside the fixed columns [1][0].
    const CGridDefaultCell& d = grid_->cells_[row < grid_->fixedRows_][col < grid_->fixedCols_];
    switch (role) {
      case Qt::BackgroundRole:
        // An item colour of -1 counts as not set, and the default cell's colour is used instead.
        return ToQColor(item.crBkClr != static_cast<COLORREF>(-1) ? item.crBkClr : d.GetBackClr());
      case Qt::ForegroundRole:
        return ToQColor(item.crFgClr != static_cast<COLORREF>(-1) ? item.crFgClr : d.GetTextClr());
      default:
        return ToQt(item.strText);
    }
  }
  CGridCtrl* grid_;
};

// The Qt side of the grid, empty until Create fills it; until then the layout and refresh methods
// return early. The QPointers turn null when Qt deletes the widgets along with their parent.
struct CGridCtrl::View {
  QPointer<QTableView> table;
  GridModel* model = nullptr;
  QPointer<QLabel> corner;
};

CGridCtrl::CGridCtrl() : view_(std::make_unique<View>()) {
  cells_[1][0].SetBackClr(GetSysColor(COLOR_BTNFACE));
  cells_[0][1].SetBackClr(GetSysColor(COLOR_BTNFACE));
  cells_[1][1].SetBackClr(GetSysColor(COLOR_BTNFACE));
}

CGridCtrl::~CGridCtrl() {
  // The model, the corner label and the resize filter are children of the table and go with it.
  // Before Create the pointer is null and the delete does nothing.
  delete view_->table.data();  // its model asks this object for texts
  DestroyWindow();
}

BOOL CGridCtrl::Create(const RECT& rc, CWnd* parent, UINT id, DWORD style) {
  if (!CWnd::Create(nullptr, nullptr, style | WS_CHILD, rc, parent, id)) return FALSE;
  QWidget* host = m_hWnd->client;
  auto* table = new QTableView(host);
  auto* model = new GridModel(this);
  // setModel does not take ownership, so the table is made the model's parent to have both end
  // together.
  model->setParent(table);
  table->setModel(model);
  table->setGeometry(host->rect());
  table->setWordWrap(false);
  // Rows cannot be dragged to another height; they start at the font's height plus 6 pixels, so a
  // 16 pixel font gives rows of 22.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  table->horizontalHeader()->setDefaultSectionSize(90);
  table->setCornerButtonEnabled(false);
  auto* corner = new QLabel(table);
  corner->setAlignment(Qt::AlignCenter);
  // Keeps the label over the corner between the headers as they change size, moved in by the
  // frame's width. With corner as the context object the connection ends when the label does.
  QObject::connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, corner, [table, corner] {
    corner->setGeometry(table->frameWidth(), table->frameWidth(), table->verticalHeader()->width(),
                        table->horizontalHeader()->height());
  });
  view_->table = table;
  view_->model = model;
  view_->corner = corner;
  // The table fills the control's window.
  struct Fill : QObject {
    QPointer<QTableView> t;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (t && e->type() == QEvent::Resize) t->setGeometry(static_cast<QWidget*>(o)->rect());
      // The event is only watched: false lets the host handle its own resize too.
      return false;
    }
  };
  auto* fill = new Fill;
  fill->t = table;
  fill->setParent(table);
  host->installEventFilter(fill);
  table->show();
  // Counts, fixed cells and texts may have been set before there was a view; this brings the
  // headers and the corner in line with them.
  Reset();
  return TRUE;
}

// The one source of a cell's contents, for the model, the corner label and GetItemText alike.
// FALSE means a cell outside the grid or a callback that refused, and item is then left as it was.
BOOL CGridCtrl::Fill(GV_ITEM& item) const {
  if (item.row < 0 || item.col < 0 || item.row >= rows_ || item.col >= cols_) return FALSE;
  if (!virtual_) {
    // Only cells that were given a text have an entry; the others read as empty. The item's
    // colours are not touched here.
    auto it = texts_.find({item.row, item.col});
    item.strText = it == texts_.end() ? CString() : it->second;
    return TRUE;
  }
  GV_DISPINFO info;
  info.hdr.hwndFrom = m_hWnd;
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  info.hdr.code = GVN_GETDISPINFO;
  info.item = item;
  if (callback_) {
    if (!callback_(&info, callbackParam_)) return FALSE;
  } else if (CWnd* parent = GetParent()) {
    // Without a callback the owner is asked with a notification.
    parent->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  }
  // The callback or the parent worked on the copy in info, so the answer has to be copied back.
  item = info.item;
  return TRUE;
}

void CGridCtrl::Reset() {
  if (!view_->model) return;
  view_->model->Reset();
  QTableView* t = view_->table;
  t->horizontalHeader()->setVisible(fixedRows_ > 0);
  t->verticalHeader()->setVisible(fixedCols_ > 0);
  if (view_->corner) {
    GV_ITEM corner;
    corner.mask = GVIF_TEXT;
    // The label shows only where a fixed row and a fixed column cross. The order of the tests
    // keeps Fill, and with it a virtual grid's callback, from running otherwise.
    bool both = fixedRows_ > 0 && fixedCols_ > 0 && Fill(corner);
    view_->corner->setText(both ? ToQt(corner.strText) : QString());
    view_->corner->setVisible(both);
  }
}

BOOL CGridCtrl::SetRowCount(int rows) {
  if (rows < 0) return FALSE;
  // Texts of the rows that go are dropped, so they do not reappear when the grid grows again: from
  // 5 rows to 3, those of rows 3 and 4 are erased. erase returns the next iterator, as the erased
  // one is no longer valid.
  if (!virtual_ && rows < rows_) for (auto it = texts_.begin(); it != texts_.end();) it = it->first.first >= rows ? texts_.erase(it) : ++it;
  rows_ = rows;
  // Keeps fixedRows_ no larger than rows_; the model's counts are their difference.
  fixedRows_ = std::min(fixedRows_, rows_);
  Reset();
  return TRUE;
}

BOOL CGridCtrl::SetColumnCount(int cols) {
  if (cols < 0) return FALSE;
  // As for rows, but on the key's second half, the column.
  if (!virtual_ && cols < cols_) for (auto it = texts_.begin(); it != texts_.end();) it = it->first.second >= cols ? texts_.erase(it) : ++it;
  cols_ = cols;
  fixedCols_ = std::min(fixedCols_, cols_);
  Reset();
  return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int rows) {
  if (rows < 0) return FALSE;
  // Here the total grows to hold the fixed rows, while SetRowCount cuts the fixed ones: 2 fixed
  // rows in an empty grid make rows_ 2 and leave the view no body rows.
  if (rows > rows_) rows_ = rows;
  fixedRows_ = rows;
  Reset();
  return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int cols) {
  if (cols < 0) return FALSE;
  if (cols > cols_) cols_ = cols;
  fixedCols_ = cols;
  Reset();
  return TRUE;
}

void CGridCtrl::SetVirtualMode(BOOL on) {
  virtual_ = on;
  // The stored texts are gone for good: switching virtual mode off again starts with empty cells.
  if (on) texts_.clear();
  Reset();
}

void CGridCtrl::SetCallbackFunc(GRIDCALLBACK callback, LPARAM param) {
  callback_ = callback;
  callbackParam_ = param;
  Refresh();
}

// The first two parameters carry pointers to GV_ITEM. Texts compare byte by byte, so case counts,
// and a null item compares equal to anything.
int CGridCtrl::pfnCellTextCompare(LPARAM a, LPARAM b, LPARAM) {
  auto* x = reinterpret_cast<const GV_ITEM*>(a);
  auto* y = reinterpret_cast<const GV_ITEM*>(b);
  if (!x || !y) return 0;
  return std::strcmp(x->strText.GetString(), y->strText.GetString());
}

int CGridCtrl::pfnCellNumericCompare(LPARAM a, LPARAM b, LPARAM) {
  auto* x = reinterpret_cast<const GV_ITEM*>(a);
  auto* y = reinterpret_cast<const GV_ITEM*>(b);
  if (!x || !y) return 0;
  // atoll reads the leading number and gives 0 without one, so "12 kg" counts as 12 and "abc"
  // equals "0". The values are compared, not subtracted, as a difference might not fit the int
  // result.
  long long p = std::atoll(x->strText.GetString()), q = std::atoll(y->strText.GetString());
  return p < q ? -1 : p > q ? 1 : 0;
}

CString CGridCtrl::GetItemText(int row, int col) const {
  GV_ITEM item;
  item.row = row;
  item.col = col;
  item.mask = GVIF_TEXT;
  return Fill(item) ? item.strText : CString();
}

BOOL CGridCtrl::SetItemText(int row, int col, LPCTSTR text) {
  if (virtual_ || row < 0 || col < 0 || row >= rows_ || col >= cols_) return FALSE;
  // A null text is stored as an empty one.
  texts_[{row, col}] = text ? text : "";
  Refresh();
  return TRUE;
}

// The pointer leads into the grid's own array: it lasts as long as the grid and is not the
// caller's to delete.
CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL fixedRow, BOOL fixedCol) {
  return &cells_[fixedRow ? 1 : 0][fixedCol ? 1 : 0];
}

void CGridCtrl::SetColumnWidth(int col, int width) {
  if (!view_->table) return;
  // Every fixed column stands for the one vertical header. With one fixed column, grid column 3 is
  // the view's column 2.
  if (col < fixedCols_) view_->table->verticalHeader()->setFixedWidth(width);
  else view_->table->setColumnWidth(col - fixedCols_, width);
}

int CGridCtrl::GetColumnWidth(int col) const {
  if (!view_->table) return 0;
  return col < fixedCols_ ? view_->table->verticalHeader()->width() : view_->table->columnWidth(col - fixedCols_);
}

void CGridCtrl::SetRowHeight(int row, int height) {
  if (!view_->table) return;
  if (row < fixedRows_) view_->table->horizontalHeader()->setFixedHeight(height);
  else view_->table->verticalHeader()->setDefaultSectionSize(height);
}

void CGridCtrl::EnsureVisible(int row, int col) {
  if (!view_->model) return;
  // A fixed cell is clamped to the first body row or column. A position past the end gives an
  // invalid index, and nothing scrolls.
  QModelIndex i = view_->model->index(std::max(0, row - fixedRows_), std::max(0, col - fixedCols_));
  if (i.isValid()) view_->table->scrollTo(i);
}

void CGridCtrl::AutoSizeColumns() {
  if (view_->table) view_->table->resizeColumnsToContents();
}

// For changed contents with unchanged counts. Reset is needed as well because the corner label is
// not part of the model and hears none of its signals.
void CGridCtrl::Refresh() {
  if (!view_->model) return;
  view_->model->Changed();
  Reset();
  view_->table->viewport()->update();
}

void DDX_GridControl(CDataExchange* dx, int id, CGridCtrl& grid) {
  // A data exchange can run many times for one dialog; once the grid has its window, later calls
  // end here.
  if (grid.m_hWnd || !dx || !dx->m_pDlgWnd) return;
  CWnd* place = dx->m_pDlgWnd->GetDlgItem(id);
  CRect rc(0, 0, 100, 100);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
  // The control already in the dialog under this id only marks the place. Its rectangle and style
  // must be read before it is destroyed, and it goes first so that the id is free for the grid.
  if (place) {
    place->GetWindowRect(&rc);
    dx->m_pDlgWnd->ScreenToClient(&rc);
    style = place->GetStyle() | WS_CHILD;
    place->DestroyWindow();
  }
  grid.Create(rc, dx->m_pDlgWnd, static_cast<UINT>(id), style);
}

}  // namespace mfc
