// The viewer's Chinese catalogue covers the correction windows and the
// maintenance tools: every text a
// window asks the translator for while it builds and retranslates itself has
// a Chinese translation, and the windows show it once the catalogue is in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTableWidget>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <functional>
#include <memory>

#include "BoardLegends.h"
#include "MolbRawFileWidget.h"
#include "RegisterToolDlg.h"
#include "ZunFirmwareUpgradeDlg.h"
#include "ZunForceIpDlg.h"
#include "ZunSendTablesDlg.h"
#include "ZunSerialControlDlg.h"
#include "ZunSignalCheckDlg.h"
#include "QBaseTitleBar.h"
#include "ViewerSettings.h"
#include "ZunBadPixelDlg.h"
#include "ZunDirFileDlg.h"
#include "ZunFileDialog.h"
#include "ZunFileSelectLine.h"
#include "ZunFileSequenceDialog.h"
#include "ZunLutDialog.h"
#include "ZunPixelCapture.h"
#include "ZunPixelSetting.h"
#include "qt_app.h"

namespace {

::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new QtApplication);

// Records every lookup and answers from the catalogue it wraps.
class RecordingTranslator : public QTranslator {
 public:
  // The catalogue is borrowed and must outlive this object. With null every lookup returns an
  // empty string, which Qt treats as no translation and shows the source text.
  explicit RecordingTranslator(const QTranslator* catalogue) : catalogue_(catalogue) {}
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    // The program's own windows; Qt's own widgets bring their own catalogues.
    const bool own = qstrncmp(context, "Zun", 3) == 0 || qstrncmp(context, "Molb", 4) == 0 ||
                     qstrcmp(context, "OperationRegisterDlg") == 0 || qstrcmp(context, "RegisterToolWindow") == 0;
    // Context and source are stored together, so the same word used by two windows is checked for
    // each of them.
    if (own && source && *source) asked.insert(qMakePair(QString::fromLatin1(context), QString::fromUtf8(source)));
    return catalogue_ ? catalogue_->translate(context, source, disambiguation, n) : QString();
  }
  // A QTranslator that has loaded no file itself counts as empty, and installTranslator sends no
  // language change event for an empty one.
  bool isEmpty() const override { return false; }
  // Mutable because translate() is const and still has to record.
  mutable QSet<QPair<QString, QString>> asked;

 private:
  const QTranslator* catalogue_;
};

// Texts that stay as they are in every language: numbers, filters, units.
bool untranslatable(const QString& text) {
  // The first part takes text without words such as "100%" and also an empty string, the second
  // takes file filters such as "csv(*.csv)", and the third takes the caption ID alone. The pattern
  // is compiled once.
  static const QRegularExpression plain(QStringLiteral("^[\\d\\s.,:%x()*+\\-/]*$|^\\w+\\(\\*\\.\\w+\\)$|^ID$"));
  return plain.match(text).hasMatch();
}

// Holds a factory rather than a window, so that each one is built inside the test, after the
// translator is installed.
struct Window {
  const char* name;
  std::function<std::unique_ptr<QWidget>()> make;
};

// Static storage lets the factories below use these two without a capture.
SaveSettings saveSettings;
SequenceSettings sequenceSettings;

// A new window with texts of its own needs a row here to be checked. The name appears in the
// failure messages and in the screenshot file names.
const Window kWindows[] = {
    {"ZunFileDialog", [] { return std::make_unique<ZunFileDialog>(saveSettings, false); }},
    {"ZunFileSequenceDialog",
     [] { return std::make_unique<ZunFileSequenceDialog>(saveSettings, sequenceSettings, false, [] { return qint64(0); }); }},
    {"ZunLutDialog", [] { return std::make_unique<ZunLutDialog>(); }},
    {"ZunBadPixelDlg", [] { return std::make_unique<ZunBadPixelDlg>(BadPixelSource{}); }},
    {"ZunPixelCapture", [] { return std::make_unique<ZunPixelCapture>(); }},
    {"ZunPixelSetting", [] { return std::make_unique<ZunPixelSetting>(); }},
    {"MolbRawFileWidget", [] { return std::make_unique<MolbRawFileWidget>(); }},
    {"ZunDirFileDlg", [] { return std::make_unique<ZunDirFileDlg>(); }},
    {"ZunIntergrationStobeDlg", [] { return std::make_unique<ZunIntergrationStobeDlg>(); }},
    {"ZunTapArrangementDlg", [] { return std::make_unique<ZunTapArrangementDlg>(); }},
    {"ZunSerialControlDlg", [] { return std::make_unique<ZunSerialControlDlg>(); }},
    {"ZunFirmwareUpgradeDlg", [] { return std::make_unique<ZunFirmwareUpgradeDlg>(); }},
    {"OperationRegisterDlg", [] { return std::make_unique<OperationRegisterDlg>(); }},
    {"ZunBoardRegisterDlg", [] { return std::make_unique<ZunBoardRegisterDlg>(); }},
    {"ZunSignalCheckDlg", [] { return std::make_unique<ZunSignalCheckDlg>(); }},
    {"ZunSendTablesDlg", [] { return std::make_unique<ZunSendTablesDlg>(); }},
    {"ZunForceIpDlg", [] { return std::make_unique<ZunForceIpDlg>(); }},
};

TEST(ChineseCatalogue, CoversEveryTextOfTheCorrectionWindows) {
  // The catalogue is read from the program's resources, so they have to be registered before
  // load().
  initViewerResources();
  QTranslator chinese;
  ASSERT_TRUE(chinese.load(QStringLiteral(":/Language/VornChinese")));
  RecordingTranslator recorder(&chinese);
  // Installed before any window is built, since the constructors already ask for their texts.
  QCoreApplication::installTranslator(&recorder);
  for (const Window& w : kWindows) {
    // Cleared for each window, so that a missing text is reported under the window that asked for
    // it.
    recorder.asked.clear();
    std::unique_ptr<QWidget> window = w.make();
    QStringList missing;
    int asked = 0;
    for (const auto& [context, source] : recorder.asked) {
      if (untranslatable(source)) continue;
      ++asked;
      // Asks the catalogue directly and not through the recorder, which would insert into the set
      // while this loop walks it.
      if (chinese.translate(context.toLatin1().constData(), source.toUtf8().constData()).isEmpty())
        missing << context + ": \"" + source + "\"";
    }
    // Without this a window that asks for nothing would pass with an empty list of missing texts.
    EXPECT_GT(asked, 0) << w.name << " asks for its texts";
    if (qstrcmp(w.name, "ZunBadPixelDlg") == 0 || qstrcmp(w.name, "ZunLutDialog") == 0) {
      const QString dir = qEnvironmentVariable("VORN_BINARY_DIR") + "/screenshots/framescope";
      QDir().mkpath(dir);
      window->show();
      EXPECT_TRUE(window->grab().save(dir + "/" + w.name + "_chinese.png"));
    }
    EXPECT_TRUE(missing.isEmpty()) << w.name << " lacks:\n" << missing.join('\n').toStdString();
    // With the catalogue in, a worded title shows Chinese.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]")), han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    // Chinese titles may keep Latin letters, so a label fails only if it has some and no Chinese
    // character at all. Labels without Latin letters, such as empty ones, are not checked.
    if (auto* titleBar = window->findChild<QBaseTitleBar*>())
      for (QLabel* label : titleBar->findChildren<QLabel*>())
        if (label->text().contains(latin)) {
          EXPECT_TRUE(label->text().contains(han)) << w.name << ": " << label->text().toStdString();
        }
  }
  // The recorder and the catalogue are locals, and later tests expect to start in English.
  QCoreApplication::removeTranslator(&recorder);
}

// The device file browser's rows and the sequence dialog's folder button
// carry the viewer's own file and folder pictures.
TEST(ViewerPictures, FileAndFolderIcons) {
  initViewerResources();
  // Compares the icons as 16 x 16 pictures, pixel by pixel. A resource that does not load gives a
  // null image and counts as a mismatch; otherwise two missing icons would look the same.
  const auto same = [](const QIcon& shown, const char* resource) {
    const QImage want = QIcon(QString::fromLatin1(resource)).pixmap(16, 16).toImage();
    return !want.isNull() && shown.pixmap(16, 16).toImage() == want;
  };
  ZunDirFileDlg browser;
  // The first field tells the kind of entry: 1 is shown with the file picture, 0 with the folder
  // picture.
  browser.entries = {{1, 2048, "0:/a.bin", "a.bin"}, {0, 0, "0:/logs", "logs"}};
  browser.refreshList();
  ASSERT_EQ(browser.table()->rowCount(), 2);
  EXPECT_TRUE(same(browser.table()->item(0, 0)->icon(), ":/Image/File"));
  EXPECT_TRUE(same(browser.table()->item(1, 0)->icon(), ":/Image/Folder"));
  ZunFileSequenceDialog sequence(saveSettings, sequenceSettings, false, [] { return qint64(0); });
  auto* folder = sequence.findChild<ZunFileSelectLine*>("lineEditPath");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(same(folder->button()->icon(), ":/Image/Folder"));
}

// The pixel capture window built in English follows a switch to Chinese:
// its row captions too.
TEST(ChineseCatalogue, PixelCaptureCaptionsFollowTheLanguage) {
  initViewerResources();
  // Built before the catalogue is installed, so its captions start in English.
  ZunPixelCapture window;
  QTranslator chinese;
  ASSERT_TRUE(chinese.load(QStringLiteral(":/Language/VornChinese")));
  QCoreApplication::installTranslator(&chinese);
  // Called directly, so the test does not depend on when a language change event is delivered.
  window.retranslate();
  QStringList shown;
  for (QLabel* label : window.contentWidget()->findChildren<QLabel*>()) shown << label->text();
  // The texts are already copied into shown, so the translator can go before the checks.
  QCoreApplication::removeTranslator(&chinese);
  for (const char* caption : {"模式:", "类型:"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(caption))) << caption << " in " << shown.join(' ').toStdString();
  // The English caption must be gone, not merely joined by a Chinese one.
  EXPECT_FALSE(shown.contains("Mode:"));
}

// The bad-pixel window's texts are the ones its users know.
TEST(ChineseCatalogue, BadPixelWindowTexts) {
  initViewerResources();
  QTranslator chinese;
  ASSERT_TRUE(chinese.load(QStringLiteral(":/Language/VornChinese")));
  struct Case {
    const char* english;
    const char* chinese;
  } cases[] = {{"Bad Pixel Statistics", "坏点统计信息"},
               {"In of Range(Contain Equal)", "在范围内（包括等于范围）"},
               {"C", "亮度"},
               {"  Single  ", "单一像素"}};
  // Looks texts up in the catalogue itself, so no translator is installed. The source must match
  // exactly, which is why the spaces around "Single" are part of the key.
  for (const Case& c : cases)
    EXPECT_EQ(chinese.translate("ZunBadPixelDlg", c.english), QString::fromUtf8(c.chinese)) << c.english;
  // File filters stay untranslated, in line with the pattern in untranslatable().
  EXPECT_TRUE(chinese.translate("ZunBadPixelDlg", "csv(*.csv)").isEmpty());
}

}  // namespace
