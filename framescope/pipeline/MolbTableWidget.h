// The "Pixel Viewer" window: every pixel of the current frame in a table, in
// decimal or hexadecimal. The main window calls refresh() when the frame
// changes and hears of the window's closing through signal_close_widget().
#pragma once

#include "QBaseWidget.h"

class Model;
class QButtonGroup;
class QRadioButton;
class QTableView;

class MolbTableWidget : public QBaseWidget {
  Q_OBJECT

 public:
  explicit MolbTableWidget(QWidget* parent = nullptr);

  void refresh();
  void retranslateUi();
  QTableView* table() const { return table_; }
  QButtonGroup* formatGroup() const { return group_; }

 signals:
  void signal_close_widget();

 public slots:
  void slotGroupDecimal(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTableView* table_ = nullptr;
  QRadioButton* decimal_ = nullptr;
  QRadioButton* hexadecimal_ = nullptr;
  QButtonGroup* group_ = nullptr;
  Model* model_ = nullptr;
};
