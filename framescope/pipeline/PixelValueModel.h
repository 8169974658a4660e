// The item model of the pixel value table: one cell per pixel of the current
// frame, read under the frame lock when the view asks for it.
#pragma once

#include <QAbstractItemModel>
#include <array>

class Model : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit Model(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  void setDecimal(bool decimal);
  void updateFromFrame();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t bitDepth = 0;
  int32_t channels = 0;
  mutable std::array<char, 32> textBuffer{};
  uint8_t decimal = 1;
};
