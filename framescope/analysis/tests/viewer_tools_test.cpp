// The tools on the picture viewer: the image spectrum against numpy, the
// image FFT window on the displayed frame, and the luminance meter on small
// calibration files; screenshots in screenshots/framescope/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#include "QCustomPictureWidget.h"
#include "ZunLuminanceMeterWgt.h"
#include "reference.h"

namespace {

void Save(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("VORN_BINARY_DIR") + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + "/" + name));
}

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
  explicit Displayed(ImageBuffer* f) {
    QWriteLocker hold(&frameLock);
    currentFrame = f;
  }
  ~Displayed() {
    QWriteLocker hold(&frameLock);
    currentFrame = nullptr;
  }
};

ImageBuffer frameOf(const cv::Mat& m) {
  ImageBuffer f;
  f.create(m.cols, m.rows, m.depth() == CV_16U ? 16 : 8, m.channels());
  cv::Mat(m.rows, m.cols, m.type(), f.data, f.step).setTo(0);
  m.copyTo(cv::Mat(m.rows, m.cols, m.type(), f.data, f.step));
  return f;
}

cv::Mat pictureOf(QCustomPictureWidget* w) {
  QReadLocker lock(w->imageLock());
  const ImageBuffer* i = w->image();
  if (isImageBufferEmpty(i)) return {};
  const int type = CV_MAKETYPE(i->depth == 16 ? CV_16U : CV_8U, i->channels);
  return cv::Mat(i->height, i->width, type, i->data, i->step).clone();
}

// ---------------------------------------------------------------- spectrum

struct SpectrumCase {
  int width, height, depth, bits;
};

class ImageSpectrum : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(ImageSpectrum, MatchesNumpy) {
  const SpectrumCase c = GetParam();
  cv::Mat samples(c.height, c.width, c.depth == 16 ? CV_16UC1 : CV_8UC1);
  cv::randu(samples, 0, c.depth == 16 ? 4096 : 256);
  const auto dir = reference::scratch();
  const auto raw = dir / "frame.raw", out = dir / "spectrum.f64";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data), samples.total() * samples.elemSize());
  const auto size = reference::run("spectrum " + raw.string() + " " + std::to_string(c.width) + " " +
                                   std::to_string(c.height) + " " + std::to_string(c.depth) + " " +
                                   std::to_string(c.bits) + " " + out.string());
  ASSERT_EQ(size.size(), 1u);
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size[0].c_str(), "%d %d", &w, &h), 2);
  cv::Mat expected(h, w, CV_64F);
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(expected.data), w * h * 8);

  ImageBuffer frame = frameOf(samples);
  cv::Mat spectrum;
  computeSpectrumImage(&frame, spectrum, c.bits, CV_64F);
  ASSERT_EQ(spectrum.cols, w);
  ASSERT_EQ(spectrum.rows, h);
  const double top = std::ldexp(1.0, c.bits) - 1;
  EXPECT_LE(cv::norm(spectrum, expected, cv::NORM_INF), 1e-9 * top);
  double high = 0;
  cv::minMaxLoc(spectrum, nullptr, &high);
  EXPECT_NEAR(high, top, 1e-9 * top);
  // The window's single precision: the same picture to well under a grey level.
  cv::Mat single;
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

TEST(ImageSpectrumEdge, AUniformFrameHasOnlyItsZeroFrequency) {
  ImageBuffer frame = frameOf(cv::Mat(480, 640, CV_8UC1, cv::Scalar(77)));
  cv::Mat spectrum;
  computeSpectrumImage(&frame, spectrum, 8);
  ASSERT_EQ(spectrum.size(), cv::Size(640, 480));
  EXPECT_EQ(spectrum.at<float>(240, 320), 255.0f);
  EXPECT_EQ(cv::countNonZero(spectrum), 1);
  ImageBuffer tiny = frameOf(cv::Mat(1, 1, CV_8UC1, cv::Scalar(3)));
  computeSpectrumImage(&tiny, spectrum, 8);
  EXPECT_TRUE(spectrum.empty()) << "nothing is left after the cut to even sizes";
}

// ---------------------------------------------------------------- FFT window

TEST(ImageFftWindow, ShowsTheSpectrumOfTheDisplayedFrame) {
  MolbMainWidget central;
  auto* window = new IQtImageFftWidget(&central);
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
  uint64_t before = window->spectraShown;
  central.refreshFrame();  // the view's new frame reaches the window first
  ASSERT_TRUE(WaitFor([&] { return window->spectraShown > before; }));
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  ImageBuffer greyFrame = frameOf(grey);
  cv::Mat expected;
  computeSpectrumImage(&greyFrame, expected, 8);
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
  QThread::msleep(50);
  QApplication::processEvents();
  EXPECT_EQ(window->spectraShown, before);
  QWriteLocker hold(&frameLock);
  currentFrame = &uniform;  // still alive when the guard clears it
}

// ---------------------------------------------------------------- luminance meter

constexpr int kWidth = 64, kHeight = 48;

void writeFloats(const std::filesystem::path& path, const std::vector<float>& values,
                 const std::vector<double>& tail = {}) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(values.data()), values.size() * 4);
  f.write(reinterpret_cast<const char*>(tail.data()), tail.size() * 8);
}

// A data folder with both calibrations: per-pixel coefficients 1 .. 2 and
// cell coefficients with a spectral factor of 2857 / (0.8705 x 1000).
struct MeterFolder {
  MeterFolder() : dir(reference::scratch()) {
    std::vector<float> mono(kWidth * kHeight);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 1.0f + (i % 5) * 0.25f;
    writeFloats(dir / "gvqdc", mono);
    const size_t cells = (kWidth / 2) * (kHeight / 2);
    std::vector<float> colour(cells * 3);
    for (size_t i = 0; i < cells; ++i) colour[i] = 0.5f, colour[cells + i] = 1.0f, colour[2 * cells + i] = 2.0f;
    std::vector<double> curves(size_t{kWavelengthGridCount} * 4, 0.0);
    curves[2857] = 1.0;
    curves[2 * kWavelengthGridCount + 1000] = 1.0;
    writeFloats(dir / "vqdc", colour, curves);
    std::ofstream(dir / "spectrum.txt") << "Spectrum\n380,380\n500,500\n779.98,779.98\n";
    MeterBindings& b = meterBindings();
    *b.nominalExposure = 42000;
    *b.exposureTime = 21000;  // luminance = 2 x calibrated samples (monochrome)
    *b.circle = false;
    b.cameraModel = [this] { return model; };
  }
  ~MeterFolder() { meterBindings().cameraModel = [] { return QByteArray(); }; }
  MeterSetup setup() const { return {dir.string() + "/", kWidth, kHeight}; }
  std::filesystem::path dir;
  QByteArray model = "WWZ213MCL-9M";
};

ImageBuffer rawFrame() {
  cv::Mat m(kHeight, kWidth, CV_8UC1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) m.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 3 + y * 2) % 200);
  return frameOf(m);
}

QString labelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }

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
  EXPECT_EQ(meter.luminanceScale(), 2.0);
  EXPECT_EQ(labelText(&meter, "labelSignalIntensity"), QString::number(199 * 100 / 255) + "%");
  EXPECT_TRUE(labelText(&meter, "labelFocalLength").size() > 0);
  EXPECT_TRUE(meter.findChild<QLabel*>("labelFocalLength")->isVisibleTo(&meter));
  cv::Mat picture = pictureOf(meter.picture());
  ASSERT_EQ(picture.size(), cv::Size(kWidth, kHeight));

  // A rectangle over image pixels (10, 5) .. (19, 14): the scaled average.
  QCustomPictureWidget* view = meter.picture();
  const PictureDisplayParam at = view->displayParam();
  auto display = [&](double x, double y) {
    return QPoint(static_cast<int>(at.offsetX + (x + 0.5) * at.scale),
                  static_cast<int>(at.offsetY + (y + 0.5) * at.scale));
  };
  view->overlay()->mousePress(display(10, 5));
  view->overlay()->mouseMove(display(19, 14));
  QRect roi;
  ASSERT_TRUE(view->roiRect(&roi));
  ASSERT_EQ(roi, QRect(QPoint(10, 5), QPoint(19, 14)));
  meter.SlotUpdateImageROI(view);
  double sum = 0;
  for (int y = 5; y <= 14; ++y)
    for (int x = 10; x <= 19; ++x) {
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
  ASSERT_EQ(bytes.size(), 8 + kWidth * kHeight * 4);
  float head[3];
  std::memcpy(head, bytes.constData(), sizeof head);
  EXPECT_EQ(head[0], kWidth);
  EXPECT_EQ(head[1], kHeight);
  EXPECT_EQ(head[2], 2.0f * frame.data[0] * 1.0f);

  // A cell-resolution file replaces the full-resolution calibration.
  const QString cells = QString::fromStdString((folder.dir / "cells.vqd").string());
  std::vector<float> cellMap(2 + (kWidth / 2) * (kHeight / 2), 5.0f);
  cellMap[0] = kWidth / 2, cellMap[1] = kHeight / 2;
  writeFloats(folder.dir / "cells.vqd", cellMap);
  EXPECT_FALSE(meter.openMeterFile(first + ".missing"));
  const uint64_t shownBefore = meter.picturesShown;
  ASSERT_TRUE(meter.openMeterFile(cells));
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown > shownBefore; }));
  EXPECT_EQ(meter.pointCount(), (kWidth / 2) * (kHeight / 2));
  EXPECT_FALSE(meter.fullResolution());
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
  meter.SlotPictureCircle();
  ASSERT_TRUE(meter.saveCircleCsv(csv));
  const auto rows = reference::run("csv " + csv.toStdString());
  ASSERT_EQ(rows.size(), 2u);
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
  meter.resize(900, 700);
  meter.showMeter();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
  ASSERT_TRUE(WaitFor([&] { return meter.picturesShown >= 1; }));

  QCustomPictureWidget* view = meter.picture();
  QWidget* surface = view->childAt(view->width() / 2, view->height() / 2);
  ASSERT_NE(surface, nullptr);
  const PictureDisplayParam at = view->displayParam();
  auto display = [&](double x, double y) {
    return QPoint(static_cast<int>(at.offsetX + (x + 0.5) * at.scale), static_cast<int>(at.offsetY + (y + 0.5) * at.scale));
  };
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, display(10, 5));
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
    QWriteLocker hold(&frameLock);
    currentFrame = &frame;
  }
}

TEST(LuminanceMeter, EffectiveRegionOfTheLens) {
  struct Lens {
    double focal, distance;
    int radius;
  };
  for (const Lens l : {Lens{50, 550, 1796}, Lens{550, 550, 0}, Lens{600, 550, 0}})
    EXPECT_EQ(effectiveCircleRadius(l.focal, l.distance), l.radius) << l.focal << " " << l.distance;
}

}  // namespace
