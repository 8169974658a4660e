/*
 * Presents a list of bad pixels or clusters as table text, with the meaning of the columns chosen
 * by the list kind. The entries are a public vector that is filled, edited and sorted directly;
 * views learn of a new length or channel count through refresh(). Sorting and replacing an entry
 * change the vector without notifying the views. The value text is shared by the table cells and
 * the exported lines.
 */
#include "ZunBadPixelModel.h"

#include <algorithm>

namespace {

// Column titles by list kind.
const char* const kTitles[3][5] = {{"ID", "Col", "Row", "Pixel", nullptr},
                                   {"ID", "Row", "Col(Start)", "Col(End)", "Size"},
                                   {"ID", "Col", "Row(Start)", "Row(End)", "Size"}};

// Primary key and tie-break of a sortable column; null for the others.
using Key = std::pair<int32_t, int32_t> (*)(const BadPixelEntry&);
// Columns that get no key are the ID, which is only a position, the pixel values and the cluster
// ends. The lambdas capture nothing, which lets them convert to the plain function pointer
// returned here.
Key sortKey(int kind, int column) {
  const auto columnRow = [](const BadPixelEntry& e) { return std::pair{e.column, e.row}; };
  const auto rowColumn = [](const BadPixelEntry& e) { return std::pair{e.row, e.column}; };
  if ((kind == 0 && column == 1) || (kind == 2 && column == 1)) return columnRow;
  if ((kind == 0 && column == 2) || (kind == 1 && column == 1)) return rowColumn;
  if (kind == 1 && column == 4)
    return [](const BadPixelEntry& e) { return std::pair{e.size, e.row}; };
  if (kind == 2 && column == 4)
    return [](const BadPixelEntry& e) { return std::pair{e.size, e.column}; };
  return nullptr;
}

}  // namespace

ZunBadPixelModel::ZunBadPixelModel(int listKind, int columnCount, QObject* parent)
    : FlatTableModel(0, columnCount, parent), listKind_(listKind) {}

QVariant ZunBadPixelModel::data(const QModelIndex& index, int role) const {
  // The row count follows the vector only at refresh(), so a view may still ask for a row that a
  // shortened list no longer has.
  if (role != Qt::DisplayRole || !index.isValid() ||
      index.row() >= static_cast<int>(entries.size()))
    return {};
  const BadPixelEntry& e = entries[static_cast<size_t>(index.row())];
  const bool single = listKind_ == 0, horizontal = listKind_ == 1;
  switch (index.column()) {
    case 0:
      // The ID is the current position counted from 1, so after a sort the numbers still run from
      // the top.
      return QString::number(index.row() + 1);
    case 1:
      return QString::number(horizontal ? e.row : e.column);
    case 2:
      return QString::number(horizontal ? e.column : e.row);
    case 3:
      if (single) return badPixelValueText(e, channels);
      // The end is inclusive: a horizontal cluster starting at column 10 with size 3 ends at 12.
      return QString::number((horizontal ? e.column : e.row) + e.size - 1);
    case 4:
      return single ? QVariant() : QString::number(e.size);
    default:
      return {};
  }
}

QVariant ZunBadPixelModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The null title covers the fifth column of the single-pixel list, which has only four.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || listKind_ < 0 || listKind_ > 2 ||
      section < 0 || section > 4 || !kTitles[listKind_][section])
    return {};
  return QString(kTitles[listKind_][section]);
}

void ZunBadPixelModel::refresh(int channelCount) {
  // The row count must change between the begin and end calls, so that views drop their old
  // indexes before they ask again.
  beginResetModel();
  channels = channelCount;
  rows_ = static_cast<int>(entries.size());
  endResetModel();
}

void ZunBadPixelModel::setEntry(int index, const BadPixelEntry& entry) {
  // An index outside the list is ignored; the list never grows here.
  if (index >= 0 && index < static_cast<int>(entries.size()))
    entries[static_cast<size_t>(index)] = entry;
}

void ZunBadPixelModel::sortEntries(int column, bool indicatorAscending) {
  const Key key = sortKey(listKind_, column);
  if (!key) return;
  // A strict order: equal keys keep their order instead of comparing both ways.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const BadPixelEntry& a, const BadPixelEntry& b) {
                     // Descending order swaps the operands instead of negating the result, which
                     // would make equal keys compare as before each other. With an ascending
                     // indicator, size 5 is placed ahead of size 3.
                     return indicatorAscending ? key(b) < key(a) : key(a) < key(b);
                   });
}

QString badPixelValueText(const BadPixelEntry& e, int channels) {
  if (channels == 1) return QString::number(e.value0);
  if (channels == 3) return QString("%1,%2,%3").arg(e.value0).arg(e.value1).arg(e.value2);
  // Channel counts other than 1 and 3 show all four values.
  return QString("%1,%2,%3,%4").arg(e.value0).arg(e.value1).arg(e.value2).arg(e.value3);
}

QStringList badPixelValueLines(const std::vector<BadPixelEntry>& entries, int channels) {
  QStringList lines;
  for (const BadPixelEntry& e : entries) lines << badPixelValueText(e, channels);
  return lines;
}
