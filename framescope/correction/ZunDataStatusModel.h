// The flat table behind the defect-pixel (kind 0) and flat-field (kind 1)
// lists of the lookup-table dialog: a running number, the record's two
// values and, for defect pixels, the outcome of the last write.
#pragma once

#include <QMutex>
#include <vector>

#include "FlatTableModel.h"

struct DataRecord {
  int32_t first = 0;   // x (column) or flat-field index
  int32_t second = 0;  // y (row) or flat-field data
  int32_t status = 0;  // 0 none yet, 1 success, other failure
};

class ZunDataStatusModel : public FlatTableModel {
 public:
  ZunDataStatusModel(int kind, int rowCount, int columnCount, QObject* parent = nullptr);
  ZunDataStatusModel(int kind, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  int kind() const { return kind_; }
  void setRows(int rows) { rows_ = rows; }
  // The dialog changes records and rows between these, so views reload.
  void beginReset() { beginResetModel(); }
  void endReset() { endResetModel(); }

  // The records, read by the views and replaced by the transfer thread: both
  // go through the lock so that a view never reads a list being replaced.
  std::vector<DataRecord> records() const;
  void setRecords(std::vector<DataRecord> records);
  void setStatus(int row, int32_t status);
  size_t recordCount() const;
  // Sorts by the clicked column (1 first value, 2 second); 0 and 3 keep the order.
  void sortRecords(int column, bool ascending);

 private:
  mutable QMutex lock_;
  std::vector<DataRecord> records_;
  int kind_ = 0;
};

// The dialog's comparator of the header-click sorting.
bool recordBefore(const DataRecord& a, const DataRecord& b, int column, bool ascending);
