// The firmware methods through the camera library to Aravis' fake GigE
// Vision camera. The receiver reads back, from the fake camera's own memory,
// every register and window the methods wrote, and rebuilds the image from
// it; where the fake camera lacks a firmware protocol (acknowledges, erase
// and write status) the receiver sets the register the method reads next.
// The address windows lie beyond the fake camera's memory: a small GigE
// Vision responder over the fake camera's registers keeps them.
// Aravis' headers first: Qt's "signals" keyword would break them.
#include "fake_camera.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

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

// A GigE Vision camera on the loopback that answers the control protocol
// (discovery, register and memory reads and writes) from a fake camera's
// registers and description, and keeps what is written beyond them: the
// fake camera's memory ends at 64 KiB, the firmware address windows begin
// at 1, 16 and 32 MiB.
class WideMemoryCamera {
 public:
  static constexpr const char* kSerial = "VORNWIDE";
  WideMemoryCamera() : fake_(arv_fake_camera_new(kSerial)) {
    GInetAddress* address = g_inet_address_new_from_string("127.0.0.1");
    arv_fake_camera_set_inet_address(fake_, address);
    g_object_unref(address);
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(3956);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    thread_ = std::thread([this] { serve(); });
  }
  ~WideMemoryCamera() {
    stop_ = true;
    thread_.join();
    close(fd_);
    g_object_unref(fake_);
  }
  bool bound() const { return bound_; }
  // What was written beyond the fake camera's memory, as the method sent it:
  // the library sends register words big-endian.
  std::vector<uint8_t> wideBytes(uint32_t address, size_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) {
      const auto it = wide_.find(address + static_cast<uint32_t>(i));
      out[i] = it == wide_.end() ? 0 : it->second;
    }
    for (size_t i = 0; i + 4 <= count; i += 4) std::reverse(out.begin() + i, out.begin() + i + 4);
    return out;
  }
  uint32_t lastWrite() {
    std::lock_guard<std::mutex> hold(lock_);
    return lastWrite_;
  }
  uint32_t registerValue(uint32_t address) {
    guint32 value = 0;
    arv_fake_camera_read_register(fake_, address, &value);
    return value;
  }

 private:
  static uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
  static uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
  static void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  static void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v >> 16));
    put16(out, static_cast<uint16_t>(v));
  }
  // Inside the fake camera's registers and description, or beyond them.
  bool inFake(uint32_t address, uint32_t count) const {
    size_t description = 0;
    arv_fake_camera_get_genicam_xml(fake_, &description);
    return uint64_t{address} + count < ARV_FAKE_CAMERA_MEMORY_SIZE + description;
  }
  void read(uint32_t address, uint8_t* out, uint32_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    if (inFake(address, count) && arv_fake_camera_read_memory(fake_, address, count, out)) return;
    for (uint32_t i = 0; i < count; ++i) {
      const auto it = wide_.find(address + i);
      out[i] = it == wide_.end() ? 0 : it->second;
    }
  }
  void write(uint32_t address, const uint8_t* in, uint32_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    lastWrite_ = address;
    if (inFake(address, count) && arv_fake_camera_write_memory(fake_, address, count, in)) return;
    for (uint32_t i = 0; i < count; ++i) wide_[address + i] = in[i];
  }
  // One command in, its acknowledge out (GVCP: big-endian header of key,
  // flags, command, length, id; the acknowledge's status, command, length, id).
  void serve() {
    uint8_t packet[1500];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      const ssize_t n = recvfrom(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
      if (n < 8 || packet[0] != 0x42) continue;
      const uint16_t command = be16(packet + 2), length = be16(packet + 4), id = be16(packet + 6);
      const uint8_t* data = packet + 8;
      if (8 + length > n) continue;
      std::vector<uint8_t> ack;
      uint16_t status = 0;
      switch (command) {
        case 0x0002: {  // discovery: the bootstrap block
          ack.resize(0xF8);
          read(0, ack.data(), 0xF8);
          break;
        }
        case 0x0080:  // read registers
          for (uint16_t i = 0; i + 4 <= length; i += 4) {
            uint8_t word[4];
            read(be32(data + i), word, 4);
            ack.insert(ack.end(), word, word + 4);
          }
          break;
        case 0x0082: {  // write registers
          uint16_t done = 0;
          for (uint16_t i = 0; i + 8 <= length; i += 8, ++done) write(be32(data + i), data + i + 4, 4);
          put16(ack, 0);
          put16(ack, done);
          break;
        }
        case 0x0084: {  // read memory
          const uint32_t address = be32(data);
          const uint16_t count = be16(data + 6);
          put32(ack, address);
          ack.resize(4 + count);
          read(address, ack.data() + 4, count);
          break;
        }
        case 0x0086:  // write memory
          write(be32(data), data + 4, length - 4u);
          put16(ack, 0);
          put16(ack, static_cast<uint16_t>(length - 4));
          break;
        default:
          status = 0x8001;  // not implemented
      }
      std::vector<uint8_t> reply;
      put16(reply, status);
      put16(reply, static_cast<uint16_t>(command + 1));
      put16(reply, static_cast<uint16_t>(ack.size()));
      put16(reply, id);
      reply.insert(reply.end(), ack.begin(), ack.end());
      sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
    }
  }

  ArvFakeCamera* fake_;
  std::mutex lock_;
  std::map<uint32_t, uint8_t> wide_;
  uint32_t lastWrite_ = 0;
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The address-window method through the camera library: every 256-byte
// piece lands at the window of the firmware type, the image is rebuilt from
// the camera's memory there, and the method ends with its update word.
TEST(FirmwareOverGigeWindows, AddressWindowDeliversTheImage) {
  WideMemoryCamera camera;
  ASSERT_TRUE(camera.bound());
  ASSERT_EQ(ZunManInitialize(), 0);
  int index = -1;
  for (int attempt = 0; attempt < 3 && index < 0; ++attempt) {
    uint32_t count = 0;
    ASSERT_EQ(ZunManGetDeviceCount(&count), 0);
    for (uint32_t i = 0; i < count; ++i) {
      ZUN_DEVICE_INFO info{};
      if (ZunManGetDeviceInfo(i, &info) == 0 && std::strcmp(info.serial, WideMemoryCamera::kSerial) == 0)
        index = static_cast<int>(i);
    }
  }
  ASSERT_GE(index, 0) << "the scan did not find the camera";
  ZUN_DEVICE device = nullptr;
  ASSERT_EQ(ZunDevOpen(static_cast<uint32_t>(index), 4, &device), 0);
  g_deviceHandle = device;

  // The library's own path; only the waits take no time.
  class NoWaits : public CameraAccess {
    void sleepMs(int) override {}
  };
  struct Case {
    int firmwareType;
    uint32_t window;
  } cases[] = {{2, 0x2000000}, {1, 0x1000000}, {3, 0x100000}};  // MCU, FPGA, description
  const auto image = randomImage(4096);
  for (const Case& c : cases) {
    FirmwareThread worker;
    worker.setCamera(std::make_unique<NoWaits>());
    worker.deviceKind = 7;
    std::vector<bool> exits;
    QStringList messages;
    QObject::connect(&worker, &FirmwareThread::signal_exit_thread, &worker, [&](bool ok) { exits.push_back(ok); },
                     Qt::DirectConnection);
    QObject::connect(&worker, &FirmwareThread::signal_command_status, &worker,
                     [&](QString text, int) { messages << text; }, Qt::DirectConnection);
    worker.firmwareType = c.firmwareType;
    worker.updateType = 2;
    worker.imageData = image;
    worker.imageLength = worker.imagePaddedLength = static_cast<uint32_t>(image.size());
    worker.downloadAddressWindow();
    EXPECT_EQ(exits, std::vector<bool>{true}) << c.firmwareType << ": " << messages.join("; ").toStdString();
    EXPECT_EQ(camera.wideBytes(c.window, image.size()), image) << c.firmwareType;
    EXPECT_EQ(camera.registerValue(0xA814), static_cast<uint32_t>(c.firmwareType)) << "the start word";
    EXPECT_EQ(camera.lastWrite(), 0xA824u) << "the update word comes last";
  }
  g_deviceHandle = nullptr;
  EXPECT_EQ(ZunDevClose(device), 0);
}

}  // namespace
