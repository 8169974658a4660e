// The configuration-file worker on the fake camera: a save writes the file,
// a failing load reports the library's code in the viewer's language, and a
// Camera Link camera's features are read again after either.

// clang-format off
#include "correction_camera.h"  // first: Qt's "signals" keyword breaks Aravis' headers
// clang-format on

#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ZunCcfOperation.h"

namespace {

class CcfOperation : public correctiontest::CameraTest {
 protected:
  // Runs one operation; the texts reported and whether features were re-read.
  std::pair<QStringList, bool> Run(bool load, const QString& path) {
    QSignalSpy status(&worker_, &ZunCcfOperation::signalCommandStatus);
    QSignalSpy update(&worker_, &ZunCcfOperation::signalUpdateAllFeatures);
    QSignalSpy exit(&worker_, &ZunCcfOperation::signalThreadExit);
    // The worker waits in its last signal until the second start has been
    // tried, so that a quick run is still under way at that point.
    QSemaphore checked;
    const QMetaObject::Connection hold = QObject::connect(
        &worker_, &ZunCcfOperation::signalThreadExit, &worker_, [&checked] { checked.acquire(); },
        Qt::DirectConnection);
    EXPECT_TRUE(load ? worker_.startLoad(path) : worker_.startSave(path));
    EXPECT_FALSE(worker_.startSave(path));  // one run at a time
    checked.release();
    EXPECT_TRUE(worker_.wait(30000));
    QObject::disconnect(hold);
    EXPECT_EQ(exit.count(), 1);
    QStringList texts;
    for (const QList<QVariant>& s : status) {
      EXPECT_EQ(s.at(1).toInt(), 0);
      texts << s.at(0).toString();
    }
    return {texts, !update.isEmpty()};
  }
  QTemporaryDir dir_;
  ZunCcfOperation worker_;
};

TEST_F(CcfOperation, SaveThenLoad) {
  const QString path = dir_.filePath("camera.ccf");
  auto [texts, updated] = Run(false, path);
  EXPECT_TRUE(texts.isEmpty()) << texts.join('\n').toStdString();
  EXPECT_FALSE(updated);
  EXPECT_GT(QFile(path).size(), 0);
  g_openDeviceKind = 1;
  std::tie(texts, updated) = Run(true, path);
  EXPECT_TRUE(texts.isEmpty()) << texts.join('\n').toStdString();
  EXPECT_TRUE(updated);
}

TEST_F(CcfOperation, FailedLoadReportsTheCode) {
  const ZUN_STATUS code =
      ZunDevLoadConfigurationFromFile(device_, dir_.filePath("none.ccf").toUtf8().constData());
  ASSERT_NE(code, 0);
  struct Case {
    int language;
    QString text;
  } cases[] = {{1, QString("Load ccf failure , error code :%1").arg(static_cast<int>(code))},
               {0, QString::fromUtf8("加载ccf失败,错误代码:%1").arg(static_cast<int>(code))}};
  for (const Case& c : cases) {
    LanguageType = c.language;
    const auto [texts, updated] = Run(true, dir_.filePath("none.ccf"));
    EXPECT_EQ(texts, QStringList{c.text});
    EXPECT_FALSE(updated);
  }
}

}  // namespace
