// A flat table model of a set number of rows and columns whose cells can be
// dragged: the structure that the correction tables' list models share.
#pragma once

#include <QAbstractItemModel>

class FlatTableModel : public QAbstractItemModel {
 public:
  FlatTableModel(int rowCount, int columnCount, QObject* parent)
      : QAbstractItemModel(parent), rows_(rowCount), columns_(columnCount) {}

  QModelIndex index(int row, int column, const QModelIndex& = QModelIndex()) const override {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return {};
    return createIndex(row, column);
  }
  QModelIndex parent(const QModelIndex&) const override { return {}; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : rows_;
  }
  int columnCount(const QModelIndex& = QModelIndex()) const override { return columns_; }
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override {
    return !parent.isValid() && rows_ > 0 && columns_ > 0;
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled;
  }

 protected:
  int rows_;
  int columns_;
};
