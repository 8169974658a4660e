// The list view in report view and the header control over Qt's model/view.
// A plain list holds its rows; an owner-data list (LVS_OWNERDATA) holds only a
// count and asks its parent for the texts of the rows it shows.
#include <mfc/controls.h>
#include <mfc/menu.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <cstring>

#include "host.h"

namespace mfc {

namespace {

// One row of a plain list. Its texts may be fewer than the columns: SetText() grows them on
// demand, and Text() gives an empty string for a cell that has none.
struct ListRow {
  std::vector<QString> texts;
  // The caller's value for the row. Sorting compares rows by this value, not by their texts, and
  // it travels with the row in draw messages.
  DWORD_PTR data = 0;
  int image = -1;
  bool selected = false;  // carried through a sort
};

struct ListColumn {
  QString heading;
  int format = LVCFMT_LEFT;
};

// Only the low two bits of the format choose the alignment, so other flags in it do not matter. A
// value that is neither right nor centre falls back to left.
Qt::Alignment AlignmentOf(int format) {
  int f = format & 3;
  return (f == LVCFMT_RIGHT    ? Qt::AlignRight
          : f == LVCFMT_CENTER ? Qt::AlignHCenter
                               : Qt::AlignLeft) |
         Qt::AlignVCenter;
}

// The model behind both kinds of list. A plain list uses rows_ and leaves count_ at 0; an
// owner-data list uses count_ and leaves rows_ empty. The kind is read from the window's style at
// each call, so the style bit must not change while the list has content.
class ListModel : public QAbstractTableModel {
 public:
  ListModel(HWND h, QObject* parent) : QAbstractTableModel(parent), h_(h) {}

  bool ownerData() const { return h_->style & LVS_OWNERDATA; }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : ownerData() ? count_ : static_cast<int>(rows_.size());
  }
  // Reports at least one column, so rows added before the first InsertColumn() still show their
  // first text. ColumnCount() gives the real number, which may be 0.
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(columns_.size()));
  }

  // A plain list reads its own row. For an owner-data list each call is a synchronous
  // LVN_GETDISPINFO to the parent, so code that asks for many cells sends as many notifications.
  QString Text(int row, int col) const {
    if (!ownerData()) {
      if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
      const auto& t = rows_[static_cast<size_t>(row)].texts;
      return col < static_cast<int>(t.size()) ? t[static_cast<size_t>(col)] : QString();
    }
    NMLVDISPINFO di;
    di.hdr.code = LVN_GETDISPINFO;
    // The buffer starts zeroed, so a request the parent does not answer reads as an empty text.
    char buf[260] = {};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = row;
    di.item.iSubItem = col;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    NotifyParent(h_, &di.hdr);
    // The parent may fill buf or point pszText at a string of its own, so the result is read
    // through pszText and not from buf. The bytes are taken as UTF-8.
    return di.item.pszText ? QString::fromUtf8(di.item.pszText) : QString();
  }

  // The index into the image list, or -1 for a row that does not exist. An owner-data list asks
  // the parent again here, apart from the request for the text.
  int Image(int row) const {
    if (!ownerData())
      return row >= 0 && row < static_cast<int>(rows_.size())
                 ? rows_[static_cast<size_t>(row)].image
                 : -1;
    NMLVDISPINFO di;
    di.hdr.code = LVN_GETDISPINFO;
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = row;
    NotifyParent(h_, &di.hdr);
    return di.item.iImage;
  }

  // Answers the view and the delegate. The edit role gives the same text as the display role, so a
  // label editor opens with what the row shows.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return Text(index.row(), index.column());
      case Qt::TextAlignmentRole:
        return index.column() < static_cast<int>(columns_.size())
                   ? QVariant(static_cast<int>(
                         AlignmentOf(columns_[static_cast<size_t>(index.column())].format)))
                   : QVariant();
      case Qt::DecorationRole: {
        // Icons belong to the first column. Without an image list the method leaves before
        // Image(), which saves an owner-data parent a pointless request.
        if (index.column() != 0 || !images) return {};
        // CImageList::Image() gives null for an index out of range, so a row whose image is -1
        // simply gets no icon.
        const QImage* img = images->Image(Image(index.row()));
        return img ? QVariant(QPixmap::fromImage(*img)) : QVariant();
      }
      case Qt::ForegroundRole:
        return textColour.isValid() ? QVariant(textColour) : QVariant();
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    // The placeholder column of a list without columns is caught by this bound too, and so has no
    // heading.
    if (o != Qt::Horizontal || section >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<size_t>(section)].heading;
    if (role == Qt::TextAlignmentRole)
      return static_cast<int>(AlignmentOf(columns_[static_cast<size_t>(section)].format));
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the first column can be edited, which matches the column test in setData().
    if (index.column() == 0 && (h_->style & LVS_EDITLABELS)) f |= Qt::ItemIsEditable;
    return f;
  }

  // The label editor's result goes to the parent, which accepts or refuses it.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || index.column() != 0) return false;
    // This array must live until the notification returns, because pszText points into it. The
    // size passed on counts the terminating zero: for "abc" it is 4.
    QByteArray text = value.toString().toUtf8();
    NMLVDISPINFO di;
    di.hdr.code = LVN_ENDLABELEDIT;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = index.row();
    di.item.pszText = text.data();
    di.item.cchTextMax = text.size() + 1;
    // A zero answer refuses the new label and the row keeps its old text. In an owner-data list an
    // accepted label changes nothing here, as SetText() finds no row; the parent has to store it.
    if (!NotifyParent(h_, &di.hdr)) return false;
    SetText(index.row(), 0, value.toString());
    return true;
  }

  void InsertColumn(int col, const QString& heading, int format) {
    col = std::clamp(col, 0, static_cast<int>(columns_.size()));
    // The first column replaces the placeholder column an empty list shows.
    bool first = columns_.empty();
    // columnCount() is 1 both before and after the first real column arrives, so an insert signal
    // would announce a growth that does not happen. The reset makes the view read everything
    // again, and drops its selection.
    if (!first)
      beginInsertColumns({}, col, col);
    else
      beginResetModel();
    columns_.insert(columns_.begin() + col, ListColumn{heading, format});
    // Texts to the right of the new column move along with their columns: {"a", "b"} with a column
    // inserted at 1 becomes {"a", "", "b"}. Rows too short to reach the new column need no change.
    for (auto& r : rows_)
      if (col < static_cast<int>(r.texts.size())) r.texts.insert(r.texts.begin() + col, QString());
    if (!first)
      endInsertColumns();
    else
      endResetModel();
  }
  // The mirror of InsertColumn(): removing the only column leaves the placeholder, so the count
  // stays 1 and a reset is used instead of a remove signal. The rows themselves stay, minus their
  // text for that column.
  bool DeleteColumn(int col) {
    if (col < 0 || col >= static_cast<int>(columns_.size())) return false;
    bool last = columns_.size() == 1;
    if (!last)
      beginRemoveColumns({}, col, col);
    else
      beginResetModel();
    columns_.erase(columns_.begin() + col);
    for (auto& r : rows_)
      if (col < static_cast<int>(r.texts.size())) r.texts.erase(r.texts.begin() + col);
    if (!last)
      endRemoveColumns();
    else
      endResetModel();
    return true;
  }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  int ColumnFormat(int col) const {
    return col >= 0 && col < ColumnCount() ? columns_[static_cast<size_t>(col)].format : 0;
  }

  // The position is clamped and the row's real index is returned: inserting at 100 into a list of
  // three rows appends it and returns 3. Callers must go on with the returned index. An owner-data
  // list refuses with -1.
  int InsertRow(int row, ListRow r) {
    if (ownerData()) return -1;
    row = std::clamp(row, 0, static_cast<int>(rows_.size()));
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, std::move(r));
    endInsertRows();
    return row;
  }
  // For an owner-data list only the count shrinks, and the parent must drop its own record. In
  // both cases the begin call comes before the change and the end call after it, because the view
  // and the selection shift their indexes by these signals.
  bool RemoveRow(int row) {
    if (ownerData()) {
      if (row < 0 || row >= count_) return false;
      beginRemoveRows({}, row, row);
      --count_;
      endRemoveRows();
      return true;
    }
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    return true;
  }
  // Empties both kinds of list. The reset clears the selection without a selectionChanged signal,
  // so the parent hears no LVN_ITEMCHANGED for rows that were selected.
  void Clear() {
    beginResetModel();
    rows_.clear();
    count_ = 0;
    endResetModel();
  }
  // Rows come and go at the end, so the rows that stay keep their selection
  // and focus (a tailing list grows under the user's selection).
  void SetCount(int n) {
    // A negative count means an empty list. Going from 5 to 8 announces rows 5 to 7 as inserted;
    // going back announces the same rows as removed; an equal count signals nothing.
    n = std::max(0, n);
    if (n > count_) {
      beginInsertRows(QModelIndex(), count_, n - 1);
      count_ = n;
      endInsertRows();
    } else if (n < count_) {
      beginRemoveRows(QModelIndex(), n, count_ - 1);
      count_ = n;
      endRemoveRows();
    }
  }
  // Null for an owner-data list or a bad index, which is how the callers that need a stored row
  // fail. The pointer goes into rows_, so it must not be kept across an insertion, a removal or a
  // sort.
  ListRow* Row(int row) {
    return !ownerData() && row >= 0 && row < static_cast<int>(rows_.size())
               ? &rows_[static_cast<size_t>(row)]
               : nullptr;
  }
  bool SetText(int row, int col, const QString& text) {
    ListRow* r = Row(row);
    // The first column is accepted even when no column exists yet, since the placeholder shows it.
    if (!r || col < 0 || col >= std::max(1, ColumnCount())) return false;
    if (static_cast<int>(r->texts.size()) <= col) r->texts.resize(static_cast<size_t>(col) + 1);
    r->texts[static_cast<size_t>(col)] = text;
    emit dataChanged(index(row, col), index(row, col));
    return true;
  }
  void Refresh(int first, int last) {
    // With no rows the upper bound below would be -1, and std::clamp requires that the lower bound
    // is not above the upper one.
    if (rowCount() == 0) return;
    // Any range is accepted: in a list of ten rows, -1 to 50 becomes 0 to 9, and a last row before
    // the first one becomes the first.
    first = std::clamp(first, 0, rowCount() - 1);
    last = std::clamp(last, first, rowCount() - 1);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
  }
  // Sorts by the callback on the rows' data; rows keep their selection.
  void Sort(PFNLVCOMPARE compare, LPARAM data) {
    emit layoutAboutToBeChanged();
    // A stable sort keeps rows that compare equal in their present order. The callback sees only
    // the two data values, so these must be set before sorting, and its answers must be consistent
    // for the sort to be valid.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const ListRow& a, const ListRow& b) {
      return compare(static_cast<LPARAM>(a.data), static_cast<LPARAM>(b.data), data) < 0;
    });
    emit layoutChanged();
  }
  // Gives the sort handler direct access to the rows. Adding or removing rows through it would
  // bypass the signals the view depends on.
  std::vector<ListRow>& rows() { return rows_; }

  // Borrowed from the caller and not deleted here, so the image list must stay alive as long as it
  // is set.
  CImageList* images = nullptr;
  // Invalid until a colour is set; rows then take their text colour from the palette.
  QColor textColour;
  DWORD extendedStyle = 0;
  LRESULT prepaint = CDRF_DODEFAULT;  // the parent's answer to this paint's CDDS_PREPAINT

 private:
  HWND h_;
  std::vector<ListColumn> columns_;
  std::vector<ListRow> rows_;
  int count_ = 0;
};

// Draws rows for the parent when it asks for it: owner-drawn rows, and the
// item and sub-item stages of custom draw.
class ListDelegate : public QStyledItemDelegate {
 public:
  ListDelegate(HWND h, ListModel* model, QObject* parent)
      : QStyledItemDelegate(parent), h_(h), model_(model) {}

  // Takes one of three paths: the parent draws the whole row, the toolkit draws the cell, or the
  // parent takes part through custom draw and the toolkit draws whatever it leaves.
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    auto* view = static_cast<const QTreeView*>(option.widget);
    bool selected = option.state & QStyle::State_Selected;
    if (h_->style & LVS_OWNERDRAWFIXED) {
      // The view calls this for each cell, but an owner-drawn row is painted whole at its first
      // column. Painting again at later columns would cover it.
      if (index.column() != 0 || !view) return;
      // The whole row at once, in the list's client coordinates.
      QRect row(0, option.rect.y(), view->viewport()->width(), option.rect.height());
      QImage img(row.size(), QImage::Format_RGB32);
      img.fill(view->palette().color(QPalette::Base));
      ImageDC dc(&img, -row.x(), -row.y());
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_LISTVIEW;
      dis.CtlID = h_->id;
      dis.itemID = static_cast<UINT>(index.row());
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState =
          (selected ? ODS_SELECTED : 0) | ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0);
      dis.hwndItem = h_;
      dis.hDC = &dc;
      dis.rcItem = CRect(row.x(), row.y(), row.x() + row.width(), row.y() + row.height());
      // Rows of an owner-data list have no stored value, so the parent must find its record by
      // itemID.
      if (ListRow* r = model_->Row(index.row())) dis.itemData = r->data;
      // The message is handled before SendMessage returns, which matters because the structure,
      // the DC and the image all live on this stack frame.
      if (IsLiveWindow(h_->parent) && h_->parent->wnd)
        h_->parent->wnd->SendMessage(WM_DRAWITEM, h_->id, reinterpret_cast<LPARAM>(&dis));
      // Drawing on the image has to end before the image itself is drawn into the view.
      dc.DeleteDC();
      p->drawImage(row.topLeft(), img);
      return;
    }
    // Without this flag in the answer to CDDS_PREPAINT, the parent gets no notifications for items
    // and the toolkit draws the cell alone.
    if (!(model_->prepaint & CDRF_NOTIFYITEMDRAW)) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // Custom draw: the item stage once per row (at its first column), the
    // sub-item stage per cell when the item stage asks for it.
    QImage img(option.rect.size(), QImage::Format_RGB32);
    // What the parent draws on this image reaches the view only if it answers CDRF_SKIPDEFAULT.
    // Otherwise the image is dropped and just the colours and the state it set are used.
    img.fill(view ? view->palette().color(QPalette::Base) : QColor(Qt::white));
    ImageDC dc(&img, -option.rect.x(), -option.rect.y());
    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.hdc = &dc;
    // QRect::right() is the last pixel inside, while a CRect ends one past it. A cell at x 10 that
    // is 50 wide has right() 59 and needs 60 here.
    cd.nmcd.rc =
        CRect(option.rect.x(), option.rect.y(), option.rect.right() + 1, option.rect.bottom() + 1);
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(index.row());
    cd.nmcd.uItemState = selected ? CDIS_SELECTED : 0;
    if (ListRow* r = model_->Row(index.row())) cd.nmcd.lItemlParam = static_cast<LPARAM>(r->data);
    LRESULT answer = CDRF_DODEFAULT;
    // The item stage also runs when a partial repaint enters a row at a later column, since the
    // remembered answer is then for another row. If the last answer did not ask for sub-items, it
    // runs for each cell.
    if (index.column() == 0 || !(itemAnswer_ & CDRF_NOTIFYSUBITEMDRAW) || lastRow_ != index.row()) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
      itemAnswer_ = NotifyParent(h_, &cd.nmcd.hdr);
      lastRow_ = index.row();
      // Colours and state are kept, so the later cells of the row can start from what the item
      // stage chose.
      itemColours_ = {cd.clrText, cd.clrTextBk};
      itemState_ = cd.nmcd.uItemState;
      answer = itemAnswer_;
    }
    COLORREF text = itemColours_.first, back = itemColours_.second;
    cd.nmcd.uItemState = itemState_;
    // The sub-item stage starts from the row's colours. Its changes go into local variables, so a
    // colour set for one cell does not leak into the next. Its answer also replaces that of the
    // item stage for this cell.
    if (itemAnswer_ & CDRF_NOTIFYSUBITEMDRAW) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
      cd.iSubItem = index.column();
      cd.clrText = text;
      cd.clrTextBk = back;
      answer = NotifyParent(h_, &cd.nmcd.hdr);
      text = cd.clrText;
      back = cd.clrTextBk;
    }
    dc.DeleteDC();
    if (answer & CDRF_SKIPDEFAULT) {
      p->drawImage(option.rect.topLeft(), img);
      return;
    }
    QStyleOptionViewItem o(option);
    // A handler that takes CDIS_SELECTED off the item draws it in its own
    // colours, as the platform's list does.
    if (selected && !(cd.nmcd.uItemState & CDIS_SELECTED)) {
      selected = false;
      o.state &= ~QStyle::State_Selected;
    }
    // CLR_DEFAULT means the parent chose no colour. A selected row keeps the selection's colours.
    // The fill must come before the base class paints, or it would cover the text.
    if (back != CLR_DEFAULT && !selected)
      p->fillRect(option.rect, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
    if (text != CLR_DEFAULT && !selected)
      o.palette.setColor(QPalette::Text, QColor(GetRValue(text), GetGValue(text), GetBValue(text)));
    QStyledItemDelegate::paint(p, o, index);
  }

 private:
  HWND h_;
  ListModel* model_;
  // What the item stage said, carried from one cell of a row to the next. These members are
  // mutable because paint() is const, and lastRow_ tells which row they describe.
  mutable LRESULT itemAnswer_ = 0;
  mutable int lastRow_ = -1;
  mutable std::pair<COLORREF, COLORREF> itemColours_{CLR_DEFAULT, CLR_DEFAULT};
  mutable UINT itemState_ = 0;
};

// Reports a mouse action to the parent. An item of -1 means empty space, the point is in viewport
// coordinates, and the key flags describe the keyboard modifiers only, not the buttons.
void NotifyItem(HWND h, UINT code, int item, int sub, QPoint at) {
  NMITEMACTIVATE nm;
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = {at.x(), at.y()};
  nm.uKeyFlags =
      static_cast<UINT>(MouseKeyFlags(Qt::NoButton, QGuiApplication::keyboardModifiers()));
  NotifyParent(h, &nm.hdr);
}

// The focus frame of the current row shows once the keyboard has been used in
// the list or its window, as the platform hides focus cues from mouse users
// (a toolkit frame over the row would also tint the rows a parent draws).
class FocusCueStyle : public QProxyStyle {
 public:
  explicit FocusCueStyle(const QWidget* view) : view_(view) {}
  // Drops only the focus frame and hands other primitives on. Either the view's own property or
  // Qt's WA_KeyboardFocusChange on its window is enough to show the frame.
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    if (pe == PE_FrameFocusRect && !view_->property(kKeyboardUsed).toBool() &&
        !view_->window()->testAttribute(Qt::WA_KeyboardFocusChange))
      return;
    QProxyStyle::drawPrimitive(pe, o, p, w);
  }
  // Name of a dynamic property on the view. The first key press in the list sets it, and it stays
  // set from then on.
  static constexpr const char* kKeyboardUsed = "mfc.keyboardUsed";

 private:
  const QWidget* view_;
};

class ListView : public QTreeView {
 public:
  ListView(HWND h, QWidget* parent) : QTreeView(parent), h_(h) {
    auto* style = new FocusCueStyle(this);
    // QWidget::setStyle() does not take ownership, so the parent link is what frees the style
    // along with the view.
    style->setParent(this);
    setStyle(style);
  }
  // The plain cast relies on MakeListView() installing a ListModel; no other model type may be set
  // on this view.
  ListModel* model() const { return static_cast<ListModel*>(QTreeView::model()); }

  using QTreeView::edit;
  // Makes the protected rowHeight() available to GetCountPerPage().
  int RowHeight(const QModelIndex& i) const { return rowHeight(i); }
  // Empty space gives -1 for both the row and the column, so callers have to bound the column
  // before passing it on.
  int ItemAt(QPoint viewportPos, int* col = nullptr) const {
    QModelIndex i = indexAt(viewportPos);
    if (col) *col = i.isValid() ? i.column() : -1;
    return i.isValid() ? i.row() : -1;
  }

 protected:
  // Taking the focus gives the list no focused item (its selection mark
  // stays -1 until the user picks a row); the view would make the first row current.
  void focusInEvent(QFocusEvent* e) override {
    // This must be read before the base class runs: only a current row that the base class itself
    // made is taken back. NoUpdate leaves the selection alone.
    const bool hadCurrent = currentIndex().isValid();
    QTreeView::focusInEvent(e);
    if (!hadCurrent && currentIndex().isValid())
      selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  // Label editing asks the parent first (LVN_BEGINLABELEDIT; nonzero refuses).
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* e) override {
    // Qt calls this for many events that start no editor, and the parent must not be asked for
    // those. The one-argument edit(), used by EditLabel() and by Qt's delayed click on a selected
    // row, arrives as AllEditTriggers.
    if (trigger == QAbstractItemView::AllEditTriggers ||
        trigger == QAbstractItemView::EditKeyPressed) {
      NMLVDISPINFO di;
      di.hdr.code = LVN_BEGINLABELEDIT;
      di.item.iItem = index.row();
      if (NotifyParent(h_, &di.hdr)) return false;
    }
    return QTreeView::edit(index, trigger, e);
  }
  void paintEvent(QPaintEvent* e) override {
    ListModel* m = model();
    m->prepaint = CDRF_DODEFAULT;
    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    QRect r = viewport()->rect();
    cd.nmcd.rc = CRect(r.x(), r.y(), r.right() + 1, r.bottom() + 1);
    // The answer must be in the model before the base class paints, because that calls the
    // delegate for each cell and the delegate decides by it.
    m->prepaint = NotifyParent(h_, &cd.nmcd.hdr);
    QTreeView::paintEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Set before the base class handles the key, so the repaint this key causes already shows the
    // focus frame.
    setProperty(FocusCueStyle::kKeyboardUsed, true);
    QTreeView::keyPressEvent(e);
  }
  // Clicks on rows or empty space become the list's click notifications.
  bool viewportEvent(QEvent* e) override {
    UINT code = 0;
    // Cast before the type is known, but read only for the mouse events tested below.
    auto* m = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonRelease)
      code = m->button() == Qt::RightButton ? NM_RCLICK : m->button() == Qt::LeftButton ? NM_CLICK : 0;
    else if (e->type() == QEvent::MouseButtonDblClick)
      code = m->button() == Qt::RightButton ? NM_RDBLCLK : NM_DBLCLK;
    if (code && IsLiveWindow(h_)) {
      int col = -1;
      int row = ItemAt(m->pos(), &col);
      NotifyItem(h_, code, row, std::max(0, col), m->pos());
      // The parent's handler may have destroyed the list. The event then ends here without
      // touching the view again.
      if (!IsLiveWindow(h_)) return true;
    }
    return QTreeView::viewportEvent(e);
  }

 private:
  HWND h_;
};

// Null when there is no window or its widget is not a list view. The CListCtrl methods start from
// this or ModelOf() and turn null into their failure value.
ListView* ViewOf(const CWnd* w) {
  return w && w->m_hWnd ? dynamic_cast<ListView*>(w->m_hWnd->client.data()) : nullptr;
}
ListModel* ModelOf(const CWnd* w) {
  ListView* v = ViewOf(w);
  return v ? v->model() : nullptr;
}


void NotifyStates(HWND h, const QItemSelection& range, UINT newState, UINT oldState) {
  // One notification a row; a large range (select all) is one for item -1.
  int rows = 0;
  // The rows are counted from the ranges first, to choose how to report them: 1000 rows still send
  // 1000 notifications, while 1001 send a single one.
  for (const QItemSelectionRange& r : range) rows += r.bottom() - r.top() + 1;
  auto send = [&](int item) {
    NMLISTVIEW lv;
    lv.hdr.code = LVN_ITEMCHANGED;
    lv.iItem = item;
    lv.uChanged = LVIF_STATE;
    lv.uNewState = newState;
    lv.uOldState = oldState;
    NotifyParent(h, &lv.hdr);
  };
  if (rows > 1000) {
    send(-1);
    return;
  }
  for (const QItemSelectionRange& r : range)
    for (int row = r.top(); row <= r.bottom(); ++row) send(row);
}
}  // namespace

// Builds the view with its model and delegate, both children of the view, so they go with it.
// Apart from owner data, owner drawing and the editable flag, the style bits are applied only
// here, at creation.
QWidget* MakeListView(HWND h, DWORD style, QWidget* parent) {
  auto* v = new ListView(h, parent);
  auto* model = new ListModel(h, v);
  v->setModel(model);
  v->setItemDelegate(new ListDelegate(h, model, v));
  v->setRootIsDecorated(false);
  v->setItemsExpandable(false);
  v->setUniformRowHeights(true);  // a million rows are not measured one by one
  v->setAllColumnsShowFocus(true);
  v->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                              : QAbstractItemView::ExtendedSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setEditTriggers((style & LVS_EDITLABELS)
                         ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                         : QAbstractItemView::NoEditTriggers);
  v->header()->setStretchLastSection(false);
  v->header()->setSectionsMovable(false);
  // With LVS_NOSORTHEADER the header emits no sectionClicked, so the parent gets no
  // LVN_COLUMNCLICK.
  v->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
  if (style & LVS_NOCOLUMNHEADER) v->header()->hide();
  // The selection model is created by setModel() above, so the connection must come after it.
  // Setting another model would replace the selection model and lose the connection.
  QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [h](const QItemSelection& on, const QItemSelection& off) {
                     if (!IsLiveWindow(h)) return;
                     // Rows that lost the selection are reported before those that gained it:
                     // moving from row 2 to row 5 sends the change for 2 and then for 5.
                     NotifyStates(h, off, 0, LVIS_SELECTED);
                     NotifyStates(h, on, LVIS_SELECTED, 0);
                   });
  QObject::connect(v->header(), &QHeaderView::sectionClicked, [h](int col) {
    NMLISTVIEW lv;
    lv.hdr.code = LVN_COLUMNCLICK;
    lv.iSubItem = col;
    NotifyParent(h, &lv.hdr);
  });
  return v;
}

// Handles the list messages that work on the model and the view together. For sorting, wParam is
// the caller's value and lParam the compare function.
LRESULT ListViewProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* v = dynamic_cast<ListView*>(h->client.data());
  if (!v) return 0;
  ListModel* m = v->model();
  switch (message) {
    case LVM_SORTITEMS: {
      // Without a compare function there is nothing to sort by, and the rows of an owner-data list
      // are the parent's to order.
      if (!lParam || m->ownerData()) return FALSE;
      // Rows keep their selection; the current row stays with its item.
      auto& rows = m->rows();
      QModelIndexList sel = v->selectionModel()->selectedRows();
      // Marks from an earlier sort are wiped first, then the present selection is written into the
      // rows. The marks move with the rows: if row 1 is selected and sorts to the top, the loop
      // below finds its mark at 0 and selects row 0.
      for (auto& r : rows) r.selected = false;
      for (const QModelIndex& i : sel) rows[static_cast<size_t>(i.row())].selected = true;
      m->Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
      // Rebuilding the selection is no change for the parent, so blocked signals keep
      // LVN_ITEMCHANGED from being sent. The view hears nothing either, which is why it is told to
      // update below.
      QSignalBlocker block(v->selectionModel());
      v->selectionModel()->clearSelection();
      for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[static_cast<size_t>(i)].selected)
          v->selectionModel()->select(m->index(i, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
      v->viewport()->update();
      return TRUE;
    }
    case LVM_SETITEMCOUNT: {
      if (!m->ownerData()) return FALSE;
      // The row at the top before the count changes, or -1 if there is none. It is scrolled back
      // only if it is past row 0 and still exists afterwards.
      int top = v->indexAt(QPoint(1, 1)).row();
      m->SetCount(static_cast<int>(wParam));
      // Without LVSICF_NOSCROLL the list keeps showing the rows it showed.
      if (top > 0 && !(lParam & LVSICF_NOSCROLL) && top < m->rowCount())
        v->scrollTo(m->index(top, 0), QAbstractItemView::PositionAtTop);
      return TRUE;
    }
    case LVM_GETITEMCOUNT:
      return m->rowCount();
    default:
      return 0;
  }
}

// ---- CListCtrl -------------------------------------------------------------------------

int CListCtrl::InsertColumn(int col, LPCTSTR heading, int format, int width, int) {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    if (!v) return -1;
    // Clamped here as well as in the model, because the width and the return value need the
    // column's real position.
    col = std::clamp(col, 0, v->model()->ColumnCount());
    v->model()->InsertColumn(col, QString::fromUtf8(heading ? heading : ""), format);
    // A negative width keeps the view's default. The width can only be set once the column has
    // been inserted.
    if (width >= 0) v->setColumnWidth(col, width);
    return col;
  });
}
// Fields the mask does not name get defaults: an empty heading, left alignment, and -1 for the
// view's default width.
int CListCtrl::InsertColumn(int col, const LVCOLUMN* c) {
  if (!c) return -1;
  return InsertColumn(col, (c->mask & LVCF_TEXT) ? c->pszText : "",
                      (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT,
                      (c->mask & LVCF_WIDTH) ? c->cx : -1);
}
BOOL CListCtrl::DeleteColumn(int col) {
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    return m && m->DeleteColumn(col);
  });
}
int CListCtrl::GetColumnCount() const {
  return OnOwner(this, [&]() -> int {
    ListModel* m = ModelOf(this);
    return m ? m->ColumnCount() : 0;
  });
}
BOOL CListCtrl::SetColumnWidth(int col, int width) {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    // Tested against the real columns, so the placeholder of a list without columns cannot be
    // resized.
    if (!v || col < 0 || col >= v->model()->ColumnCount()) return FALSE;
    v->setColumnWidth(col, width);
    return TRUE;
  });
}
int CListCtrl::GetColumnWidth(int col) const {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    return v ? v->columnWidth(col) : 0;
  });
}

int CListCtrl::InsertItem(int item, LPCTSTR text) { return InsertItem(item, text, -1); }
// Sets only the first column's text; the other cells stay empty until SetItemText() or SetItem()
// fills them. Returns the row's real index, or -1 for an owner-data list.
int CListCtrl::InsertItem(int item, LPCTSTR text, int image) {
  return OnOwner(this, [&]() -> int {
    ListModel* m = ModelOf(this);
    if (!m) return -1;
    ListRow r;
    r.texts.push_back(QString::fromUtf8(text ? text : ""));
    r.image = image;
    return m->InsertRow(item, std::move(r));
  });
}
int CListCtrl::InsertItem(const LVITEM* item) {
  if (!item) return -1;
  int row = InsertItem(item->iItem, (item->mask & LVIF_TEXT) ? item->pszText : "",
                       (item->mask & LVIF_IMAGE) ? item->iImage : -1);
  // Uses the returned row and not iItem, as the position may have been clamped: iItem 100 in a
  // list of three rows puts the data on row 3.
  if (row >= 0 && (item->mask & LVIF_PARAM)) SetItemData(row, static_cast<DWORD_PTR>(item->lParam));
  if (row >= 0 && (item->mask & LVIF_STATE)) SetItemState(row, item->state, item->stateMask);
  return row;
}
BOOL CListCtrl::SetItem(const LVITEM* item) {
  if (!item) return FALSE;
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    ListRow* r = m ? m->Row(item->iItem) : nullptr;
    if (!r) return FALSE;
    if (item->mask & LVIF_TEXT)
      m->SetText(item->iItem, item->iSubItem,
                 QString::fromUtf8(item->pszText ? item->pszText : ""));
    if (item->mask & LVIF_PARAM) r->data = static_cast<DWORD_PTR>(item->lParam);
    // SetText() announces its own change, but a new image is written straight into the row, so the
    // view has to be told.
    if (item->mask & LVIF_IMAGE) {
      r->image = item->iImage;
      m->Refresh(item->iItem, item->iItem);
    }
    // Comes last because a change of selection notifies the parent, whose handler may change the
    // rows; the row pointer is not used after this.
    if (item->mask & LVIF_STATE) SetItemState(item->iItem, item->state, item->stateMask);
    return TRUE;
  });
}
BOOL CListCtrl::GetItem(LVITEM* item) const {
  if (!item) return FALSE;
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    if (!m || item->iItem < 0 || item->iItem >= m->rowCount()) return FALSE;
    // The caller provides the buffer and its size. One byte is reserved for the terminating zero,
    // so a size of 5 returns "abcd" for "abcdef".
    if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
      QByteArray t = m->Text(item->iItem, item->iSubItem).toUtf8();
      size_t n = std::min<size_t>(static_cast<size_t>(t.size()),
                                  static_cast<size_t>(item->cchTextMax) - 1);
      std::memcpy(item->pszText, t.constData(), n);
      item->pszText[n] = '\0';
    }
    if (item->mask & LVIF_IMAGE) item->iImage = m->Image(item->iItem);
    // An owner-data list has no stored value, so lParam is left as the caller passed it.
    if (ListRow* r = m->Row(item->iItem); r && (item->mask & LVIF_PARAM))
      item->lParam = static_cast<LPARAM>(r->data);
    if (item->mask & LVIF_STATE) item->state = GetItemState(item->iItem, item->stateMask);
    return TRUE;
  });
}
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    return m && m->SetText(item, subItem, QString::fromUtf8(text ? text : ""));
  });
}
CString CListCtrl::GetItemText(int item, int subItem) const {
  return OnOwner(this, [&]() -> CString {
    ListModel* m = ModelOf(this);
    // The bounds use rowCount(), which covers both kinds of list; for owner data the text is
    // fetched from the parent during this call.
    return m && item >= 0 && item < m->rowCount() ? QtToCString(m->Text(item, subItem)) : CString();
  });
}
BOOL CListCtrl::DeleteItem(int item) {
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    return m && m->RemoveRow(item);
  });
}
BOOL CListCtrl::DeleteAllItems() {
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    if (m) m->Clear();
    return m != nullptr;
  });
}
int CListCtrl::GetItemCount() const {
  return OnOwner(this, [&]() -> int {
    ListModel* m = ModelOf(this);
    return m ? m->rowCount() : 0;
  });
}
BOOL CListCtrl::SetItemCount(int count) { return SetItemCountEx(count, 0); }
// Goes through the window's message to ListViewProc(), which accepts it for owner-data lists only.
// With flags of 0 the list tries to keep the same top row in view.
BOOL CListCtrl::SetItemCountEx(int count, DWORD flags) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), static_cast<LPARAM>(flags)));
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    ListRow* r = m ? m->Row(item) : nullptr;
    if (r) r->data = data;
    return r != nullptr;
  });
}
DWORD_PTR CListCtrl::GetItemData(int item) const {
  return OnOwner(this, [&]() -> DWORD_PTR {
    ListModel* m = ModelOf(this);
    ListRow* r = m ? m->Row(item) : nullptr;
    // 0 stands both for a row without data and for a row that does not exist or belongs to an
    // owner-data list.
    return r ? r->data : 0;
  });
}
// The search begins after start, so -1 begins with the first row. LVNI_FOCUSED is looked at before
// LVNI_SELECTED, and with neither flag the result is just the next row.
int CListCtrl::GetNextItem(int start, int flags) const {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    if (!v) return -1;
    if (flags & LVNI_FOCUSED) {
      int cur = v->currentIndex().isValid() ? v->currentIndex().row() : -1;
      return cur > start ? cur : -1;
    }
    if (!(flags & LVNI_SELECTED)) return start + 1 < v->model()->rowCount() ? start + 1 : -1;
    // The selection's ranges, not every row: fast on a million rows.
    int best = -1;
    // The ranges come in no fixed order, so the smallest match wins. With 8 to 9 and 2 to 4
    // selected and a start of 3, the first range offers 8 and the second offers 4, which is
    // returned.
    for (const QItemSelectionRange& r : v->selectionModel()->selection()) {
      int first = std::max(r.top(), start + 1);
      if (first <= r.bottom() && (best < 0 || first < best)) best = first;
    }
    return best;
  });
}
UINT CListCtrl::GetSelectedCount() const {
  return OnOwner(this, [&]() -> UINT {
    ListView* v = ViewOf(this);
    if (!v) return 0;
    UINT n = 0;
    // Rows are selected whole, so the heights of the ranges add up to the number of rows: 2 to 4
    // and 8 to 9 make 5.
    for (const QItemSelectionRange& r : v->selectionModel()->selection())
      n += static_cast<UINT>(r.bottom() - r.top() + 1);
    return n;
  });
}
// The view's current row serves as both the selection mark and the focused item, so moving one
// moves the other.
int CListCtrl::GetSelectionMark() const {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    return v && v->currentIndex().isValid() ? v->currentIndex().row() : -1;
  });
}
int CListCtrl::SetSelectionMark(int item) {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    if (!v) return -1;
    int old = v->currentIndex().isValid() ? v->currentIndex().row() : -1;
    // An item of -1 gives an invalid index, which clears the mark. NoUpdate keeps the selection as
    // it is.
    v->selectionModel()->setCurrentIndex(v->model()->index(item, 0), QItemSelectionModel::NoUpdate);
    return old;
  });
}
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    if (!v) return FALSE;
    ListModel* m = v->model();
    // Item -1 sets the state of every row.
    if (item < -1 || item >= m->rowCount()) return FALSE;
    QItemSelectionModel* sel = v->selectionModel();
    if (mask & LVIS_SELECTED) {
      // The range spans one row, or the first to the last row for item -1, across its full width.
      QItemSelection range(m->index(item < 0 ? 0 : item, 0),
                           m->index(item < 0 ? m->rowCount() - 1 : item, m->columnCount() - 1));
      bool on = state & LVIS_SELECTED;
      // A single-selection list keeps one selected row, whoever selects.
      if (on && v->selectionMode() == QAbstractItemView::SingleSelection) sel->clearSelection();
      // A change made here reaches the parent as LVN_ITEMCHANGED, through the same connection as a
      // selection made by the user.
      sel->select(range, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                             QItemSelectionModel::Rows);
      // Selecting a single row also makes it the current one; selecting every row leaves the
      // current row where it was.
      if (on && item >= 0) sel->setCurrentIndex(m->index(item, 0), QItemSelectionModel::NoUpdate);
    }
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED) && item >= 0)
      sel->setCurrentIndex(m->index(item, 0), QItemSelectionModel::NoUpdate);
    // Taking the focus away works only on the row that has it, or on whichever row has it when the
    // item is -1.
    if ((mask & LVIS_FOCUSED) && !(state & LVIS_FOCUSED) && v->currentIndex().isValid() &&
        (item < 0 || v->currentIndex().row() == item))
      sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return TRUE;
  });
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
  return OnOwner(this, [&]() -> UINT {
    ListView* v = ViewOf(this);
    if (!v) return 0;
    QModelIndex i = v->model()->index(item, 0);
    UINT state = 0;
    if (v->selectionModel()->isRowSelected(item, {})) state |= LVIS_SELECTED;
    // A bad item gives an index whose row is -1, which cannot equal the row of a valid current
    // index.
    if (v->currentIndex().isValid() && v->currentIndex().row() == i.row()) state |= LVIS_FOCUSED;
    return state & mask;
  });
}
DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  return OnOwner(this, [&]() -> DWORD {
    ListView* v = ViewOf(this);
    if (!v) return 0;
    // The whole set of bits is replaced and the old one returned. Only LVS_EX_GRIDLINES has an
    // effect here; the others are just kept for GetExtendedStyle().
    DWORD old = v->model()->extendedStyle;
    v->model()->extendedStyle = style;
    // The grid's item rule would take the selection's colours too: keep them readable.
    if (style & LVS_EX_GRIDLINES)
      v->setStyleSheet(
          "QTreeView::item { border: 1px solid #e0e0e0; }"
          "QTreeView::item:selected { background: #3399ff; color: white; }");
    return old;
  });
}
DWORD CListCtrl::GetExtendedStyle() const {
  return OnOwner(this, [&]() -> DWORD {
    ListModel* m = ModelOf(this);
    return m ? m->extendedStyle : 0;
  });
}
BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    if (!v || item < 0 || item >= v->model()->rowCount()) return FALSE;
    v->scrollTo(v->model()->index(item, 0));
    return TRUE;
  });
}
int CListCtrl::GetTopIndex() const {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    if (!v) return 0;
    QModelIndex i = v->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
  });
}
int CListCtrl::GetCountPerPage() const {
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    if (!v) return 0;
    // Rows share one height, so the row at the top stands for all of them.
    int rowH = v->model()->rowCount()
                   ? v->RowHeight(v->model()->index(v->indexAt(QPoint(1, 1)).row(), 0))
                   : 0;
    // For an empty list, or when no row can be measured, the height is estimated from the font.
    if (rowH <= 0) rowH = v->fontMetrics().height() + 4;
    // Only whole rows count: a viewport 205 pixels high with rows of 20 gives 10.
    return v->viewport()->height() / rowH;
  });
}
namespace {
// Viewport rectangles in the list's client coordinates (below its header).
CRect ToClient(const ListView* v, QRect r) {
  // The viewport starts below the header, so with a header 24 pixels high a row at viewport y 40
  // comes out at 64.
  QPoint o = v->viewport()->mapTo(v, r.topLeft());
  return CRect(o.x(), o.y(), o.x() + r.width(), o.y() + r.height());
}
}  // namespace
BOOL CListCtrl::GetItemRect(int item, RECT* rc, UINT) const {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    if (!v || !rc || item < 0 || item >= v->model()->rowCount()) return FALSE;
    // The first and last cells united give the whole row. This depends on the columns keeping
    // their order, which MakeListView() ensures by making the sections immovable. The requested
    // part of the item is not considered.
    QRect first = v->visualRect(v->model()->index(item, 0));
    QRect last = v->visualRect(v->model()->index(item, v->model()->columnCount() - 1));
    *rc = ToClient(v, first.united(last));
    return TRUE;
  });
}
BOOL CListCtrl::GetSubItemRect(int item, int subItem, int, RECT& rc) const {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    if (!v || item < 0 || item >= v->model()->rowCount()) return FALSE;
    rc = ToClient(v, v->visualRect(v->model()->index(item, subItem)));
    return TRUE;
  });
}
int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) const {
  if (!info) return -1;
  return OnOwner(this, [&]() -> int {
    ListView* v = ViewOf(this);
    if (!v) return -1;
    // The point comes in list coordinates, header included. With a header 24 pixels high, y 10
    // becomes -14, which is reported below as LVHT_ABOVE.
    QPoint p = v->viewport()->mapFrom(v, QPoint(info->pt.x, info->pt.y));
    int col = -1;
    int row = v->viewport()->rect().contains(p) ? v->ItemAt(p, &col) : -1;
    info->iItem = row;
    // A miss reports sub-item 0 with item -1, so callers should test the item first.
    info->iSubItem = std::max(0, col);
    if (row >= 0)
      info->flags = LVHT_ONITEMLABEL;
    else
      info->flags = p.y() < 0                          ? LVHT_ABOVE
                    : p.y() >= v->viewport()->height() ? LVHT_BELOW
                                                       : LVHT_NOWHERE;
    return row;
  });
}
int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = pt;
  int row = SubItemHitTest(&info);
  if (flags) *flags = info.flags;
  return row;
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  // The order of the arguments must match ListViewProc(): the caller's value in wParam and the
  // compare function in lParam.
  return static_cast<BOOL>(
      SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
}
BOOL CListCtrl::RedrawItems(int first, int last) {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    if (!v) return FALSE;
    v->model()->Refresh(first, last);
    v->viewport()->update();
    return TRUE;
  });
}
CImageList* CListCtrl::SetImageList(CImageList* list, int) {
  return OnOwner(this, [&]() -> CImageList* {
    ListView* v = ViewOf(this);
    if (!v) return nullptr;
    CImageList* old = v->model()->images;
    // One image list serves the control whatever type is asked for. The previous one is handed
    // back, and neither is deleted here.
    v->model()->images = list;
    if (list) v->setIconSize(QSize(list->GetIconSize().cx, list->GetIconSize().cy));
    v->viewport()->update();
    return old;
  });
}
CImageList* CListCtrl::GetImageList(int) const {
  return OnOwner(this, [&]() -> CImageList* {
    ListModel* m = ModelOf(this);
    return m ? m->images : nullptr;
  });
}
CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
  return OnOwner(this, [&]() -> CHeaderCtrl* {
    ListView* v = ViewOf(this);
    if (!v) return nullptr;
    // The header widget already exists inside the view, so it is only wrapped in a window on the
    // first call; later calls return the same object. Its items are the list's columns, so
    // CHeaderCtrl::InsertItem() and DeleteItem() fail on it.
    if (!header_.m_hWnd) {
      // The view's header as a window of its own, a child of the list.
      HWND h = NewWindow(&header_);
      header_.m_hWnd = h;
      h->kind = ControlKind::Header;
      h->className = ClassNameOf(ControlKind::Header);
      h->style = WS_CHILD | WS_VISIBLE;
      h->parent = m_hWnd;
      h->frame = v->header();
      h->client = v->header();
      BindWidget(h, v->header());
      LinkChild(h);
      QRect g = v->header()->geometry();
      h->rect = CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
      h->clientRect = CRect(0, 0, g.width(), g.height());
    }
    return &header_;
  });
}
CEdit* CListCtrl::EditLabel(int item) {
  return OnOwner(this, [&]() -> CEdit* {
    ListView* v = ViewOf(this);
    if (!v || !(GetStyle() & LVS_EDITLABELS) || item < 0 || item >= v->model()->rowCount())
      return nullptr;
    QModelIndex i = v->model()->index(item, 0);
    v->setCurrentIndex(i);
    // This asks the parent through ListView::edit(). If it refuses, no editor is found below and
    // the result is null.
    v->edit(i);
    auto* editor = qobject_cast<QLineEdit*>(v->indexWidget(i));
    if (!editor) editor = v->viewport()->findChild<QLineEdit*>();
    if (!editor) return nullptr;
    // A window left from an earlier edit is ended before the member is used for the new editor.
    if (labelEdit_.m_hWnd) labelEdit_.DestroyWindow();
    HWND h = NewWindow(&labelEdit_);
    labelEdit_.m_hWnd = h;
    h->kind = ControlKind::Edit;
    h->className = ClassNameOf(ControlKind::Edit);
    h->style = WS_CHILD | WS_VISIBLE;
    h->parent = m_hWnd;
    h->frame = editor;
    h->client = editor;
    BindWidget(h, editor);
    // The editor goes when editing ends; its window goes with it.
    QObject::connect(editor, &QObject::destroyed, [this, h] {
      // An older editor may be destroyed after a new edit has begun, so only the window made for
      // this editor is taken down. The widget pointers are cleared first because the widget is
      // already being destroyed.
      if (labelEdit_.m_hWnd == h) {
        h->frame = nullptr;
        h->client = nullptr;
        labelEdit_.DestroyWindow();
      }
    });
    return &labelEdit_;
  });
}
BOOL CListCtrl::SetTextColor(COLORREF c) {
  return OnOwner(this, [&]() -> BOOL {
    ListModel* m = ModelOf(this);
    if (!m) return FALSE;
    m->textColour = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    return TRUE;
  });
}
BOOL CListCtrl::SetBkColor(COLORREF c) {
  return OnOwner(this, [&]() -> BOOL {
    ListView* v = ViewOf(this);
    if (!v) return FALSE;
    QPalette p = v->palette();
    // The base colour also fills the images that owner-drawn and custom-drawn rows are painted on,
    // so these follow it too.
    p.setColor(QPalette::Base, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    v->setPalette(p);
    return TRUE;
  });
}
// The texts have no background of their own here, so this colours the whole list.
BOOL CListCtrl::SetTextBkColor(COLORREF c) { return SetBkColor(c); }
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // DrawItem() is called only when the class has no message map entry for the reflected message.
  // With such an entry, CWnd::OnChildNotify() gets the message instead.
  if (message == WM_DRAWITEM && (GetStyle() & LVS_OWNERDRAWFIXED) &&
      FindEntry(GetMessageMap(), OCM__BASE + WM_DRAWITEM, 0, 0) == nullptr) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- header control ---------------------------------------------------------------------

namespace {
// Owner-drawn header items are drawn by the header's parent (WM_DRAWITEM).
class HeaderView : public QHeaderView {
 public:
  HeaderView(HWND h, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), h_(h) {}

 protected:
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    // The format is kept under Qt::UserRole + 1 and the item's value under Qt::UserRole + 2, as
    // CHeaderCtrl::SetItem() stores them. An item whose format was never set reads as 0 and is
    // drawn by the toolkit.
    QVariant fmt =
        model() ? model()->headerData(section, Qt::Horizontal, Qt::UserRole + 1) : QVariant();
    if (!(fmt.toInt() & HDF_OWNERDRAW)) {
      QHeaderView::paintSection(p, rect, section);
      return;
    }
    QImage img(rect.size(), QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Button));
    ImageDC dc(&img, -rect.x(), -rect.y());
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_HEADER;
    dis.CtlID = h_->id;
    dis.itemID = static_cast<UINT>(section);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = h_;
    dis.hDC = &dc;
    dis.rcItem = CRect(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height());
    dis.itemData = static_cast<ULONG_PTR>(
        model()->headerData(section, Qt::Horizontal, Qt::UserRole + 2).value<qlonglong>());
    if (IsLiveWindow(h_->parent) && h_->parent->wnd)
      h_->parent->wnd->SendMessage(WM_DRAWITEM, h_->id, reinterpret_cast<LPARAM>(&dis));
    dc.DeleteDC();
    p->drawImage(rect.topLeft(), img);
  }

 private:
  HWND h_;
};

// Finds both a standalone header and the one inside a list; ItemsOf() then tells them apart by
// their model.
QHeaderView* HeaderOf(const CWnd* w) {
  return w && w->m_hWnd ? qobject_cast<QHeaderView*>(w->m_hWnd->client.data()) : nullptr;
}
// A standalone header keeps its items in a model of its own; a list's header
// shows the list's columns.
QStandardItemModel* ItemsOf(QHeaderView* hv) {
  return hv ? qobject_cast<QStandardItemModel*>(hv->model()) : nullptr;
}
}  // namespace

QWidget* MakeHeader(HWND h, QWidget* parent) {
  auto* hv = new HeaderView(h, parent);
  // Each header item is a column of this model, which has no rows; the texts and formats are
  // header data. The model is a child of the header and goes with it.
  hv->setModel(new QStandardItemModel(0, 0, hv));
  hv->setSectionsClickable(true);
  hv->setStretchLastSection(false);
  QObject::connect(hv, &QHeaderView::sectionClicked, [h](int section) {
    NMHEADER nm;
    nm.hdr.code = HDN_ITEMCLICK;
    nm.iItem = section;
    NotifyParent(h, &nm.hdr);
  });
  // The signal comes with any change of width, so a width set through CHeaderCtrl::SetItem() is
  // reported like one dragged by the user. The item structure is valid only during the
  // notification.
  QObject::connect(hv, &QHeaderView::sectionResized, [h](int section, int, int size) {
    HDITEM item;
    item.mask = HDI_WIDTH;
    item.cxy = size;
    NMHEADER nm;
    nm.hdr.code = HDN_ENDTRACK;
    nm.iItem = section;
    nm.pitem = &item;
    NotifyParent(h, &nm.hdr);
  });
  return hv;
}

int CHeaderCtrl::GetItemCount() const {
  return OnOwner(this, [&]() -> int {
    QHeaderView* hv = HeaderOf(this);
    return hv ? hv->count() : 0;
  });
}
int CHeaderCtrl::InsertItem(int pos, HDITEM* item) {
  return OnOwner(this, [&]() -> int {
    QStandardItemModel* m = ItemsOf(HeaderOf(this));
    if (!m || !item) return -1;
    pos = std::clamp(pos, 0, m->columnCount());
    // The column must exist before SetItem() runs, because SetItem() rejects a position beyond the
    // header's count.
    m->insertColumn(pos);
    SetItem(pos, item);
    return pos;
  });
}
BOOL CHeaderCtrl::DeleteItem(int pos) {
  return OnOwner(this, [&]() -> BOOL {
    QStandardItemModel* m = ItemsOf(HeaderOf(this));
    return m && pos >= 0 && pos < m->columnCount() && m->removeColumn(pos);
  });
}
BOOL CHeaderCtrl::GetItem(int pos, HDITEM* item) const {
  return OnOwner(this, [&]() -> BOOL {
    QHeaderView* hv = HeaderOf(this);
    if (!hv || !item || pos < 0 || pos >= hv->count() || !hv->model()) return FALSE;
    // For a list's header this is the ListModel, which supplies the heading; it has nothing under
    // the user roles, so the format and the value read as 0.
    QAbstractItemModel* m = hv->model();
    if (item->mask & HDI_WIDTH) item->cxy = hv->sectionSize(pos);
    if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
      QByteArray t = m->headerData(pos, Qt::Horizontal).toString().toUtf8();
      size_t n = std::min<size_t>(static_cast<size_t>(t.size()),
                                  static_cast<size_t>(item->cchTextMax) - 1);
      std::memcpy(item->pszText, t.constData(), n);
      item->pszText[n] = '\0';
    }
    if (item->mask & HDI_FORMAT)
      item->fmt = m->headerData(pos, Qt::Horizontal, Qt::UserRole + 1).toInt();
    if (item->mask & HDI_LPARAM)
      item->lParam = static_cast<LPARAM>(
          m->headerData(pos, Qt::Horizontal, Qt::UserRole + 2).value<qlonglong>());
    return TRUE;
  });
}
// Only the parts named in the mask change. On a list's header the texts, formats and values are
// not stored, since ListModel does not implement setHeaderData(), but the sort arrow and the width
// do apply.
BOOL CHeaderCtrl::SetItem(int pos, HDITEM* item) {
  return OnOwner(this, [&]() -> BOOL {
    QHeaderView* hv = HeaderOf(this);
    if (!hv || !item || pos < 0 || pos >= hv->count() || !hv->model()) return FALSE;
    QAbstractItemModel* m = hv->model();
    if (item->mask & HDI_TEXT)
      m->setHeaderData(pos, Qt::Horizontal, QString::fromUtf8(item->pszText ? item->pszText : ""));
    if (item->mask & HDI_FORMAT) {
      // The whole format is stored for GetItem() and paintSection(). The alignment is derived from
      // its low two bits and stored separately, because QHeaderView takes it from its own role.
      m->setHeaderData(pos, Qt::Horizontal, item->fmt, Qt::UserRole + 1);
      int f = item->fmt & 3;
      m->setHeaderData(pos, Qt::Horizontal,
                       static_cast<int>((f == HDF_RIGHT    ? Qt::AlignRight
                                         : f == HDF_CENTER ? Qt::AlignHCenter
                                                           : Qt::AlignLeft) |
                                        Qt::AlignVCenter),
                       Qt::TextAlignmentRole);
      // QHeaderView has one sort indicator for the whole header, so the format set last decides
      // whether it shows.
      if (item->fmt & (HDF_SORTUP | HDF_SORTDOWN))
        hv->setSortIndicator(pos,
                             (item->fmt & HDF_SORTUP) ? Qt::AscendingOrder : Qt::DescendingOrder);
      hv->setSortIndicatorShown(item->fmt & (HDF_SORTUP | HDF_SORTDOWN));
    }
    if (item->mask & HDI_LPARAM)
      m->setHeaderData(pos, Qt::Horizontal, static_cast<qlonglong>(item->lParam), Qt::UserRole + 2);
    if (item->mask & HDI_WIDTH) hv->resizeSection(pos, item->cxy);
    hv->viewport()->update();
    return TRUE;
  });
}
BOOL CHeaderCtrl::GetItemRect(int pos, RECT* rc) const {
  return OnOwner(this, [&]() -> BOOL {
    QHeaderView* hv = HeaderOf(this);
    if (!hv || !rc || pos < 0 || pos >= hv->count()) return FALSE;
    // A position in the viewport, so it follows horizontal scrolling and is negative for an item
    // scrolled out to the left.
    int x = hv->sectionViewportPosition(pos);
    *rc = CRect(x, 0, x + hv->sectionSize(pos), hv->height());
    return TRUE;
  });
}
BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Needs no style test as the list does, because owner drawing is chosen for each item by
  // HDF_OWNERDRAW.
  if (message == WM_DRAWITEM &&
      FindEntry(GetMessageMap(), OCM__BASE + WM_DRAWITEM, 0, 0) == nullptr) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result) *result = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- image lists -------------------------------------------------------------------------

BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  // Sets the size each image gets and drops the images already there, as they may have another
  // size.
  size_ = CSize(cx, cy);
  images_.clear();
  return cx > 0 && cy > 0;
}
BOOL CImageList::DeleteImageList() {
  images_.clear();
  return TRUE;
}
int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  const QImage* src = bitmap ? bitmap->Image() : nullptr;
  // The width must be positive, or the loop below would never advance.
  if (!src || size_.cx <= 0) return -1;
  int first = GetImageCount();
  // Cuts the bitmap into images side by side and ignores a remainder too narrow for one: a width
  // of 50 with images of 16 gives three, at 0, 16 and 32.
  for (int x = 0; x + size_.cx <= src->width(); x += size_.cx) {
    // The conversion gives each pixel four bytes with an alpha value, which the pixel loop below
    // needs to read lines as QRgb and clear pixels. The comparison ignores alpha, and a match
    // becomes fully transparent.
    auto img = std::make_shared<QImage>(
        src->copy(x, 0, size_.cx, size_.cy).convertToFormat(QImage::Format_ARGB32));
    // Pixels of the mask colour are transparent.
    QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int y = 0; y < img->height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img->scanLine(y));
      for (int i = 0; i < img->width(); ++i)
        if ((line[i] & 0xFFFFFF) == (key & 0xFFFFFF)) line[i] = 0;
    }
    images_.push_back(std::move(img));
  }
  // Returns the index of the first image added, or -1 if the bitmap was narrower than one image.
  return GetImageCount() > first ? first : -1;
}
int CImageList::Add(HICON icon) {
  // An icon handle is a pointer to a QImage here. The list stores a scaled image, stretched to its
  // own size without keeping the proportions, and does not take over the icon.
  const auto* src = static_cast<const QImage*>(icon);
  if (!src) return -1;
  images_.push_back(std::make_shared<QImage>(
      src->scaled(size_.cx, size_.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  return GetImageCount() - 1;
}
// Null for any index out of range, which lets -1 mean "no image" to callers. The pointer belongs
// to the list and is good only while the image stays in it.
const QImage* CImageList::Image(int index) const {
  return index >= 0 && index < GetImageCount() ? images_[static_cast<size_t>(index)].get()
                                               : nullptr;
}
BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT) const {
  const QImage* img = Image(index);
  if (!dc || !img || !dc->Painter()) return FALSE;
  dc->Painter()->drawImage(at.x, at.y, *img);
  return TRUE;
}

}  // namespace mfc
