// The updater's only window: the board list, the firmware file, Update, the
// progress bar and the status bar; it turns the update thread's signals into
// texts and message boxes.
#pragma once

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;

namespace flashkeeper {

class FirmwareUpdateThread;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  bool showWindow() const { return showWindow_; }
  bool canUpdate();
  int selectedBoardRow() const;
  bool findNewerFirmware(QString& path);
  // The status text of a progress pair (empty for a state without one).
  static QString progressText(qulonglong val, uint state, quint64 eraseBlocks, quint64 paddedSize);
  FirmwareUpdateThread* thread() const { return thread_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void onMessageBoxError(QString msg);
  void onMessageStatus(QString msg);
  void onStartUpdate();
  void onFinishUpdate(int ret);
  void onUpdateProgress(qulonglong val, uint state);
  void onEraseTimeShort(uint state);
  void on_toolButton_selectFile_clicked();
  void on_pushButton_update_clicked();
  void on_treeWidget_board_itemSelectionChanged();

 private:
  void setupUi();
  void fillBoardList();
  // Closes the "Exit now?" question, when open, as not answered.
  void dismissExitQuestion();

  QWidget* centralwidget = nullptr;
  QLabel* label = nullptr;
  QLineEdit* lineEdit_firmwarePath = nullptr;
  QToolButton* toolButton_selectFile = nullptr;
  QLabel* label_2 = nullptr;
  QTreeWidget* treeWidget_board = nullptr;
  QProgressBar* progressBar = nullptr;
  QPushButton* pushButton_update = nullptr;
  QStatusBar* statusbar = nullptr;

  FirmwareUpdateThread* thread_ = nullptr;
  unsigned boardCount_ = 0;
  // Lowest Camera Link version word of the families 3, 4, 5, 7 and 10.
  int lowestVersion_[5] = {};
  qulonglong lastValue_ = ~0ull;
  uint lastState_ = ~0u;
  bool showWindow_ = true;
  bool closeWhenDone_ = false;  // Exit was confirmed during an update
  QMessageBox* exitQuestion_ = nullptr;  // the "Exit now?" question while it is open
};

}  // namespace flashkeeper
