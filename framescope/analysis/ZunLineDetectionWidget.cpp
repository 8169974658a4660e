/*
 * Lists detected line segments in a table whose rows and cells are created once and then only
 * rewritten or hidden. Each call of slotTimerTimeOut() decodes the current data into the shared
 * table, locks it and copies the texts into the cells.
 */
#include "ZunLineDetectionWidget.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

ZunLineDetectionWidget::ZunLineDetectionWidget(QWidget* parent, std::function<void()> decode)
    : QBaseWidget(parent), decode_(std::move(decode)) {
  if (objectName().isEmpty()) setObjectName("ZunLineDetectionWidget");
  QWidget* content = contentWidget();
  content->resize(536, 690);
  auto* layout = new QVBoxLayout(content);
  tableWidget = new QTableWidget(content);
  tableWidget->setObjectName("tableWidget");
  tableWidget->setColumnCount(4);
  tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableWidget->horizontalHeader()->setDefaultSectionSize(120);
  tableWidget->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(tableWidget);
  tableWidget->setRowCount(rowCount_);
  // Every cell gets its item here, because the refresh calls item() and uses the result without a
  // test.
  for (int r = 0; r < rowCount_; ++r) {
    tableWidget->setRowHeight(r, 20);
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(c < 2 ? "0,0" : "0");
      item->setTextAlignment(Qt::AlignCenter);
      tableWidget->setItem(r, c, item);
    }
  }
  // After the frame took the content's (empty) title: the title bar shows ours.
  adjustToContent();
  retranslate();
}

ZunLineDetectionWidget::~ZunLineDetectionWidget() = default;

void ZunLineDetectionWidget::retranslate() {
  setWindowTitle(tr("Line Detection"));
  tableWidget->setHorizontalHeaderLabels({tr("x1,y1"), tr("x2,y2"), tr("Minimum Gradient"), tr("Line Fitting Score")});
  setTitle(windowTitle());
}

void ZunLineDetectionWidget::setVisibleRows(int count) {
  // The count seldom needs new row states; an unchanged one skips the pass over the rows.
  if (count == visibleRows_) return;
  visibleRows_ = count;
  for (int r = 0; r < rowCount_; ++r) tableWidget->setRowHidden(r, r >= count);
}

void ZunLineDetectionWidget::slotTimerTimeOut() {
  if (!isVisible() || !decode_) return;
  // Runs before the lock is taken: QMutex is not recursive by default, so a decode_ that locks
  // detectedLineMutex itself would block forever under it.
  decode_();
  QMutexLocker hold(&detectedLineMutex);
  const DetectedLineTable& t = detectedLines;
  setVisibleRows(t.detectedLineCount);
  // The reported count may exceed the rows of the table, so the smaller one limits the loop.
  for (int i = 0; i < std::min(visibleRows_, rowCount_); ++i) {
    tableWidget->item(i, 0)->setText(QString::asprintf("%d,%d", t.detectedLineX1[i], t.detectedLineY1[i]));
    tableWidget->item(i, 1)->setText(QString::asprintf("%d,%d", t.detectedLineX2[i], t.detectedLineY2[i]));
    tableWidget->item(i, 2)->setText(QString::number(t.detectedLineGradient[i]));
    tableWidget->item(i, 3)->setText(detectedLineScoreText(t.detectedLineScore[i]));
  }
}
