// Moves one of the camera's correction tables (lookup table, defect pixels,
// flat field) between the open camera and the lookup-table dialog entry by
// entry through the camera library's features, on a thread of its own.
#pragma once

#include <QPoint>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <vector>

#include "LutTables.h"

class LutThread : public QThread {
  Q_OBJECT
 public:
  explicit LutThread(LutTables* owner);

  void startRead();
  void startWrite();
  void stop();

  // Request fields, set by the dialog before it starts a run.
  LutTables* owner;
  std::atomic<bool> readMode{false};
  std::atomic<bool> running{false};
  QByteArray defectFeatureNames[12];
  std::vector<QPoint> points;
  bool lutWasEnabled = false;
  std::atomic<bool> continueAnswer{false};
  int tableKind = 0;  // 0 LUT, 1 defect pixels, 2 flat field

 signals:
  void signal_read_thread_exit(bool bRead);
  void signal_write_thread_exit(bool bRead);
  void signal_progress_range(int nRange);
  void signal_progress_value(int nValue);
  void signal_messagebox(QString text);
  void signal_read_write_success(bool bRead, bool bSuccess, QPoint point);
  void signal_update_feature_property(QString strPro);

 protected:
  void run() override;

 private:
  enum class Retry { SameEntry, NextEntry };
  struct Step {
    bool ok = true;
    QString question;
  };
  // Runs entries [0, count), each announced as progress i + `firstProgress`;
  // a failed step asks the user, whose "no" ends the loop. `done` follows
  // every entry that is not abandoned.
  void entryLoop(int count, Retry retry, const std::function<Step(int)>& step,
                 const std::function<void(int, bool)>& done = {}, int firstProgress = 0);
  bool isAsciiOnly() const;
  void waitForEnd();

  bool lutDirect();
  bool lutCommanded();
  bool lutRead(bool commanded);
  bool defectTable();
  bool defectPoints();
  void locateDefect(const QPoint& point);
  bool flatField(const char* indexName, const char* dataName, const char* countName,
                 bool commanded);
};
