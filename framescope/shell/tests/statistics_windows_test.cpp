// The histogram windows of a still picture opened through File -> Open Image,
// driven by clicks and keys on a 1600 x 1000 screen: the region window before
// it has a region, and both windows across a switch of the interface language
// made through Help -> Language. Screenshots go to
// screenshots/framescope/statistics/.
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "MolbHistogram.h"
#include "MolbRoiHistogram.h"

extern int LanguageType;

namespace {

constexpr int kWait = 30000;  // generous: the machine may be loaded
constexpr int kWidth = 200, kHeight = 120;

// The value labels of the statistics table: line, column and frame, five rows each.
const char* const kRuns[] = {"line", "column", "frame"};
const char* const kRows[] = {"Min", "Max", "MaxMin", "Average", "Standard"};

template <class Window>
Window* shownWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->metaObject() == &Window::staticMetaObject && w->isVisible()) return static_cast<Window*>(w);
  return nullptr;
}

QString labelText(const QWidget* window, const QString& name) {
  const auto* label = window->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("(no %1)").arg(name);
}

// Every value label of the statistics table, by name.
QMap<QString, QString> tableValues(const QWidget* window) {
  QMap<QString, QString> values;
  for (const char* run : kRuns)
    for (const char* row : kRows) {
      const QString name = QStringLiteral("label_%1%2").arg(run, row);
      values[name] = labelText(window, name);
    }
  return values;
}

// The window's value labels, for a failure's message.
std::string said(const QWidget* window) {
  QStringList all;
  for (QLabel* label : window->findChildren<QLabel*>())
    if (label->objectName().startsWith("label")) all << label->objectName() + "=" + label->text();
  return all.join(' ').toStdString();
}

void typeInto(QWidget* edit, const char* text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

class PictureStatistics : public Viewer {
 protected:
  // A colour ramp: blue is the column, green the row, red 50 everywhere.
  static void openPicture() {
    {
      FrameLocker hold(FrameLocker::kRead);
      if (!isImageBufferEmpty(currentFrame) && currentFrame->width == kWidth) return;
    }
    const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_statistics_windows_test";
    QDir().mkpath(dir);
    QImage picture(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) picture.setPixel(x, y, qRgb(50, y, x));
    ASSERT_TRUE(picture.save(dir + "/ramp.png"));
    ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "ramp.png", QDialogButtonBox::Open));
    ASSERT_TRUE(QTest::qWaitFor([] {
      FrameLocker hold(FrameLocker::kRead);
      return !isImageBufferEmpty(currentFrame) && currentFrame->width == kWidth;
    }, kWait));
  }

  // Chooses the entry `index` of a window's channel box.
  static void chooseChannel(QWidget* window, int index) {
    auto* box = window->findChild<QComboBox*>("comboBox_color");
    ASSERT_NE(box, nullptr);
    chooseEntry(box, index);
  }

  // The window on top of the others, alone.
  static void photograph(const char* name, QWidget* w) {
    w->window()->raise();
    shoot(name, w->window());
  }

  // Opens the picture and, through its command, the histogram window, which
  // makes the statistics copy of the picture.
  static MolbHistogram* openHistogramWindow() {
    openPicture();
    if (::testing::Test::HasFatalFailure()) return nullptr;
    window->action("actionImage_Analytics")->trigger();
    return shownWindow<MolbHistogram>();
  }

  static QStringList channelItems(QWidget* window) {
    auto* box = window->findChild<QComboBox*>("comboBox_color");
    QStringList items;
    for (int i = 0; box && i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
};

}  // namespace

// Until the region window has a region (none is drawn in the view) it shows
// no pixels; a change of channel asks for the line and column statistics,
// which come as zeros, and there are no region statistics.
TEST_F(PictureStatistics, BeforeItsRegionTheRegionWindowShowsZerosForTheChosenLineAndColumn) {
  auto* histogram = openHistogramWindow();
  ASSERT_NE(histogram, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(histogram, "label_frameMax") == "199"; }, kWait));
  window->action("actionROi_Analytics")->trigger();
  auto* roi = shownWindow<MolbRoiHistogram>();
  ASSERT_NE(roi, nullptr);
  // No region: no pixels, no area.
  EXPECT_EQ(labelText(roi, "labelXStop").toStdString(), "0");
  EXPECT_EQ(labelText(roi, "labelAreaPixel").toStdString(), "0");
  EXPECT_EQ(labelText(roi, "labelAreaActual").toStdString(), QString::fromUtf8("0.00 um\u00b2").toStdString());

  chooseChannel(roi, 1);  // "Green"
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return labelText(roi, "label_lineStandard") == "0.00" && labelText(roi, "label_columnStandard") == "0.00"; },
      10000))
      << labelText(roi, "label_lineStandard").toStdString();
  for (const char* run : {"line", "column"})
    for (const char* row : {"Min", "Max", "MaxMin", "Average"})
      EXPECT_EQ(labelText(roi, QStringLiteral("label_%1%2").arg(run, row)).toStdString(), "0") << run << row;
  EXPECT_EQ(labelText(roi, "label_frameStandard").toStdString(), "0") << "region statistics without a region";
  photograph("statistics/roi_without_region.png", roi);
  window->action("actionROi_Analytics")->trigger();
  window->action("actionImage_Analytics")->trigger();
  EXPECT_FALSE(roi->isVisible());
  EXPECT_FALSE(histogram->isVisible());
}

// A switch of the language puts every value of both windows back to "0" and
// names the channels in the new language, the chosen one kept; the edits keep
// the line and column whose statistics the reopened windows show again.
TEST_F(PictureStatistics, TheLanguageSwitchPutsTheValuesBackToZeroAndKeepsTheSelection) {
  auto* histogram = openHistogramWindow();
  ASSERT_NE(histogram, nullptr);
  auto* line = histogram->findChild<QLineEdit*>("lineEdit_lineNumber");
  auto* column = histogram->findChild<QLineEdit*>("lineEdit_columnNumber");
  typeInto(line, "7");
  typeInto(column, "9");
  chooseChannel(histogram, 0);  // "Blue": the column
  // Every line holds 0 ... 199, a column only its number (the view's marker
  // may have taken the selection since); the averages of red, green and blue.
  const auto histogramShown = [&] {
    return labelText(histogram, "label_lineMax") == "199" && labelText(histogram, "label_columnMin") == column->text() &&
           labelText(histogram, "label_columnMax") == column->text() && labelText(histogram, "label_frameMax") == "199" &&
           labelText(histogram, "label_valueR") == "50" && labelText(histogram, "label_valueG") == "59" &&
           labelText(histogram, "label_valueB") == "99";
  };
  ASSERT_TRUE(QTest::qWaitFor(histogramShown, kWait)) << said(histogram);

  // A region away from the marker in the view's centre, which would move its selection.
  window->action("actionROi_Analytics")->trigger();
  auto* roi = shownWindow<MolbRoiHistogram>();
  ASSERT_NE(roi, nullptr);
  const QList<QSpinBox*> spins = roi->findChildren<QSpinBox*>();  // X start, Y start, X stop, Y stop
  ASSERT_EQ(spins.size(), 4);
  const int region[4] = {10, 20, 90, 50};
  for (int i = 0; i < 4; ++i) spins[i]->setValue(region[i]);
  QPushButton* set = nullptr;
  for (QPushButton* b : roi->findChildren<QPushButton*>())
    if (b->text() == "Set") set = b;
  ASSERT_NE(set, nullptr);
  QTest::mouseClick(set, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(roi, "labelAreaPixel") == "2511"; }, kWait));  // 81 x 31
  typeInto(roi->findChild<QLineEdit*>("lineEdit_lineNumber"), "30");
  typeInto(roi->findChild<QLineEdit*>("lineEdit_columnNumber"), "50");
  chooseChannel(roi, 0);
  // Row 30 of the region holds 10 ... 90, column 50 only 50.
  const auto roiShown = [&] {
    return labelText(roi, "label_lineMin") == "10" && labelText(roi, "label_lineMax") == "90" &&
           labelText(roi, "label_columnMin") == "50" && labelText(roi, "label_frameMax") == "90" &&
           labelText(roi, "label_frameMaxMinDivide") == "9.000";
  };
  ASSERT_TRUE(QTest::qWaitFor(roiShown, kWait)) << said(roi);
  const QMap<QString, QString> roiValues = tableValues(roi);
  photograph("statistics/histogram_english.png", histogram);
  photograph("statistics/roi_english.png", roi);

  // The language can be switched while the analysis windows are closed.
  window->action("actionROi_Analytics")->trigger();
  window->action("actionImage_Analytics")->trigger();
  ASSERT_FALSE(histogram->isVisible() || roi->isVisible());
  const QString lineShown = line->text(), columnShown = column->text();
  clickMenu("menuHelp_H", {window->menu("menuLanguage")->menuAction(), window->action("actionChinese")});
  if (HasFatalFailure()) return;
  ASSERT_EQ(LanguageType, 0);

  const QStringList chinese{QString::fromUtf8("蓝"), QString::fromUtf8("绿"), QString::fromUtf8("红")};
  for (QWidget* w : {static_cast<QWidget*>(histogram), static_cast<QWidget*>(roi)}) {
    SCOPED_TRACE(w->metaObject()->className());
    for (const QString& value : tableValues(w)) EXPECT_EQ(value.toStdString(), "0");
    EXPECT_EQ(channelItems(w).join(',').toStdString(), chinese.join(',').toStdString());
    EXPECT_EQ(w->findChild<QComboBox*>("comboBox_color")->currentIndex(), 0);
  }
  for (const char* average : {"label_valueR", "label_valueG", "label_valueB", "label_valueC"})
    EXPECT_EQ(labelText(histogram, average).toStdString(), "0") << average;
  for (const char* area : {"labelXStart", "labelXStop", "labelAreaPixel", "labelYStart", "labelYStop", "labelAreaActual"})
    EXPECT_EQ(labelText(roi, area).toStdString(), "0") << area;
  EXPECT_EQ(labelText(roi, "label_frameMaxMinDivide").toStdString(), "0");
  EXPECT_EQ(line->text().toStdString(), lineShown.toStdString());
  EXPECT_EQ(column->text().toStdString(), columnShown.toStdString());
  EXPECT_EQ(roi->findChild<QLineEdit*>("lineEdit_lineNumber")->text().toStdString(), "30");
  EXPECT_EQ(roi->findChild<QLineEdit*>("lineEdit_columnNumber")->text().toStdString(), "50");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spins[i]->value(), region[i]);

  // Reopened, both windows show the statistics of the line and column their edits name.
  window->action("actionImage_Analytics")->trigger();
  window->action("actionROi_Analytics")->trigger();
  EXPECT_TRUE(QTest::qWaitFor(histogramShown, kWait)) << said(histogram);
  EXPECT_TRUE(QTest::qWaitFor([&] { return roiShown() && tableValues(roi) == roiValues; }, kWait)) << said(roi);
  EXPECT_EQ(labelText(roi, "labelAreaPixel").toStdString(), "2511");
  photograph("statistics/histogram_chinese.png", histogram);
  photograph("statistics/roi_chinese.png", roi);
  shoot("statistics/main_chinese.png");

  window->action("actionROi_Analytics")->trigger();
  window->action("actionImage_Analytics")->trigger();
  clickMenu("menuHelp_H", {window->menu("menuLanguage")->menuAction(), window->action("actionEnglish")});
  EXPECT_EQ(LanguageType, 1);
  EXPECT_EQ(channelItems(histogram).join(',').toStdString(), "Blue,Green,Red");
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
