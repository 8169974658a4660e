// The table download: eight CSV tables of 256 entries, each entry an index
// word and a data word written to the camera's registers and the data word
// read back, then the completion register.
#pragma once

#include <QThread>

#include <memory>

#include "CameraAccess.h"

class SendTablesThread : public QThread {
  Q_OBJECT
 public:
  explicit SendTablesThread(QObject* parent = nullptr);
  ~SendTablesThread() override;
  void setCamera(std::unique_ptr<CameraAccess> camera) { camera_ = std::move(camera); }

 signals:
  void signalMessage(QString strMessage);
  void signalThreadExit();
  void signalProgressValue(int nValue);

 protected:
  void run() override;

 private:
  void sendTables();
  std::unique_ptr<CameraAccess> camera_;
};
