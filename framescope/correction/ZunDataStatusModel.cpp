/*
 * Holds a list of value pairs with a status and shows it as table text, with a layout that depends
 * on the kind. The records are reached under one mutex, so that a thread can set statuses while a
 * view reads cells. Changes to the records send no model signals and leave the table's row count
 * alone. Sorting relies on a free comparison function that takes no lock itself.
 */
#include "ZunDataStatusModel.h"

#include <algorithm>

#include "ZunFrameGrabber.h"  // LanguageType

ZunDataStatusModel::ZunDataStatusModel(int kind, int rowCount, int columnCount, QObject* parent)
    : FlatTableModel(rowCount, columnCount, parent), kind_(kind) {}

ZunDataStatusModel::ZunDataStatusModel(int kind, QObject* parent)
    : ZunDataStatusModel(kind, 0, 0, parent) {}

QVariant ZunDataStatusModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.model() != this) return {};
  QMutexLocker hold(&lock_);
  // The table's row count is kept apart from the records, so the row is checked against the list
  // while the lock is held.
  if (index.row() >= static_cast<int>(records_.size())) return {};
  const DataRecord& r = records_[static_cast<size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return QString::number(index.row() + 1);
    case 1:
      return QString::number(r.first);
    case 2:
      return QString::number(r.second);
    case 3:
      // Only kind 0 has a status column: 0 shows as empty, 1 as success and other values as
      // failure.
      if (kind_ != 0) return {};
      return r.status == 0   ? QString()
             : r.status == 1 ? QStringLiteral("Success")
                             : QStringLiteral("Failure");
    default:
      return {};
  }
}

QVariant ZunDataStatusModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  static const char* const kTitles[2][4][2] = {
      {{"ID", "ID"}, {"Column", "行"}, {"Row", "列"}, {"Status", "状态"}},
      {{"ID", "ID"}, {"Index", "索引"}, {"Data", "数据"}, {nullptr, nullptr}},
  };
  if (section < 0 || section > 3 || kind_ < 0 || kind_ > 1) return {};
  // Language 0 selects the second text of the pair. The missing fourth title of kind 1 is null and
  // yields an empty variant.
  const char* text = kTitles[kind_][section][LanguageType == 0 ? 1 : 0];
  return text ? QString::fromUtf8(text) : QVariant();
}

std::vector<DataRecord> ZunDataStatusModel::records() const {
  // The lock covers the copying, so the caller gets a consistent list that later changes do not
  // touch.
  QMutexLocker hold(&lock_);
  return records_;
}

void ZunDataStatusModel::setRecords(std::vector<DataRecord> records) {
  QMutexLocker hold(&lock_);
  records_ = std::move(records);
}

void ZunDataStatusModel::setStatus(int row, int32_t status) {
  QMutexLocker hold(&lock_);
  // A row outside the current list is ignored, which covers a list replaced by a shorter one in
  // the meantime.
  if (row >= 0 && row < static_cast<int>(records_.size()))
    records_[static_cast<size_t>(row)].status = status;
}

size_t ZunDataStatusModel::recordCount() const {
  QMutexLocker hold(&lock_);
  return records_.size();
}

void ZunDataStatusModel::sortRecords(int column, bool ascending) {
  if (column != 1 && column != 2) return;
  QMutexLocker hold(&lock_);
  // The lock is held for the whole sort, so readers never meet half-moved records. Status travels
  // with its record, and records with equal pairs keep their order.
  std::stable_sort(records_.begin(), records_.end(), [&](const DataRecord& a, const DataRecord& b) {
    return recordBefore(a, b, column, ascending);
  });
}

bool recordBefore(const DataRecord& a, const DataRecord& b, int column, bool ascending) {
  if (column != 1 && column != 2) return false;
  const auto key = [column](const DataRecord& r) {
    // The other value breaks ties: by column 2, the pairs (4,1) and (2,1) get the keys (1,4) and
    // (1,2), so (2,1) comes first when ascending.
    return column == 1 ? std::pair{r.first, r.second} : std::pair{r.second, r.first};
  };
  // Swapping the operands keeps the order strict in both directions, as std::stable_sort requires.
  return ascending ? key(a) < key(b) : key(b) < key(a);
}
