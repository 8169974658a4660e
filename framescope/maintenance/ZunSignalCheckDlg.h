// "Check Signal": counts the edges a frame-grabber board sees on its inputs,
// through one board callback per signal (software statistics) or from the
// board's own edge counters read every 50 ms (hardware statistics).
#pragma once

#include <QBaseDialog.h>

#include <Grabcore.h>

#include <atomic>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

class ZunSignalCheckDlg : public QBaseDialog {
  Q_OBJECT
 public:
  static constexpr int kSignals = 8;
  explicit ZunSignalCheckDlg(QWidget* parent = nullptr);
  ~ZunSignalCheckDlg() override;
  void updateBoardControls();
  void retranslateUi();
  uint32_t count(int signal) const { return counts_[signal].load(std::memory_order_relaxed); }

 public slots:
  void slotPushButtonStart();
  void slotPushButtonStop();
  void slotUpdateTriggerCount(int nType);
  void slotCheckSelectType();
  void slotCheckSelectAll();
  void slotTimerTimeOut();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    QCheckBox* check;
    QLabel* polarityCaption;
    QComboBox* polarity;
    QLabel* count;
  };
  template <int Signal>
  static void VORN_STDCALL countEdge(void* context);
  static void VORN_STDCALL armInput(void* context);
  bool coaxPress() const;
  unsigned eventOf(int signal) const;
  unsigned boardSyncCounter(int signal) const;
  void information(const char* text);

  Row rows_[kSignals];
  QRadioButton* software_;
  QRadioButton* hardware_;
  QCheckBox* selectAll_;
  QPushButton* start_;
  QPushButton* stop_;
  QLabel* methodCaption_;
  QTimer* timer_;
  std::atomic<uint32_t> counts_[kSignals] = {};
  bool running_ = false;
  std::optional<unsigned> registered_[7];
};

// Shows the main window's one signal check dialog modeless (its "Check Signal" command).
void showSignalCheck(ZunSignalCheckDlg* dialog);
