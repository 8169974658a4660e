/*
 * Shows a list of name and value pairs as a read-only two-column table that is rebuilt on each
 * delivery, and offers a context menu that copies the value of a selected row.
 */
#include "QCameraPropertyFeature.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>

QCameraPropertyFeature::QCameraPropertyFeature(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(2);
  setIconSize(QSize(20, 20));
  verticalHeader()->hide();
  // Labels are applied only to columns that exist, so the column count has to be set before.
  setHorizontalHeaderLabels({tr("Property"), tr("Value")});
  setColumnWidth(0, 160);
  horizontalHeader()->setStretchLastSection(true);
  setShowGrid(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  contextMenu = new QMenu(this);
  copyAction = new QAction(tr("Copy"), this);
  contextMenu->addAction(copyAction);
  connect(copyAction, &QAction::triggered, this, &QCameraPropertyFeature::slot_action_copy);
  setCursor(Qt::ArrowCursor);
}

void QCameraPropertyFeature::retranslateUi() {
  copyAction->setText(tr("Copy"));
  setHorizontalHeaderLabels({tr("Property"), tr("Value")});
}

// Replaces the whole content; an empty list leaves just the header. Pairs keep their order, and
// equal names get a row each.
void QCameraPropertyFeature::slot_add_data(QList<QPair<QString, QString>> pairs) {
  setRowCount(0);
  clearContents();
  for (int i = 0; i < pairs.size(); ++i) {
    insertRow(i);
    setItem(i, 0, new QTableWidgetItem(pairs[i].first));
    setItem(i, 1, new QTableWidgetItem(pairs[i].second));
  }
}

// show() returns at once, unlike exec(); the copy runs later through the action's signal.
void QCameraPropertyFeature::contextMenuEvent(QContextMenuEvent* event) {
  if (!selectedItems().isEmpty()) {
    contextMenu->move(QCursor::pos());
    contextMenu->show();
  }
  QTableWidget::contextMenuEvent(event);
}

// Column 1 is read whichever cell was clicked. With several rows selected, only the row of the
// first selected item counts.
void QCameraPropertyFeature::slot_action_copy() {
  const QList<QTableWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return;
  if (QTableWidgetItem* value = item(selected.first()->row(), 1)) QApplication::clipboard()->setText(value->text());
}
