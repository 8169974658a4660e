/*
 * Fills a table from the entries vector, with a row's name as its key. refreshList empties the
 * table and sends each entry through setEntryRow, which overwrites the row of the same name or
 * inserts a new one, so a change to entries shows after the next refreshList. The context menu is
 * built once, and prepareMenu sets what is enabled just before it pops up. Dropped URLs go to the
 * debug log and leave the table as it is.
 */
#include "ZunDirFileDlg.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QIcon>
#include <QTableWidget>
#include <QUrl>

namespace {
QString tr_(const char* text) { return QCoreApplication::translate("ZunDirFileDlg", text); }
}  // namespace

ZunDirFileDlg::ZunDirFileDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName("ZunDirFileDlg");
  form->setWindowTitle(tr_("Directory"));
  form->resize(672, 443);
  auto* row = new QHBoxLayout(form);
  table_ = new QTableWidget(0, 4, form);
  table_->setObjectName("tableWidget");
  table_->setHorizontalHeaderLabels({tr_("Name"), tr_("Path"), tr_("Attribute"), tr_("Size")});
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setDefaultSectionSize(120);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  row->addWidget(table_);
  adjustToContent();
  setWindowTitle("0:");
  titleBar()->titleLabel()->setText("0:");

  menu_ = new QMenu(tr_("Main"), this);
  QAction* create = menu_->addAction(tr_("New"), this, &ZunDirFileDlg::slotActionNew);
  readFromPc_ = menu_->addAction(tr_("Read from PC"), this, &ZunDirFileDlg::slotActionReadFromPC);
  writeToPc_ = menu_->addAction(tr_("Write to PC"), this, &ZunDirFileDlg::slotActionWriteToPC);
  delete_ = menu_->addAction(tr_("Delete File"), this, &ZunDirFileDlg::slotActionDelete);
  QAction* info = menu_->addAction(tr_("File Info"), this, &ZunDirFileDlg::slotActionFileInfo);
  // Both actions exist but stay hidden, so the menu shows the two transfers and the deletion.
  create->setVisible(false);
  info->setVisible(false);

  refreshList();
  // Path and attribute are still filled for each row; hiding the columns keeps them readable
  // through table().
  table_->hideColumn(1);
  table_->hideColumn(2);
  setAcceptDrops(true);
}

void ZunDirFileDlg::refreshList() {
  // Rows must go first: setEntryRow matches by name, so a row whose entry has left the vector
  // would otherwise stay.
  table_->setRowCount(0);
  table_->clearContents();
  for (size_t i = 0; i < entries.size(); ++i) setEntryRow(static_cast<int>(i), entries[i]);
}

// A known name is updated where it stands and row is ignored. A new name is inserted at row,
// clamped to the table: row 9 in a table of 3 rows becomes row 3. Two entries of one name
// therefore share a row, and the later one wins.
void ZunDirFileDlg::setEntryRow(int row, const DirFileEntry& entry) {
  const QString size = sizeText(entry.size);
  int at = -1;
  for (int r = 0; r < table_->rowCount() && at < 0; ++r)
    if (table_->item(r, 0) && table_->item(r, 0)->text() == entry.name) at = r;
  if (at < 0) {
    at = std::clamp(row, 0, table_->rowCount());
    table_->insertRow(at);
  }
  table_->setItem(at, 0,
                  new QTableWidgetItem(QIcon(entry.isFile ? QStringLiteral(":/Image/File") : QStringLiteral(":/Image/Folder")), entry.name));
  table_->setItem(at, 1, new QTableWidgetItem(entry.path));
  table_->setItem(at, 2, new QTableWidgetItem(entry.isFile ? "File" : "Dir"));
  table_->setItem(at, 3, new QTableWidgetItem(size));
}

// The limits are exclusive, so a size equal to one still uses the smaller unit: 1024 gives "1024
// B", 1536 gives "1.500 KB" and 1048576 gives "1024.000 KB".
QString ZunDirFileDlg::sizeText(int size) {
  if (size > 0x40000000)
    return QString::asprintf("Size:%d bytes(%.3f GB)", size, size / double(1 << 30));
  if (size > 0x100000)
    return QString::asprintf("Size:%d bytes(%.3f MB)", size, size / double(1 << 20));
  if (size > 1024) return QString::asprintf("Size:%d bytes(%.3f KB)", size, size / 1024.0);
  return QString::asprintf("Size:%d bytes(%.0f B)", size, double(size));
}

void ZunDirFileDlg::prepareMenu() {
  const bool selected = !table_->selectedItems().isEmpty();
  delete_->setEnabled(selected);
  writeToPc_->setEnabled(selected);
  readFromPc_->setEnabled(true);
}

void ZunDirFileDlg::contextMenuEvent(QContextMenuEvent*) {
  prepareMenu();
  menu_->popup(QCursor::pos());
}

void ZunDirFileDlg::dragEnterEvent(QDragEnterEvent* event) {
  qDebug() << "dragEnterEvent";
  if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void ZunDirFileDlg::dragLeaveEvent(QDragLeaveEvent* event) {
  qDebug() << "dragLeaveEvent";
  event->accept();
}

void ZunDirFileDlg::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasText()) return;
  // Plain text without URLs is accepted as well and logs nothing.
  for (const QUrl& url : event->mimeData()->urls()) qDebug().noquote() << url.toLocalFile();
  event->accept();
}

ZunDirFilePropertyDlg::ZunDirFilePropertyDlg(QWidget* parent) : QBaseDialog(parent) {
  contentWidget()->setWindowTitle("Dialog");
  contentWidget()->resize(400, 300);
  adjustToContent();
}
