// The analysis windows on a live acquisition: the main window opens the fake
// GigE Vision camera, grabs its moving ramp continuously, and opens every
// analysis window through its own commands, one after the other. Each window
// must show data of the running frames (the frame count rising meanwhile) that
// fits the ramp; each is photographed, alone and with the main window, into
// screenshots/framescope/live/.
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <cmath>

#include "IQtImageFftWidget.h"
#include "LineProfileDocks.h"
#include "MolbAdvancedHistogram.h"
#include "MolbHistogram.h"
#include "MolbMainWidget.h"
#include "MolbMeasureLength.h"
#include "ruler_check.h"
#include "ViewerSettings.h"
#include "MolbRoiHistogram.h"
#include "StatisticsFrame.h"
#include "MolbTableWidget.h"
#include "QBaseTitleBar.h"
#include "QBaseWidget.h"
#include "QCustomPictureWidget.h"
#include "ZunCurveWidget.h"
#include "ZunFftWidget.h"
#include "ZunHistogramCurve.h"
#include "ZunLineDetectionWidget.h"
#include "ZunLuminanceMeterWgt.h"

// In viewer_registry.cpp, for the reason given in the fixture.
void setViewerDebugValue(const char* value);
void setLibraryDirectory(const char* dir);

namespace {

constexpr int kWait = 30000;  // generous: the machine may be loaded

// Bins of the plot's histogram that hold pixels of any shown channel.
int filledBins(const ZunHistogramCurve* plot) {
  int filled = 0;
  for (int bin = 0; bin < plot->binCount(); ++bin) {
    const QStringList lines = plot->binText(bin).split('\n');
    for (int i = 1; i < lines.size(); ++i)
      if (lines[i].section(':', -1).toLongLong() > 0) {
        ++filled;
        break;
      }
  }
  return filled;
}

QString labelText(const QWidget* window, const char* name) {
  const auto* label = window->findChild<QLabel*>(name);
  return label ? label->text() : QString();
}

// The frame's statistics of a histogram window: a ramp spans many values.
bool frameStatisticsSpread(const QWidget* window) {
  bool minOk = false, maxOk = false;
  const int minimum = labelText(window, "label_frameMin").toInt(&minOk);
  const int maximum = labelText(window, "label_frameMax").toInt(&maxOk);
  return minOk && maxOk && maximum - minimum > 50;
}

// True when most changes between neighbours go up: the ramp rises along rows
// and columns (it wraps around once in a while).
bool mostlyRising(const std::vector<int>& values) {
  int up = 0, down = 0;
  for (size_t i = 1; i < values.size(); ++i) {
    up += values[i] > values[i - 1];
    down += values[i] < values[i - 1];
  }
  return up > 10 && up > 4 * down;
}

// The shown window of exactly this class.
template <class Window>
Window* shownWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->metaObject() == &Window::staticMetaObject && w->isVisible()) return static_cast<Window*>(w);
  return nullptr;
}

// A picture that is not one flat colour.
bool varied(const QImage& image) {
  if (image.isNull()) return false;
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5)
    for (int x = 0; x < image.width(); x += 5) colours.insert(image.pixel(x, y));
  return colours.size() > 8;
}

class LiveAnalysis : public Viewer {
 protected:
  static void SetUpTestSuite() {
    // Debug mode offers the advanced histogram; the meter's command needs its
    // calibration files where the library's directory says. The coefficients
    // are never read: the fake camera is not of the meter's camera family.
    setViewerDebugValue("On");
    const QString library = QString(qgetenv("VORN_DATA_DIR")) + "/live_library";
    QDir(library).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(library + "/bin"));
    QFile coefficients(library + "/bin/gvqdc");
    ASSERT_TRUE(coefficients.open(QIODevice::WriteOnly));
    coefficients.write(QByteArray(4096, '\0'));
    coefficients.close();
    setLibraryDirectory(library.toLocal8Bit().constData());
    Viewer::SetUpTestSuite();
  }

  static uint64_t frames() { return window->acquisition()->frameCount(); }
  static MolbMainWidget* central() { return qobject_cast<MolbMainWidget*>(window->centralView()); }

  // Waits for `shows` on frames counted after the call.
  static bool showsLiveData(const std::function<bool()>& shows) {
    const uint64_t start = frames();
    return QTest::qWaitFor([&] { return frames() >= start + 3 && shows(); }, kWait);
  }

  // The window alone and the whole screen with the main window behind it;
  // a framed window's title bar shows `title`.
  static void photograph(const QString& name, QWidget* w, const char* title = nullptr) {
    if (title) {
      auto* framed = qobject_cast<QBaseWidget*>(w);
      ASSERT_NE(framed, nullptr) << name.toStdString();
      EXPECT_EQ(framed->titleBar()->titleLabel()->text().toStdString(), title);
    }
    QWidget* top = w->window();
    top->raise();
    shoot(("live/" + name + ".png").toLocal8Bit().constData(), w);
    shoot(("live/" + name + "_main.png").toLocal8Bit().constData());
  }

  // A left-button drag on the central view, held longer than a click, from
  // near one image pixel to near another; returns the image pixels under the
  // view pixels used (at a zoom below 1 not every image pixel has one).
  static std::pair<QPoint, QPoint> dragOnView(QPoint from, QPoint to) {
    MolbGLWidget* view = central()->view();
    const ViewDisplayParam& p = view->displayParameters();
    const auto at = [&p](QPoint image) {
      return QPoint(static_cast<int>(p.offsetX + (image.x() + 0.5) * p.scale),
                    static_cast<int>(p.offsetY + (image.y() + 0.5) * p.scale));
    };
    const QPoint a = at(from), b = at(to);
    const std::pair<QPoint, QPoint> pixels{central()->viewToImage(a.x(), a.y()), central()->viewToImage(b.x(), b.y())};
    QTest::mousePress(view, Qt::LeftButton, {}, a);
    QTest::mouseMove(view, b, 200);
    QTest::mouseRelease(view, Qt::LeftButton, {}, b, 50);
    return pixels;
  }

  // Opens the camera and starts the continuous grab.
  void startLiveAcquisition() {
    openCamera();
    if (HasFatalFailure()) return;
    QAction* grab = window->action("actionGrab_Continuous");
    ASSERT_TRUE(grab->isEnabled());
    grab->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_grabbing && frames() >= 5; }, kWait)) << "the grab did not start";
  }
};

TEST_F(LiveAnalysis, EveryWindowShowsTheRunningFrames) {
  startLiveAcquisition();
  if (HasFatalFailure()) return;
  int width = 0, height = 0;
  {
    FrameLocker hold(FrameLocker::kRead);
    ASSERT_NE(currentFrame, nullptr);
    width = currentFrame->width;
    height = currentFrame->height;
  }
  ASSERT_GE(width, 256);
  ASSERT_GE(height, 160);

  // Histogram window, from the Display menu.
  ASSERT_TRUE(window->menu("menuDisplay")->actions().contains(window->action("actionImage_Analytics")));
  window->action("actionImage_Analytics")->trigger();
  auto* histogram = shownWindow<MolbHistogram>();
  ASSERT_NE(histogram, nullptr);
  EXPECT_TRUE(showsLiveData([&] { return frameStatisticsSpread(histogram) && filledBins(histogram->plot()) > 50; }))
      << "min " << labelText(histogram, "label_frameMin").toStdString() << " max "
      << labelText(histogram, "label_frameMax").toStdString() << ", bins " << filledBins(histogram->plot());
  photograph("histogram", histogram, "Analytics");
  window->action("actionImage_Analytics")->trigger();
  EXPECT_FALSE(histogram->isVisible());
  EXPECT_TRUE(statisticsFrame.isEmpty()) << "the statistics copy goes with its last window";

  // Advanced histogram, from the Debug menu, and the spectrum of its column.
  QAction* advanced = window->action("actionAdvanced_Analytics");
  ASSERT_TRUE(advanced->isVisible()) << "debug mode offers it";
  ASSERT_TRUE(window->menu("menuDebug")->actions().contains(advanced));
  advanced->trigger();
  auto* advHistogram = shownWindow<MolbAdvancedHistogram>();
  ASSERT_NE(advHistogram, nullptr);
  EXPECT_TRUE(showsLiveData([&] { return frameStatisticsSpread(advHistogram) && filledBins(advHistogram->plot()) > 50; }));
  photograph("advanced_histogram", advHistogram, "Advanced Analytics");

  auto* fftButton = advHistogram->findChild<QPushButton*>("pushButtonFFT");
  ASSERT_NE(fftButton, nullptr);
  fftButton->click();
  ZunFftWidget* columnFft = advHistogram->fftWidget();
  ASSERT_TRUE(columnFft->isVisible());
  // The column's ramp has a spectrum with a shape: not one flat value.
  const auto spectrumShaped = [columnFft] {
    const auto& y = columnFft->spectrum().y;
    return y.size() >= 16 && *std::max_element(y.begin(), y.end()) > *std::min_element(y.begin(), y.end()) + 1e-6;
  };
  EXPECT_TRUE(showsLiveData(spectrumShaped));
  EXPECT_GE(columnFft->spectrum().fftSize, height);
  EXPECT_FALSE(columnFft->columnText().isEmpty());
  photograph("profile_fft", columnFft, "FFT Curve");
  columnFft->close();
  advanced->trigger();
  EXPECT_FALSE(advHistogram->isVisible());

  // ROI histogram, with a region drawn on the view.
  window->action("actionROi_Analytics")->trigger();
  auto* roi = shownWindow<MolbRoiHistogram>();
  ASSERT_NE(roi, nullptr);
  const auto [roiFrom, roiTo] = dragOnView(QPoint(40, 30), QPoint(200, 120));
  ASSERT_LE((roiFrom - QPoint(40, 30)).manhattanLength(), 4);
  ASSERT_LE((roiTo - QPoint(200, 120)).manhattanLength(), 4);
  EXPECT_EQ(central()->roiRect(), QRect(roiFrom, roiTo));
  const auto number = [](int n) { return QString::number(n); };
  EXPECT_TRUE(showsLiveData([&] {
    return labelText(roi, "labelXStart") == number(roiFrom.x()) && labelText(roi, "labelXStop") == number(roiTo.x()) &&
           frameStatisticsSpread(roi) && filledBins(roi->plot()) > 50;
  })) << labelText(roi, "labelXStart").toStdString() << ".." << labelText(roi, "labelXStop").toStdString();
  EXPECT_EQ(labelText(roi, "labelYStart"), number(roiFrom.y()));
  EXPECT_EQ(labelText(roi, "labelYStop"), number(roiTo.y()));
  const QSize region = QRect(roiFrom, roiTo).size();
  EXPECT_EQ(labelText(roi, "labelAreaPixel"), number(region.width() * region.height()));
  photograph("roi_histogram", roi, "ROI Analytics");
  window->action("actionROi_Analytics")->trigger();
  EXPECT_FALSE(roi->isVisible());
  EXPECT_TRUE(statisticsFrame.isEmpty()) << "the statistics copy goes with its last window";

  // The two line-profile docks, from the Window menu: the samples rise along
  // the ramp and move with it from frame to frame.
  for (bool horizontal : {true, false}) {
    LineProfileDock* dock = window->acquisition()->profileDock(horizontal);
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(window->menu("menuDock_Widget")->actions().contains(dock->toggleViewAction()));
    dock->toggleViewAction()->trigger();
    ASSERT_TRUE(dock->isVisible());
    // A gray frame's samples sit in the red slot; vertical ones are stored
    // mirrored (they grow to the left): turned back here.
    const auto values = [dock, horizontal] {
      std::vector<int> v;
      for (const ProfileSample& s : dock->profileSamples())
        v.push_back(horizontal ? s.values[MolbLineCurve::Red] : -s.values[MolbLineCurve::Red]);
      return v;
    };
    ASSERT_TRUE(showsLiveData([&] { return mostlyRising(values()); })) << (horizontal ? "horizontal" : "vertical");
    const std::vector<int> first = values();
    EXPECT_TRUE(showsLiveData([&] { return values() != first && mostlyRising(values()); }))
        << "the profile follows the running frames";
    photograph(horizontal ? "line_profile_horizontal" : "line_profile_vertical", dock);
    dock->toggleViewAction()->trigger();
    EXPECT_FALSE(dock->isVisible());
  }

  // Length measurement, with a line measured on the view.
  window->action("actionMeasure")->trigger();
  auto* measure = shownWindow<MolbMeasureLength>();
  ASSERT_NE(measure, nullptr);
  const auto [start, stop] = dragOnView(QPoint(50, 40), QPoint(250, 140));
  const QString stopText = QString::asprintf("(%d,%d)", stop.x(), stop.y());
  EXPECT_TRUE(showsLiveData([&] { return measure->valueText(2) == stopText; })) << measure->valueText(2).toStdString();
  EXPECT_EQ(measure->valueText(1), QString::asprintf("(%d,%d)", start.x(), start.y()));
  // Both end pixels count: about 201 x 101 pixels.
  const QSize spanned = QRect(start, stop).size();
  EXPECT_EQ(measure->valueText(5), QString::asprintf("%.2f", std::hypot(spanned.width(), spanned.height())));
  photograph("measure_length", measure, "Measure Length");
  // The rulers the view shows meanwhile, with labels of pixelLen x d /
  // scale, readable.
  {
    MolbGLWidget* view = central()->view();
    view->repaint();
    QStringList texts;
    for (int k = 0; k < 4; ++k)
      texts << QString::asprintf("%.2f", pixelLen * 100.0 * k / view->displayParameters().scale);
    ExpectRulersReadable(shoot("live/measure_rulers.png", view), texts);
  }
  window->action("actionMeasure")->trigger();
  EXPECT_FALSE(measure->isVisible());

  // The image FFT window, from the view's context menu: a spectrum per
  // displayed frame, drawn as a picture with a bright centre.
  auto* imageFft = dynamic_cast<IQtImageFftWidget*>(central()->fftWindow());
  ASSERT_NE(imageFft, nullptr);
  central()->prepareContextMenu();
  QAction* fftEntry = nullptr;
  for (QAction* a : central()->contextMenu()->actions())
    if (a->text() == "FFT") fftEntry = a;
  ASSERT_NE(fftEntry, nullptr);
  fftEntry->trigger();
  ASSERT_TRUE(imageFft->isVisible());
  const uint64_t spectra = imageFft->spectraShown;
  EXPECT_TRUE(showsLiveData([&] {
    return imageFft->spectraShown >= spectra + 2 && varied(imageFft->pictureWidget()->grab().toImage());
  })) << imageFft->spectraShown;
  photograph("image_fft", imageFft, "FFT");
  imageFft->close();

  // The luminance meter, offered now that its files are there. It takes in
  // frames of its own camera family and size only; the fake camera's are
  // neither, so it must not show a map of them.
  QAction* meterCommand = window->action("actionLuminanceMeter");
  ASSERT_TRUE(meterCommand->isVisible());
  ASSERT_TRUE(window->menu("menuView_V")->actions().contains(meterCommand));
  meterCommand->trigger();
  auto* meter = shownWindow<ZunLuminanceMeterWgt>();
  ASSERT_NE(meter, nullptr);
  EXPECT_NE(meter->settingsWindow(), nullptr) << "the calibration files are found";
  EXPECT_FALSE(meter->openButton()->isEnabled()) << "no map file is opened during a grab";
  const uint64_t meterStart = frames();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames() >= meterStart + 5; }, kWait));
  EXPECT_EQ(meter->picturesShown, 0u);
  photograph("luminance_meter", meter, "Luminance Meter");
  meter->close();

  // Line detection: the fake camera sends no extended data, so no lines.
  window->action("actionLineDetection")->trigger();
  ZunLineDetectionWidget* lines = window->lineDetection();
  ASSERT_TRUE(lines->isVisible());
  const uint64_t linesStart = frames();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames() >= linesStart + 5; }, kWait));
  for (int r = 0; r < lines->table()->rowCount(); ++r)
    if (!lines->table()->isRowHidden(r)) { EXPECT_EQ(lines->table()->item(r, 0)->text(), "0,0") << r; }
  photograph("line_detection", lines, "Line Detection");
  lines->close();

  // The data grid: the pixels of the frame on display, the ramp rising along
  // the first row, renewed with the frames.
  window->action("actionData_Grid")->trigger();
  MolbTableWidget* grid = window->dataGrid();
  ASSERT_TRUE(grid->isVisible());
  QAbstractItemModel* model = grid->table()->model();
  const auto firstRow = [model] {
    std::vector<int> v;
    for (int c = 0; c < std::min(model->columnCount(), 64); ++c) v.push_back(model->index(0, c).data().toString().toInt());
    return v;
  };
  EXPECT_TRUE(showsLiveData([&] { return model->rowCount() == height && model->columnCount() == width && mostlyRising(firstRow()); }))
      << model->rowCount() << " x " << model->columnCount();
  const std::vector<int> gridFirst = firstRow();
  EXPECT_TRUE(showsLiveData([&] { return firstRow() != gridFirst; })) << "the grid follows the running frames";
  photograph("data_grid", grid, "Pixel Viewer");
  window->action("actionData_Grid")->trigger();
  EXPECT_FALSE(grid->isVisible());

  window->action("actionGrab_Stop")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, kWait));
}

// Entries out of their range in the analysis windows and the curve editor of
// Pre-Processing, on a still picture opened through File -> Open Image: each
// is corrected and said in an information box with its Yes button, which a
// click ends (a box without a button could be closed by its cross only).
TEST_F(LiveAnalysis, OutOfRangeEntriesAreSaidInBoxesThatTheirYesButtonEnds) {
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_live_analysis_test/boxes";
  QDir().mkpath(dir);
  QImage picture(200, 120, QImage::Format_Grayscale8);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.scanLine(y)[x] = static_cast<uchar>(x + y);
  ASSERT_TRUE(picture.save(dir + "/ramp.png"));
  ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "ramp.png", QDialogButtonBox::Open));
  ASSERT_TRUE(QTest::qWaitFor([] {
    FrameLocker hold(FrameLocker::kRead);
    return !isImageBufferEmpty(currentFrame) && currentFrame->width == 200;
  }, kWait));

  // Each box: its text, and whether the Yes button was there to end it.
  QStringList boxes;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (!box->yesButton()->isVisible()) {
      boxes << "no button: " + box->textLabel()->text();
      return box->reject();
    }
    boxes << box->textLabel()->text();
    QTest::mouseClick(box->yesButton(), Qt::LeftButton);
  });
  answer.start(50);
  const auto said = [&boxes] { return boxes.join(" | ").toStdString(); };
  const auto typeInto = [](QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  };

  window->action("actionImage_Analytics")->trigger();
  auto* histogram = shownWindow<MolbHistogram>();
  ASSERT_NE(histogram, nullptr);
  auto* line = histogram->findChild<QLineEdit*>("lineEdit_lineNumber");
  ASSERT_NE(line, nullptr);
  // The window learns the picture's size from its statistics worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(histogram, "label_frameMax").toInt() > 0; }, kWait));
  typeInto(line, "5000");
  EXPECT_EQ(line->text(), "119");
  EXPECT_EQ(said(), "Set value is out of range!");
  window->action("actionImage_Analytics")->trigger();

  boxes.clear();
  window->action("actionROi_Analytics")->trigger();
  auto* roi = shownWindow<MolbRoiHistogram>();
  ASSERT_NE(roi, nullptr);
  const QList<QSpinBox*> spins = roi->findChildren<QSpinBox*>();  // X start, Y start, X stop, Y stop
  ASSERT_GE(spins.size(), 4);
  QPushButton* set = nullptr;
  for (QPushButton* b : roi->findChildren<QPushButton*>())
    if (b->text() == "Set") set = b;
  ASSERT_NE(set, nullptr);
  const auto setRegion = [&](int x0, int y0, int x1, int y1) {
    spins[0]->setValue(x0), spins[1]->setValue(y0), spins[2]->setValue(x1), spins[3]->setValue(y1);
    QTest::mouseClick(set, Qt::LeftButton);
  };
  setRegion(90, 10, 20, 60);   // a start past its stop
  setRegion(10, 10, 500, 60);  // beyond the picture
  setRegion(10, 20, 100, 60);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelText(roi, "labelYStop") == "60"; }, kWait)) << "the region was not set";
  auto* roiLine = roi->findChild<QLineEdit*>("lineEdit_lineNumber");
  ASSERT_NE(roiLine, nullptr);
  typeInto(roiLine, "100");
  EXPECT_EQ(roiLine->text(), "60");
  EXPECT_EQ(said(),
            "Please check if the Settings are correct ! | Setting out of range, please reset ! | Set value is out of roi range!");
  window->action("actionROi_Analytics")->trigger();

  // The curve editor: a middle point placed on the B-spline line, then typed
  // beyond its neighbours and beyond the curve's outputs.
  boxes.clear();
  window->action("actionLut")->trigger();
  auto* curve = shownWindow<ZunCurveWidget>();
  ASSERT_NE(curve, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(curve->window()));
  curve->findChild<QCheckBox*>()->click();  // "B_Spline"
  QApplication::processEvents();
  const int top = static_cast<int>(curve->points().size()) - 1;
  const QPoint on = curve->coordinate()->valueToPixel(top / 2, top / 2);
  QTest::mousePress(curve, Qt::LeftButton, {}, on);
  QTest::mouseRelease(curve, Qt::LeftButton, {}, on);
  ASSERT_EQ(curve->controlPoints().size(), 3u);
  const QList<QLineEdit*> fields = curve->findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  fields[1]->setText("100");
  typeInto(fields[0], "5");
  typeInto(fields[1], "999999");
  const QString range = "Range: %1 ~ %2, The most recent value has been inserted.";
  EXPECT_EQ(said(), (range.arg(10).arg(top - 10) + " | " + range.arg(0).arg(top)).toStdString());
  EXPECT_EQ(curve->selectedPoint(), QPoint(10, top));
  shoot("live/curve_after_boxes.png", curve->window());
  window->action("actionLut")->trigger();
}

}  // namespace

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
