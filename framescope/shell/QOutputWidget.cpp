/*
 * Collects messages in a flat table model and shows them in a table view that is updated in
 * batches. slot_add_info() stores a record and marks the pane dirty; the next timer tick resets
 * the model, then puts selection and scroll position back. The scroll bar's slot records whether
 * the user is at the end, which decides if the tick scrolls on to the newest row. Clearing
 * bypasses the timer and resets the model at once.
 */
#include "QOutputWidget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "KitScale.h"
#include "ViewerSettings.h"

namespace {

struct LevelLook {
  const char* english;
  const char* chinese;
  const char* picture;
};
// Indexed by the numeric value of OutPutStatus, so the order has to match the enum.
const LevelLook kLevels[] = {{"Information", "信息", ":/Image/Information"},
                             {"Warning", "警告", ":/Image/Warning"},
                             {"Error", "错误", ":/Image/Error"}};

// Null for a value outside 0 to 2; callers must test the result.
const LevelLook* lookOf(OutPutStatus level) {
  return level >= 0 && level <= 2 ? &kLevels[level] : nullptr;
}

}  // namespace

// The record array gets its full size here, so adding never reallocates. The fill count is rows_,
// not the array's size.
OutputModel::OutputModel(int rows, int columns, QObject* parent)
    : QAbstractItemModel(parent), rows_(rows), columns_(columns), records_(kCapacity) {}

// Does not notify the view; the row appears with the next refresh(). Once the table is full the
// new record is dropped and the old ones stay.
void OutputModel::addItem(const OutputRecord& record) {
  if (rows_ >= kCapacity) return;
  records_[rows_++] = record;
}

// Only the count returns to 0. Old records keep their strings until they are overwritten.
void OutputModel::clear() {
  rows_ = 0;
  refresh();
}

// The parent is ignored because the table is flat. With 3 rows filled, row 2 is the last to get a
// valid index, although the array is far larger.
QModelIndex OutputModel::index(int row, int column, const QModelIndex&) const {
  return row >= 0 && row < rows_ && column >= 0 && column < columns_ ? createIndex(row, column) : QModelIndex();
}
QModelIndex OutputModel::parent(const QModelIndex&) const { return {}; }
// Cells report no rows of their own, which keeps views from descending into them.
int OutputModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int OutputModel::columnCount(const QModelIndex&) const { return columns_; }
bool OutputModel::hasChildren(const QModelIndex& parent) const {
  return !parent.isValid() && rows_ > 0 && columns_ > 0;
}

QVariant OutputModel::data(const QModelIndex& index, int role) const {
  // An index taken before clear() can point past the present end and then yields nothing.
  if (!index.isValid() || index.row() >= rows_) return {};
  const OutputRecord r = records_[index.row()];
  const LevelLook* look = lookOf(r.level);
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      // The language is looked up at each call, so stored records hold only the level. An unknown
      // level leaves the cell blank.
      case 0: return look ? QString::fromUtf8(LanguageType != 0 ? look->english : look->chinese) : QString();
      case 1: return r.time;
      case 2: return r.text;
      default: return {};
    }
  }
  if (role == Qt::DecorationRole && index.column() == 0)
    return look ? QIcon(QString::fromLatin1(look->picture)) : QIcon();
  return {};
}

QVariant OutputModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 0: return tr("Level");
    case 1: return tr("Time");
    case 2: return tr("Message");
    default: return {};
  }
}

Qt::ItemFlags OutputModel::flags(const QModelIndex& index) const {
  return index.isValid() ? QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QOutputWidget::QOutputWidget(QWidget* parent) : QTableView(parent) {
  // Lets the level travel as a queued signal argument, which messages emitted in another thread
  // need.
  qRegisterMetaType<OutPutStatus>("OutPutStatus");
  menu_ = new QMenu(tr("Main"), this);
  clear_ = new QAction(tr("Clear"), this);
  menu_->addAction(clear_);
  connect(clear_, &QAction::triggered, this, &QOutputWidget::slot_item_clear);
  // Starts empty; the three columns match the cases in data() and headerData(). It has no parent,
  // so the destructor deletes it.
  model_ = new OutputModel(0, 3);
  setModel(model_);
  viewport()->setAttribute(Qt::WA_StaticContents);
  setIconSize(QSize(20, 20));
  verticalHeader()->hide();
  const double s = getDpiScale();
  // Widths can be set only after setModel(), as the header has no sections before. A scale of 1.5
  // gives 180 and 255 pixels; the message column takes the rest.
  setColumnWidth(0, static_cast<int>(120 * s));
  setColumnWidth(1, static_cast<int>(170 * s));
  horizontalHeader()->setStretchLastSection(true);
  setShowGrid(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTableView::pressed, this, &QOutputWidget::slotItemSelected);
  scrollBar_ = verticalScrollBar();
  if (scrollBar_) connect(scrollBar_, &QScrollBar::valueChanged, this, &QOutputWidget::slotVerScrollBarValueChanged);
  setCursor(Qt::ArrowCursor);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &QOutputWidget::slotTimerTimeOut);
  // Limits the pane to about five resets a second, however many messages arrive.
  timer_->start(200);
}

QOutputWidget::~QOutputWidget() {
  menu_->deleteLater();
  clear_->deleteLater();
  // The model is not a child: the pane lives as long as the process, but a
  // test that builds and destroys panes must not leak the records.
  setModel(nullptr);
  // The view was detached just before, so it never refers to a deleted model.
  delete model_;
}

// Tests the capacity before setting the dirty flag, so a full pane stops resetting itself. The
// time is taken when the slot runs; for a queued message that is delivery, not sending.
void QOutputWidget::slot_add_info(QString strInfo, OutPutStatus status) {
  if (model_->rowCount() >= OutputModel::kCapacity) return;
  dirty_ = true;
  model_->addItem({status, QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz")), strInfo});
}

void QOutputWidget::slot_item_clear() { model_->clear(); }

// Kept separately because a model reset discards both current index and selection.
void QOutputWidget::slotItemSelected(const QModelIndex&) { rememberedRow_ = currentIndex().row(); }

void QOutputWidget::slotTimerTimeOut() {
  if (!dirty_) return;
  // The reset may move the scroll bar; what counts is where the user was.
  const bool follow = follow_;
  scrollValue_ = scrollBar_->value();
  {
    // Keeps the reset from running slotVerScrollBarValueChanged(), which would overwrite the saved
    // position and follow state.
    const QSignalBlocker block(scrollBar_);
    model_->refresh();
  }
  dirty_ = false;
  follow_ = follow;
  // With the table scrolling by rows, value is the first visible row and pageStep the number that
  // fit: at 40 and 20, rows 40 to 59 are selected again and row 60 is not, so an off-screen row
  // cannot pull the view to it.
  if (rememberedRow_ >= scrollValue_ && rememberedRow_ < scrollValue_ + scrollBar_->pageStep()) selectRow(rememberedRow_);
  scrollBar_->setValue(scrollValue_);
  if (follow_) scrollToBottom();
}

void QOutputWidget::slotVerScrollBarValueChanged(int value) {
  scrollValue_ = value;
  // With a maximum of 80, position 80 follows new messages and 79 stops following.
  follow_ = value == scrollBar_->maximum();
}

void QOutputWidget::contextMenuEvent(QContextMenuEvent*) {
  // Opens at the mouse pointer even when the keyboard asked for the menu. show() returns at once,
  // unlike exec().
  menu_->move(QCursor::pos());
  menu_->show();
}

// Also empties the pane: messages collected so far are dropped when the language changes.
void QOutputWidget::retranslateUi() {
  clear_->setText(LanguageType != 0 ? QStringLiteral("Clear") : QString::fromUtf8("清除"));
  model_->clear();
}
