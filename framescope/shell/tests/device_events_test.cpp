// The viewer's main window over a fake GigE Vision camera of the test's own
// (its gain register asks to be polled): the camera's events and polling
// reach the panel, and a camera that goes away is closed and the devices are
// listed again. Every case runs in a process of its own.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include "MainWindow.h"
#include "PipelineAcquisition.h"
#include "PollingThread.h"
#include "QtZunProperty.h"
#include "QOutputWidget.h"
#include "QZunTreePropertyBrowser.h"
#include "QtCameraProperty.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"

namespace {

constexpr const char* kSerial = "VORNEV2";
constexpr uint32_t kGainRegister = 0x110;

std::unique_ptr<QApplication> app;

ArvGvFakeCamera*& Camera() {
  static ArvGvFakeCamera* camera = [] {
    const std::string xml = std::string(getenv("VORN_BINARY_DIR")) + "/framescope_device_events_camera.xml";
    return vornctest::WritePolledDescription(xml) ? arv_gv_fake_camera_new_full("lo", kSerial, xml.c_str()) : nullptr;
  }();
  return camera;
}

class ViewerDeviceEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Camera(), nullptr);
    // Every case starts from the default settings: the main window saves
    // what a case changed.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "VornC", "Param").clear();
    window_ = std::make_unique<MainWindow>();
    attachPipeline(*window_);
    window_->show();
    panel_ = window_->cameraPanel();
  }
  void TearDown() override {
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 30000));
    window_->close();
    window_.reset();
  }

  bool idle() const { return panel_->busyOverlay()->isHidden(); }
  QTreeWidgetItem* cameraRow() const {
    QTreeWidget* list = panel_->deviceList();
    for (int t = 0; t < list->topLevelItemCount(); ++t)
      for (int c = 0; c < list->topLevelItem(t)->childCount(); ++c)
        if (list->topLevelItem(t)->child(c)->text(0).contains(QLatin1String(kSerial))) return list->topLevelItem(t)->child(c);
    return nullptr;
  }
  QStringList outputTexts() const {
    OutputModel* m = window_->outputPane()->outputModel();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, 2), Qt::DisplayRole).toString();
    return out;
  }
  void openCamera() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameraRow() && idle(); }, 30000)) << "the scan did not list the camera";
    // On the loopback the camera has the host's own address, which the panel
    // would force first: it is opened as it stands.
    cameraRow()->setText(2, "0");
    panel_->deviceList()->setCurrentItem(cameraRow());
    window_->action("actionOPen_device")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_deviceOpen && idle() && panel_->cameraTree()->topLevelItemCount() > 0; },
                                30000));
    panel_->tabs()->setCurrentIndex(1);
  }
  // A write through the library that the panel did not ask for.
  static void writeBehindThePanel(const char* name, const char* value) {
    ZUN_FEATURE f = nullptr;
    ASSERT_EQ(ZunDevAllocFeature(g_deviceHandle, name, &f), 0);
    EXPECT_EQ(ZunFeatureFromString(f, value), 0);
    ZunDevFreeFeature(f);
  }
  void shoot(const char* name) {
    QTest::qWait(300);  // the views lay their new rows out first
    const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/framescope";
    QDir().mkpath(dir);
    EXPECT_TRUE(static_cast<QWidget*>(window_.get())->grab().save(dir + "/" + name));
  }

  std::unique_ptr<MainWindow> window_;
  QtCameraProperty* panel_ = nullptr;
};

TEST_F(ViewerDeviceEvents, AStoppedCameraIsClosedAndTheDevicesListedAgain) {
  gvHeartbeatTimeOut = 1000;  // the smallest the preferences allow
  openCamera();
  const QStringList before = outputTexts();

  g_object_unref(Camera());
  Camera() = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().contains("The camera is disconnected"); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_deviceOpen && idle(); }, 30000));
  EXPECT_EQ(g_deviceHandle, nullptr);
  EXPECT_EQ(panel_->cameraTree()->topLevelItemCount(), 0) << "the closed camera's features are gone";
  // The rescan lists the interfaces again, without the camera.
  ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().contains("Get Device Count is 0"); }, 30000))
      << outputTexts().join(" | ").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->deviceList()->topLevelItemCount() > 0 && idle(); }, 30000));
  EXPECT_EQ(cameraRow(), nullptr);
  EXPECT_EQ(outputTexts().filter("The camera is disconnected").size(), 1) << "the removal is reported once";
  EXPECT_FALSE(before.contains("The camera is disconnected"));
  EXPECT_TRUE(window_->action("actionOPen_device")->isEnabled() || !window_->action("actionClose_device")->isEnabled());
  shoot("device_removed.png");
}

// The camera goes away while its features load (two records before the
// end, so that few reads wait out their time-outs): the rest of the load
// finds no camera, the removal closes it and lists the devices again, and
// nothing of the load is left: no tree, no polling, no event callback of the
// closed device.
TEST_F(ViewerDeviceEvents, ACameraUnpluggedDuringItsLoadIsClosedAndLeavesNothing) {
  gvHeartbeatTimeOut = 1000;  // the smallest the preferences allow
  // A whole load first tells how many records it sends.
  std::atomic<int> records{0}, unplugAt{0};
  std::atomic<bool> unplugged{false};
  struct Connection {
    QMetaObject::Connection c;
    ~Connection() { QObject::disconnect(c); }
  } holder;
  // The record at `unplugAt` holds the load until the camera is gone; the
  // camera is unplugged on the GUI thread, which made it.
  holder.c = QObject::connect(panel_->worker(), &PropertyThread::signal_load_devProperty, panel_->worker(), [&](QVariant) {
    if (++records != unplugAt) return;
    QMetaObject::invokeMethod(window_.get(), [&] {
      g_object_unref(Camera());
      Camera() = nullptr;
      unplugged = true;
    }, Qt::QueuedConnection);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!unplugged && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }, Qt::DirectConnection);
  openCamera();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(records, 2);
  unplugAt = records - 2;
  records = 0;
  window_->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_deviceOpen && idle() && cameraRow(); }, 20000));

  // Opened as it stands (see openCamera), by a double click on its row.
  cameraRow()->setText(2, "0");
  QTreeWidget* list = panel_->deviceList();
  list->scrollToItem(cameraRow());
  const QPoint at = list->visualItemRect(cameraRow()).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return unplugged.load(); }, 30000)) << "no feature was loaded";

  ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().contains("The camera is disconnected"); }, 90000))
      << outputTexts().join(" | ").toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_deviceOpen && idle() && !panel_->worker()->isRunning(); }, 60000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return outputTexts().contains("Get Device Count is 0") && idle(); }, 60000))
      << outputTexts().join(" | ").toStdString();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(g_deviceHandle, nullptr);
  EXPECT_EQ(cameraRow(), nullptr) << "the devices are listed again, without the camera";
  EXPECT_EQ(panel_->cameraTree()->topLevelItemCount(), 0) << "the closed camera's features are back";
  EXPECT_EQ(panel_->featureTypeCombo()->count(), 0);
  // (the panel hides QObject::findChild with a search of its own)
  auto* polling = static_cast<QObject*>(panel_)->findChild<PollingThread*>();
  ASSERT_NE(polling, nullptr);
  EXPECT_FALSE(polling->isRunning()) << "polling the closed camera";
  EXPECT_EQ(polling->featureCount(), 0);
  EXPECT_EQ(outputTexts().filter("The camera is disconnected").size(), 1) << "the removal is reported once";
  auto editors = [] {
    int alive = 0;
    for (QWidget* w : QApplication::allWidgets()) alive += QtZunProperty::of(w) != nullptr;
    return alive;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return editors() == 0; }, 5000)) << editors() << " editors left";
  shoot("device_removed_during_load.png");
}

TEST_F(ViewerDeviceEvents, ChangedFeaturesReachTheBrowserAndTheImageFollowsAUserEdit) {
  openCamera();
  QSignalSpy imageSwitch(panel_, &QtCameraProperty::signal_Image_Switch_sizeAndType);
  QSignalSpy bayer(panel_, &QtCameraProperty::signal_Bayer_Mode);

  // The user's width edit: the camera's change event switches the image once.
  QtZunProperty* width = panel_->cameraEditor("Width");
  ASSERT_NE(width, nullptr);
  auto* spin = dynamic_cast<QDoubleSpinBox*>(width->widget());
  ASSERT_NE(spin, nullptr);
  const qint64 target = width->value().toLongLong() - 64;
  // Typed and confirmed with Return.
  spin->selectAll();
  QTest::keyClicks(spin, QString::number(target));
  QTest::keyClick(spin, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && width->value().toLongLong() == target; }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return imageSwitch.count() == 1; }, 5000));
  QTest::qWait(200);  // a second switch would come now
  EXPECT_EQ(imageSwitch.count(), 1);
  EXPECT_EQ(bayer.count(), 0);

  // Changes the panel did not ask for are read back into their editors; a
  // width change alone switches nothing, a pixel-format change the Bayer mode.
  QtZunProperty* payload = panel_->cameraEditor("PayloadSize");
  ASSERT_NE(payload, nullptr);
  const qint64 payloadBefore = payload->value().toLongLong();
  writeBehindThePanel("Width", QByteArray::number(target - 64).constData());
  ASSERT_TRUE(QTest::qWaitFor([&] { return width->value().toLongLong() == target - 64; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return payload->value().toLongLong() != payloadBefore; }, 5000))
      << "a feature that depends on the written one follows too";
  QtZunProperty* format = panel_->cameraEditor("PixelFormat");
  ASSERT_NE(format, nullptr);
  const QString other = format->value().toString() == "Mono8" ? "Mono16" : "Mono8";
  writeBehindThePanel("PixelFormat", other.toLatin1().constData());
  ASSERT_TRUE(QTest::qWaitFor([&] { return bayer.count() == 1; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return format->value().toString() == other; }, 5000));
  EXPECT_EQ(imageSwitch.count(), 1);
}

TEST_F(ViewerDeviceEvents, PolledFeaturesFollowTheCameraWhilePollingIsOn) {
  openCamera();
  ArvFakeCamera* fake = arv_gv_fake_camera_get_fake_camera(Camera());
  QtZunProperty* gain = panel_->cameraEditor("GainRaw");
  ASSERT_NE(gain, nullptr);
  ASSERT_TRUE(g_pollingEnabled) << "polling starts switched on, as the settings say";
  ASSERT_TRUE(arv_fake_camera_write_register(fake, kGainRegister, 5));
  ASSERT_TRUE(QTest::qWaitFor([&] { return gain->value().toLongLong() == 5; }, 20000));

  // Switched off in the options dialog: the next change stays unseen.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    auto* polling = dialog->findChild<QCheckBox*>("checkBoxPollingTime");
    auto* ok = dialog->findChild<QPushButton*>("pushButton_apply");
    if (!polling || !ok) return;
    answer.stop();
    polling->setChecked(false);
    ok->click();
  });
  answer.start(50);
  window_->action("actionOptions")->trigger();
  EXPECT_FALSE(PollingTime);
  EXPECT_FALSE(g_pollingEnabled);
  ASSERT_TRUE(arv_fake_camera_write_register(fake, kGainRegister, 6));
  QTest::qWait(4 * vornctest::kGainPollingMs);  // polling is off: the change is never read back
  EXPECT_EQ(gain->value().toLongLong(), 5);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_FONT_DPI", "96", 1);
  app = std::make_unique<QApplication>(argc, argv);
  app->installTranslator(applicationTranslator());
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
