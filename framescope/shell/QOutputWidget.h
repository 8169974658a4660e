// The output pane: a time, level and text table of every message the viewer
// reports. Messages are appended without telling the view; a 200 ms timer
// refreshes it in one step, keeping the user's row and scroll position and
// following the newest message only while the view is at the bottom.
#pragma once

#include <QAbstractItemModel>
#include <QTableView>
#include <QVector>

class QMenu;
class QAction;
class QScrollBar;
class QTimer;

enum OutPutStatus : int32_t { Information = 0, Warning = 1, Error = 2 };
Q_DECLARE_METATYPE(OutPutStatus)

struct OutputRecord {
  OutPutStatus level = Information;
  QString time;
  QString text;
};

class OutputModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr int kCapacity = 100000;
  OutputModel(int rows, int columns, QObject* parent = nullptr);

  void addItem(const OutputRecord& record);
  void clear();
  // A model reset: the view re-reads every row.
  void refresh() {
    beginResetModel();
    endResetModel();
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  int rows_;
  int columns_;
  QVector<OutputRecord> records_;
};

class QOutputWidget : public QTableView {
  Q_OBJECT
 public:
  explicit QOutputWidget(QWidget* parent = nullptr);
  ~QOutputWidget() override;
  void retranslateUi();
  OutputModel* outputModel() const { return model_; }
  QAction* clearAction() const { return clear_; }
  QMenu* menu() const { return menu_; }

 public slots:
  void slot_add_info(QString strInfo, OutPutStatus status);
  void slot_item_clear();
  void slotItemSelected(const QModelIndex& index);
  void slotTimerTimeOut();
  void slotVerScrollBarValueChanged(int value);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QMenu* menu_;
  QAction* clear_;
  OutputModel* model_;
  QScrollBar* scrollBar_ = nullptr;
  QTimer* timer_;
  bool dirty_ = false;
  bool follow_ = true;
  int rememberedRow_ = 0;
  int scrollValue_ = 0;
};
