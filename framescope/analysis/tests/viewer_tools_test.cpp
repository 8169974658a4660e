// The tools on the picture viewer: the image spectrum against numpy, the
// image FFT window on the displayed frame, and the luminance meter on small
// calibration files; screenshots in screenshots/framescope/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <mutex>
#include <cstring>
#include <fstream>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <random>

#include "IQtImageFftWidget.h"
#include "ImageProcessing.h"
#include "MolbMainWidget.h"
#include "QBaseFileDialog.h"
#include "QBaseMessageBox.h"
#include "QBaseTitleBar.h"
#include "QCustomPictureWidget.h"
#include "QZunColorBar.h"
#include "ViewerGlobals.h"
#include "ZunLuminanceMeterWgt.h"
#include "reference.h"

namespace {

// The target folder hangs off the VORN_BINARY_DIR environment variable. The result of mkpath is
// not looked at, because a folder that could not be made shows up as a failed save, which is
// reported while the calling test runs on.
void Save(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("VORN_BINARY_DIR") + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + "/" + name));
}

// Polls `done` while running the event loop, so results queued for this thread are delivered while
// the test waits. The condition is evaluated once more on return, so it may run again after it was
// already true: a condition passed here must bear repeated calls. On a timeout the result is that
// last evaluation.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QApplication::processEvents();
    QThread::msleep(2);
  }
  return done();
}

// Publishes `frame` as the current frame for the test's scope.
struct Displayed {
  // Stores a bare pointer, so the frame must outlive this object. Tests declare the frame first
  // and the guard after it, and reverse destruction then clears the pointer before the frame goes.
  // The lock covers the pointer swap and is released when the constructor ends.
  explicit Displayed(ImageBuffer* f) {
    QWriteLocker hold(&frameLock);
    currentFrame = f;
  }
  // Sets null rather than restoring an earlier pointer, whatever frame was put in between. It
  // takes the write lock again, so the same thread must not still hold it here.
  ~Displayed() {
    QWriteLocker hold(&frameLock);
    currentFrame = nullptr;
  }
};

// Copies a matrix into a buffer of the program's own type. Depth is 16 for CV_16U and 8 for the
// rest, while the headers over the buffer use the matrix type, so callers must pass 8-bit or
// 16-bit unsigned samples for the two to agree.
ImageBuffer frameOf(const cv::Mat& m) {
  ImageBuffer f;
  f.create(m.cols, m.rows, m.depth() == CV_16U ? 16 : 8, m.channels());
  cv::Mat(m.rows, m.cols, m.type(), f.data, f.step).setTo(0);
  // The header has the same size and type as the source, so copyTo writes through it into the
  // buffer. With a mismatch OpenCV would allocate new memory for the temporary header and the
  // buffer would stay at zero.
  m.copyTo(cv::Mat(m.rows, m.cols, m.type(), f.data, f.step));
  return f;
}

// Takes a deep copy of the shown picture while holding the viewer's read lock, so tests can
// compare it after the lock is released and while newer pictures arrive. An empty matrix means
// there is no picture yet.
cv::Mat pictureOf(QCustomPictureWidget* w) {
  QReadLocker lock(w->imageLock());
  const ImageBuffer* i = w->image();
  if (isImageBufferEmpty(i)) return {};
  const int type = CV_MAKETYPE(i->depth == 16 ? CV_16U : CV_8U, i->channels);
  return cv::Mat(i->height, i->width, type, i->data, i->step).clone();
}

// ---------------------------------------------------------------- spectrum

struct SpectrumCase {
  // `depth` is the size of the stored sample, 8 or 16, and `bits` sets the top of the output
  // range, 2^bits - 1. The case {7, 5, 16, 12} keeps 12-bit samples in 16-bit words and expects
  // values up to 4095.
  int width, height, depth, bits;
};

class ImageSpectrum : public ::testing::TestWithParam<SpectrumCase> {};

// Writes random samples to a raw file, has the reference script compute the spectrum from it, and
// compares size, values and peak. The script prints the output width and height, which are needed
// to read its headerless result.
TEST_P(ImageSpectrum, MatchesNumpy) {
  const SpectrumCase c = GetParam();
  cv::Mat samples(c.height, c.width, c.depth == 16 ? CV_16UC1 : CV_8UC1);
  // The upper bound of randu is exclusive, so samples reach at most 4095 or 255.
  cv::randu(samples, 0, c.depth == 16 ? 4096 : 256);
  const auto dir = reference::scratch();
  const auto raw = dir / "frame.raw", out = dir / "spectrum.f64";
  // The temporary stream closes at the end of the statement, so the data is flushed before the
  // reference program opens the file. One write is enough because a freshly allocated cv::Mat has
  // no gaps between rows.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data), samples.total() * samples.elemSize());
  const auto size = reference::run("spectrum " + raw.string() + " " + std::to_string(c.width) + " " +
                                   std::to_string(c.height) + " " + std::to_string(c.depth) + " " +
                                   std::to_string(c.bits) + " " + out.string());
  ASSERT_EQ(size.size(), 1u);
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size[0].c_str(), "%d %d", &w, &h), 2);
  cv::Mat expected(h, w, CV_64F);
  // The reference result is plain doubles, 8 bytes each, row after row, matching the continuous
  // CV_64F matrix.
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(expected.data), w * h * 8);

  ImageBuffer frame = frameOf(samples);
  cv::Mat spectrum;
  computeSpectrumImage(&frame, spectrum, c.bits, CV_64F);
  ASSERT_EQ(spectrum.cols, w);
  ASSERT_EQ(spectrum.rows, h);
  // For 8 bits this is 256 - 1 = 255, for 12 bits 4095. Tolerances are multiples of it, so cases
  // of different bit counts are held to the same relative error.
  const double top = std::ldexp(1.0, c.bits) - 1;
  EXPECT_LE(cv::norm(spectrum, expected, cv::NORM_INF), 1e-9 * top);
  double high = 0;
  cv::minMaxLoc(spectrum, nullptr, &high);
  // The strongest frequency has to land on the top of the range, which pins the scaling
  // independently of the reference data.
  EXPECT_NEAR(high, top, 1e-9 * top);
  // The window's single precision: the same picture to well under a grey level.
  cv::Mat single;
  // Without a type argument the result is CV_32FC1, and it is widened afterwards because cv::norm
  // needs both matrices to have one type. The tolerance comes to 0.255 at 8 bits and 4.095 at 12
  // bits.
  computeSpectrumImage(&frame, single, c.bits);
  ASSERT_EQ(single.type(), CV_32FC1);
  single.convertTo(single, CV_64F);
  EXPECT_LE(cv::norm(single, expected, cv::NORM_INF), 1e-3 * top);
}

// Sizes that need no padding, padding (641 -> 648, 481 -> 486), an odd
// optimal size cut to even (5 -> 4), and 16-bit samples of 12 bits.
INSTANTIATE_TEST_SUITE_P(Frames, ImageSpectrum,
                         ::testing::Values(SpectrumCase{640, 480, 8, 8}, SpectrumCase{641, 481, 8, 8},
                                           SpectrumCase{5, 5, 8, 8}, SpectrumCase{7, 5, 16, 12}));

// A constant picture has energy at frequency zero alone, and the spectrum is laid out with that
// frequency in the middle: row 480 / 2 = 240, column 640 / 2 = 320. That single value is scaled to
// 255 and the rest must be exactly zero.
TEST(ImageSpectrumEdge, AUniformFrameHasOnlyItsZeroFrequency) {
  ImageBuffer frame = frameOf(cv::Mat(480, 640, CV_8UC1, cv::Scalar(77)));
  cv::Mat spectrum;
  computeSpectrumImage(&frame, spectrum, 8);
  ASSERT_EQ(spectrum.size(), cv::Size(640, 480));
  EXPECT_EQ(spectrum.at<float>(240, 320), 255.0f);
  EXPECT_EQ(cv::countNonZero(spectrum), 1);
  ImageBuffer tiny = frameOf(cv::Mat(1, 1, CV_8UC1, cv::Scalar(3)));
  // The matrix still holds the 640 x 480 result from above, so this also checks that an empty
  // outcome replaces old content.
  computeSpectrumImage(&tiny, spectrum, 8);
  EXPECT_TRUE(spectrum.empty()) << "nothing is left after the cut to even sizes";
}

// ---------------------------------------------------------------- FFT window

TEST(ImageFftWindow, ShowsTheSpectrumOfTheDisplayedFrame) {
  MolbMainWidget central;
  auto* window = new IQtImageFftWidget(&central);
  // A widget with a parent is normally drawn inside it. Adding Qt::Window makes it a top-level
  // window, while `central` stays its parent and deletes it, which is why the raw `new` needs no
  // matching delete.
  window->setWindowFlags(window->windowFlags() | Qt::Window);
  central.setFftWindow(window);
  central.setBitWindow(-1, false, 8);
  EXPECT_EQ(window->outputBits(), 8);

  ImageBuffer uniform = frameOf(cv::Mat(480, 640, CV_8UC1, cv::Scalar(77)));
  Displayed shown(&uniform);
  window->show();  // showing asks for a spectrum at once
  ASSERT_TRUE(WaitFor([&] { return window->spectraShown >= 1; }));
  cv::Mat picture = pictureOf(window->pictureWidget());
  ASSERT_EQ(picture.size(), cv::Size(640, 480));
  EXPECT_EQ(picture.at<uint8_t>(240, 320), 255);
  EXPECT_EQ(cv::countNonZero(picture), 1);

  // A colour frame: the spectrum of its grey conversion.
  cv::Mat colour(300, 400, CV_8UC3);
  cv::randu(colour, 0, 256);
  cv::circle(colour, {200, 150}, 60, cv::Scalar(250, 20, 90), -1);
  ImageBuffer colourFrame = frameOf(colour);
  {
    QWriteLocker hold(&frameLock);
    currentFrame = &colourFrame;
  }
  // The counter is read before the refresh is asked for. Read afterwards, it could already include
  // the new spectrum, and the wait below would then run into its timeout.
  uint64_t before = window->spectraShown;
  central.refreshFrame();  // the view's new frame reaches the window first
  ASSERT_TRUE(WaitFor([&] { return window->spectraShown > before; }));
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  ImageBuffer greyFrame = frameOf(grey);
  cv::Mat expected;
  computeSpectrumImage(&greyFrame, expected, 8);
  // OpenCV rounds to the nearest integer when it converts floats to 8 bits, so 17.6 becomes 18
  // here, where cutting the fraction gives 17. The comparison below allows that difference of one
  // level.
  expected.convertTo(expected, CV_8U);  // truncation, as the window writes
  cv::Mat truncated;
  cv::Mat(expected).copyTo(truncated);
  picture = pictureOf(window->pictureWidget());
  ASSERT_EQ(picture.size(), expected.size());
  EXPECT_LE(cv::norm(picture, truncated, cv::NORM_INF), 1) << "rounding against truncation";
  QApplication::processEvents();
  QThread::msleep(100);
  QApplication::processEvents();
  Save(window, "image_fft.png");

  // 16-bit samples of 12 bits: a 16-bit spectrum up to 4095.
  cv::Mat wide(120, 160, CV_16UC1);
  cv::randu(wide, 0, 4096);
  ImageBuffer wideFrame = frameOf(wide);
  {
    QWriteLocker hold(&frameLock);
    currentFrame = &wideFrame;
  }
  // The bit count reaches the FFT window through the central widget, and from 12 bits on the
  // picture is CV_16UC1 with its display set to adaptive. It is set before requestUpdate so the
  // spectrum that is waited for uses it.
  central.setBitWindow(-1, true, 12);
  EXPECT_EQ(window->outputBits(), 12);
  EXPECT_TRUE(window->pictureWidget()->pixelDisplay().adaptive);
  before = window->spectraShown;
  window->requestUpdate();
  ASSERT_TRUE(WaitFor([&] { return window->spectraShown > before; }));
  picture = pictureOf(window->pictureWidget());
  ASSERT_EQ(picture.type(), CV_16UC1);
  double high = 0;
  cv::minMaxLoc(picture, nullptr, &high);
  EXPECT_EQ(high, 4095);

  // Hidden: requests are not taken.
  window->hide();
  before = window->spectraShown;
  for (int i = 0; i < 5; ++i) central.refreshFrame();
  // A spectrum that must not appear gives no condition to wait for, so the test allows a fixed
  // time for a result to come up, delivers pending events and then compares the counter.
  QThread::msleep(50);
  QApplication::processEvents();
  EXPECT_EQ(window->spectraShown, before);
  // This lock lasts to the end of the test. As the last local declared it is destroyed first, and
  // so released before the destructor of `shown` takes the same lock. Declared earlier than
  // `shown`, it would block that destructor for good.
  QWriteLocker hold(&frameLock);
  currentFrame = &uniform;  // still alive when the guard clears it
}

// ---------------------------------------------------------------- luminance meter

constexpr int kWidth = 64, kHeight = 48;

// Writes the raw memory of the floats and, straight after them, of the doubles, with no header,
// count or padding. A reader has to know the number of floats to find where the doubles begin; an
// empty tail adds nothing.
void writeFloats(const std::filesystem::path& path, const std::vector<float>& values,
                 const std::vector<double>& tail = {}) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(values.data()), values.size() * 4);
  f.write(reinterpret_cast<const char*>(tail.data()), tail.size() * 8);
}

// A data folder with both calibrations: per-pixel coefficients 1 .. 2 and
// cell coefficients with a spectral factor of 2857 / (0.8705 x 1000).
struct MeterFolder {
  // Creates the calibration files before a meter is built on the folder and sets the shared
  // bindings. Those bindings are global and keep their values after a test, so the constructor
  // sets exposure and circle state afresh and tests undo other changes themselves.
  MeterFolder() : dir(reference::scratch()) {
    std::vector<float> mono(kWidth * kHeight);
    // The coefficients run 1, 1.25, 1.5, 1.75, 2 by flat index. A row has 64 pixels and 64 % 5 =
    // 4, so the pattern shifts from row to row, and an error in the row or column order changes
    // the expected values.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 1.0f + (i % 5) * 0.25f;
    writeFloats(dir / "gvqdc", mono);
    const size_t cells = (kWidth / 2) * (kHeight / 2);
    std::vector<float> colour(cells * 3);
    // The three coefficients are stored as whole planes, first 0.5 for all cells, then 1.0, then
    // 2.0, not interleaved per cell.
    for (size_t i = 0; i < cells; ++i) colour[i] = 0.5f, colour[cells + i] = 1.0f, colour[2 * cells + i] = 2.0f;
    std::vector<double> curves(size_t{kWavelengthGridCount} * 4, 0.0);
    // One nonzero entry per curve reduces each weighted sum to a single term, so the expected
    // factor can be written by hand: index 2857 in the numerator, index 1000, two curve lengths
    // further on, in the denominator.
    curves[2857] = 1.0;
    curves[2 * kWavelengthGridCount + 1000] = 1.0;
    writeFloats(dir / "vqdc", colour, curves);
    std::ofstream(dir / "spectrum.txt") << "Spectrum\n380,380\n500,500\n779.98,779.98\n";
    MeterBindings& b = meterBindings();
    *b.nominalExposure = 42000;
    *b.exposureTime = 21000;  // luminance = 2 x calibrated samples (monochrome)
    *b.circle = false;
    // The callback captures this object and reads `model` at the time of the call, so assigning
    // `folder.model` in a test switches the camera for a meter that already exists.
    b.cameraModel = [this] { return model; };
  }
  // Replaces the callback that points into this object, since the global bindings outlive it.
  // Tests declare the folder before the meter, so the meter is gone by the time this runs.
  ~MeterFolder() { meterBindings().cameraModel = [] { return QByteArray(); }; }
  MeterSetup setup() const { return {dir.string() + "/", kWidth, kHeight}; }
  std::filesystem::path dir;
  QByteArray model = "WWZ213MCL-9M";
};

// Samples follow (3x + 2y) % 200 and so lie in 0 .. 199. The top value does occur, for example at
// (63, 5): 189 + 10 = 199, and the signal intensity check relies on it.
ImageBuffer rawFrame() {
  cv::Mat m(kHeight, kWidth, CV_8UC1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) m.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 3 + y * 2) % 200);
  return frameOf(m);
}

// The result of the lookup is dereferenced directly, so the name must be that of an existing label
// in the widget.
QString labelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }

// Shows the meter at 900 x 700 and waits for its first picture.
bool showWithPicture(ZunLuminanceMeterWgt& meter) {
  meter.resize(900, 700);
  meter.showMeter();
  return QTest::qWaitForWindowExposed(&meter) && WaitFor([&] { return meter.picturesShown >= 1; });
}

// Follows one frame through the meter: calibration, picture, rectangle average, saved file, a file
// opened in its place, and circle averages. The steps build on each other, as the opened file
// replaces the measured map that the earlier checks use.
TEST(LuminanceMeter, MeasuresACalibratedFrame) {
  MeterFolder folder;
  ZunLuminanceMeterWgt meter(nullptr, folder.setup());
  ASSERT_NE(meter.settingsWindow(), nullptr) << "the data files are there";
  ImageBuffer frame = rawFrame();
  Displayed shown(&frame);
  *meterBindings().adaptiveImageColor = true;  // the scale spans the map
  meter.showMeter();
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown >= 1; }));
  *meterBindings().adaptiveImageColor = false;
  EXPECT_TRUE(meter.fullResolution());
  // Nominal exposure over actual exposure: 42000 / 21000 = 2.
  EXPECT_EQ(meter.luminanceScale(), 2.0);
  // The brightest sample against full scale in integer arithmetic: 19900 / 255 gives 78, so the
  // label reads 78%.
  EXPECT_EQ(labelText(&meter, "labelSignalIntensity"), QString::number(199 * 100 / 255) + "%");
  EXPECT_TRUE(labelText(&meter, "labelFocalLength").size() > 0);
  EXPECT_TRUE(meter.findChild<QLabel*>("labelFocalLength")->isVisibleTo(&meter));
  cv::Mat picture = pictureOf(meter.picture());
  ASSERT_EQ(picture.size(), cv::Size(kWidth, kHeight));

  // A rectangle over image pixels (10, 5) .. (19, 14): the scaled average.
  QCustomPictureWidget* view = meter.picture();
  const PictureDisplayParam at = view->displayParam();
  // Maps an image pixel to widget coordinates. The half pixel aims at the middle of the enlarged
  // pixel, so cutting to whole coordinates does not slip into a neighbour: with offset 50 and
  // scale 10, pixel 10 gives 155, and (155 - 50) / 10 leads back to 10.
  auto display = [&](double x, double y) {
    return QPoint(static_cast<int>(at.offsetX + (x + 0.5) * at.scale),
                  static_cast<int>(at.offsetY + (y + 0.5) * at.scale));
  };
  view->overlay()->mousePress(display(10, 5));
  view->overlay()->mouseMove(display(19, 14));
  QRect roi;
  ASSERT_TRUE(view->roiRect(&roi));
  // QRect built from two points includes both corners, so this is 10 x 10 pixels, the 100 that the
  // sum is divided by below.
  ASSERT_EQ(roi, QRect(QPoint(10, 5), QPoint(19, 14)));
  meter.SlotUpdateImageROI(view);
  double sum = 0;
  for (int y = 5; y <= 14; ++y)
    for (int x = 10; x <= 19; ++x) {
      // The flat index serves both the sample and its coefficient, which presumes rows of exactly
      // 64 bytes in the frame buffer. Pixel (10, 5) has index 330, sample 40 and coefficient 1.0,
      // and so adds 40.
      const int i = y * kWidth + x;
      sum += static_cast<float>(frame.data[i]) * (1.0f + (i % 5) * 0.25f);
    }
  const QString expected = QString::number(2.0 * sum / 100, 'f', 2);
  EXPECT_TRUE(WaitFor([&] { return labelText(&meter, "labelAverageValue") == expected; }))
      << labelText(&meter, "labelAverageValue").toStdString() << " != " << expected.toStdString();
  Save(&meter, "luminance_meter.png");

  // Meter files: saved twice alike, the scaled map after an 8-byte size.
  const QString first = QString::fromStdString((folder.dir / "a.vqd").string());
  const QString second = QString::fromStdString((folder.dir / "b.vqd").string());
  ASSERT_TRUE(meter.saveMeterFile(first));
  ASSERT_TRUE(meter.saveMeterFile(second));
  QFile a(first), b(second);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  const QByteArray bytes = a.readAll();
  EXPECT_EQ(bytes, b.readAll());
  // Two floats for width and height, then 64 x 48 floats of data: 8 + 12288 = 12296 bytes.
  ASSERT_EQ(bytes.size(), 8 + kWidth * kHeight * 4);
  float head[3];
  std::memcpy(head, bytes.constData(), sizeof head);
  EXPECT_EQ(head[0], kWidth);
  EXPECT_EQ(head[1], kHeight);
  EXPECT_EQ(head[2], 2.0f * frame.data[0] * 1.0f);

  // A cell-resolution file replaces the full-resolution calibration.
  const QString cells = QString::fromStdString((folder.dir / "cells.vqd").string());
  // The vector is filled with 5 and its first two entries are then overwritten by the size, 32 and
  // 24, which leaves 768 cell values of 5.
  std::vector<float> cellMap(2 + (kWidth / 2) * (kHeight / 2), 5.0f);
  cellMap[0] = kWidth / 2, cellMap[1] = kHeight / 2;
  writeFloats(folder.dir / "cells.vqd", cellMap);
  EXPECT_FALSE(meter.openMeterFile(first + ".missing"));
  const uint64_t shownBefore = meter.picturesShown;
  ASSERT_TRUE(meter.openMeterFile(cells));
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > shownBefore; }));
  EXPECT_EQ(meter.pointCount(), (kWidth / 2) * (kHeight / 2));
  EXPECT_FALSE(meter.fullResolution());
  // Values in a meter file already include the scale, so an opened file is shown with factor 1;
  // the exposure ratio of 2 must not be applied again.
  EXPECT_EQ(meter.luminanceScale(), 1.0);
  EXPECT_EQ(pictureOf(meter.picture()).size(), cv::Size(kWidth / 2, kHeight / 2));

  // The circle averages: nothing while the pattern is off, then nine of 5.000.
  const QString csv = QString::fromStdString((folder.dir / "circles.csv").string());
  EXPECT_FALSE(meter.saveCircleCsv(csv));
  EXPECT_FALSE(QFile::exists(csv));
  MeterBindings& bind = meterBindings();
  *bind.circle = true;
  *bind.startX = 8, *bind.startY = 8, *bind.spacingX = 6, *bind.spacingY = 6;
  *bind.offsetX = 0, *bind.offsetY = 0, *bind.radius = 3;
  // Carries the bound pattern over to the picture. Centres run from 8 to 20 in both directions and
  // the radius is 3, so the lowest circles end at row 23, the last of the 24 rows.
  meter.SlotPictureCircle();
  ASSERT_TRUE(meter.saveCircleCsv(csv));
  const auto rows = reference::run("csv " + csv.toStdString());
  ASSERT_EQ(rows.size(), 2u);
  // On a uniform map the averages are 5.000 wherever the circles lie, so these two rows check the
  // counts and the number format rather than the positions.
  EXPECT_EQ(rows[0], "9 points;5.000;5.000;5.000;5.000;5.000;5.000;5.000;5.000;5.000");
  EXPECT_EQ(rows[1], "3 valid points;5.000;5.000;5.000");
  *bind.circle = false;
}

// The meter with its task's lock at hand, to hold the task busy.
struct BusyMeter : ZunLuminanceMeterWgt {
  using ZunLuminanceMeterWgt::ZunLuminanceMeterWgt;
  std::mutex& task() { return computeMutex; }
};

// A frame that comes while the task computes is taken once the task is free;
// a double click that clears the rectangle clears its average with the next frame.
TEST(LuminanceMeter, TakesTheFrameThatCameWhileBusyAndForgetsAClearedRectangle) {
  MeterFolder folder;
  BusyMeter meter(nullptr, folder.setup());
  ImageBuffer frame = rawFrame();
  Displayed shown(&frame);
  ASSERT_TRUE(showWithPicture(meter));

  QCustomPictureWidget* view = meter.picture();
  // Mouse events have to go to the child widget in the middle of the view, as an event sent to the
  // parent is not passed down to its children.
  QWidget* surface = view->childAt(view->width() / 2, view->height() / 2);
  ASSERT_NE(surface, nullptr);
  const PictureDisplayParam at = view->displayParam();
  auto display = [&](double x, double y) {
    return QPoint(static_cast<int>(at.offsetX + (x + 0.5) * at.scale), static_cast<int>(at.offsetY + (y + 0.5) * at.scale));
  };
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, display(10, 5));
  // Built by hand so that the event carries the left button as held, which makes the move a drag.
  // The button that caused the event is NoButton, as Qt defines for moves.
  QMouseEvent drag(QEvent::MouseMove, display(19, 14), surface->mapToGlobal(display(19, 14)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &drag);
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, display(19, 14));
  QRect roi;
  ASSERT_TRUE(view->roiRect(&roi));
  ASSERT_EQ(roi, QRect(QPoint(10, 5), QPoint(19, 14)));

  // The last frame of an acquisition, all 100, arrives while the task is busy.
  const uint64_t before = meter.picturesShown;
  {
    // The mutex is held by the same thread that calls updateFromCurrentFrame, so that call must
    // return without waiting for it or the test would hang. The frame lock has its own inner scope
    // and is free again before the call, so the frame can be read.
    std::lock_guard busy(meter.task());
    {
      QWriteLocker hold(&frameLock);
      std::memset(frame.data, 100, frame.byteSize);
    }
    meter.updateFromCurrentFrame();
  }
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > before; }));
  double sum = 0;
  for (int y = 5; y <= 14; ++y)
    for (int x = 10; x <= 19; ++x) sum += 100.0f * (1.0f + ((y * kWidth + x) % 5) * 0.25f);
  const QString expected = QString::number(2.0 * sum / 100, 'f', 2);
  EXPECT_TRUE(WaitFor([&] { return labelText(&meter, "labelAverageValue") == expected; }))
      << labelText(&meter, "labelAverageValue").toStdString() << " != " << expected.toStdString();

  QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, display(14, 9));
  EXPECT_FALSE(view->roiRect(&roi));
  meter.updateFromCurrentFrame();
  EXPECT_TRUE(WaitFor([&] { return labelText(&meter, "labelAverageValue") == "0.00"; }))
      << labelText(&meter, "labelAverageValue").toStdString();
}

// Changes the camera model under a living meter and checks which calibration it picks: none for an
// unknown model, the per-pixel one for the monochrome model, the cell one for the colour model.
TEST(LuminanceMeter, FollowsTheCameraFamily) {
  MeterFolder folder;
  ZunLuminanceMeterWgt meter(nullptr, folder.setup());
  ImageBuffer frame = rawFrame();
  Displayed shown(&frame);
  folder.model = "OTHER";
  meter.showMeter();
  QThread::msleep(80);
  QApplication::processEvents();
  EXPECT_EQ(meter.picturesShown, 0u) << "an unsupported camera gives no picture";

  folder.model = "WWZ213M5CL-9M";
  meter.updateFromCurrentFrame();
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown >= 1; }));
  EXPECT_TRUE(meter.findChild<QLabel*>("labelFocalLength")->isVisibleTo(&meter));

  // A colour camera: the cell calibration, the focal-length controls hidden.
  folder.model = "WWZ213M5CL-9C";
  const uint64_t before = meter.picturesShown;
  meter.updateFromCurrentFrame();
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > before; }));
  EXPECT_FALSE(meter.fullResolution());
  EXPECT_EQ(meter.pointCount(), (kWidth / 2) * (kHeight / 2));
  EXPECT_FALSE(meter.findChild<QLabel*>("labelFocalLength")->isVisibleTo(&meter));
  // The exposure ratio of 2 multiplies the spectral factor from the folder's curves: 2 x 2857 /
  // 870.503 is about 6.564.
  EXPECT_NEAR(meter.luminanceScale(), 2.0 * 2857.0 / (0.870503224797256 * 1000.0), 1e-9);

  // A frame of another size is not taken in.
  ImageBuffer other = frameOf(cv::Mat(kHeight, kWidth + 2, CV_8UC1, cv::Scalar(9)));
  {
    QWriteLocker hold(&frameLock);
    currentFrame = &other;
  }
  const uint64_t after = meter.picturesShown;
  meter.updateFromCurrentFrame();
  QThread::msleep(80);
  QApplication::processEvents();
  EXPECT_EQ(meter.picturesShown, after);
  {
    // `other` is destroyed before the guard `shown`, so the pointer goes back to a frame that
    // lives longer. The inner scope frees the lock before the guard's destructor needs it.
    QWriteLocker hold(&frameLock);
    currentFrame = &frame;
  }
}

// Runs `act` on the modal window of type T once it is shown, while `call`
// blocks in its modal loop.
template <class T>
void whileModal(const std::function<void()>& call, const std::function<void(T*)>& act) {
  // Stays false when `call` returns without having shown a window of type T, which fails the test
  // at the end instead of passing unnoticed.
  bool acted = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The timer fires inside the modal loop that `call` is blocked in. The cast gives null when
    // there is no modal window or one of another type, and the next tick tries again.
    auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!window || !window->isVisible()) return;
    // Stopped before acting, because the action may itself run events, and another tick would then
    // enter it a second time. The action has to close the window, or `call` does not come back.
    timer.stop();
    acted = true;
    act(window);
  });
  timer.start();
  call();
  EXPECT_TRUE(acted);
}

// Goes to the folder of `path` in the kit's file chooser, types the file's
// name and presses the accepting button.
void chooseFile(QBaseFileDialog* d, const QString& title, const QString& path) {
  EXPECT_EQ(d->titleBar()->titleLabel()->text(), title);
  // The folder is set first so that the bare file name typed below is resolved in it.
  d->chooser()->setDirectory(QFileInfo(path).absolutePath());
  auto* edit = d->chooser()->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = d->chooser()->findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_TRUE(edit && buttons);
  edit->clear();
  QTest::keyClicks(edit, QFileInfo(path).fileName());
  // The standard button tells the mode: button() returns null for a button the box does not have,
  // so without Save the Open button is taken.
  QPushButton* accept = buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)
                                                                 : buttons->button(QDialogButtonBox::Open);
  ASSERT_NE(accept, nullptr);
  QTest::mouseClick(accept, Qt::LeftButton);
}

// Ctrl+A selects the present content so that the digits replace it. Without the selection, typing
// 40 into a box holding 4 would join the old and new digits.
void typeInto(QWidget* box, int value) {
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, QString::number(value));
}

// The Jet scale's entry i as blue, green, red bytes, from its table of entries.
cv::Vec3b jet(int i) {
  // Channels rise and fall in steps of 4, and entries 32, 96 and 159 are set apart because they do
  // not fit the ramps. Entry 0 is (128, 0, 0) in blue, green, red, entry 64 is (255, 128, 0) and
  // entry 255 is (0, 0, 128). The index must lie in 0 .. 255.
  int r = 0, g = 0, b = 0;
  if (i <= 31) b = 128 + 4 * i;
  else if (i == 32) b = 255;
  else if (i <= 95) g = 4 * (i - 32), b = 255;
  else if (i == 96) r = 2, g = 255, b = 254;
  else if (i <= 158) r = 6 + 4 * (i - 97), g = 255, b = 250 - 4 * (i - 97);
  else if (i == 159) r = 254, g = 255, b = 1;
  else if (i <= 223) r = 255, g = 252 - 4 * (i - 160);
  else r = 252 - 4 * (i - 224);
  return cv::Vec3b(b, g, r);
}

// The false colours of a map of `width` values per row under the range.
cv::Mat expectedColours(const std::vector<float>& map, int width, double scale, double minimum, double maximum) {
  cv::Mat out(static_cast<int>(map.size()) / width, width, CV_8UC3);
  // The range is split into 256 equal steps, so the maximum must exceed the minimum. Over 0 ..
  // 2560 a step is 10: a map value of 40 at scale 2 gives 80, entry 8, blue 160. A value equal to
  // the maximum gives 256 and is clamped to 255, and values below the minimum go to 0.
  const double step = (maximum - minimum) / 256;
  for (size_t i = 0; i < map.size(); ++i)
    out.at<cv::Vec3b>(static_cast<int>(i) / width, static_cast<int>(i) % width) =
        jet(std::clamp(static_cast<int>((map[i] * scale - minimum) / step), 0, 255));
  return out;
}

// Through the meter's own window: the colour scale chosen in its dialog by a
// double click on the bar, the circle pattern set in the settings window,
// and a meter file saved and opened with the toolbar buttons.
TEST(LuminanceMeter, ColourScaleCirclesAndMeterFilesThroughTheWindow) {
  MeterFolder folder;
  ZunLuminanceMeterWgt meter(nullptr, folder.setup());
  ImageBuffer frame = rawFrame();
  Displayed shown(&frame);
  *meterBindings().adaptiveImageColor = false;
  ASSERT_TRUE(showWithPicture(meter));
  // The luminance map: samples times the per-pixel coefficients, scale 2.
  std::vector<float> map(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i)
    map[i] = static_cast<float>(frame.data[i]) * (1.0f + (i % 5) * 0.25f);
  const double mapMaximum = *std::max_element(map.begin(), map.end());

  // A double click on the colour scale opens its dialog with the bar's range.
  QZunColorBar* bar = meter.colorBar();
  const QPoint onBar = bar->rect().center();
  auto configure = [&](const std::function<void(QZunColorBarConfigDlg*)>& act) {
    // The dialog blocks inside the double click, so the click is what whileModal runs, and `act`
    // works on the dialog from its timer.
    whileModal<QZunColorBarConfigDlg>([&] { QTest::mouseDClick(bar, Qt::LeftButton, {}, onBar); }, act);
  };
  auto clickOk = [](QZunColorBarConfigDlg* d) {
    // The button is found by its text. Returning from inside the loop ends the search at the first
    // match, so the failure below is reached when there is none.
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Ok") return QTest::mouseClick(b, Qt::LeftButton);
    ADD_FAILURE() << "no Ok button";
  };
  uint64_t before = meter.picturesShown;
  configure([&](QZunColorBarConfigDlg* d) {
    EXPECT_EQ(d->minimumEdit()->text(), "0");
    EXPECT_EQ(d->maximumEdit()->text(), "100");
    EXPECT_FALSE(d->adaptiveBox()->isChecked());
    d->maximumEdit()->clear();
    QTest::keyClicks(d->maximumEdit(), "2560");
    clickOk(d);
  });
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > before; }));
  double low = -1, high = -1;
  // The comma expression first lets the bar fill `low` and `high`, then yields the comparison. It
  // is polled separately from the picture counter, so the check does not depend on which of the
  // two is updated first.
  ASSERT_TRUE(WaitFor([&] { return bar->range(&low, &high), high == 2560; }));
  EXPECT_EQ(low, 0);
  cv::Mat picture = pictureOf(meter.picture());
  cv::Mat expected = expectedColours(map, kWidth, 2.0, 0, 2560);
  ASSERT_EQ(picture.size(), expected.size());
  // Compared without tolerance: one pixel falling into a neighbouring colour step fails the test.
  EXPECT_EQ(cv::norm(picture, expected, cv::NORM_INF), 0) << "the picture in the chosen range";

  // Adaptive: the scale spans the scaled map.
  before = meter.picturesShown;
  configure([&](QZunColorBarConfigDlg* d) {
    EXPECT_EQ(d->maximumEdit()->text(), "2560");
    QTest::mouseClick(d->adaptiveBox(), Qt::LeftButton);
    clickOk(d);
  });
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > before; }));
  EXPECT_TRUE(*meterBindings().adaptiveImageColor);
  ASSERT_TRUE(WaitFor([&] { return bar->range(&low, &high), high == 2.0 * mapMaximum; }));
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(cv::norm(pictureOf(meter.picture()), expectedColours(map, kWidth, 2.0, 0, 2.0 * mapMaximum),
                     cv::NORM_INF), 0);
  *meterBindings().adaptiveImageColor = false;

  // The settings window shows the stored pattern and sets a typed one.
  MeterBindings& bind = meterBindings();
  *bind.circle = false;
  *bind.startX = 1, *bind.startY = 2, *bind.spacingX = 3, *bind.spacingY = 4;
  *bind.offsetX = 5, *bind.offsetY = 6, *bind.radius = 7;
  QTest::mouseClick(meter.findChild<QPushButton*>("pushButtonConfig"), Qt::LeftButton);
  ZunLuminanceMeterSetWgt* settings = meter.settingsWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
  EXPECT_EQ(settings->titleBar()->titleLabel()->text(), "Luminance Meter Config");
  // The order matches the bindings set above to 1 .. 7 and the array of typed values below. As the
  // seven values differ, a box wired to the wrong binding is noticed.
  QSpinBox* const boxes[] = {settings->spinBoxStartAxisX, settings->spinBoxStartAxisY, settings->spinBoxSpacingX,
                             settings->spinBoxSpacingY,   settings->spinBoxOffsetX,    settings->spinBoxOffsetY,
                             settings->spinBoxRadius};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(boxes[k]->value(), k + 1) << k;
  // Every label shows its whole text; the boxes of each column and the check box line up.
  for (QLabel* label : settings->findChildren<QLabel*>(QRegularExpression("^label")))
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->text().toStdString();
  for (QWidget* w : std::initializer_list<QWidget*>{settings->checkBoxCircle, settings->spinBoxRadius,
                                                    settings->spinBoxSpacingX, settings->spinBoxOffsetX})
    EXPECT_EQ(w->x(), settings->spinBoxStartAxisX->x()) << w->objectName().toStdString();
  EXPECT_EQ(settings->spinBoxSpacingY->x(), settings->spinBoxStartAxisY->x());
  EXPECT_EQ(settings->spinBoxOffsetY->x(), settings->spinBoxStartAxisY->x());
  EXPECT_FALSE(settings->checkBoxCircle->isChecked());
  QTest::mouseClick(settings->checkBoxCircle, Qt::LeftButton);
  // Start (12, 10), column step (20, 1), row step (2, 15), radius 4.
  const int typed[] = {12, 10, 20, 15, 2, 1, 4};
  for (int k = 0; k < 7; ++k) typeInto(boxes[k], typed[k]);
  Save(settings, "luminance_meter_config.png");
  QTest::mouseClick(settings->pushButtonOk, Qt::LeftButton);
  EXPECT_TRUE(*bind.circle);
  EXPECT_EQ(*bind.spacingX, 20);
  EXPECT_EQ(*bind.offsetY, 1);
  auto pattern = [&] {
    std::vector<std::pair<QPoint, int>> out;
    // Points that the picture does not report are left out, so a missing circle makes the list
    // shorter and the comparison with nine entries fails.
    for (int k = 0; k < 9; ++k) {
      QPoint centre;
      int radius = 0;
      if (meter.picture()->pointPatternPoint(k, &centre, &radius)) out.emplace_back(centre, radius);
    }
    return out;
  };
  std::vector<std::pair<QPoint, int>> nine;
  // Column k % 3 and row k / 3 each move the centre in both directions. For k = 5, column 2 and
  // row 1, x = 12 + 40 + 2 = 54 and y = 10 + 2 + 15 = 27. The last centre is (56, 42), and with
  // radius 4 it still fits into 64 x 48.
  for (int k = 0; k < 9; ++k) nine.emplace_back(QPoint(12 + (k % 3) * 20 + (k / 3) * 2, 10 + (k % 3) + (k / 3) * 15), 4);
  EXPECT_EQ(pattern(), nine);
  Save(&meter, "luminance_meter_circles.png");

  // A pattern beyond the image is refused with a word; the picture keeps the old one.
  typeInto(settings->spinBoxRadius, 40);
  whileModal<QBaseMessageBox>([&] { QTest::mouseClick(settings->pushButtonOk, Qt::LeftButton); },
                              [](QBaseMessageBox* box) {
                                EXPECT_EQ(box->textLabel()->text(),
                                          "The parameter is overextended and please be reconfigured !");
                                QTest::mouseClick(box->yesButton(), Qt::LeftButton);
                              });
  EXPECT_EQ(pattern(), nine);
  settings->hide();

  // "Save Image": the map times the scale, each product stored as a float,
  // after its size. An exposure of 9000 gives the scale 42000 / 9000.
  *bind.exposureTime = 9000;
  const QString saved = QString::fromStdString((folder.dir / "window.vqd").string());
  whileModal<QBaseFileDialog>([&] { QTest::mouseClick(meter.findChild<QPushButton*>("pushButtonSave"), Qt::LeftButton); },
                              [&](QBaseFileDialog* d) {
                                EXPECT_EQ(d->chooser()->nameFilters(), QStringList{"Meter file(*.vqd)"});
                                chooseFile(d, "Save meter file", saved);
                              });
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_EQ(bytes.size(), 8 + kWidth * kHeight * 4);
  std::vector<float> values(2 + kWidth * kHeight);
  std::memcpy(values.data(), bytes.constData(), bytes.size());
  EXPECT_EQ(values[0], kWidth);
  EXPECT_EQ(values[1], kHeight);
  // The factor 42000 / 9000 = 4.666... has no exact binary form, so rounding matters: the product
  // is formed in double and narrowed to float once. Equality is exact, and multiplying in float
  // could differ in the last bit.
  for (int i = 0; i < kWidth * kHeight; ++i)
    ASSERT_EQ(values[2 + i], static_cast<float>(map[i] * (42000.0 / 9000.0))) << i;
  *bind.exposureTime = 21000;

  // "Open Image" takes a cell-resolution file and shows it at scale 1; it is
  // not offered during a grab.
  std::vector<float> cellMap(2 + (kWidth / 2) * (kHeight / 2));
  cellMap[0] = kWidth / 2, cellMap[1] = kHeight / 2;
  // Values repeat within 0 .. 2599, while the range kept from before ends at 2 x 199 x 2 = 796 at
  // most. The larger ones are therefore clamped to the last colour, which covers the upper end of
  // the scale too.
  for (size_t i = 2; i < cellMap.size(); ++i) cellMap[i] = static_cast<float>((i * 7) % 2600);
  writeFloats(folder.dir / "cells.vqd", cellMap);
  QPushButton* open = meter.findChild<QPushButton*>("pushButtonOpen");
  g_grabbing = true;
  // The button follows the global flag when this method runs, so it is called after both changes
  // of the flag.
  meter.setOpenEnabled();
  EXPECT_FALSE(open->isEnabled());
  g_grabbing = false;
  meter.setOpenEnabled();
  ASSERT_TRUE(open->isEnabled());
  before = meter.picturesShown;
  whileModal<QBaseFileDialog>([&] { QTest::mouseClick(open, Qt::LeftButton); }, [&](QBaseFileDialog* d) {
    chooseFile(d, "Open meter file", QString::fromStdString((folder.dir / "cells.vqd").string()));
  });
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > before; }));
  EXPECT_EQ(meter.luminanceScale(), 1.0);
  // Adaptive is off again: the scale keeps the range it had.
  EXPECT_EQ(cv::norm(pictureOf(meter.picture()),
                     expectedColours(std::vector<float>(cellMap.begin() + 2, cellMap.end()), kWidth / 2, 1.0, 0,
                                     2.0 * mapMaximum),
                     cv::NORM_INF),
            0);
  Save(&meter, "luminance_meter_file.png");
  *bind.circle = false;
}

// At a distance of 550 the focal length is below, equal to and above the distance. The last two
// have no effective region and must give 0 rather than a negative or undefined radius.
TEST(LuminanceMeter, EffectiveRegionOfTheLens) {
  struct Lens {
    double focal, distance;
    int radius;
  };
  for (const Lens l : {Lens{50, 550, 1796}, Lens{550, 550, 0}, Lens{600, 550, 0}})
    EXPECT_EQ(effectiveCircleRadius(l.focal, l.distance), l.radius) << l.focal << " " << l.distance;
}

}  // namespace
