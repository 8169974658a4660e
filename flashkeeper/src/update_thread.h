// One firmware update of one board: startUpdate (GUI thread) identifies the
// board, reads the file and picks the flash method; run (worker thread)
// executes it. Everything the user sees arrives through the seven signals.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "firmware_rules.h"

namespace flashkeeper {

class FirmwareUpdateThread : public QThread {
  Q_OBJECT
 public:
  explicit FirmwareUpdateThread(QObject* parent = nullptr);
  ~FirmwareUpdateThread() override;
  // The process-wide thread whose signals the mailbox progress goes through.
  static FirmwareUpdateThread* current() { return current_; }

  void startUpdate(const QString& boardName, int index, const QString& modelCode, const QString& path);
  // From the start of startUpdate until it gives up or run has ended: the
  // board is the update's, and the window touches none.
  bool updating() const { return updating_; }
  int reportAccessResult(int result);

  int method = -1;
  quint64 paddedSize = 0;
  quint64 eraseBlocks = 0;
  std::shared_ptr<std::vector<uint8_t>> image;
  quint64 fileSize = 0;
  int mode = 0;
  bool switchImage = false;

 signals:
  void signalMessageBoxError(QString msg);
  void signalMessageStatus(QString msg);
  void signalSetProgressRange(int min, int max);
  void signalStartUpdate();
  void signalFinishUpdate(int ret);
  void signalUpdateProgress(qulonglong val, uint state);
  void signalEraseTimeShort(uint state);

 protected:
  void run() override;

 private:
  // Camera Link methods (BAR 1).
  void programPages16();
  void programWithImageSwitch();
  void uploadAndProgram16();
  void uploadAndProgram32();
  void uploadAndProgram(bool wide);
  // CoaXPress and 10-GigE Vision methods (BAR 2).
  void writeUserImage();
  void programViaMailbox();

  // Register access through BoardAccess, each result through reportAccessResult.
  unsigned readReg(int bar, unsigned offset);
  void writeReg(int bar, unsigned offset, unsigned value);
  void progress(qulonglong value, uint state);
  // The last result of a Camera Link method that ran its course: 1, or 33
  // when a register access failed on the way (its data may be missing from
  // the flash, so the update is not reported as a success).
  void finishUpdate();
  // The method failed: 33 through reportAccessResult.
  void fail() { reportAccessResult(33); }

  static FirmwareUpdateThread* current_;
  bool accessFailed_ = false;
  std::atomic<bool> updating_{false};
  qulonglong lastValue_ = ~0ull;
  uint lastState_ = ~0u;
};

}  // namespace flashkeeper
