// The table model behind the three result lists of the bad-pixel window:
// single pixels (kind 0), horizontal (1) and vertical (2) clusters.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "BadPixelDetection.h"
#include "FlatTableModel.h"

class ZunBadPixelModel : public FlatTableModel {
 public:
  ZunBadPixelModel(int listKind, int columnCount, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Takes the list length as the row count and resets the views.
  void refresh(int channelCount);
  void setEntry(int index, const BadPixelEntry& entry);
  // The window's header-click sorting: an indicator reading ascending puts
  // the largest key first. Columns without a key keep the order.
  void sortEntries(int column, bool indicatorAscending);

  std::vector<BadPixelEntry> entries;
  int channels = 3;

 private:
  int listKind_;
};

// One entry's pixel values as the table and the value export show them.
QString badPixelValueText(const BadPixelEntry& entry, int channels);
// The value export: one line per entry.
QStringList badPixelValueLines(const std::vector<BadPixelEntry>& entries, int channels);
