// The serial bridge: bytes to the camera, bytes from it through the aux
// buffer and source 6 to the virtual COM port driver's system device, the
// link and its refusal after the close.
#include <condition_variable>
#include <thread>

#include "context.h"
#include "sim/cl/board.h"
#include "tarsel_test_util.h"
#include "tarseldrv/tarseldrv.h"

using namespace tarseltest;

namespace {

// Stands in for the virtual COM port driver's system device.
class FakeSerialSys : public kernel::DeviceObject {
 public:
  // Writes collect their bytes and complete at once. A device control records the link state and
  // can be held inside the dispatch, which keeps the driver's request in flight for as long as a
  // test wants.
  void Dispatch(std::shared_ptr<kernel::Request> r) override {
    void* in = nullptr;
    size_t n = 0;
    switch (r->Major()) {
      case kernel::MajorFunction::Write:
        r->RetrieveInputBuffer(1, &in, &n);
        {
          std::lock_guard g(mutex_);
          bytes.append(static_cast<char*>(in), n);
        }
        cv_.notify_all();
        return r->Complete(kernel::STATUS_SUCCESS, n);
      case kernel::MajorFunction::DeviceControl: {
        r->RetrieveInputBuffer(4, &in, &n);
        std::unique_lock l(mutex_);
        linkStates.push_back(*static_cast<uint32_t*>(in));
        inLinkState = true;
        cv_.notify_all();
        cv_.wait(l, [&] { return !holdLinkState; });
        inLinkState = false;
        // The mutex is released before completing, so whatever the completion runs does not do so
        // under it.
        l.unlock();
        return r->Complete(kernel::STATUS_SUCCESS, 4);
      }
      default:
        return r->Complete(kernel::STATUS_SUCCESS);
    }
  }
  // Gives up after five seconds and returns false, so lost bytes fail the test instead of hanging
  // it. Extra bytes also satisfy the wait, which is why the tests compare the content afterwards.
  bool WaitBytes(size_t n) {
    std::unique_lock l(mutex_);
    return cv_.wait_for(l, std::chrono::seconds(5), [&] { return bytes.size() >= n; });
  }
  bool WaitInLinkState() {
    std::unique_lock l(mutex_);
    return cv_.wait_for(l, std::chrono::seconds(5), [&] { return inLinkState; });
  }
  void Release() {
    {
      std::lock_guard g(mutex_);
      holdLinkState = false;
    }
    cv_.notify_all();
  }
  std::string Bytes() {
    std::lock_guard g(mutex_);
    return bytes;
  }
  std::vector<uint32_t> States() {
    std::lock_guard g(mutex_);
    return linkStates;
  }
  // Set without the mutex, which is sound as long as it happens before the thread that opens the
  // port starts; clearing it goes through Release.
  bool holdLinkState = false;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string bytes;
  std::vector<uint32_t> linkStates;
  bool inLinkState = false;
};

class TestPeer : public sim::SerialPeer {
 public:
  void Receive(const uint8_t* data, size_t length) override {
    std::lock_guard g(mutex);
    received.append(reinterpret_cast<const char*>(data), length);
  }
  void SetTransmit(Transmit t) override {
    std::lock_guard g(mutex);
    transmit = std::move(t);
  }
  // Copies the callback under the lock and calls it outside, so a call back into this peer from
  // the board does not deadlock. The board must have set the callback before, since an empty one
  // would throw.
  void Send(const std::string& s) {
    Transmit t;
    {
      std::lock_guard g(mutex);
      t = transmit;
    }
    t(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  std::string Received() {
    std::lock_guard g(mutex);
    return received;
  }
  std::mutex mutex;
  std::string received;
  Transmit transmit;
};

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_shared<TestPeer>();
    // The peer sits on port 0 and the second port has none, so the tests drive port 0.
    board_ = std::make_unique<sim::cl::Board>(sim::cl::BoardConfig{}, std::array<std::shared_ptr<sim::SerialPeer>, 2>{peer_, nullptr});
    ASSERT_TRUE(kernel::NT_SUCCESS(tarseldrv::DriverEntry(&driver_)));
    ASSERT_TRUE(kernel::NT_SUCCESS(driver_->AddDevice(*board_)));
    path_ = driver_->Devices().back()->InterfacePaths().at(0);
    sys_ = std::make_shared<FakeSerialSys>();
    // The driver builds this name from the requested number, so 7 is the number that finds the
    // fake device.
    ASSERT_TRUE(kernel::NT_SUCCESS(kernel::IoRegisterDeviceName("\\Device\\QzPCIESerialSys7", sys_)));
    control_ = std::make_unique<Channel>(path_ + ZUN_CL_CONTROL_MANAGER);
  }
  // The channel closes while the driver still exists, and the driver goes before the board it was
  // given by reference.
  void TearDown() override {
    control_.reset();
    kernel::IoUnregisterDeviceName("\\Device\\QzPCIESerialSys7");
    driver_.reset();
    board_.reset();
  }
  Result OpenSys(uint32_t v) const { return control_->Ioctl(IOCTL_ZUNTARSEL_OPEN_SYS_SERIAL, &v, 4, nullptr, 0); }
  // The pattern repeats every 53 bytes, which shares no factor with the 16-byte lines, so swapped
  // or shifted lines change the text.
  static std::string Bytes(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 53);
    return s;
  }

  std::shared_ptr<TestPeer> peer_;
  std::unique_ptr<sim::cl::Board> board_;
  std::unique_ptr<kernel::Driver> driver_;
  std::shared_ptr<FakeSerialSys> sys_;
  std::string path_;
  std::unique_ptr<Channel> control_;
};

TEST_F(SerialTest, ReceivedBytesReachTheSystemDeviceInOrder) {
  uint32_t number = 7;
  // Stores the number and the request; no link exists until the port channel is opened below.
  ASSERT_TRUE(control_->Ioctl(IOCTL_ZUNTARSEL_SERIAL_CONTROL_1, &number, 4, nullptr, 0).ok);
  Channel port(path_ + ZUN_CL_CONTROL_PORT_0);  // links the requested port
  ASSERT_TRUE(port.valid());
  std::string expected;
  // Line layouts: 15 bytes fill line 0, 16 spill into line 1, 31 fill two,
  // 32 need three; 300 come in two batches of at most 255.
  for (size_t n : {1, 15, 16, 31, 32, 300}) {
    std::string s = Bytes(n);
    expected += s;
    peer_->Send(s);
    // Waiting for each block before sending the next makes every size start a batch of its own.
    ASSERT_TRUE(sys_->WaitBytes(expected.size())) << n;
  }
  EXPECT_EQ(sys_->Bytes(), expected);
}

// The receive format, read from fixed images of the auxiliary buffer: the
// count, then 15 bytes in line 0 and 16 in each later line, every line
// holding its first byte at its highest used offset.
TEST(SerialReceiveFormat, DriverReadsTheBoardsLineLayout) {
  struct Case { std::string image, bytes; };
  const Case cases[] = {
      {"\x03" "CBA", "ABC"},
      {"(" "EDCBA9876543210" "UTSRQPONMLKJIHGF" "dcbaZYXWV" "~~~~~~~",
       "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> aux(c.image.begin(), c.image.end());
    uint8_t bytes[255] = {};
    ASSERT_EQ(tarseldrv::TakeSerialReceive(aux.data(), bytes), c.bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), c.bytes.size()), c.bytes);
    EXPECT_EQ(aux[0], 0) << "the batch is handed back";
  }
  uint8_t empty[16] = {}, bytes[255] = {};
  EXPECT_EQ(tarseldrv::TakeSerialReceive(empty, bytes), 0u);
}

TEST_F(SerialTest, BytesAndBaudRatesGoToTheCamera) {
  std::string text = "GAIN=2\r";
  ASSERT_TRUE(control_->Ioctl(IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE, text.data(), static_cast<DWORD>(text.size()), nullptr, 0).ok);
  uint32_t busy = 1;
  ASSERT_TRUE(control_->Ioctl(IOCTL_ZUNTARSEL_SERIAL_GET_BUSY, nullptr, 0, &busy, 4).ok);
  // Bytes reach the camera after the control has returned, so this polls for about a second at
  // most.
  for (int i = 0; i < 500 && peer_->Received().size() < text.size(); ++i) Sleep(2);
  EXPECT_EQ(peer_->Received(), text);
  struct Case {
    uint32_t baud;
    bool accepted;
    // The code the board holds after the call. The refused rates still expect 12, left by the
    // accepted 921600 before them, so the order of the rows matters.
    uint32_t code;
  } cases[] = {{1200, true, 0}, {115200, true, 8}, {380400, true, 10}, {921600, true, 12},
               {384000, false, 12}, {0, false, 12}};
  for (const Case& c : cases) {
    uint32_t b = c.baud;
    EXPECT_EQ(control_->Ioctl(IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE, &b, 4, nullptr, 0).ok, c.accepted) << c.baud;
    EXPECT_EQ(board_->LastBaudCode(0), c.code) << c.baud;
  }
}

TEST_F(SerialTest, OpenAndCloseOfTheSystemSerialPort) {
  EXPECT_TRUE(OpenSys(7).ok) << "bit 31 clear, nothing requested: links nothing";
  EXPECT_TRUE(sys_->States().empty());
  EXPECT_TRUE(OpenSys(0x80000000u | 7).ok);
  EXPECT_EQ(sys_->States(), std::vector<uint32_t>{1});
  uint32_t out = 0;
  Result r = control_->Ioctl(IOCTL_ZUNTARSEL_CLOSE_SYS_SERIAL, nullptr, 0, &out, 4);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.returned, 4u);
  EXPECT_EQ(out, 0x80000007u);
  EXPECT_EQ(sys_->States(), (std::vector<uint32_t>{1, 0}));
  // The value returned by the close has bit 31 set and is itself a valid open request, so the
  // refusal comes from the earlier close and not from the argument.
  Result again = OpenSys(out);
  EXPECT_EQ(again.error, ERROR_ACCESS_DENIED) << "refused after the close until the device goes";
}

TEST_F(SerialTest, MissingSystemDeviceIsNoError) {
  // No device is registered under number 99. Both ways to link, opening the port channel and the
  // direct open request, must still succeed.
  uint32_t number = 99;
  ASSERT_TRUE(control_->Ioctl(IOCTL_ZUNTARSEL_SERIAL_CONTROL_1, &number, 4, nullptr, 0).ok);
  Channel port(path_ + ZUN_CL_CONTROL_PORT_0);
  EXPECT_TRUE(port.valid());
  EXPECT_TRUE(OpenSys(0x80000000u | 99).ok);
}

TEST_F(SerialTest, BytesArrivingDuringAHandOverAreQueued) {
  sys_->holdLinkState = true;
  // Needs its own thread because the open does not return until the held link-state request
  // completes.
  std::thread opener([&] { EXPECT_TRUE(OpenSys(0x80000000u | 7).ok); });
  ASSERT_TRUE(sys_->WaitInLinkState());
  peer_->Send("xyz");  // the link-state request is in flight meanwhile
  // Gives the driver time to take the bytes into its ring while the request is still held. After
  // the release, the sender of the link state drains them.
  Sleep(30);
  sys_->Release();
  opener.join();
  ASSERT_TRUE(sys_->WaitBytes(3));
  EXPECT_EQ(sys_->Bytes(), "xyz");
}

}  // namespace
