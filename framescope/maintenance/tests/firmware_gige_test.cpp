// The firmware methods through the camera library to Aravis' fake GigE
// Vision camera. The receiver reads back, from the fake camera's own memory,
// every register and window the methods wrote, and rebuilds the image from
// it; where the fake camera lacks a firmware protocol (acknowledges, erase
// and write status) the receiver sets the register the method reads next.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "FirmwareThread.h"
#include "private_loopback.h"
#include "ViewerGlobals.h"

namespace {

// Where the process may, its fake camera runs on a loopback of its own.
class PrivateLoopback : public ::testing::Environment {
 public:
  void SetUp() override { usePrivateLoopback(); }
};
::testing::Environment* const loopback = ::testing::AddGlobalTestEnvironment(new PrivateLoopback);

struct Received {
  uint64_t address;
  std::vector<uint8_t> bytes;
  uint32_t dword() const {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data(), 4);
    return v;
  }
};

class ReceivingCamera : public CameraAccess {
 public:
  explicit ReceivingCamera(ArvFakeCamera* fake) : fake_(fake) {}
  int portWrite(uint64_t address, const void* data, uint32_t size) override {
    const int status = CameraAccess::portWrite(address, data, size);
    if (status != 0) return status;
    // What the camera holds now: the library sends register words big-endian.
    std::vector<uint8_t> held(size);
    if (!arv_fake_camera_read_memory(fake_, static_cast<guint32>(address), size, held.data())) return -1;
    for (uint32_t i = 0; i + 4 <= size; i += 4) std::reverse(held.begin() + i, held.begin() + i + 4);
    received.push_back({address, std::move(held)});
    respond(address);
    return 0;
  }
  void sleepMs(int) override {}

  std::vector<uint8_t> bytesTo(uint64_t address) const {
    std::vector<uint8_t> out;
    for (const Received& r : received)
      if (r.address == address) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    return out;
  }
  std::vector<Received> received;

 private:
  void setRegister(uint32_t address, uint32_t value) {
    const uint32_t wire = GUINT32_TO_BE(value);
    arv_fake_camera_write_memory(fake_, address, 4, &wire);
  }
  // The acknowledging camera answers packet n with n + 1; the erasing camera
  // reports "erased" after the start and "written" after each piece.
  void respond(uint64_t address) {
    if (address == 0x6410) setRegister(0x6410, ++acknowledged_);
    if (address == 0xF004 && received.back().dword() != 0) setRegister(0xF004, 0x04);
    if (address == 0xF000) setRegister(0xF004, 0x08);
  }
  ArvFakeCamera* fake_;
  uint32_t acknowledged_ = 0;
};

std::vector<uint8_t> randomImage(size_t n) {
  std::mt19937 gen(static_cast<unsigned>(n));
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(gen());
  return out;
}

// Packets of 8 dwords and their CRC on one data register.
std::vector<uint8_t> packetPayload(const std::vector<uint8_t>& all) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 36 <= all.size(); i += 36) {
    EXPECT_EQ(all[i + 32] | all[i + 33] << 8, firmwareCrc16Modbus(all.data() + i, 32));
    out.insert(out.end(), all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i) + 32);
  }
  return out;
}

class FirmwareOverGige : public vornctest::FakeCameraTest {
 protected:
  void SetUp() override {
    FakeCameraTest::SetUp();
    g_deviceHandle = device_;
    auto camera = std::make_unique<ReceivingCamera>(arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera()));
    camera_ = camera.get();
    worker_.setCamera(std::move(camera));
    worker_.deviceKind = 7;
    QObject::connect(&worker_, &FirmwareThread::signal_exit_thread, &worker_, [this](bool ok) { exits_.push_back(ok); },
                     Qt::DirectConnection);
    QObject::connect(&worker_, &FirmwareThread::signal_command_status, &worker_,
                     [this](QString text, int) { messages_ << text; }, Qt::DirectConnection);
  }
  void TearDown() override {
    g_deviceHandle = nullptr;
    FakeCameraTest::TearDown();
  }
  FirmwareThread worker_;
  ReceivingCamera* camera_ = nullptr;
  std::vector<bool> exits_;
  QStringList messages_;
};

TEST_F(FirmwareOverGige, RegisterMethodsDeliverTheImage) {
  struct Case {
    const char* name;
    void (FirmwareThread::*method)();
    int64_t updateType;
    uint64_t data, update;
    bool packets;
  };
  const Case cases[] = {
      {"register A", &FirmwareThread::downloadRegisterA, 0, 0xA820, 0xA824, true},
      {"register B", &FirmwareThread::downloadRegisterB, 1, 0xA82C, 0xA830, true},
      {"acknowledged", &FirmwareThread::downloadAcknowledged, 3, 0x6408, 0x640C, false},
      {"block window", &FirmwareThread::downloadBlockWindow, 4, 0x6F00, 0x640C, false},
      {"erase and status", &FirmwareThread::downloadEraseStatus, 5, 0xF000, 0xF004, false},
  };
  const auto image = randomImage(8192);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto camera = std::make_unique<ReceivingCamera>(arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera()));
    camera_ = camera.get();
    worker_.setCamera(std::move(camera));
    worker_.firmwareType = 2;
    worker_.updateType = c.updateType;
    worker_.imageData = image;
    worker_.imageLength = worker_.imagePaddedLength = static_cast<uint32_t>(image.size());
    exits_.clear();
    (worker_.*c.method)();
    ASSERT_EQ(exits_, std::vector<bool>{true}) << messages_.join("; ").toStdString();
    const auto bytes = camera_->bytesTo(c.data);
    EXPECT_EQ(c.packets ? packetPayload(bytes) : bytes, image);
    ASSERT_FALSE(camera_->received.empty());
    EXPECT_EQ(camera_->received.back().address, c.update);
  }
}

// The whole road: a plain MCU file picked for a listed camera model is loaded,
// the worker thread downloads it with register method A, and the update word
// is the CRC pair of the padded image.
TEST_F(FirmwareOverGige, StartedUpgradeEndsWithTheUpdateWord) {
  QTemporaryDir dir;
  const QString path = dir.filePath("mcu.bin");
  const auto payload = randomImage(5000);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(payload.data()), static_cast<qint64>(payload.size()));
  }
  worker_.cameraModel = "QE12KDC-123KM";
  worker_.startUpgrade(2, path, "bin");
  ASSERT_TRUE(worker_.wait(30000));
  ASSERT_EQ(exits_, std::vector<bool>{true}) << messages_.join("; ").toStdString();
  EXPECT_EQ(worker_.updateType, 0);
  auto padded = payload;
  padded.resize(8192, 0x00);
  EXPECT_EQ(packetPayload(camera_->bytesTo(0xA820)), padded);
  uint16_t crc = firmwareCrc16Modbus(padded.data(), static_cast<int32_t>(padded.size()));
  const uint8_t pair[2] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
  EXPECT_EQ(camera_->received.back().address, 0xA824u);
  EXPECT_EQ(camera_->received.back().dword(), static_cast<uint32_t>(firmwareCrc16Modbus(pair, 2)) << 16 | crc);
  EXPECT_TRUE(worker_.imageData.empty());
}

}  // namespace
