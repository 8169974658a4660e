// The workers of the register tools: one read or write of a 32-bit word of
// the open camera's register space (RegisterThread), or of the open board's
// registers and the CRC sweep of a CoaXPress board (BoardRegisterThread).
#pragma once

#include <QThread>

#include <atomic>
#include <memory>

#include <Grabcore.h>

#include "CameraAccess.h"

// Hexadecimal digits, most significant first, to a 64-bit number; the first
// character that is not a digit ends the number.
uint64_t hexTextToUInt64(const QString& text);
// The four bytes a value text writes: a float when it holds a '.', else a
// signed 32-bit integer; 0 for a text that does not convert.
uint32_t registerValueWord(const QString& text);

class RegisterThread : public QThread {
  Q_OBJECT
 public:
  explicit RegisterThread(QObject* parent = nullptr);
  ~RegisterThread() override;
  void setCamera(std::unique_ptr<CameraAccess> camera) { camera_ = std::move(camera); }

  void startRead(const QString& address);
  void startWrite(const QString& address, const QString& value);

  int status = 0;
  bool isRead = true;
  QString addressText, valueText;

 signals:
  void signal_read_write_status(bool bRead, int pData);

 protected:
  void run() override;

 private:
  std::unique_ptr<CameraAccess> camera_;
};

// The board as the board register tool and the signal check reach it; the
// default goes through the viewer's binding of the board library.
class BoardAccess {
 public:
  virtual ~BoardAccess() = default;
  // 1 success, 0 failure, -1 no library (the binding's results).
  virtual int readRegister(VORN_BOARD_HANDLE handle, unsigned address, unsigned* value);
  virtual int writeRegister(VORN_BOARD_HANDLE handle, unsigned address, unsigned value);
  virtual int getInfo(VORN_BOARD_HANDLE handle, unsigned id, int* value);
  virtual void sleepMs(int ms);
};

class BoardRegisterThread : public QThread {
  Q_OBJECT
 public:
  explicit BoardRegisterThread(QObject* parent = nullptr);
  ~BoardRegisterThread() override;
  void setBoard(std::unique_ptr<BoardAccess> board) { board_ = std::move(board); }

  void startRead(const QString& address);
  void startWrite(const QString& address, const QString& value);
  void startCrcVerify();
  void stopAndWait();
  void runCrcSweep(VORN_BOARD_HANDLE handle);

  int status = 1;
  int operation = 0;
  QString addressText, valueText;
  std::atomic<bool> running{false};

 signals:
  void signal_read_write_status(int nOpeType, unsigned int pData);
  void signalShowInfor(QString str);

 protected:
  void run() override;

 private:
  void startOperation(int op);
  void indirectWrite(VORN_BOARD_HANDLE handle, unsigned reg, unsigned value);
  std::unique_ptr<BoardAccess> board_;
};
