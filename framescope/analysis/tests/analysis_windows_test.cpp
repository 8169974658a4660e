// The analysis windows on a test frame, shown and screenshotted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QThread>

#include "DetectedLines.h"
#include "MolbAdvancedHistogram.h"
#include "MolbMeasureLength.h"
#include "QBaseTitleBar.h"
#include <QPushButton>
#include "MolbRoiHistogram.h"
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>
#include <array>
#include <limits>
#include "ZunFftWidget.h"
#include "reference.h"
#include "MolbHistogram.h"
#include "PixelStatistics.h"
#include "ZunHistogramCurve.h"
#include "ZunLineDetectionWidget.h"
#include "ZunRangeSlider.h"
#include "MolbPlot.h"
#include "LineProfileDocks.h"
#include "ZunCurveWidget.h"
#include "QBaseMessageBox.h"
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Shows `w` at its size once it is on the screen and has had its first
// paint (where the plots take their places).
bool showExposed(QWidget& w, int width, int height) {
  w.resize(width, height);
  w.show();
  if (!QTest::qWaitForWindowExposed(&w)) return false;
  QApplication::processEvents();
  return true;
}

QString screenshotDir() {
  const QString dir = qEnvironmentVariable("VORN_BINARY_DIR") + "/screenshots/framescope_analysis";
  QDir().mkpath(dir);
  return dir;
}

template <class F>
bool waitFor(F&& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QApplication::processEvents();
    QThread::msleep(2);
  }
  return done();
}

// A colour gradient with a bright disc, 16-bit samples of 12 significant bits.
ImageBuffer testFrame(int w, int h, int channels, int bits) {
  ImageBuffer f;
  f.create(w, h, bits > 8 ? 16 : 8, channels);
  const int bytes = bits > 8 ? 2 : 1;
  const int full = bits > 8 ? (1 << bits) - 1 : 255;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < h * h / 16;
        int v = disc ? full * 9 / 10 : (c == 0 ? x * full / w : c == 1 ? y * full / h : (x + y) * full / (w + h));
        uint8_t* p = f.data + static_cast<size_t>(y) * f.step + (static_cast<size_t>(x) * channels + c) * bytes;
        p[0] = static_cast<uint8_t>(v);
        if (bytes == 2) p[1] = static_cast<uint8_t>(v >> 8);
      }
  return f;
}

struct CurrentFrame {
  explicit CurrentFrame(ImageBuffer f) : frame(std::move(f)) {
    QWriteLocker hold(&frameLock);
    currentFrame = &frame;
  }
  ~CurrentFrame() {
    QWriteLocker hold(&frameLock);
    currentFrame = nullptr;
  }
  ImageBuffer frame;
};

QString labelText(QWidget* w, const char* name) {
  auto* l = w->findChild<QLabel*>(name);
  return l ? l->text() : QString("<none>");
}

}  // namespace

struct HistogramCase {
  const char* name;
  int channels, bits;
  QStringList channelItems;
};

class HistogramWindow : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(HistogramWindow, ShowsTheWorkersStatistics) {
  const HistogramCase hc = GetParam();
  CurrentFrame current(testFrame(320, 240, hc.channels, hc.bits));
  MolbHistogram window;
  window.slot_set_pixel_depth(hc.bits);
  window.updateChannels();
  window.setLineColumn(160, 120);
  window.show();

  framescope::PixelStatistics frame, line;
  ASSERT_TRUE(framescope::frameStatistics(current.frame, 0, frame));
  ASSERT_TRUE(framescope::lineStatistics(current.frame, 120, 0, line));
  EXPECT_TRUE(waitFor([&] {
    return labelText(&window, "label_frameAverage") == QString::number(frame.average) &&
           labelText(&window, "label_lineMax") == QString::number(line.maximum);
  })) << labelText(&window, "label_frameAverage").toStdString();
  EXPECT_EQ(labelText(&window, "label_frameStandard"), QString::asprintf("%.2f", frame.standardDeviation));
  QStringList items;
  auto* combo = window.findChild<QComboBox*>("comboBox_color");
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items, hc.channelItems);
  // The average row names the frame's channels: Gray alone, or Red, Green, Blue and, with four, Clear.
  EXPECT_EQ(labelText(&window, "label_R"), hc.channels == 1 ? "Gray:" : "Red:");
  EXPECT_EQ(window.findChild<QLabel*>("label_G")->isVisible(), hc.channels != 1);
  EXPECT_EQ(window.findChild<QLabel*>("label_C")->isVisible(), hc.channels == 4);
  EXPECT_EQ(window.findChild<QLabel*>("label_valueC")->isVisible(), hc.channels == 4);
  EXPECT_EQ(window.plot()->binCount(), 256 << (hc.bits - 8));
  EXPECT_TRUE(window.plot()->binText(0).startsWith("X:0"));

  // Another channel: the statistics follow it.
  framescope::PixelStatistics last;
  const int channel = hc.channels - 1;
  ASSERT_TRUE(framescope::frameStatistics(current.frame, channel, last));
  window.slot_comboBox_color_index_Changed(channel);
  EXPECT_TRUE(waitFor([&] { return labelText(&window, "label_frameMax") == QString::number(last.maximum); }));

  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(screenshotDir() + "/histogram_" + hc.name + ".png"));
  window.close();
  EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Frames, HistogramWindow,
                         ::testing::Values(HistogramCase{"rgb8", 3, 8, {"Blue", "Green", "Red"}},
                                           HistogramCase{"mono16", 1, 16, {"Gray"}},
                                           HistogramCase{"rgbc12", 4, 12, {"Blue", "Green", "Red", "Clear"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run of one sample (a line of a one-pixel-wide frame, a line of a
// one-column region) has no sample deviation: its label shows the formatted
// not-a-number value, its minimum, maximum and average the sample itself.
TEST(StatisticsWindows, SingleSampleRunsShowNotANumber) {
  ImageBuffer f = testFrame(1, 240, 1, 8);
  for (int y = 0; y < f.height; ++y) f.data[static_cast<size_t>(y) * f.step] = static_cast<uint8_t>(y);
  CurrentFrame current(std::move(f));
  const QString nan = QString::asprintf("%.2f", std::numeric_limits<double>::quiet_NaN());

  // The line of sample `value` and a column whose last sample is `last`.
  auto expectSingleSampleLine = [&](QWidget& window, int value, int last) {
    window.show();
    EXPECT_TRUE(waitFor([&] {
      return labelText(&window, "label_lineStandard") == nan &&
             labelText(&window, "label_columnMax") == QString::number(last);
    })) << labelText(&window, "label_lineStandard").toStdString();
    for (const char* label : {"label_lineMin", "label_lineMax", "label_lineAverage"})
      EXPECT_EQ(labelText(&window, label), QString::number(value)) << label;
    EXPECT_NE(labelText(&window, "label_columnStandard"), nan);
    window.close();
  };
  MolbHistogram histogram;
  histogram.updateChannels();
  histogram.setLineColumn(0, 100);
  expectSingleSampleLine(histogram, 100, 239);

  MolbRoiHistogram roi(nullptr, {}, [](int, int, int, int, bool) { return true; });
  roi.updateChannels(QRect(QPoint(0, 10), QPoint(0, 59)), true);
  roi.setLineColumn(0, 30);
  expectSingleSampleLine(roi, 30, 59);
}

// Answers every kit message box with a click on its Yes button and keeps its
// text; a box without that button is noted and closed.
struct BoxAnswerer {
  BoxAnswerer() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      if (!box->yesButton()->isVisible()) {  // only the title bar's cross could end it
        boxes << "no button: " + box->textLabel()->text();
        return box->reject();
      }
      boxes << box->textLabel()->text() + (box->noButton()->isVisible() ? " +No" : "");
      defaults << box->yesButton()->isDefault();
      QTest::mouseClick(box->yesButton(), Qt::LeftButton);
    });
    timer.start(50);
  }
  QTimer timer;
  QStringList boxes;
  QList<bool> defaults;  // whether each box's Yes button was its default
};

TEST(LineDetectionWindow, ListsTheDecodedLines) {
  uint8_t block[kDetectedLineBlockBytes] = {};
  const int line0[6] = {100, 20, 900, 25, 35, 3072};
  for (int f = 0; f < 6; ++f) {
    block[16 + 4 + 2 * f] = static_cast<uint8_t>(line0[f]);
    block[16 + 5 + 2 * f] = static_cast<uint8_t>(line0[f] >> 8);
  }
  int count = 3;
  ZunLineDetectionWidget window(nullptr, [&] {
    QMutexLocker hold(&detectedLineMutex);
    decodeDetectedLines(block, sizeof block, count, detectedLines);
  });
  window.slotTimerTimeOut();  // hidden: nothing changes
  EXPECT_EQ(window.visibleRows(), 32);
  window.show();
  window.slotTimerTimeOut();
  QTableWidget* t = window.table();
  EXPECT_EQ(window.visibleRows(), 3);
  EXPECT_EQ((QStringList{t->item(0, 0)->text(), t->item(0, 1)->text(), t->item(0, 2)->text(), t->item(0, 3)->text()}),
            (QStringList{"100,20", "900,25", "35", "750"}));
  EXPECT_FALSE(t->isRowHidden(2));
  EXPECT_TRUE(t->isRowHidden(3));
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(screenshotDir() + "/line_detection.png"));
  count = 5;
  window.slotTimerTimeOut();
  EXPECT_FALSE(t->isRowHidden(4));
  EXPECT_TRUE(t->isRowHidden(5));
}

TEST(MeasureLengthWindow, Readouts) {
  MolbMeasureLength window;
  struct Step {
    bool scale;
    int a, b, c, d;
    QStringList texts;  // rows 0 .. 5
  } steps[] = {
      {true, 5, 1, 0, 0, {"5 mm", "(0,0)", "(0,0)", "5.00", "5.00", "1.41"}},
      {false, 10, 20, 13, 24, {"5 mm", "(10,20)", "(13,24)", "20.00", "25.00", "6.40"}},
      {true, 5, 0, 0, 0, {"5 um", "(10,20)", "(13,24)", "20.00", "25.00", "6.40"}},  // the same points, the same lengths
      {false, 7, 7, 7, 7, {"5 um", "(7,7)", "(7,7)", "5.00", "5.00", "1.41"}},
      {true, 2, 3, 0, 0, {"", "(7,7)", "(7,7)", "2.00", "2.00", "1.41"}},
  };
  for (const auto& s : steps) {
    if (s.scale)
      window.setScale(s.a, s.b);
    else
      window.updateLength(s.a, s.b, s.c, s.d);
    QStringList texts;
    for (int r = 0; r < 6; ++r) texts << window.valueText(r);
    EXPECT_EQ(texts, s.texts);
  }
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(screenshotDir() + "/measure_length.png"));
}

// Each framed window's title bar shows its title from the start.
TEST(FramedWindows, TitleBarsShowTheirTitles) {
  const std::pair<std::unique_ptr<QBaseWidget>, const char*> windows[] = {
      {std::make_unique<ZunFftWidget>(), "FFT Curve"},
      {std::make_unique<ZunLineDetectionWidget>(), "Line Detection"},
      {std::make_unique<MolbMeasureLength>(), "Measure Length"},
      {std::make_unique<MolbHistogram>(), "Analytics"},
      {std::make_unique<MolbRoiHistogram>(), "ROI Analytics"},
      {std::make_unique<MolbAdvancedHistogram>(), "Advanced Analytics"},
  };
  for (const auto& [window, title] : windows) EXPECT_EQ(window->titleBar()->titleLabel()->text().toStdString(), title);
}

TEST(FftWindow, MatchesNumpy) {
  ZunFftWidget window;
  struct Case {
    std::vector<double> samples;
  } cases[] = {
      {{0, 2, 0, 2}}, {{10, 0, 0, 0, 0}}, {{0.5, 0, 0, 0}}, {{3, 3, 3, 3}}, {{}},
  };
  std::vector<double> column(240);
  for (size_t i = 0; i < column.size(); ++i) column[i] = 128 + 100 * std::sin(i * 0.3) + 20 * std::cos(i * 1.7) + (i % 7);
  std::vector<std::vector<double>> all;
  for (auto& c : cases) all.push_back(c.samples);
  all.push_back(column);
  for (const auto& samples : all) {
    window.showColumnSpectrum(samples.data(), static_cast<int>(samples.size()), 17);
    EXPECT_EQ(window.columnText(), "Column : 17");
    if (samples.size() < 2) {
      EXPECT_TRUE(window.spectrum().y.empty());
      continue;
    }
    std::string list;
    for (double v : samples) list += (list.empty() ? "" : ",") + QString::number(v, 'g', 17).toStdString();
    const auto ref = reference::run("fft " + list);
    ASSERT_EQ(ref.size(), window.spectrum().y.size());
    for (size_t k = 0; k < ref.size(); ++k) {
      EXPECT_EQ(window.spectrum().x[k], k + 1.0);
      EXPECT_NEAR(window.spectrum().y[k], std::stod(ref[k]), 1e-9) << "bin " << k + 1;
    }
  }
  // Counts of one padded size reuse the sample buffer and the graph's vectors;
  // each call transforms its own samples (the padding is zero again).
  window.showColumnSpectrum(column.data(), 200, 3);
  const analysis::Complex* buffer = window.sampleBuffer();
  const double* keys = window.spectrum().x.data();
  const std::vector<double> of200 = window.spectrum().y;
  for (int count : {240, 200}) {
    window.showColumnSpectrum(column.data(), count, 5);
    EXPECT_EQ(window.sampleBuffer(), buffer) << count;
    EXPECT_EQ(window.spectrum().x.data(), keys) << count;
  }
  EXPECT_EQ(window.spectrum().y, of200);
  EXPECT_EQ(window.columnText(), "Column : 5");
  for (const char* name : {"labelColomn", "widgetPlot"}) EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_NE(window.findChild<QVBoxLayout*>("verticalLayout"), nullptr);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(screenshotDir() + "/fft_column.png"));
}

// A column whose transform memory cannot be had: the label names the new
// column, the graph keeps the last spectrum's points, and the next column of
// another size is shown again. The column is a zero mapping that reserves no
// memory; the address space is capped a little above what the process holds.
TEST(FftWindow, AColumnWithoutMemoryKeepsTheLastGraph) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not keep to the address-space cap";
#endif
  ZunFftWidget window;
  window.show();
  QWidget* plot = window.findChild<QWidget*>("widgetPlot");
  ASSERT_NE(plot, nullptr);
  const std::vector<double> twos = {0, 2, 0, 2};  // points (1, 0) and (2, 1)
  window.showColumnSpectrum(twos.data(), 4, 3);
  QApplication::processEvents();
  const QImage before = plot->grab().toImage();
  ASSERT_EQ(window.spectrum().y.size(), 2u);
  EXPECT_NEAR(window.spectrum().y[0], 0, 1e-12);
  EXPECT_NEAR(window.spectrum().y[1], 1, 1e-12);

  constexpr size_t kCount = size_t(1) << 27;
  struct Column {
    void* zeros = mmap(nullptr, kCount * sizeof(double), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ~Column() {
      if (zeros != MAP_FAILED) munmap(zeros, kCount * sizeof(double));
    }
  } column;
  ASSERT_NE(column.zeros, MAP_FAILED);
  {
    struct Cap {
      rlimit old{};
      bool set = false;
      Cap() {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        if (getrlimit(RLIMIT_AS, &old) != 0) return;
        rlimit capped = old;
        capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64u << 20);
        set = setrlimit(RLIMIT_AS, &capped) == 0;
      }
      ~Cap() {
        if (set) setrlimit(RLIMIT_AS, &old);
      }
    } cap;
    ASSERT_TRUE(cap.set);
    window.showColumnSpectrum(static_cast<const double*>(column.zeros), static_cast<int>(kCount), 9);
  }
  QApplication::processEvents();
  EXPECT_EQ(window.columnText(), "Column : 9");
  EXPECT_EQ(window.spectrum().fftSize, 4);
  EXPECT_TRUE(plot->grab().toImage() == before) << "the graph keeps its points";

  const std::vector<double> pulse = {10, 0, 0, 0, 0};  // n = 8: four points at 1
  window.showColumnSpectrum(pulse.data(), 5, 4);
  EXPECT_EQ(window.columnText(), "Column : 4");
  ASSERT_EQ(window.spectrum().y.size(), 4u);
  for (double y : window.spectrum().y) EXPECT_NEAR(y, 1, 1e-12);
}

TEST(RoiHistogramWindow, RegionStatisticsAndColumnModes) {
  // Even image columns hold 10, odd ones 20; outside the region 255.
  ImageBuffer f = testFrame(200, 120, 1, 8);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      f.data[static_cast<size_t>(y) * f.step + x] = (x >= 21 && x <= 120 && y >= 30 && y <= 79) ? (x % 2 ? 20 : 10) : 255;
  CurrentFrame current(std::move(f));
  std::vector<std::array<int, 5>> roiCalls;
  MolbRoiHistogram window(nullptr, {}, [&](int x, int y, int w, int h, bool whole) {
    roiCalls.push_back({x, y, w, h, whole});
    return w > 0 && h > 0;
  });
  window.setPixelScale(5, 1);
  window.setLineColumn(50, 40);  // no region yet: ignored
  EXPECT_EQ(window.findChild<QLineEdit*>("lineEdit_lineNumber")->text(), "0");
  window.updateChannels(QRect(QPoint(21, 30), QPoint(120, 79)), true);
  window.setLineColumn(50, 40);
  window.show();
  EXPECT_TRUE(waitFor([&] { return labelText(&window, "label_frameMaxMinDivide") == "2.000"; }))
      << labelText(&window, "label_frameMaxMinDivide").toStdString();
  EXPECT_EQ(labelText(&window, "label_frameMin"), "10");
  EXPECT_EQ(labelText(&window, "label_frameMax"), "20");
  EXPECT_EQ(labelText(&window, "label_frameMaxMin"), "10");
  EXPECT_EQ(labelText(&window, "label_lineAverage"), "15");
  EXPECT_EQ(labelText(&window, "labelAreaPixel"), "5000");
  EXPECT_EQ(labelText(&window, "labelAreaActual"), QString::fromUtf8("125000.00 mm\u00b2"));
  EXPECT_EQ(labelText(&window, "labelXStart"), "21");
  EXPECT_EQ(labelText(&window, "labelYStop"), "79");
  EXPECT_TRUE(window.findChild<QLabel*>("label_frameMaxMinDivide")->styleSheet().contains("#007f3f"));

  // Frame: both bars; Even: only 10; Odd: only 20.
  ASSERT_TRUE(waitFor([&] { return window.plot()->binText(10).contains("Gray:2500"); })) << window.plot()->binText(10).toStdString();
  EXPECT_TRUE(window.plot()->binText(20).contains("Gray:2500"));
  EXPECT_TRUE(window.plot()->binText(255).contains("Gray:0"));
  window.findChild<QRadioButton*>("radioButton_even")->click();
  EXPECT_TRUE(window.plot()->binText(10).contains("Gray:2500"));
  EXPECT_TRUE(window.plot()->binText(20).contains("Gray:0"));
  window.findChild<QRadioButton*>("radioButton_odd")->click();
  EXPECT_TRUE(window.plot()->binText(10).contains("Gray:0"));
  EXPECT_TRUE(window.plot()->binText(20).contains("Gray:2500"));
  window.findChild<QRadioButton*>("radioButton_frame")->click();

  // A one-column region still counts its pixels.
  window.showRoiArea(5, 5, 5, 14);
  EXPECT_EQ(labelText(&window, "labelAreaPixel"), "10");
  window.showRoiArea(21, 30, 120, 79);

  // A line outside the region, and "Set" with a start past its stop: each
  // is said in a box with its Yes button, which ends it.
  BoxAnswerer answer;
  QStringList& boxes = answer.boxes;
  auto* line = window.findChild<QLineEdit*>("lineEdit_lineNumber");
  line->setText("500");
  line->setFocus();
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(line->text(), "79");
  const QList<QSpinBox*> spins = window.findChildren<QSpinBox*>();
  ASSERT_GE(spins.size(), 4);
  spins[0]->setValue(90);
  spins[2]->setValue(10);
  for (QPushButton* b : window.findChildren<QPushButton*>())
    if (b->text() == "Set") QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(boxes, (QStringList{"Set value is out of roi range!", "Please check if the Settings are correct !"}));
  EXPECT_EQ(answer.defaults, (QList<bool>{true, false})) << "the box of \"Set\" has no default button";

  window.slot_button_clicked_allWhole();
  ASSERT_EQ(roiCalls.size(), 1u);
  EXPECT_EQ(roiCalls[0], (std::array<int, 5>{0, 0, 0, 0, 1}));
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(screenshotDir() + "/roi_histogram.png"));
  window.close();
}

// The statistics windows' captions under the form's object names, as the
// three windows' layouts name them.
TEST(StatisticsWindows, CaptionsCarryTheFormsObjectNames) {
  MolbHistogram histogram;
  MolbRoiHistogram roi;
  MolbAdvancedHistogram advanced;
  struct Caption {
    const char* name;
    const char* text;
    bool histogram, roi, advanced;
  };
  const Caption kCaptions[] = {
      {"label", "Color:", true, true, true},
      {"label_2", "Line:", true, true, true},
      {"label_3", "Column:", true, true, true},
      {"label_45", "Line", true, true, true},
      {"label_46", "Column", true, true, true},
      {"label_44", "Frame", true, true, true},
      {"label_53", "Column Mean", false, false, true},
      {"label_58", "Column RMS", false, false, true},
      {"label_7", "Minimum Value:", true, true, true},
      {"label_8", "Maximum Value:", true, true, true},
      {"label_9", "Max-Min:", true, true, true},
      {"labelDivide", "Max / Min:", false, true, false},
      {"label_10", "Average Value:", true, true, true},
      {"label_11", "Standard Deviation:", true, true, true},
      {"label_4", "Value:", false, false, true},
      {"label_4", "Choose statistics:", false, true, false},
  };
  for (const Caption& c : kCaptions) {
    const std::pair<QWidget*, bool> windows[] = {{&histogram, c.histogram}, {&roi, c.roi}, {&advanced, c.advanced}};
    for (const auto& [w, has] : windows) {
      if (!has) continue;
      EXPECT_EQ(labelText(w, c.name), c.text) << w->metaObject()->className() << " " << c.name;
    }
  }
}

TEST(AdvancedHistogramWindow, ColumnValuesCaptureAndSpectrum) {
  // Column x holds x in every row of channel 0; one pixel of 200 at (37, 21).
  ImageBuffer f = testFrame(64, 48, 3, 8);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) f.data[static_cast<size_t>(y) * f.step + x * 3] = static_cast<uint8_t>(x);
  f.data[21 * static_cast<size_t>(f.step) + 37 * 3] = 200;
  CurrentFrame current(std::move(f));
  int stops = 0, refreshes = 0;
  std::vector<std::pair<int, int>> gotos;
  MolbAdvancedHistogram window(nullptr, {[&] { ++stops; }, [&] { ++refreshes; },
                                         [&](int x, int y) { gotos.emplace_back(x, y); }});
  window.updateChannels();
  window.setLineColumn(5, 3);
  window.show();
  EXPECT_TRUE(waitFor([&] { return labelText(&window, "label_columnMaxEach") == "63.0"; }))
      << labelText(&window, "label_columnMaxEach").toStdString();
  EXPECT_EQ(labelText(&window, "label_columnMinEach"), "0.0");
  EXPECT_EQ(labelText(&window, "label_frameMax"), "200");
  EXPECT_EQ(labelText(&window, "label_columnMaxRMS"), QString::asprintf("%.2f", (200 - 37) / std::sqrt(48.0)));

  window.findChild<QSpinBox*>("spinBox_value")->setValue(200);
  window.findChild<QPushButton*>("pushButton_start")->click();
  window.updateChannels();
  ASSERT_TRUE(waitFor([&] { return !gotos.empty(); }));
  EXPECT_EQ(gotos[0], std::make_pair(37, 21));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(refreshes, 1);

  window.findChild<QPushButton*>("pushButtonFFT")->click();
  EXPECT_TRUE(window.fftWidget()->isVisible());
  EXPECT_EQ(window.fftWidget()->columnText(), "Column : 5");
  EXPECT_EQ(window.fftWidget()->spectrum().fftSize, 64);
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save(screenshotDir() + "/advanced_histogram.png"));
  window.close();
}

TEST(RangeSlider, ValuesSignalsAndDragging) {
  struct Case {
    int a, b;
    bool inverted;
    int lower, upper, emitted;
  } cases[] = {
      {20, 60, false, 20, 60, 1},
      {-10, 200, false, 0, 100, 3},   // both ends corrected, then the final signal
      {50, 20, false, 50, 20, 1},     // inside the range: kept as given
      {10, 20, true, 10, 20, 1},      // stored negated, read back as given
  };
  for (const auto& c : cases) {
    ZunRangeSlider slider;
    slider.setInverted(c.inverted);
    slider.setRange(0, 100);
    QSignalSpy spy(&slider, &ZunRangeSlider::signal_value_change);
    slider.setValues(c.a, c.b);
    EXPECT_EQ(slider.lowerValue(), c.lower) << c.a << "," << c.b;
    EXPECT_EQ(slider.upperValue(), c.upper) << c.a << "," << c.b;
    EXPECT_EQ(spy.count(), c.emitted) << c.a << "," << c.b;
  }
  // Horizontal, 221 pixels: the track is 180 pixels for the span of 100.
  ZunRangeSlider slider;
  slider.setVertical(false);
  slider.resize(221, 25);
  slider.setRange(0, 100);
  slider.setValues(0, 40);
  slider.show();
  QApplication::processEvents();
  QSignalSpy spy(&slider, &ZunRangeSlider::signal_value_change);
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(4, 12));  // lower arrow at the minimum
  EXPECT_EQ(slider.lowerValue(), 0);
  EXPECT_EQ(spy.count(), 1);
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(216, 12));  // upper arrow
  EXPECT_EQ(slider.upperValue(), 41);
  // Drag the band far right: it stops at the maximum and keeps its width.
  const int bandMiddle = 10 + 10 + (41 * 180 / 100) / 2;
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(bandMiddle, 12));
  QMouseEvent move(QEvent::MouseMove, QPoint(400, 12), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&slider, &move);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(400, 12));
  EXPECT_EQ(slider.upperValue(), 100);
  EXPECT_EQ(slider.lowerValue(), 59);
  // The band takes presses down to its third row from the bottom (y 22 of 25);
  // a press below it grabs nothing. At 59..100 the band lies at x 126..199.
  for (const auto& [y, lower] : {std::pair{23, 59}, std::pair{22, 47}}) {
    slider.setValues(59, 100);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(160, y));
    QMouseEvent left(QEvent::MouseMove, QPoint(140, y), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &left);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(140, y));
    EXPECT_EQ(slider.lowerValue(), lower) << "pressed at y " << y;
  }
  QApplication::processEvents();
  EXPECT_TRUE(slider.grab().save(screenshotDir() + "/range_slider.png"));
}

// The histogram chart's bars over its labelled axes: a single count among a
// million still shows a bar a pixel high; channels the image lacks count for
// nothing; nothing counted reads 0 to 1.
TEST(HistogramChart, AxesAndBarsOfAtLeastOnePixel) {
  ZunHistogramCurve chart;
  ASSERT_TRUE(showExposed(chart, 600, 300));
  int low = -1, high = -1;
  chart.coordinate()->yRange(&low, &high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 1)) << "nothing counted";
  QStringList upward;
  for (int i = 4; i >= 0; --i) upward << chart.coordinate()->labelText(0, i);
  EXPECT_EQ(upward.join(' '), "0 0 0 0 1");

  chart.setChannelCount(1);
  chart.setExtraBits(8);
  std::vector<uint64_t> gray(65536, 0), red(65536, 0);
  gray[1000] = 1000000;
  gray[40000] = 1;  // one hot pixel
  red[5] = 5000000;  // a grey image has no red: not counted
  chart.setChannelData(red.data(), 65536, 0);
  chart.setChannelData(gray.data(), 65536, 4);
  chart.plotArea()->repaint();
  chart.coordinate()->yRange(&low, &high);
  EXPECT_EQ(high, 1000000);
  EXPECT_EQ(chart.coordinate()->labelText(0, 0), "1000000") << "the largest count at the top";
  EXPECT_EQ(chart.coordinate()->labelText(1, 0), "0");
  EXPECT_EQ(chart.coordinate()->labelText(1, 4), "65536");
  const QImage shot = chart.plotArea()->grab().toImage();
  const QRect plot = chart.coordinate()->plotRect();
  const double bw = static_cast<double>(plot.width()) / 65536;
  auto colourAt = [&](int bin, int y) { return shot.pixelColor(plot.left() + static_cast<int>(bin * bw), y).rgb() & 0xFFFFFF; };
  EXPECT_EQ(colourAt(40000, plot.bottom()), 0x808080u) << "the single count's bar";
  EXPECT_NE(colourAt(40000, plot.bottom() - 1), 0x808080u) << "one pixel high";
  EXPECT_EQ(colourAt(1000, plot.top() + 1), 0x808080u) << "the largest count's bar reaches the top";
  for (int x = plot.left() + 1; x < plot.right(); ++x)
    ASSERT_NE(shot.pixelColor(x, plot.bottom()).rgb() & 0xFFFFFF, 0xFF0000u) << "no red bar at " << x;
  EXPECT_TRUE(chart.grab().save(screenshotDir() + "/histogram_chart_16bit.png"));
}

// Zoom by the chart's buttons, the scroll bar, the bin under the mouse and
// the context menu's channels.
TEST(HistogramChart, ZoomScrollTooltipAndMenu) {
  ZunHistogramCurve chart;
  chart.resize(600, 300);
  chart.setExtraBits(0);
  std::vector<uint64_t> counts(256);
  for (int b = 0; b < 256; ++b) counts[b] = b + 1;
  for (int channel = 0; channel < 5; ++channel) chart.setChannelData(counts.data(), 256, channel);
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QApplication::processEvents();
  const QList<QPushButton*> buttons = chart.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  QPushButton* zoomIn = buttons[0];
  QPushButton* zoomOut = buttons[1];
  QLabel* label = chart.findChild<QLabel*>();
  const QRect plot = chart.coordinate()->plotRect();
  const int pw = plot.width();
  auto hover = [&](int x) {
    QMouseEvent move(QEvent::MouseMove, QPoint(x, plot.center().y()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart.plotArea(), &move);
    return chart.tooltipText().section('\n', 0, 0);
  };
  EXPECT_EQ(hover(plot.left()), "X:0");
  EXPECT_EQ(hover(plot.right()), "X:255");
  EXPECT_EQ(hover(plot.left() - 3), "") << "outside the plot the tooltip goes";

  QTest::mouseClick(zoomOut, Qt::LeftButton);
  EXPECT_EQ(chart.zoom(), 1);
  EXPECT_EQ(chart.offset(), 0.0);
  EXPECT_FALSE(chart.scrollBar()->isVisible());
  QTest::mouseClick(zoomIn, Qt::LeftButton);
  EXPECT_EQ(chart.zoom(), 2);
  EXPECT_EQ(label->text(), "Zoom multiples: 2");
  EXPECT_TRUE(chart.scrollBar()->isVisible());
  EXPECT_EQ(chart.scrollBar()->maximum(), pw);
  EXPECT_EQ(chart.scrollBar()->pageStep(), pw);
  chart.scrollBar()->setValue(100);
  EXPECT_EQ(chart.offset(), -100.0);
  const double bw2 = pw * 2.0 / 256;
  const QString atLeft = hover(plot.left());
  EXPECT_EQ(atLeft, QString("X:%1").arg(static_cast<int>(100 / bw2)));
  QTest::mouseClick(zoomIn, Qt::LeftButton);
  EXPECT_EQ(chart.zoom(), 4);
  EXPECT_EQ(chart.offset(), -200.0) << "the same bin stays at the left edge";
  EXPECT_EQ(chart.scrollBar()->value(), 200);
  EXPECT_EQ(hover(plot.left()), atLeft);
  for (int i = 0; i < 7; ++i) QTest::mouseClick(zoomIn, Qt::LeftButton);
  EXPECT_EQ(chart.zoom(), 256);
  EXPECT_EQ(chart.scrollBar()->maximum(), 255 * pw);
  EXPECT_EQ("X:" + chart.coordinate()->labelText(1, 0), hover(plot.left())) << "the first label is the bin at the left edge";
  EXPECT_EQ(label->text(), "Zoom multiples: 256");
  QApplication::processEvents();  // the label's new width
  EXPECT_TRUE(chart.grab().save(screenshotDir() + "/histogram_chart_zoomed.png"));
  chart.scrollBar()->setValue(chart.scrollBar()->maximum());
  EXPECT_EQ(hover(plot.right()), "X:255") << "the end of the zoomed range";

  // A grey image: the menu offers Gray only, the tooltip lists it alone.
  chart.setChannelCount(1);
  QContextMenuEvent menuAt(QContextMenuEvent::Mouse, chart.plotArea()->geometry().center(),
                           chart.mapToGlobal(chart.plotArea()->geometry().center()));
  QApplication::sendEvent(&chart, &menuAt);
  ASSERT_TRUE(chart.channelMenu()->isVisible());
  QStringList offered;
  for (QAction* a : chart.channelMenu()->actions())
    if (a->isVisible()) offered << a->text();
  EXPECT_EQ(offered, QStringList{"Gray"});
  chart.channelMenu()->hide();
  EXPECT_EQ(chart.binText(7), "X:7\nGray:8");
  // Every channel unticked: only the axes, counts 0 to 1.
  chart.setChannelCount(4);
  for (QAction* a : chart.channelMenu()->actions()) a->trigger();
  int low = -1, high = -1;
  chart.coordinate()->yRange(&low, &high);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(chart.binText(7), "X:7");
}

TEST(ProfilePlot, LinesValueLabelAndMixedBars) {
  MolbPlot plot;
  plot.resize(400, 160);
  plot.setHorizontal(true);
  plot.setYRange(0, 256);
  plot.setPixelRange(40, 360);
  plot.setLabelRange(0, 79);  // zoom 4: one image column per 4 widget pixels
  plot.setChannelMode(3);
  plot.setPlotEnabled(true);
  std::vector<ProfileSample> samples;
  for (int x = 40; x < 360; ++x) {
    const int column = (x - 40) / 4;
    samples.push_back({x, {column, 2 * column, 3 * column, 0}});  // blue, green, red, clear
  }
  plot.curve()->setSamples(samples);
  plot.show();
  QApplication::processEvents();
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(100, 80));
  QApplication::processEvents();
  EXPECT_EQ(plot.valueText(), "R:45\nG:30\nB:15");  // widget pixel 100 is image column 15
  EXPECT_TRUE(plot.grab().save(screenshotDir() + "/profile_lines.png"));
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(100, 80));

  // Bars: blue 10, green 20, red 30 of 40 on a 41-pixel-high curve.
  plot.setLineMode(false);
  plot.setYRange(0, 40);
  std::vector<ProfileSample> flat;
  for (int x = 40; x < 360; ++x) flat.push_back({x, {10, 20, 30, 0}});
  plot.curve()->setShown(MolbLineCurve::Clear, false);
  plot.curve()->setSamples(flat);
  QApplication::processEvents();
  plot.repaint();
  const QImage bars = plot.curve()->pixmap().toImage();
  ASSERT_FALSE(bars.isNull());
  const int h = bars.height() - 1, x = bars.width() / 2;
  auto at = [&](double value) { return bars.pixelColor(x, static_cast<int>(h - value * h / 40.0) + 1).rgb() & 0xFFFFFF; };
  EXPECT_EQ(at(5), 0xFFFFFFu) << "all three";
  EXPECT_EQ(at(15), 0xFFFF00u) << "red and green";
  EXPECT_EQ(at(25), 0xFF0000u) << "red alone";
  EXPECT_TRUE(plot.grab().save(screenshotDir() + "/profile_bars.png"));
  // Equal red, green and blue: white below the red outline of the tallest.
  for (ProfileSample& sample : flat) sample.values[0] = sample.values[1] = sample.values[2] = 20;
  plot.curve()->setSamples(flat);
  plot.repaint();
  const QImage equal = plot.curve()->pixmap().toImage();
  const int top = static_cast<int>(h - 20 * h / 40.0);
  EXPECT_EQ(equal.pixelColor(x, top).rgb() & 0xFFFFFF, 0xFF0000u) << "the tallest bar's outline";
  EXPECT_EQ(equal.pixelColor(x, top + 3).rgb() & 0xFFFFFF, 0xFFFFFFu) << "all three below";
}

// A plot of positions at widget pixels 40 .. 359 and values 0 .. 256, enabled.
void setUpPlot(MolbPlot& plot, bool horizontal, int labelMaximum, int channelMode) {
  plot.setHorizontal(horizontal);
  (plot.*(horizontal ? &MolbPlot::setYRange : &MolbPlot::setXRange))(0, 256);
  plot.setPixelRange(40, 360);
  plot.setLabelRange(0, labelMaximum);
  plot.setChannelMode(channelMode);
  plot.setPlotEnabled(true);
}

// The plot's value label: its tool-tip window, or null while it is hidden.
QLabel* shownValueLabel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* l = qobject_cast<QLabel*>(w); l && l->styleSheet() == "background:transparent;color:black;")
      return l->isVisible() ? l : nullptr;
  return nullptr;
}

// Pixels of the plot, as shown, that are the cross line's red.
int redPixels(MolbPlot& plot, QRect where) {
  const QImage shot = plot.grab().toImage();
  int n = 0;
  for (int y = where.top(); y <= where.bottom(); ++y)
    for (int x = where.left(); x <= where.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  return n;
}

void dragTo(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QApplication::processEvents();
}

// The held left button: a cross line at the pressed column, inside the curve
// rectangle and in line mode only, that follows a drag and goes with the
// release; the label names the sample under it and keeps its text where no
// sample lies. A vertical plot's cross line is a row.
TEST(ProfilePlot, AHeldButtonDrawsTheCrossLineAndNamesTheSample) {
  MolbPlot plot;
  setUpPlot(plot, true, 159, 3);
  // A sample at every other widget pixel; red hidden, so that red is the cross line's alone.
  std::vector<ProfileSample> samples;
  for (int x = 40; x < 360; x += 2) samples.push_back({x, {(x - 40) / 2, x - 40, 0, 0}});
  plot.curve()->setSamples(samples);
  plot.curve()->setShown(MolbLineCurve::Red, false);
  ASSERT_TRUE(showExposed(plot, 400, 160));
  const int fh = QFontMetrics(plot.font()).height();
  // The curve rectangle: the plot rectangle one pixel wider and higher.
  const int top = fh / 2 + 4, bottom = 160 - 5 - fh + 1;
  const auto column = [&](int x) { return QRect(x, top, 1, bottom - top + 1); };
  const int full = bottom - top + 1;
  ASSERT_EQ(redPixels(plot, plot.rect()), 0);

  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(100, 60));
  EXPECT_EQ(redPixels(plot, column(100)), full);
  EXPECT_EQ(redPixels(plot, plot.rect()), full) << "one line, nothing outside the curve rectangle";
  QLabel* label = shownValueLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "G:60\nB:30");
  EXPECT_EQ(label->geometry().topLeft(), plot.mapToGlobal(QPoint(100, 60)) + QPoint(5, 5));
  EXPECT_TRUE(plot.grab().save(screenshotDir() + "/profile_cross_line.png"));

  dragTo(&plot, QPoint(140, 70));
  EXPECT_EQ(redPixels(plot, column(140)), full);
  EXPECT_EQ(redPixels(plot, column(100)), 0);
  ASSERT_NE(label = shownValueLabel(), nullptr);
  EXPECT_EQ(label->text(), "G:100\nB:50");
  const QRect placed = label->geometry();
  // Pixel 141 lies between two samples: the label stays as it was.
  dragTo(&plot, QPoint(141, 90));
  EXPECT_EQ(redPixels(plot, column(141)), full);
  ASSERT_NE(label = shownValueLabel(), nullptr);
  EXPECT_EQ(label->text(), "G:100\nB:50");
  EXPECT_EQ(label->geometry(), placed);

  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(141, 90));
  EXPECT_EQ(redPixels(plot, plot.rect()), 0);
  EXPECT_EQ(shownValueLabel(), nullptr);

  // Below the curve rectangle, inside the widget: no cross line.
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(100, 160 - 3));
  EXPECT_EQ(redPixels(plot, plot.rect()), 0);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(100, 160 - 3));
  QApplication::processEvents();
  // Bars: neither cross line nor label.
  plot.setLineMode(false);
  QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(100, 60));
  EXPECT_EQ(redPixels(plot, plot.rect()), 0);
  EXPECT_EQ(shownValueLabel(), nullptr);
  QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(100, 60));

  MolbPlot vertical;
  setUpPlot(vertical, false, 159, 1);
  vertical.curve()->setSamples(samples);
  vertical.curve()->setShown(MolbLineCurve::Red, false);
  ASSERT_TRUE(showExposed(vertical, 160, 400));
  const QFontMetrics fm(vertical.font());
  const int left = fm.horizontalAdvance("256") / 2 + 4, right = 160 - fm.horizontalAdvance("159") - 5 + 1;
  QTest::mousePress(&vertical, Qt::LeftButton, {}, QPoint(60, 100));
  EXPECT_EQ(redPixels(vertical, QRect(left, 100, right - left + 1, 1)), right - left + 1);
  EXPECT_EQ(redPixels(vertical, vertical.rect()), right - left + 1);
  QTest::mouseRelease(&vertical, Qt::LeftButton, {}, QPoint(60, 100));
}

// Line mode draws one line per shown channel in the order red, green, blue,
// clear (so the last shown one is on top where they meet): at the value's
// row of a horizontal plot, at its column of a vertical one.
TEST(ProfilePlot, LinesPerChannelInOrderAtTheirValues) {
  struct Case {
    bool horizontal;
    std::array<bool, 4> shown;  // blue, green, red, clear
    QRgb colour;
  } cases[] = {{true, {true, true, true, true}, 0x000000}, {true, {true, true, true, false}, 0x0000FF},
               {true, {false, true, true, false}, 0x00FF00}, {true, {false, false, true, false}, 0xFF0000},
               {false, {true, true, true, true}, 0x000000}, {false, {true, true, false, false}, 0x0000FF},
               {false, {false, false, true, false}, 0xFF0000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.shown[0] << c.shown[1] << c.shown[2] << c.shown[3]);
    MolbPlot plot;
    setUpPlot(plot, c.horizontal, 319, 4);
    std::vector<ProfileSample> flat;
    for (int p = 40; p < 360; ++p) flat.push_back({p, {64, 64, 64, 64}});
    plot.curve()->setSamples(flat);
    for (int k = 0; k < 4; ++k) plot.curve()->setShown(static_cast<MolbLineCurve::Channel>(k), c.shown[k]);
    ASSERT_TRUE(showExposed(plot, c.horizontal ? 400 : 160, c.horizontal ? 160 : 400));
    plot.repaint();
    const QImage curve = plot.curve()->pixmap().toImage();
    ASSERT_FALSE(curve.isNull());
    const int w = curve.width() - 1, h = curve.height() - 1;
    // The value 64 of 256, from the value axis' origin.
    const double at = c.horizontal ? h - 64.0 * h / 256 : 64.0 * w / 256;
    std::vector<QRgb> across;  // the inked pixels across the line, at the curve's middle
    for (int k = static_cast<int>(at) - 2; k <= static_cast<int>(at) + 2; ++k) {
      const QRgb px = c.horizontal ? curve.pixel(w / 2, k) : curve.pixel(k, h / 2);
      if (qAlpha(px)) across.push_back(px & 0xFFFFFF);
    }
    EXPECT_EQ(across, std::vector<QRgb>{c.colour});
  }
}

// A vertical plot as narrow as its dock may get (120): every one of the grid
// count + 1 value labels above it is drawn in its own box.
TEST(ProfilePlot, NarrowVerticalPlotDrawsEveryValueLabel) {
  MolbPlot plot;
  plot.resize(120, 300);
  plot.setHorizontal(false);
  plot.setXRange(0, 256);
  plot.setPixelRange(30, 290);
  plot.setLabelRange(0, 511);
  plot.setChannelMode(1);
  plot.setPlotEnabled(true);
  plot.show();
  QApplication::processEvents();
  const QImage shot = plot.grab().toImage();
  const QFontMetrics fm(plot.font());
  const int wV = fm.horizontalAdvance("256"), wL = fm.horizontalAdvance("511");
  const int left = wV / 2 + 4, right = 120 - wL - 5;
  // Label i is centred on left + i * (right - left + 1) / 4, in the row the
  // font's height above the plot's top (30).
  for (int i = 0; i <= 4; ++i) {
    const int centre = left + i * (right - left + 1) / 4;
    bool inked = false;
    for (int y = std::max(0, 30 - fm.height()); y < 30; ++y)
      for (int x = centre - wV / 6; x <= centre + wV / 6; ++x) inked = inked || qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(inked) << "label " << i << " at " << centre;
  }
  EXPECT_TRUE(plot.grab().save(screenshotDir() + "/profile_vertical_narrow.png"));
}

TEST(CurveEditor, SplineModeAndMouseEditing) {
  ZunCurveWidget editor;
  ASSERT_TRUE(showExposed(editor, 420, 360));
  editor.setCurveType(1, 4096, 2.0);
  EXPECT_EQ(editor.points()[2048].y(), 1024);
  editor.findChild<QCheckBox*>()->click();  // "B_Spline"
  ASSERT_EQ(editor.controlPoints(), (std::vector<QPoint>{{0, 0}, {4095, 4095}}));
  EXPECT_EQ(editor.points()[2047].y(), 2047 * 4095 / 4094);
  EXPECT_EQ(editor.points()[4094].y(), 4095);
  editor.repaint();
  // The layout the mode switch asked for settles before pixels are mapped.
  QApplication::processEvents();

  // A press on the line inserts a point; dragging it up bends the curve through it.
  ZunCurveCoordinate* c = editor.coordinate();
  const QPoint on = c->valueToPixel(2048, 2047);
  QTest::mousePress(&editor, Qt::LeftButton, {}, on);
  ASSERT_EQ(editor.controlPoints().size(), 3u);
  const QPoint up = on - QPoint(0, 60);
  QMouseEvent move(QEvent::MouseMove, up, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&editor, &move);
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, up);
  const QPoint middle = editor.controlPoints()[1];
  EXPECT_GT(middle.y(), 2500);
  EXPECT_NEAR(editor.points()[middle.x()].y(), middle.y(), 1);
  // Dragged out of the editor the point is taken out: the next point is then
  // the one at its index; dragged back it is in again.
  const QPoint at = c->valueToPixel(middle.x(), middle.y());
  QTest::mousePress(&editor, Qt::LeftButton, {}, at);
  EXPECT_EQ(editor.nextPoint(), QPoint(4095, 4095));
  QMouseEvent away(QEvent::MouseMove, QPoint(-80, -80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&editor, &away);
  EXPECT_EQ(editor.selectedPoint(), QPoint(-1, -1));
  EXPECT_EQ(editor.nextPoint(), QPoint(4095, 4095));
  QMouseEvent back(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&editor, &back);
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, at);
  ASSERT_EQ(editor.controlPoints().size(), 3u);
  // The end points stay when deleted; the middle one goes.
  QTest::mousePress(&editor, Qt::LeftButton, {}, c->valueToPixel(middle.x(), middle.y()));
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, c->valueToPixel(middle.x(), middle.y()));
  QTest::keyClick(&editor, Qt::Key_Delete);
  EXPECT_EQ(editor.controlPoints().size(), 2u);
  QTest::mousePress(&editor, Qt::LeftButton, {}, on);  // insert again for the picture
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, on - QPoint(0, 60));
  QApplication::processEvents();
  EXPECT_TRUE(editor.grab().save(screenshotDir() + "/curve_editor.png"));
}

// Typed values: Return in either field takes both; a middle point keeps ten
// inputs from its neighbours and the output stays within the curve; each
// correction is announced in a box whose Yes button ends it.
TEST(CurveEditor, TypedValuesTakeBothFieldsWithinTheirRanges) {
  ZunCurveWidget editor;
  ASSERT_TRUE(showExposed(editor, 420, 360));
  editor.findChild<QCheckBox*>()->click();  // "B_Spline": (0, 0) and (4095, 4095)
  QApplication::processEvents();
  ZunCurveCoordinate* c = editor.coordinate();
  const QPoint on = c->valueToPixel(2048, 2047);
  QTest::mousePress(&editor, Qt::LeftButton, {}, on);
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, on);
  ASSERT_EQ(editor.controlPoints().size(), 3u);
  ASSERT_NE(editor.selectedPoint(), QPoint(-1, -1));
  EXPECT_EQ(editor.nextPoint(), QPoint(4095, 4095)) << "the last point follows the middle one";
  const QList<QLineEdit*> fields = editor.findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  QLineEdit* input = fields[0];
  QLineEdit* output = fields[1];
  BoxAnswerer answer;
  QStringList& boxes = answer.boxes;
  struct Case {
    QLineEdit* field;
    const char *x, *y;
    QPoint point;
    const char* box;
  } const cases[] = {
      {input, "1000", "700", {1000, 700}, nullptr},
      {input, "4090", "800", {4085, 800}, "Range: 10 ~ 4085, The most recent value has been inserted."},
      {input, "3", "900", {10, 900}, "Range: 10 ~ 4085, The most recent value has been inserted."},
      {output, "1500", "1200", {1500, 1200}, nullptr},
      {output, "1600", "5000", {1600, 4095}, "Range: 0 ~ 4095, The most recent value has been inserted."},
      {output, "1700", "-5", {1700, 0}, "Range: 0 ~ 4095, The most recent value has been inserted."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.field == input ? "input " : "output ") + k.x + ", " + k.y);
    boxes.clear();
    input->setText(k.x);
    output->setText(k.y);
    k.field->setFocus();
    QTest::keyClick(k.field, Qt::Key_Return);
    EXPECT_EQ(editor.selectedPoint(), k.point);
    EXPECT_EQ(boxes, k.box ? QStringList{k.box} : QStringList{});
    EXPECT_EQ(input->text().toInt(), k.point.x());
    EXPECT_EQ(output->text().toInt(), k.point.y());
  }
  EXPECT_EQ(editor.points()[1700].y(), 0) << "the curve passes through the typed point";
}

// The fields: hidden outside spline mode; without a selected point they show
// the values under the cursor inside the plot and are hidden elsewhere; a
// selected point shows its own, and a press that selects nothing shows the
// cursor's values again, not the point's.
TEST(CurveEditor, FieldsFollowTheSelectionOrTheCursor) {
  ZunCurveWidget editor;
  ASSERT_TRUE(showExposed(editor, 420, 360));
  const QList<QLineEdit*> fields = editor.findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  QLineEdit* input = fields[0];
  QLineEdit* output = fields[1];
  auto hover = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &move);
  };
  auto shown = [&] { return QPoint(input->text().toInt(), output->text().toInt()); };
  ZunCurveCoordinate* c = editor.coordinate();
  const QPoint inside = c->valueToPixel(1024, 3000);
  hover(inside);
  EXPECT_FALSE(input->isVisible()) << "identity mode has no fields";

  editor.findChild<QCheckBox*>()->click();  // "B_Spline"
  QApplication::processEvents();
  hover(inside);
  ASSERT_TRUE(input->isVisible() && output->isVisible());
  // Within two pixels' worth of values of the point the cursor was put on.
  const QRect plot = c->plotRect();
  EXPECT_NEAR(shown().x(), 1024, 2 * 4096 / plot.width() + 1);
  EXPECT_NEAR(shown().y(), 3000, 2 * 4096 / plot.height() + 1);
  EXPECT_EQ(shown(), c->pixelToValue(inside.x(), inside.y()));
  hover(QPoint(20, 5));  // over the axis labels, outside the plot
  EXPECT_FALSE(input->isVisible());
  EXPECT_FALSE(output->isVisible());

  const QPoint on = c->valueToPixel(2048, 2047);
  QTest::mousePress(&editor, Qt::LeftButton, {}, on);
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, on);
  ASSERT_NE(editor.selectedPoint(), QPoint(-1, -1));
  hover(QPoint(20, 5));
  EXPECT_TRUE(input->isVisible()) << "a selected point keeps its fields";
  EXPECT_EQ(shown(), editor.selectedPoint());

  QTest::mousePress(&editor, Qt::LeftButton, {}, inside);  // far from the line: selects nothing
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, inside);
  ASSERT_EQ(editor.selectedPoint(), QPoint(-1, -1));
  EXPECT_EQ(editor.nextPoint(), QPoint(-1, -1));
  EXPECT_TRUE(input->isVisible());
  EXPECT_EQ(shown(), c->pixelToValue(inside.x(), inside.y()));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&editor, &leave);
  EXPECT_FALSE(input->isVisible()) << "the cursor left the editor";
}

namespace {
// The view at zoom 4, scrolled to the image's top-left corner.
struct ZoomedView : ProfileViewSource {
  QPoint marker{10, 20};
  QPoint markerImagePosition() const override { return marker; }
  QPoint markerViewPosition() const override { return marker * 4; }
  void visibleImage(QPoint* first, QPoint* second) const override {
    *first = {0, 0};
    *second = {320, 240};
  }
  QPoint imagePositionOf(QPoint v) const override { return {std::min(v.x() / 4, 79), std::min(v.y() / 4, 59)}; }
  bool showAxes() const override { return true; }
  bool barMode() const override { return false; }
};
}  // namespace

TEST(LineProfileDocks, OneSamplePerViewPixelAtZoom4) {
  ImageBuffer gray = testFrame(80, 60, 1, 8);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) gray.data[static_cast<size_t>(y) * gray.step + x] = static_cast<uint8_t>(2 * x + y);
  CurrentFrame current(std::move(gray));
  ZoomedView view;
  QWareFromXWidget horizontal(nullptr, &view);
  horizontal.resize(360, 160);
  horizontal.show();
  horizontal.slot_update_Line_Profile();
  const auto& samples = horizontal.profileSamples();
  ASSERT_EQ(samples.size(), 320u);
  for (int i = 0; i < 320; ++i) {
    ASSERT_EQ(samples[i].position, i);
    ASSERT_EQ(samples[i].values[MolbLineCurve::Red], 2 * (i / 4) + 20) << i;
  }
  EXPECT_FALSE(horizontal.plot()->curve()->isShown(MolbLineCurve::Green));
  QApplication::processEvents();
  EXPECT_TRUE(horizontal.grab().save(screenshotDir() + "/profile_horizontal.png"));

  // The vertical dock of a 16-bit frame stores its values mirrored.
  ImageBuffer wide = testFrame(80, 60, 3, 16);
  for (size_t i = 0; i < wide.byteSize; i += 2) wide.data[i] = 1000 & 255, wide.data[i + 1] = 1000 >> 8;
  {
    QWriteLocker hold(&frameLock);
    current.frame = std::move(wide);
  }
  QWareFromYWidget vertical(nullptr, &view);
  vertical.slot_set_pixel_depth(16);
  vertical.resize(200, 300);
  vertical.show();
  vertical.slot_update_Line_Profile();
  ASSERT_EQ(vertical.profileSamples().size(), 240u);
  EXPECT_EQ(vertical.profileSamples()[17].values[MolbLineCurve::Red], 65536 - 1000);
  view.marker = {-1, 5};
  vertical.slot_update_Line_Profile();  // the marker's column outside the image: the plot is disabled
  QApplication::processEvents();
}

TEST(HistogramWindowLifetime, ClosingOrDestroyingDuringAFullUpdate) {
  CurrentFrame current(testFrame(2048, 1024, 4, 16));
  for (int round = 0; round < 2; ++round) {
    auto window = std::make_unique<MolbHistogram>();
    window->slot_set_pixel_depth(16);
    window->show();
    window->updateChannels();
    QThread::msleep(2);  // the worker is inside the full update
    if (round == 0) {
      window->close();
      EXPECT_FALSE(window->isVisible());
    }
    window.reset();  // round 1: destroyed while it runs, with results queued
  }
  QApplication::processEvents();
}

// A window closed right after it was shown: the close's stop may come before
// the new worker thread runs, and must still end it.
TEST(HistogramWindowLifetime, ClosingRightAfterShowingEndsTheWorker) {
  CurrentFrame current(testFrame(64, 32, 1, 8));
  MolbHistogram window;
  for (int round = 0; round < 200; ++round) {
    window.show();
    window.close();  // hung when the new thread cleared the stop
  }
  EXPECT_FALSE(window.isVisible());
}

// A close while a full update runs ends the passes under way: the stop sent
// while the frame is being copied leaves the passes after it nothing to read.
TEST(HistogramWindowLifetime, ACloseEndsTheRunningPasses) {
  CurrentFrame current(testFrame(256, 128, 3, 16));
  ImageBuffer copy;
  QReadWriteLock lock;
  std::atomic<bool> entered{false}, stopSent{false};
  StatisticsSource source{[&] {
                            {
                              QWriteLocker hold(&lock);
                              cloneImageBuffer(*currentFrame, copy);
                            }
                            entered = true;
                            for (int i = 0; i < 10000 && !stopSent; ++i) QThread::msleep(1);
                          },
                          &copy, &lock};
  MolbHistogram window(nullptr, source);
  window.updateChannels();
  window.show();
  ASSERT_TRUE(waitFor([&] { return entered.load(); }));
  QTimer::singleShot(0, [&] { stopSent = true; });  // runs in the close's wait, after its stop
  window.close();
  QApplication::processEvents();
  EXPECT_TRUE(stopSent);
  for (const char* label : {"label_frameMax", "label_lineMax", "label_columnMax", "label_valueR"})
    EXPECT_EQ(labelText(&window, label), "0") << label;  // the whole pass showed 58981 (0.9 x 65535)
}

// The advanced window: a capture hit is handled before the matching frame's
// statistics are shown, and a frame of one pixel has average and deviation 0.
TEST(AdvancedHistogramWindow, HitBeforeItsStatisticsAndOnePixelFrame) {
  ImageBuffer a;
  a.create(8, 4, 8, 1);
  std::fill(a.data, a.data + a.byteSize, uint8_t{100});
  CurrentFrame current(std::move(a));
  QString shownAtHit;
  MolbAdvancedHistogram window(nullptr, {[] {}, [] {}, [&](int, int) {
                                           shownAtHit = labelText(&window, "label_frameMax");
                                         }});
  window.updateChannels();
  window.show();
  ASSERT_TRUE(waitFor([&] { return labelText(&window, "label_frameMax") == "100"; }));
  {
    QWriteLocker hold(&frameLock);
    currentFrame->data[2 * currentFrame->step + 5] = 200;
  }
  window.findChild<QRadioButton*>("radioButton_type1")->click();
  window.findChild<QSpinBox*>("spinBox_value")->setValue(150);
  QTest::mouseClick(window.findChild<QPushButton*>("pushButton_start"), Qt::LeftButton);
  window.updateChannels();
  ASSERT_TRUE(waitFor([&] { return !shownAtHit.isEmpty(); }));
  EXPECT_EQ(shownAtHit, "100");  // the matching frame's 200 came after the hit
  EXPECT_TRUE(waitFor([&] { return labelText(&window, "label_frameMax") == "200"; }));
  window.close();

  ImageBuffer one;
  one.create(1, 1, 16, 1);
  one.data[0] = 0x34, one.data[1] = 0x12;
  CurrentFrame single(std::move(one));
  window.updateChannels();
  window.show();
  ASSERT_TRUE(waitFor([&] { return labelText(&window, "label_frameMax") == "4660"; }));
  EXPECT_EQ(labelText(&window, "label_frameAverage"), "0");
  EXPECT_EQ(labelText(&window, "label_frameStandard"), "0.00");
  EXPECT_EQ(labelText(&window, "label_columnAverageEach"), "4660.00");
  window.close();
}
