// Loads the open camera's configuration from a ".ccf" file or saves it into
// one on a worker thread, so that the window stays responsive meanwhile.
// Its signals are meant for queued connections: the worker touches no window.
#pragma once

#include <QString>
#include <QThread>

class ZunCcfOperation : public QThread {
  Q_OBJECT
 public:
  using QThread::QThread;

  // A start while a run is under way is refused (false).
  bool startLoad(const QString& path);
  bool startSave(const QString& path);

 signals:
  void signalThreadExit();
  void signalCommandStatus(QString text, int status);
  void signalUpdateAllFeatures();

 protected:
  void run() override;

 private:
  bool begin(const QString& path, int operation);

  QString path_;
  int operation_ = 0;  // 0 load, 1 save
};
