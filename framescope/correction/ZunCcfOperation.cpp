/*
 * Runs one camera configuration load or save on a worker thread and reports the outcome by
 * signals. The start methods store the path and the operation and then launch the thread, which
 * reads both. A failure sends a status text first; the feature update and the exit signal follow
 * whatever the result.
 */
#include "ZunCcfOperation.h"

#include <vornc/vornc.h>

#include <QFile>

#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"  // LanguageType

bool ZunCcfOperation::begin(const QString& path, int operation) {
  // The worker reads path_ and operation_ without a lock, so they may change only while it is not
  // running.
  if (isRunning()) return false;
  operation_ = operation;
  path_ = path;
  start(QThread::TimeCriticalPriority);
  return true;
}

bool ZunCcfOperation::startLoad(const QString& path) { return begin(path, 0); }

bool ZunCcfOperation::startSave(const QString& path) { return begin(path, 1); }

void ZunCcfOperation::run() {
  // The camera library takes the name in the file system's encoding.
  const QByteArray name = QFile::encodeName(path_);
  const bool load = operation_ == 0;
  const ZUN_STATUS result = load ? ZunDevLoadConfigurationFromFile(g_deviceHandle, name.constData())
                                 : ZunDevSaveConfigurationToFile(g_deviceHandle, name.constData());
  if (result != 0) {
    const bool chinese = LanguageType == 0;
    const QString format = load ? (chinese ? QString::fromUtf8("加载ccf失败,错误代码:%1")
                                           : QStringLiteral("Load ccf failure , error code :%1"))
                                : (chinese ? QString::fromUtf8("保存ccf失败,错误代码:%1")
                                           : QStringLiteral("Save ccf failure , error code :%1"));
    // The text carries the library's numeric status; success sends no text.
    emit signalCommandStatus(format.arg(static_cast<int>(result)), 0);
  }
  if (g_openDeviceKind == 1) emit signalUpdateAllFeatures();
  // Sent last, after a failed operation too, so listeners can rely on it to end their waiting.
  emit signalThreadExit();
}
