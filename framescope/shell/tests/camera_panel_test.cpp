// The camera panel of the main window over fake GigE Vision cameras of the
// test's own. A camera opened after its user forced a new address on it is
// found where it answers now: the test's loopback has three addresses, the
// camera starts on 127.0.0.2, and a responder on 127.0.0.1 plays the
// camera's side of the force command (the fake camera does not answer it):
// it moves the camera to the address asked for, then acknowledges (needs a
// network namespace of its own, root, else skipped). A second camera that
// answers the listing at the first one's address puts two cameras of one
// address into the device list. Re-reads asked for on
// the GUI thread run on the property thread, and the camera-file worker's
// request to re-read everything walks the tree on the GUI thread.
// Every case runs in a process of its own.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QSignalSpy>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "MainWindow.h"
#include "MolbIpAdder.h"
#include "PipelineAcquisition.h"
#include "QBaseDialog.h"
#include "PropertyThread.h"
#include "QZunTreePropertyBrowser.h"
#include "QtZunProperty.h"
#include "QtCameraProperty.h"
#include "ViewerGlobals.h"
#include "ZunCcfOperation.h"

namespace {

constexpr const char* kSerial = "VORNFA3";
constexpr const char* kThreadsSerial = "VORNPT4";
constexpr const char* kStart = "127.0.0.2";
constexpr const char* kForced = "127.0.0.3";

bool AddLoopbackAddress(const char* label, const char* address) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, label, IFNAMSIZ - 1);
  auto* in = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
  in->sin_family = AF_INET;
  inet_pton(AF_INET, address, &in->sin_addr);
  const bool ok = ioctl(fd, SIOCSIFADDR, &request) == 0;
  close(fd);
  return ok;
}

// A UDP socket bound to `address`:`port` (a receive time-out of 100 ms),
// or -1. `shared` lets it share the port with the cameras' sockets.
int BoundSocket(in_addr_t address, uint16_t port, bool shared = false) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = address;
  const timeval wait{0, 100000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}
in_addr_t Address(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// Answers the GVCP requests of one command that arrive on `fd` (which it
// then owns), on a thread of its own, until destroyed.
class CommandServer {
 public:
  using Answer = std::function<void(const uint8_t* request, ssize_t size, const sockaddr_in& from)>;
  CommandServer(int fd, uint16_t command, ssize_t minimum, Answer answer) : fd_(fd) {
    if (fd_ < 0) return;
    thread_ = std::thread([this, command, minimum, answer = std::move(answer)] {
      while (!stop_) {
        uint8_t p[64];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = recvfrom(fd_, p, sizeof p, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n >= minimum && n >= 8 && p[0] == 0x42 && ((p[2] << 8) | p[3]) == command) answer(p, n, from);
      }
    });
  }
  ~CommandServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool serving() const { return thread_.joinable(); }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The camera's side of the force command, on the loopback's first address.
class ForceResponder {
 public:
  explicit ForceResponder(ArvGvFakeCamera* camera)
      : camera_{camera},
        server_(BoundSocket(Address("127.0.0.1"), 3956), 0x0004, 64,
                [this](const uint8_t* p, ssize_t, const sockaddr_in& from) {
                  // FORCEIP_CMD: the static address at byte 28.
                  char ip[INET_ADDRSTRLEN] = {};
                  inet_ntop(AF_INET, p + 28, ip, sizeof ip);
                  // The camera leaves its old address and answers at the new one.
                  g_object_unref(camera_.camera);
                  camera_.camera = arv_gv_fake_camera_new(ip, kSerial);
                  movedTo_ = ip;
                  const uint8_t ack[8] = {0, 0, 0x00, 0x05, 0, 0, p[6], p[7]};
                  sendto(server_.fd(), ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
                  ++forced_;
                }) {}
  bool bound() const { return server_.serving(); }
  int forced() const { return forced_; }
  std::string movedTo() const { return movedTo_; }

 private:
  // Released after the server's thread, which replaces it, has ended.
  struct Camera {
    ArvGvFakeCamera* camera;
    ~Camera() {
      if (camera) g_object_unref(camera);
    }
  } camera_;
  std::atomic<int> forced_{0};
  std::string movedTo_;
  CommandServer server_;
};

// A second camera at another camera's address: it answers the listing's
// discovery (sent to the broadcast address) with that camera's own answer,
// its serial number and the last byte of its MAC address changed, so that the
// listing holds two cameras of one address. The answer's payload is the
// bootstrap block: the MAC's low word at 0x0C, the serial number at 0xD8.
class AddressTwin {
 public:
  AddressTwin(const char* cameraAddress, const char* ownAddress, const char* serial)
      : sender_(BoundSocket(Address(ownAddress), 0)), size_(copyAnswer(cameraAddress, serial)),
        server_(size_ > 0 ? BoundSocket(htonl(INADDR_BROADCAST), 3956, true) : -1, 0x0002, 8,
                [this](const uint8_t* p, ssize_t, const sockaddr_in& from) {
                  std::array<uint8_t, sizeof answer_> answer;
                  std::memcpy(answer.data(), answer_, sizeof answer_);
                  answer[6] = p[6];  // the request's id
                  answer[7] = p[7];
                  sendto(sender_, answer.data(), size_, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
                }) {}
  ~AddressTwin() {
    if (sender_ >= 0) close(sender_);
  }
  bool ready() const { return server_.serving(); }

 private:
  size_t copyAnswer(const char* cameraAddress, const char* serial) {
    if (sender_ < 0) return 0;
    sockaddr_in camera{};
    camera.sin_family = AF_INET;
    camera.sin_port = htons(3956);
    camera.sin_addr.s_addr = Address(cameraAddress);
    const uint8_t discovery[8] = {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01};
    ssize_t n = -1;
    for (int attempt = 0; attempt < 5 && (n < 8 + 0xE8 || answer_[3] != 0x03); ++attempt) {
      sendto(sender_, discovery, sizeof discovery, 0, reinterpret_cast<sockaddr*>(&camera), sizeof camera);
      n = recv(sender_, answer_, sizeof answer_, 0);
    }
    if (n < 8 + 0xE8 || answer_[3] != 0x03) return 0;
    std::memset(answer_ + 8 + 0xD8, 0, 16);
    std::memcpy(answer_ + 8 + 0xD8, serial, std::min<size_t>(std::strlen(serial), 15));
    answer_[8 + 0x0F] ^= 0x5A;
    return static_cast<size_t>(n);
  }
  int sender_;
  uint8_t answer_[600] = {};
  size_t size_;
  CommandServer server_;  // last: its thread ends before the rest goes
};

std::unique_ptr<QApplication> app;

// The main window over cleared settings, shown: its first scan runs.
std::unique_ptr<MainWindow> ShownWindow() {
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "VornC", "Param").clear();
  auto window = std::make_unique<MainWindow>();
  attachPipeline(*window);
  window->show();
  return window;
}

QTreeWidgetItem* CameraRow(QtCameraProperty* panel, const char* serial) {
  QTreeWidget* list = panel->deviceList();
  for (int t = 0; t < list->topLevelItemCount(); ++t)
    for (int c = 0; c < list->topLevelItem(t)->childCount(); ++c)
      if (list->topLevelItem(t)->child(c)->text(0).contains(QLatin1String(serial))) return list->topLevelItem(t)->child(c);
  return nullptr;
}

TEST(ForcedAddress, TheCameraIsOpenedAtTheAddressForcedOnIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a network namespace of its own";
  ASSERT_TRUE(AddLoopbackAddress("lo:1", kStart));
  ASSERT_TRUE(AddLoopbackAddress("lo:2", kForced));
  ForceResponder responder(arv_gv_fake_camera_new(kStart, kSerial));
  ASSERT_TRUE(responder.bound());
  auto window = ShownWindow();
  QtCameraProperty* panel = window->cameraPanel();
  auto idle = [&] { return panel->busyOverlay()->isHidden(); };
  auto row = [&] { return CameraRow(panel, kSerial); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return row() && idle(); }, 30000)) << "the scan did not list the camera";
  EXPECT_EQ(row()->text(1), kStart);
  // The loopback's addresses share one subnet: mark the camera's address as
  // the host's own, the state in which the panel asks for another one.
  row()->setText(2, "2");
  panel->deviceList()->setCurrentItem(row());

  bool asked = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QBaseDialog*>(QApplication::activeModalWidget());
    if (!dialog || asked) return;
    asked = true;
    dialog->findChild<MolbIpAdder*>("widget_ipAddress")->setText(kForced);
    dialog->findChild<QPushButton*>("pushButton_ok")->click();
  });
  answer.start(50);
  window->action("actionOPen_device")->trigger();
  ASSERT_TRUE(asked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !panel->worker()->isRunning(); }, 30000));
  EXPECT_EQ(responder.forced(), 1);
  EXPECT_EQ(responder.movedTo(), kForced);
  EXPECT_EQ(row()->text(1), kForced);
  ASSERT_TRUE(g_deviceOpen) << "the camera was not opened at its new address";
  EXPECT_GT(panel->cameraTree()->topLevelItemCount(), 0);
  // The open device talks to the camera, which answers only at its new address.
  int64_t width = 0;
  EXPECT_EQ(ZunDevGetInt64(g_deviceHandle, "Width", &width), 0);
  EXPECT_GT(width, 0);

  window->close();
  window.reset();
}

// Two cameras answering at one address: both rows carry the warning icon,
// and the first of them the shared-address state that asks for another
// address when it is opened.
TEST(SharedAddress, BothCamerasOfOneAddressCarryTheWarningIcon) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a network namespace of its own";
  constexpr const char* kTwinSerial = "VORNTW6";
  ASSERT_TRUE(AddLoopbackAddress("lo:1", kStart));
  ASSERT_TRUE(AddLoopbackAddress("lo:2", kForced));
  ArvGvFakeCamera* camera = arv_gv_fake_camera_new(kStart, kSerial);
  ASSERT_NE(camera, nullptr);
  AddressTwin twin(kStart, kForced, kTwinSerial);
  ASSERT_TRUE(twin.ready());
  auto window = ShownWindow();
  QtCameraProperty* panel = window->cameraPanel();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return CameraRow(panel, kSerial) && CameraRow(panel, kTwinSerial) && panel->busyOverlay()->isHidden(); },
      30000))
      << "the scan did not list both cameras";
  QTreeWidgetItem* first = CameraRow(panel, kSerial);
  QTreeWidgetItem* later = CameraRow(panel, kTwinSerial);
  ASSERT_EQ(first->parent(), later->parent());
  if (first->parent()->indexOfChild(first) > later->parent()->indexOfChild(later)) std::swap(first, later);
  EXPECT_EQ(first->text(1), kStart);
  EXPECT_EQ(later->text(1), kStart);
  ASSERT_NE(first->parent()->text(1), kStart) << "the host's own address gives another state";
  EXPECT_EQ(first->text(2), "3");
  EXPECT_EQ(later->text(2), "0");
  const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  const QImage warning = picture(QIcon(":/Image/WarnIp"));
  ASSERT_FALSE(warning.isNull());
  ASSERT_FALSE(warning == picture(QIcon(":/Image/Camera")));
  EXPECT_TRUE(picture(first->icon(0)) == warning) << "the first row shows no warning";
  EXPECT_TRUE(picture(later->icon(0)) == warning) << "the later row shows no warning";
  const QString shots = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/framescope";
  QDir().mkpath(shots);
  panel->deviceList()->scrollToItem(later);
  EXPECT_TRUE(panel->deviceList()->grab().save(shots + "/shared_address_icons.png"));

  // A double click on the first row asks for another address, saying why;
  // cancelled, nothing is opened.
  QString reason;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QBaseDialog*>(QApplication::activeModalWidget());
    if (!dialog || !reason.isNull()) return;
    reason = dialog->findChild<QLabel*>("label_strInfor")->text();
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_cancel"), Qt::LeftButton);
  });
  answer.start(50);
  QTreeWidget* list = panel->deviceList();
  const QPoint at = list->visualItemRect(first).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !reason.isNull(); }, 10000));
  answer.stop();
  EXPECT_EQ(reason.toStdString(), "Multiple cameras have the same IP !");
  EXPECT_TRUE(panel->busyOverlay()->isHidden());
  EXPECT_FALSE(g_deviceOpen);

  window->close();
  window.reset();
  g_object_unref(camera);
}

class PanelThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_ = arv_gv_fake_camera_new("lo", kThreadsSerial);
    ASSERT_NE(camera_, nullptr);
    window_ = ShownWindow();
    panel_ = window_->cameraPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CameraRow(panel_, kThreadsSerial) && idle(); }, 30000));
    // On the loopback the camera has the host's own address: opened as it stands.
    CameraRow(panel_, kThreadsSerial)->setText(2, "0");
    panel_->deviceList()->setCurrentItem(CameraRow(panel_, kThreadsSerial));
    window_->action("actionOPen_device")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_deviceOpen && idle() && !panel_->worker()->isRunning(); }, 30000));
  }
  void TearDown() override {
    if (window_) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return idle(); }, 30000));
      window_->close();
      window_.reset();
    }
    g_object_unref(camera_);
  }
  bool idle() const { return panel_->busyOverlay()->isHidden(); }
  // The threads on which the property thread delivered re-read records.
  struct Updates {
    std::mutex lock;
    QList<QThread*> threads;
    int count() {
      std::lock_guard g(lock);
      return threads.size();
    }
  };
  void watch(Updates& updates) {
    QObject::connect(panel_->worker(), &PropertyThread::signal_update_devProperty, panel_->worker(),
                     [&updates](QVariant) {
                       std::lock_guard g(updates.lock);
                       updates.threads << QThread::currentThread();
                     },
                     Qt::DirectConnection);
  }
  ArvGvFakeCamera* camera_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  QtCameraProperty* panel_ = nullptr;
};

// The property thread's text buffer is its own: a re-read asked for from the
// GUI thread (a correction window, a feature event) is read on that thread.
TEST_F(PanelThreads, AReReadAskedForOnTheGuiThreadRunsOnThePropertyThread) {
  Updates updates;
  watch(updates);
  panel_->slot_update_feature_property("Width");
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() > 0; }, 10000));
  std::lock_guard g(updates.lock);
  for (QThread* t : updates.threads) EXPECT_EQ(t, static_cast<QThread*>(panel_->worker()));
}

// The camera-file worker's request crosses to the GUI thread: nothing is
// re-read until that thread runs its events, and then every feature is.
TEST_F(PanelThreads, TheCameraFileWorkersReReadWaitsForTheGuiThread) {
  Updates updates;
  watch(updates);
  int editors = 0;
  for (int i = 0; i < panel_->cameraTree()->topLevelItemCount(); ++i)
    editors += panel_->cameraTree()->topLevelItem(i)->childCount();
  ASSERT_GT(editors, 0);
  std::thread([&] { emit window_->cameraFileWorker()->signalUpdateAllFeatures(); }).join();
  // Without the GUI thread's events the request has not been seen yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(updates.count(), 0) << "the tree was walked on the worker's thread";
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates.count() > 0 && !panel_->worker()->isRunning(); }, 20000));
  EXPECT_GE(updates.count(), editors / 2) << "the features were re-read";
  std::lock_guard g(updates.lock);
  for (QThread* t : updates.threads) EXPECT_EQ(t, static_cast<QThread*>(panel_->worker()));
}

// Two edits made at once, the first refused by the camera: each result
// lands on its own editor, which shows what the camera holds.
TEST_F(PanelThreads, EachWriteResultLandsOnItsOwnFeature) {
  auto* format = dynamic_cast<QtZunPropertyComboBox*>(panel_->cameraEditor("PixelFormat"));
  QtZunProperty* exposure = panel_->cameraEditor("ExposureTimeAbs");
  ASSERT_NE(format, nullptr);
  ASSERT_NE(exposure, nullptr);
  auto* spin = dynamic_cast<QDoubleSpinBox*>(exposure->widget());
  ASSERT_NE(spin, nullptr);
  // Without the camera's change events, which would read every feature again
  // and hide what the results did.
  g_featureEventsEnabled = false;
  const QString current = format->value().toString();
  format->setEntries(format->entries() << "NoSuchFormat");
  format->setValue(current);
  const double target = spin->value() == 2000 ? 3000 : 2000;
  // Both changes reach the panel before either write has ended.
  format->setCurrentIndex(format->count() - 1);
  spin->setValue(target);
  emit spin->editingFinished();
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !panel_->worker()->isRunning(); }, 20000));
  QApplication::processEvents();
  char text[64] = {};
  uint32_t size = sizeof text;
  ASSERT_EQ(ZunDevToString(g_deviceHandle, "ExposureTimeAbs", text, &size), 0);
  EXPECT_DOUBLE_EQ(std::atof(text), target) << "the accepted write";
  EXPECT_DOUBLE_EQ(exposure->value().toDouble(), target) << "the exposure editor shows the camera's value";
  EXPECT_EQ(format->currentText(), current) << "the refused format is put back";
}

// A close while the features load: what the stopped load had queued does
// not bring the closed camera's tree back, nor its polling.
TEST_F(PanelThreads, ACloseDuringTheLoadLeavesNoTree) {
  window_->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_deviceOpen && idle() && !panel_->worker()->isRunning(); }, 20000));
  // The first feature record asks for the close: every record, the completed
  // tree and the completed open that the load sends later reach the panel after it.
  std::atomic<bool> asked{false};
  QObject::connect(panel_->worker(), &PropertyThread::signal_load_devProperty, panel_->worker(), [&](QVariant) {
    if (asked.exchange(true)) return;
    QMetaObject::invokeMethod(window_.get(), [this] { window_->action("actionClose_device")->trigger(); },
                              Qt::QueuedConnection);
  }, Qt::DirectConnection);
  panel_->deviceList()->setCurrentItem(CameraRow(panel_, kThreadsSerial));
  CameraRow(panel_, kThreadsSerial)->setText(2, "0");
  window_->action("actionOPen_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !g_deviceOpen && !panel_->worker()->isRunning(); }, 20000));
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(panel_->cameraTree()->topLevelItemCount(), 0);
  EXPECT_EQ(panel_->featureTypeCombo()->count(), 0);
  EXPECT_FALSE(panel_->cameraEditor("Width")) << "editors of the stopped load are kept";
  auto editors = [] {
    int alive = 0;
    for (QWidget* w : QApplication::allWidgets()) alive += QtZunProperty::of(w) != nullptr;
    return alive;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return editors() == 0; }, 5000)) << editors() << " editors left";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  app = std::make_unique<QApplication>(argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
