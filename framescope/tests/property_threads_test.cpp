// The property thread over a fake camera of the test's own whose serial
// carries the white-balance model's name and whose description has a
// "WhiteBalanceRedGain" (writable or not) and a polled gain: the open sets
// the model and editable flags from them, and the polling marks made on this
// thread while a task runs are re-read once it has ended.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

#include "PropertyThread.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

constexpr const char* kSerial = "wz818cxpWB";

// The polled description with a red gain on the test register, read-only
// when asked.
std::string Description(bool writable) {
  const std::string path = std::string(getenv("VORN_BINARY_DIR")) + "/framescope_property_threads_" +
                           (writable ? "rw" : "ro") + ".xml";
  if (!vornctest::WritePolledDescription(path)) return {};
  std::stringstream in;
  in << std::ifstream(path).rdbuf();
  std::string text = in.str();
  const std::string category = "<pFeature>GainRaw</pFeature>", end = "</RegisterDescription>";
  const size_t listed = text.find(category), last = text.rfind(end);
  if (listed == std::string::npos || last == std::string::npos) return {};
  text.insert(last, std::string("<Integer Name=\"WhiteBalanceRedGain\" NameSpace=\"Custom\"><pValue>TestRegister</pValue>") +
                        (writable ? "" : "<ImposedAccessMode>RO</ImposedAccessMode>") +
                        "<Min>0</Min><Max>4095</Max></Integer>\n");
  text.insert(listed + category.size(), "<pFeature>WhiteBalanceRedGain</pFeature>");
  std::ofstream(path, std::ios::trunc) << text;
  return path;
}

// Runs this thread's events until `done` holds, for at most `ms`.
bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  const QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

class PropertyThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted as the property thread emits them.
    QObject::connect(&thread_, &PropertyThread::signal_detect_cameralist, &thread_, [this] { ++listed_; },
                     Qt::DirectConnection);
    QObject::connect(&thread_, &PropertyThread::signal_load_all_property, &thread_, [this] { ++opened_; },
                     Qt::DirectConnection);
    QObject::connect(&thread_, &PropertyThread::signal_update_devProperty, &thread_, [this](QVariant record) {
      std::lock_guard lock(updatedLock_);
      updated_ << record.value<ZunFeatureStruct>().name;
    }, Qt::DirectConnection);
  }
  QStringList Updated() {
    std::lock_guard lock(updatedLock_);
    return updated_;
  }
  void Open(bool writable) {
    const std::string xml = Description(writable);
    ASSERT_FALSE(xml.empty()) << "the fake camera's description has changed shape";
    camera_ = arv_gv_fake_camera_new_full("lo", kSerial, xml.c_str());
    ASSERT_NE(camera_, nullptr);
    LanguageType = 1;
    g_libraryInitialized = ZunManInitialize() == 0;
    const int listed = listed_;
    thread_.startScan();
    ASSERT_TRUE(WaitFor([&] { return listed_ > listed; })) << "the scan did not end";
    int entry = -1, index = -1;
    for (int e = 0; e < thread_.entries().size(); ++e)
      for (const ZunCameraRecord& c : thread_.entries()[e].cameras)
        if (std::strcmp(c.info.serial, kSerial) == 0) {
          entry = e;
          index = c.index;
        }
    ASSERT_GE(index, 0) << "the scan did not list the camera";
    const int opened = opened_;
    thread_.openDevice(entry, index);
    ASSERT_TRUE(WaitFor([&] { return opened_ > opened; })) << "the open did not end";
    ASSERT_TRUE(g_deviceOpen);
  }
  void TearDown() override {
    thread_.closeDevice();
    thread_.wait();
    if (camera_) g_object_unref(camera_);
  }
  PropertyThread thread_;
  ArvGvFakeCamera* camera_ = nullptr;
  std::atomic<int> listed_{0}, opened_{0};
  std::mutex updatedLock_;
  QStringList updated_;  // names of the re-read features
};

TEST_F(PropertyThreads, TheRedGainsAccessDecidesTheWhiteBalanceFlag) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    Open(writable);
    EXPECT_TRUE(whiteBalanceModel) << "the camera's name carries the model";
    EXPECT_EQ(whiteBalanceEditable, writable);
    thread_.closeDevice();
    thread_.wait();
    g_object_unref(camera_);
    camera_ = nullptr;
  }
}

TEST_F(PropertyThreads, PollingMarksMeetTheThreadsReReads) {
  Open(true);
  const QList<ZunPollingRecord> polled = thread_.polledFeatures();
  ASSERT_EQ(polled.size(), 1);
  EXPECT_EQ(polled[0].name, "GainRaw");
  // A re-read of a changed feature holds the thread at its record until the
  // marks are made, so they meet a task under way: its end starts theirs.
  std::atomic<bool> held{false}, release{false};
  const QMetaObject::Connection hold = QObject::connect(
      &thread_, &PropertyThread::signal_update_devProperty, &thread_, [&](QVariant) {
        if (held.exchange(true)) return;
        const QDeadlineTimer deadline(60000);
        while (!release && !deadline.hasExpired()) QThread::msleep(1);
      }, Qt::DirectConnection);
  thread_.queueChangedFeature("GainRaw");
  thread_.refreshChangedFeatures();
  ASSERT_TRUE(WaitFor([&] { return held.load(); })) << "no re-read of the changed feature";
  for (int i = 0; i < 200; ++i) {
    thread_.slot_update_polling(0);
    EXPECT_EQ(thread_.polledFeatures().size(), 1);
  }
  release = true;
  EXPECT_TRUE(WaitFor([&] { return Updated().size() >= 2; })) << "the marks made during a task were lost";
  thread_.wait();
  QObject::disconnect(hold);
  EXPECT_EQ(Updated(), QStringList({"GainRaw", "GainRaw"})) << "one re-read for the changed feature, one for the marks";
}

}  // namespace
