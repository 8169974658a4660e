// The main window's table of the selected feature's attributes: one row per
// (name, value) pair, with a "Copy" entry that puts a row's value on the
// clipboard.
#pragma once

#include <QList>
#include <QPair>
#include <QTableWidget>

class QMenu;
class QAction;

class QCameraPropertyFeature : public QTableWidget {
  Q_OBJECT
 public:
  explicit QCameraPropertyFeature(QWidget* parent = nullptr);
  void retranslateUi();
  QSize sizeHint() const override { return {320, 50}; }
  QMenu* menu() const { return contextMenu; }
  QAction* copy() const { return copyAction; }

 public slots:
  void slot_add_data(QList<QPair<QString, QString>> pairs);
  void slot_action_copy();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QMenu* contextMenu;
  QAction* copyAction;
};
