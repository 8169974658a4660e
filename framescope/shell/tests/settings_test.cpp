// The viewer's stored settings through their dialogs, checked where they
// act: the camera stream the library opened, the frames the acquisition
// took, the file the saver wrote (read back by tiffinfo) and the measuring
// window; then the program is restarted and the same outputs are checked
// again.
// The fixture first: it brings Aravis' headers, which Qt's "signals" keyword would break.
#include "viewer_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QRadioButton>
#include <QSpinBox>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MolbMainWidget.h"
#include "MolbMeasureLength.h"
#include "MolbRoiHistogram.h"
#include "ImageProcessing.h"
#include "QUIThread.h"
#include "kernels/BicubicBayer.h"
#include "kernels/DfpdBayer.h"

// The camera library's folder in the registry (viewer_registry.cpp).
void setLibraryDirectory(const char* dir);

namespace {

class Settings : public Viewer {
 protected:
  // Every case starts from an empty store.
  // Temporary files go to a folder of the test's own, where the cases look for them.
  static void SetUpTestSuite() {
    QFile::remove(QString(qgetenv("XDG_CONFIG_HOME")) + "/VornC/Param.conf");
    QDir().mkpath(QString(qgetenv("VORN_DATA_DIR")));
    const QString temporary = QString(qgetenv("VORN_RUNTIME_DIR")) + "/tmp";
    QDir(temporary).removeRecursively();
    QDir().mkpath(temporary);
    qputenv("TMPDIR", temporary.toLocal8Bit());
    Viewer::SetUpTestSuite();
  }
  // The program ends (its settings are saved) and starts again; the values in
  // memory are scrambled first, so only what was stored can come back.
  // `whileEnded` runs between the two programs.
  static void restart(const std::function<void()>& whileEnded = {}) {
    if (g_grabbing) stopGrab();
    ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 30000));
    window->close();
    delete window;
    // A new process starts with these.
    g_closingRequested = false;
    g_appClosing = false;
    bAutoBufferCount = true;
    bufferCount = 3;
    bStreamInfinite = true;
    streamTimeOut = 5000;
    ExtractFrame = false;
    ExtractFrameInterval = 0;
    TifCompression = false;
    pixelLen = 0;
    lengthUnit = 0;
    NominalExposure = 42000;
    if (whileEnded) whileEnded();
    window = new MainWindow;
    attachPipeline(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  static QString tiffCompression(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("tiffinfo"), {path});
    if (!info.waitForFinished(10000)) return QStringLiteral("tiffinfo did not end");
    for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split('\n'))
      if (line.contains(QLatin1String("Compression Scheme:"))) return line.section(':', 1).trimmed();
    return QStringLiteral("no compression line");
  }

  // What each start must show: the stream the library opened, frames taken
  // at the extraction interval, a compressed TIFF and the pixel's length.
  void expectSettingsInForce(const char* when) {
    SCOPED_TRACE(when);
    openCamera();
    QUIThread* thread = acquisitionThread();
    ASSERT_NE(thread, nullptr);
    QElapsedTimer running;
    running.start();
    startGrab();
    EXPECT_EQ(thread->streamParameter(ZUN_STREAM_BUFFER_COUNT), 7);
    EXPECT_EQ(thread->streamParameter(ZUN_STREAM_TIMEOUT_MS), 1234);
    (void)QTest::qWaitFor([&] { return running.elapsed() >= 1500 && thread->displayedCount < thread->frameCount; }, 15000);
    const uint64_t arrived = thread->frameCount, taken = thread->displayedCount;
    const qint64 elapsed = running.elapsed();
    stopGrab();
    // One frame per started interval at most (the first frame always).
    EXPECT_LE(taken, static_cast<uint64_t>(elapsed / kInterval + 1)) << arrived << " frames arrived";
    EXPECT_LT(taken, arrived);

    const QString tif = QString(qgetenv("VORN_DATA_DIR")) + "/" + when + ".tif";
    QFile::remove(tif);
    window->outputPane()->slot_item_clear();
    ASSERT_TRUE(window->acquisition()->saveCurrentImage(tif, false, -1, 0));
    ASSERT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Image saved successfully"); }, 5000))
        << outputTexts().join('\n').toStdString();
    EXPECT_NE(tiffCompression(tif), "None");
    EXPECT_FALSE(tiffCompression(tif).startsWith("no ")) << tiffCompression(tif).toStdString();

    auto* measure = window->findChild<MolbMeasureLength*>();
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(measure->valueText(0), "5 mm");
  }

  static constexpr int kInterval = 300;
};

}  // namespace

TEST_F(Settings, PreferenceAndOptionsReachTheAcquisitionAndOutliveARestart) {
  openCamera();
  acceptDialog("actionPreference", "pushButtonOk", "settings/preference.png", [](QBaseDialog* d) {
    check(d, "checkBoxBufferAuto", false);
    number(d, "spinBoxBufferCount", 7);
    check(d, "checkBoxStreamInfinite", false);
    number(d, "spinBoxStreamTimeOut", 1234);
  });
  acceptDialog("actionOptions", "pushButton_apply", "settings/options.png", [](QBaseDialog* d) {
    check(d, "checkBoxExtractFrame", true);
    number(d, "spinBoxExtractFrame", kInterval);
    check(d, "checkBoxCompression", true);
    number(d, "spinBox_pixellen", 5);
    d->findChild<QComboBox*>(QStringLiteral("comboBox_uint"))->setCurrentIndex(1);
  });
  expectSettingsInForce("accepted");
  restart();
  expectSettingsInForce("restarted");
}

// A TIFF choice made while a grab runs reaches the next saved file.
TEST_F(Settings, ACompressionChosenDuringAGrabReachesTheNextFile) {
  openCamera();
  const auto save = [](const char* name) {
    const QString tif = QString(qgetenv("VORN_DATA_DIR")) + "/" + name;
    window->outputPane()->slot_item_clear();
    EXPECT_TRUE(window->acquisition()->saveCurrentImage(tif, false, -1, 0));
    EXPECT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Image saved successfully"); }, 5000));
    return tiffCompression(tif);
  };
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "compressed" : "plain");
    startGrab();
    acceptDialog("actionOptions", "pushButton_apply", "settings/options_grabbing.png",
                 [on](QBaseDialog* d) { check(d, "checkBoxCompression", on); });
    stopGrab();
    const QString scheme = save(on ? "compressed.tif" : "plain.tif");
    if (on)
      EXPECT_TRUE(scheme != "None" && !scheme.startsWith("no ")) << scheme.toStdString();
    else
      EXPECT_EQ(scheme, "None");
  }
}

// The normal mode: the ROI window's debug figures are hidden; the start
// picture is shown without a file left behind in the temporary folder.
TEST_F(Settings, TheNormalModeStartsClean) {
  ASSERT_TRUE(QTest::qWaitFor([] {
    FrameLocker lock(FrameLocker::kRead);
    return currentFrame != nullptr && currentFrame->width > 0;
  }, 5000));
  EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"*.png"}, QDir::Files).isEmpty())
      << QDir(QDir::tempPath()).entryList(QDir::Files).join(' ').toStdString();
  window->action("actionROi_Analytics")->trigger();
  auto* roi = window->findChild<MolbRoiHistogram*>();
  ASSERT_NE(roi, nullptr);
  (void)QTest::qWaitFor([&] { return roi->isVisible(); }, 5000);
  auto* ratio = roi->findChild<QLabel*>(QStringLiteral("labelDivide"));
  ASSERT_NE(ratio, nullptr);
  EXPECT_TRUE(roi->isVisible());
  EXPECT_FALSE(ratio->isVisibleTo(roi));
  shoot("settings/roi_normal_mode.png", roi);
  window->action("actionROi_Analytics")->trigger();
}

// With the luminance meter's calibration file present, its nominal exposure
// is read from "imeter.ini" in the working folder at start and written at exit.
TEST_F(Settings, TheMetersExposureLivesInItsIniFile) {
  const QString root = QString(qgetenv("VORN_DATA_DIR")) + "/meter";
  QDir(root).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(root + "/library/bin") && QDir().mkpath(root + "/work"));
  QFile calibration(root + "/library/bin/gvqdc");
  ASSERT_TRUE(calibration.open(QIODevice::WriteOnly));
  calibration.close();
  setLibraryDirectory((root + "/library").toLocal8Bit().constData());
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(root + "/work"));
  restart([] {
    QSettings ini(QStringLiteral("imeter.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("NominalExposure"), 1234.5);
  });
  EXPECT_DOUBLE_EQ(NominalExposure, 1234.5);
  NominalExposure = 777.25;
  restart();
  QSettings written(root + "/work/imeter.ini", QSettings::IniFormat);
  EXPECT_DOUBLE_EQ(written.value(QStringLiteral("NominalExposure")).toDouble(), 777.25);
  EXPECT_DOUBLE_EQ(NominalExposure, 777.25);
  QDir::setCurrent(before);
}

// The stored choice to merge a pixel-shift camera's four frames reaches the
// acquisition when the program starts.
TEST_F(Settings, TheStoredPixelShiftMergeReachesTheAcquisition) {
  for (const bool merge : {true, false}) {
    SCOPED_TRACE(merge);
    pixelShiftEnabled = !merge;
    restart([merge] {
      QSettings(QSettings::NativeFormat, QSettings::UserScope, "VornC", "Param").setValue("PixelDisSynthesize", merge);
    });
    EXPECT_EQ(pixelShiftEnabled.load(), merge);
  }
}

// A denoise threshold stored outside the Preferences' range (a hand-edited
// store) is read as the range's nearest end: the Preferences show it, and a
// picture with small steps (where a negative threshold divides by zero) is
// shown, noise-reduced by the highest threshold.
TEST_F(Settings, AStoredDenoiseThresholdOutsideItsRangeIsReadAtItsEnd) {
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/denoise";
  QDir().mkpath(dir);
  QImage steps(64, 48, QImage::Format_Grayscale8);
  for (int y = 0; y < steps.height(); ++y)
    for (int x = 0; x < steps.width(); ++x) steps.scanLine(y)[x] = static_cast<uchar>(100 + 2 * ((x + y) % 3));
  ASSERT_TRUE(steps.save(dir + "/steps.png"));
  const struct {
    int stored, read;
  } kCases[] = {{-4, 0}, {5000, 1000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored);
    restart([&] {
      QSettings(QSettings::NativeFormat, QSettings::UserScope, "VornC", "Param").setValue("DenoiseThreshold", c.stored);
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(denoiseThreshold, c.read);
    int shown = -1;
    ASSERT_TRUE(answerModal([] { window->action("actionPreference")->trigger(); }, [&](QBaseDialog* d) {
      shown = d->findChild<QSpinBox*>("spinBoxDenoiseThreshold")->value();
      d->reject();
    }));
    EXPECT_EQ(shown, c.read);
    ASSERT_TRUE(chooseFile("actionOpen_Image", dir, "steps.png", QDialogButtonBox::Open));
    auto* view = qobject_cast<MolbMainWidget*>(window->centralView());
    ASSERT_NE(view, nullptr);
    // The picture's grey, not the background's 64, in the view's middle.
    int grey = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      const QImage shot = view->view()->grab().toImage();
      grey = qGray(shot.pixel(shot.width() / 2 + 5, shot.height() / 2 + 5));
      return grey >= 100 && grey <= 104;
    }, 30000)) << "shown " << grey;
  }
}

// Exit from the File menu: the central view's render thread has ended when
// the window has closed, before the libraries are let go.
TEST_F(Settings, ClosingTheWindowEndsTheRenderThread) {
  auto* view = qobject_cast<MolbMainWidget*>(window->centralView());
  ASSERT_NE(view, nullptr);
  MainWndCanvas* canvas = view->view()->renderThread();
  ASSERT_TRUE(canvas->isRunning());
  // A close during the start-up scan is refused with a notice.
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 30000));
  window->action("actionExit")->trigger();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(canvas->isRunning());
  restart();
}

// While one of the windows that keep their texts is open, the Language menu
// offers no switch.
TEST_F(Settings, TheLanguageStaysWhileATextWindowIsOpen) {
  for (const char* command : {"actionImage_Analytics", "actionData_Grid", "actionROi_Analytics", "actionMeasure"}) {
    SCOPED_TRACE(command);
    window->action(command)->trigger();
    (void)QTest::qWaitFor([] { emit window->menu("menuLanguage")->aboutToShow(); return !window->action("actionEnglish")->isEnabled(); }, 5000);
    emit window->menu("menuLanguage")->aboutToShow();
    EXPECT_FALSE(window->action("actionChinese")->isEnabled());
    EXPECT_FALSE(window->action("actionEnglish")->isEnabled());
    window->action(command)->trigger();
    (void)QTest::qWaitFor([] { emit window->menu("menuLanguage")->aboutToShow(); return window->action("actionEnglish")->isEnabled(); }, 5000);
    emit window->menu("menuLanguage")->aboutToShow();
    EXPECT_TRUE(window->action("actionEnglish")->isEnabled());
  }
}

namespace {

// A mosaic without smooth regions, the same in every frame: the three
// demosaicing methods cannot agree on it.
void fillBusyMosaic(ArvBuffer* buffer, void*, guint32, guint32, ArvPixelFormat) {
  // The buffer's own size is set only after the fill: one byte per pixel fits.
  size_t size = 0;
  auto* data = static_cast<uint8_t*>(const_cast<void*>(arv_buffer_get_data(buffer, &size)));
  const size_t n = static_cast<size_t>(arv_buffer_get_image_width(buffer)) * arv_buffer_get_image_height(buffer);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
}

void setPixelFormat(const char* value) {
  ZUN_FEATURE feature = nullptr;
  ASSERT_EQ(ZunDevAllocFeature(g_deviceHandle, "PixelFormat", &feature), 0);
  EXPECT_EQ(ZunFeatureFromString(feature, value), 0) << value;
  ZunDevFreeFeature(feature);
}

}  // namespace

// The Bayer interpolation chosen in Options demosaics the saved Bayer
// images: "Linear" as the vision library does for each image type, "Bicubic"
// and "Dfpd" as their kernels do; the choice holds after a restart.
TEST_F(Settings, TheBayerMethodChosenInOptionsDemosaicsSavedImages) {
  ArvFakeCamera* camera = arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera());
  arv_fake_camera_set_fill_pattern(camera, fillBusyMosaic, nullptr);
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/bayer";
  QDir().mkpath(dir);
  const auto save = [&](const QString& name, int imageType) {
    window->outputPane()->slot_item_clear();
    EXPECT_TRUE(window->acquisition()->saveCurrentImage(dir + "/" + name, false, -1, imageType));
    EXPECT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Image saved successfully"); }, 5000));
    return cv::imread((dir + "/" + name).toStdString(), cv::IMREAD_UNCHANGED);
  };
  // The frame as it arrived, from a ".raw" of it.
  const auto grabMosaic = [&] {
    openCamera();
    setPixelFormat("BayerRG8");
    startGrab();
    stopGrab();
    const int w = static_cast<int>(acquisitionThread()->width), h = static_cast<int>(acquisitionThread()->height);
    save("mosaic.raw", 0);
    QFile raw(dir + "/mosaic.raw");
    EXPECT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_EQ(bytes.size(), w * h);
    return cv::Mat(h, w, CV_8UC1, const_cast<char*>(bytes.constData())).clone();
  };
  const auto chooseMethod = [](const char* button) {
    acceptDialog("actionOptions", "pushButton_apply", "settings/bayer_method.png", [button](QBaseDialog* d) {
      auto* radio = d->findChild<QRadioButton*>(QLatin1String(button));
      ASSERT_NE(radio, nullptr) << button;
      radio->click();
    });
  };
  const auto same = [](const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
  };

  cv::Mat mosaic = grabMosaic();
  ASSERT_FALSE(mosaic.empty());
  chooseMethod("radioButton_Linear");
  // Image types 1 to 4 ("BGGR", "RGGB", "GBRG", "GRBG") and the library's codes for them.
  const struct {
    int imageType, code;
  } kLinear[] = {{1, cv::COLOR_BayerRG2BGR}, {2, cv::COLOR_BayerBG2BGR}, {3, cv::COLOR_BayerGR2BGR},
                 {4, cv::COLOR_BayerGB2BGR}};
  cv::Mat linear;
  for (const auto& c : kLinear) {
    SCOPED_TRACE(c.imageType);
    cv::Mat expected;
    cv::cvtColor(mosaic, expected, c.code);
    EXPECT_TRUE(same(save("linear.png", c.imageType), expected));
    if (c.imageType == 1) linear = expected;
  }
  // The directional kernel on the processor's path, as the program runs it.
  const DfpdPath path = processorFeatures.avx2() ? DfpdPath::kAvx2 : DfpdPath::kScalar;
  cv::Mat bicubic(mosaic.size(), CV_8UC3), dfpd(mosaic.size(), CV_8UC3);
  bicubicBayerToBgr8(mosaic, bicubic, cv::COLOR_BayerRG2BGR, 8);
  dfpdBayerToBgr8(mosaic, dfpd, cv::COLOR_BayerRG2BGR, 8, path);
  ASSERT_FALSE(same(bicubic, linear));
  ASSERT_FALSE(same(dfpd, linear));
  chooseMethod("radioButton_Bicubic");
  EXPECT_TRUE(same(save("bicubic.png", 1), bicubic));
  chooseMethod("radioButton_Dfpd");
  EXPECT_TRUE(same(save("dfpd.png", 1), dfpd));

  restart();
  mosaic = grabMosaic();
  cv::Mat afterRestart(mosaic.size(), CV_8UC3);
  dfpdBayerToBgr8(mosaic, afterRestart, cv::COLOR_BayerRG2BGR, 8, path);
  EXPECT_TRUE(same(save("restarted.png", 1), afterRestart));

  setPixelFormat("Mono8");
  arv_fake_camera_set_fill_pattern(camera, nullptr, nullptr);
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
