// The "Line Detection" window: the camera's detected line segments of the
// current frame in a table of 32 rows, refreshed per frame while visible.
#pragma once

#include <functional>

#include "DetectedLines.h"
#include "QBaseWidget.h"

class QTableWidget;

class ZunLineDetectionWidget : public QBaseWidget {
  Q_OBJECT
 public:
  // `decode` unpacks the current frame's extended data into the shared table
  // (the acquisition thread's decodeDetectedLines); without it the window
  // never refreshes.
  explicit ZunLineDetectionWidget(QWidget* parent = nullptr, std::function<void()> decode = {});
  ~ZunLineDetectionWidget() override;

  void retranslate();
  void setVisibleRows(int count);
  int visibleRows() const { return visibleRows_; }
  QTableWidget* table() const { return tableWidget; }

 public slots:
  // Connected to the acquisition thread's signalDetectionLine().
  void slotTimerTimeOut();

 private:
  std::function<void()> decode_;
  QTableWidget* tableWidget = nullptr;
  int visibleRows_ = kMaxDetectedLines;
  int rowCount_ = kMaxDetectedLines;
};
