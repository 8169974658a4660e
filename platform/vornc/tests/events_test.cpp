// Device events and polling times over Aravis' fake GigE Vision camera, with
// a description of the fake camera's own in which the gain register asks to
// be polled.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_camera.h"

namespace {

constexpr const char* kSerial = "VORNEV1";
using vornctest::kGainPollingMs;

ArvGvFakeCamera*& Camera() {
  static ArvGvFakeCamera* camera = [] {
    const std::string xml = std::string(getenv("VORN_BINARY_DIR")) + "/vornc_events_camera.xml";
    return vornctest::WritePolledDescription(xml) ? arv_gv_fake_camera_new_full("lo", kSerial, xml.c_str()) : nullptr;
  }();
  return camera;
}

// Events as the callbacks saw them, with the thread they came on.
struct Seen {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, std::string>> events;  // event, feature name
  std::vector<std::thread::id> threads;

  static void OnChange(void* context, ZUN_EVENT_INFO info) {
    auto* self = static_cast<Seen*>(context);
    char name[128] = {};
    uint32_t size = sizeof name;
    const bool ok = ZunEventInfoGetPrm(info, ZUN_EVENT_FEATURE_NAME, name, &size) == 0;
    self->Add("FeatureValueChanged", ok ? name : "<unreadable>");
  }
  static void OnRemove(void* context, ZUN_EVENT_INFO info) {
    char name[8] = {};
    uint32_t size = sizeof name;
    // A removal concerns no feature.
    const bool named = ZunEventInfoGetPrm(info, ZUN_EVENT_FEATURE_NAME, name, &size) == 0;
    static_cast<Seen*>(context)->Add("DeviceRemove", named ? "<named>" : "");
  }
  void Add(std::string event, std::string feature) {
    std::lock_guard guard(lock);
    events.emplace_back(std::move(event), std::move(feature));
    threads.push_back(std::this_thread::get_id());
    arrived.notify_all();
  }
  bool WaitFor(size_t count, std::chrono::milliseconds within) {
    std::unique_lock guard(lock);
    return arrived.wait_for(guard, within, [&] { return events.size() >= count; });
  }
  std::vector<std::pair<std::string, std::string>> Events() {
    std::lock_guard guard(lock);
    return events;
  }
};

class DeviceEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Camera(), nullptr);
    ASSERT_TRUE(arv_gv_fake_camera_is_running(Camera()));
    const int index = vornctest::ScanFor(kSerial);
    ASSERT_GE(index, 0) << "the scan did not find the fake camera";
    ASSERT_EQ(ZunDevOpen(static_cast<uint32_t>(index), 4, &device_), 0);
  }
  void TearDown() override {
    if (device_) { EXPECT_EQ(ZunDevClose(device_), 0); }
  }
  ZUN_STATUS SetInt(const char* name, int64_t value) {
    ZUN_FEATURE f = nullptr;
    if (ZUN_STATUS s = ZunDevAllocFeature(device_, name, &f); s != 0) return s;
    const ZUN_STATUS s = ZunFeatureSetInt64(f, value);
    ZunDevFreeFeature(f);
    return s;
  }
  int64_t PollingTime(const char* name) {
    ZUN_FEATURE f = nullptr;
    int64_t ms = -1;
    if (ZunDevAllocFeature(device_, name, &f) == 0) {
      EXPECT_EQ(ZunFeatureGetPollingTime(f, &ms), 0);
      ZunDevFreeFeature(f);
    }
    return ms;
  }
  ZUN_DEVICE device_ = nullptr;
};

TEST_F(DeviceEvents, TheCameraOffersRemovalAndValueChanges) {
  uint32_t count = 0;
  ASSERT_EQ(ZunDevGetEventCount(device_, &count), 0);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    char name[256] = {};
    uint32_t size = sizeof name;
    ASSERT_EQ(ZunDevGetEventName(device_, i, name, &size), 0);
    names.emplace_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"DeviceRemove", "FeatureValueChanged"}));
  char shortName[4] = {};
  uint32_t size = sizeof shortName;
  EXPECT_NE(ZunDevGetEventName(device_, 0, shortName, &size), 0);
  EXPECT_EQ(size, std::strlen("DeviceRemove") + 1);
  EXPECT_EQ(std::strlen(shortName), 3u) << "a short buffer holds a cut, terminated text";

  struct Case {
    const char* name;
    uint8_t available;
  } cases[] = {{"DeviceRemove", 1}, {"FeatureValueChanged", 1}, {"FrameTriggerIgnored", 0}, {"featurevaluechanged", 0}};
  for (const Case& c : cases) {
    uint8_t available = 9;
    ASSERT_EQ(ZunDevIsEventAvailable(device_, c.name, &available), 0);
    EXPECT_EQ(available, c.available) << c.name;
  }
  Seen seen;
  EXPECT_NE(ZunDevRegisterCallback(device_, "FrameTriggerIgnored", &Seen::OnChange, &seen), 0);
  EXPECT_NE(ZunDevRegisterCallback(device_, "FeatureValueChanged", nullptr, &seen), 0);
  EXPECT_NE(ZunDevUnregisterCallback(device_, "FeatureValueChanged"), 0) << "nothing was registered";

  // A callback cannot close its own device: the close would wait for itself.
  struct Closer {
    ZUN_DEVICE device;
    Seen seen;
    static void OnChange(void* context, ZUN_EVENT_INFO) {
      auto* self = static_cast<Closer*>(context);
      self->seen.Add("close", std::to_string(ZunDevClose(self->device)));
    }
  } closer{device_, {}};
  ASSERT_EQ(ZunDevRegisterCallback(device_, "FeatureValueChanged", &Closer::OnChange, &closer), 0);
  ASSERT_EQ(SetInt("Width", 600), 0);
  ASSERT_TRUE(closer.seen.WaitFor(1, std::chrono::seconds(2)));
  EXPECT_EQ(closer.seen.Events()[0].second, std::to_string((ZUN_MODULE_PORT << 20) | ZUN_ERR_BUSY));
  ASSERT_EQ(ZunDevUnregisterCallback(device_, "FeatureValueChanged"), 0);
}

TEST_F(DeviceEvents, AWriteReportsEveryFeatureItChanged) {
  Seen seen;
  ASSERT_EQ(SetInt("Width", 512), 0);
  ASSERT_EQ(ZunDevRegisterCallback(device_, "FeatureValueChanged", &Seen::OnChange, &seen), 0);

  // Width feeds the payload size: both change, in the order of the feature list.
  ASSERT_EQ(SetInt("Width", 640), 0);
  ASSERT_TRUE(seen.WaitFor(2, std::chrono::seconds(2)));
  std::vector<std::pair<std::string, std::string>> expected = {{"FeatureValueChanged", "Width"},
                                                               {"FeatureValueChanged", "PayloadSize"}};
  EXPECT_EQ(seen.Events(), expected);
  EXPECT_NE(seen.threads[0], std::this_thread::get_id()) << "events come on the library's thread";

  // The same value again, and a refused write, change nothing.
  ASSERT_EQ(SetInt("Width", 640), 0);
  EXPECT_NE(SetInt("SensorWidth", 100), 0);
  ASSERT_EQ(SetInt("GainRaw", 7), 0);
  ASSERT_TRUE(seen.WaitFor(3, std::chrono::seconds(2)));
  expected.push_back({"FeatureValueChanged", "GainRaw"});
  EXPECT_EQ(seen.Events(), expected);

  // After unregistering nothing more comes.
  ASSERT_EQ(ZunDevUnregisterCallback(device_, "FeatureValueChanged"), 0);
  ASSERT_EQ(SetInt("Width", 512), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(seen.Events(), expected);
}

TEST_F(DeviceEvents, PollingTimesComeFromTheDescription) {
  // GainRaw's value comes from the register that carries the polling time.
  EXPECT_EQ(PollingTime("GainRaw"), kGainPollingMs);
  EXPECT_EQ(PollingTime("Width"), 0);
  int64_t ms = 0;
  EXPECT_NE(ZunFeatureGetPollingTime(nullptr, &ms), 0);
}

// Each case runs in a process of its own: this one may stop the camera.
TEST_F(DeviceEvents, AStoppedCameraIsReportedRemovedOnceWhileTheHeartbeatRuns) {
  constexpr int64_t kHeartbeatMs = 300;
  const auto watch = std::chrono::milliseconds(3 * kHeartbeatMs);
  ASSERT_EQ(ZunDevSetPrm(device_, ZUN_DEV_HEARTBEAT_TIMEOUT, kHeartbeatMs), 0);
  Seen seen, changes;
  ASSERT_EQ(ZunDevRegisterCallback(device_, "DeviceRemove", &Seen::OnRemove, &seen), 0);
  ASSERT_EQ(ZunDevRegisterCallback(device_, "FeatureValueChanged", &Seen::OnChange, &changes), 0);
  // A camera that answers is not removed, however long it is watched.
  EXPECT_FALSE(seen.WaitFor(1, watch));

  // With the heartbeat suspended a silent camera is not removed either.
  ASSERT_EQ(ZunDevSetPrm(device_, ZUN_DEV_HEARTBEAT_TIMEOUT, -1), 0);
  int64_t heartbeat = 0;
  ASSERT_EQ(ZunDevGetPrm(device_, ZUN_DEV_HEARTBEAT_TIMEOUT, &heartbeat), 0);
  EXPECT_EQ(heartbeat, -1);
  g_object_unref(Camera());
  Camera() = nullptr;
  EXPECT_FALSE(seen.WaitFor(1, watch));

  // Back on, the removal comes once the time-out has passed. (Setting it
  // writes the camera's heartbeat register, which no longer answers.)
  const auto resumed = std::chrono::steady_clock::now();
  ZunDevSetPrm(device_, ZUN_DEV_HEARTBEAT_TIMEOUT, kHeartbeatMs);
  ASSERT_TRUE(seen.WaitFor(1, std::chrono::seconds(5)));
  EXPECT_GE(std::chrono::steady_clock::now() - resumed, std::chrono::milliseconds(kHeartbeatMs));
  std::this_thread::sleep_for(watch);
  const std::vector<std::pair<std::string, std::string>> once = {{"DeviceRemove", ""}};
  EXPECT_EQ(seen.Events(), once);
  EXPECT_EQ(ZunDevUnregisterCallback(device_, "DeviceRemove"), 0);
  EXPECT_NE(ZunDevSetPrm(device_, ZUN_DEV_HEARTBEAT_TIMEOUT, 0), 0);

  // A write to the vanished camera fails after one access time-out: the
  // values of the other features are not read again (one time-out each).
  const auto writing = std::chrono::steady_clock::now();
  EXPECT_NE(SetInt("Width", 320), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - writing, std::chrono::seconds(10));
  EXPECT_EQ(changes.Events().size(), 0u);
}

}  // namespace
