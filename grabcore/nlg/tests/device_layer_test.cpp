#include <cstring>
#include <thread>

#include "../../tests/library_log.h"
#include "Grabcore.h"
#include "ZunLogger.h"
#include "ZunNLGBoard.h"
#include "nlg_env.h"

using namespace zun_nlg;
using namespace nlgtest;

namespace {
const std::string kGrabName = "10GigEVision Frame Grabber(PCI bus 7, device 0, function 0)";
}

TEST(NlgDeviceLayer, BoardNamesFollowTheNameContract) {
  Host();
  uint32_t count = 0;
  ASSERT_EQ(ZunNLGBoard::GetBoardCount(&count), 1);
  EXPECT_EQ(count, 3u);  // the interface without a location has no name
  const uint32_t length = static_cast<uint32_t>(kGrabName.size());
  struct Row {
    uint32_t index;
    uint32_t size;
    bool buffer;
    int status;
    uint32_t sizeAfter;
  } rows[] = {
      {kGrab, length, true, VORN_STATUS_BUFFER_TOO_SMALL, length + 1},  // no room for the terminating zero
      {kGrab, 0, true, VORN_STATUS_BUFFER_TOO_SMALL, length + 1},
      {kGrab, length + 1, true, VORN_STATUS_SUCCESS, length + 1},
      {kGrab, 200, false, VORN_STATUS_INVALID_ARGUMENT, 200},
      {3, 200, true, VORN_STATUS_INVALID_ARGUMENT, 200},
  };
  for (const Row& r : rows) {
    char name[256] = {};
    uint32_t size = r.size;
    EXPECT_EQ(ZunNLGBoard::GetBoardName(r.index, r.buffer ? name : nullptr, &size), r.status) << r.size;
    EXPECT_EQ(size, r.sizeAfter) << r.size;
    if (r.status == VORN_STATUS_SUCCESS) {
      EXPECT_EQ(name, kGrabName);
    }
  }
  EXPECT_EQ(ZunNLGBoard::GetBoardName(0, nullptr, nullptr), VORN_STATUS_INVALID_ARGUMENT);
}

TEST(NlgDeviceLayer, ChannelOpenRules) {
  Host();
  ZunNLGBoard a, b;
  EXPECT_EQ(a.Open(kGrab, 4), VORN_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(a.Open(3, 0), VORN_STATUS_INVALID_ARGUMENT);  // not a named board
  ASSERT_EQ(a.Open(kGrab, 2), VORN_STATUS_SUCCESS);
  EXPECT_EQ(a.ProtocolVersion(), sim::NlgBoardConfig{}.firmwareWord);
  EXPECT_EQ(a.Open(kGrab, 2), 5);
  EXPECT_EQ(b.Open(kGrab, 2), VORN_STATUS_FAILURE);  // one holder per channel file
  uint32_t id = 99;
  EXPECT_EQ(a.GetCameraId(&id), VORN_STATUS_SUCCESS);
  EXPECT_EQ(id, 2u);  // the port stands for the camera id
  uint32_t state = 0;
  EXPECT_EQ(a.GetPCIeLinkState(&state), VORN_STATUS_SUCCESS);
  EXPECT_EQ(state, 0x1082u);
  EXPECT_EQ(a.Close(), VORN_STATUS_SUCCESS);
  EXPECT_EQ(a.Close(), VORN_STATUS_SUCCESS);
  // A closed channel answers "not open".
  uint32_t v = 0;
  std::vector<uint8_t> memory(4096);
  EXPECT_EQ(a.ReadRegister(2, 0xD8, &v), VORN_STATUS_INVALID_HANDLE);
  EXPECT_EQ(a.WriteRegister(2, 0x5000, 1), VORN_STATUS_INVALID_HANDLE);
  EXPECT_EQ(a.GetCameraId(&id), VORN_STATUS_INVALID_HANDLE);
  EXPECT_EQ(a.SetCameraId(1), VORN_STATUS_INVALID_HANDLE);
  EXPECT_EQ(a.AddBuffer(memory.data(), 4096), VORN_STATUS_INVALID_HANDLE);
  EXPECT_EQ(a.StartMulReadWriteReg(4), VORN_STATUS_INVALID_HANDLE);
  EXPECT_EQ(b.Open(kGrab, 2), VORN_STATUS_SUCCESS);
}

// The texts of a refused and of a successful open, "0x" before the
// alternate hexadecimal form as they are written.
TEST(NlgDeviceLayer, OpenLogsTheStatusAndTheProtocolVersion) {
  Host();
  zunlog::CreateOnFirstUse();
  ASSERT_TRUE(zunlog::Ready());
  ZunNLGBoard a;
  EXPECT_EQ(a.Open(kGrab, 4), VORN_STATUS_INVALID_ARGUMENT);
  ASSERT_EQ(a.Open(kGrab, 1), VORN_STATUS_SUCCESS);
  const std::string log = LibraryLogThrough("open texts written", [](const std::string& m) {
    ZLOG_INFO("device_layer_test", "{}", m);
    zunlog::Flush();
  });
  EXPECT_NE(log.find("ZunNLGBoard => Check Error:0x0x4, index: 0 port: 0."), std::string::npos) << log;
  char version[96];
  std::snprintf(version, sizeof version, "ZunNLGBoard => Open success, protocol version: 0x0x%x.",
                sim::NlgBoardConfig{}.firmwareWord);
  EXPECT_NE(log.find(version), std::string::npos) << log;
}

// The driver completes removed buffers' requests after the removal call has
// returned; the device layer drops the records only once they are complete.
TEST(NlgDeviceLayer, RemovedBuffersWaitForTheirRequestsToComplete) {
  Host().Driver().SetRemovalDelay(std::chrono::milliseconds(30));
  ZunNLGBoard ch;
  ASSERT_EQ(ch.Open(kGrab, 1), VORN_STATUS_SUCCESS);
  std::vector<std::vector<uint8_t>> memory(3, std::vector<uint8_t>(64 * 1024));
  for (auto& m : memory) ASSERT_EQ(ch.AddBuffer(m.data(), static_cast<uint32_t>(m.size())), VORN_STATUS_SUCCESS);
  EXPECT_EQ(ch.PendingRequests(), 3u);
  EXPECT_EQ(ch.RemoveBuffer(0), VORN_STATUS_SUCCESS);  // any argument removes all
  EXPECT_EQ(ch.PendingRequests(), 0u);
  EXPECT_EQ(Host().Driver().OutstandingRequests(), 0u);
  ASSERT_EQ(ch.AddBuffer(memory[0].data(), 4096), VORN_STATUS_SUCCESS);
  EXPECT_EQ(ch.Close(), VORN_STATUS_SUCCESS);  // closing removes what is left the same way
  EXPECT_EQ(Host().Driver().OutstandingRequests(), 0u);
  Host().Driver().SetRemovalDelay(std::chrono::milliseconds(0));
}

TEST(NlgDeviceLayer, BatchRecordsCarryTheValuesRead) {
  Host();
  ZunNLGBoard ch;
  ASSERT_EQ(ch.Open(kGrab, 1), VORN_STATUS_SUCCESS);
  EXPECT_EQ(ch.AddMulReadReg(0xD8), VORN_STATUS_INVALID_ARGUMENT);  // no batch running
  EXPECT_EQ(ch.AddMulWriteReg(2, 0x5000, 1), VORN_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(ch.FinishMulReadWriteReg(), VORN_STATUS_INVALID_ARGUMENT);
  ASSERT_EQ(ch.StartMulReadWriteReg(4), VORN_STATUS_SUCCESS);
  ch.AddMulWriteReg(2, 0x5000, 0x1234);
  ch.AddMulReadReg(0x5000);
  ch.AddMulReadReg(0xD8);
  std::vector<ZUN_MULTI_REGISTER_RECORD> rec;
  ASSERT_EQ(ch.FinishMulReadWriteReg(&rec), VORN_STATUS_SUCCESS);
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[1].value, 0x1234u);
  EXPECT_EQ(rec[2].value, sim::NlgBoardConfig{}.firmwareWord);
}

// A batch left running by another thread is waited for, then taken over: the
// new batch starts empty.
TEST(NlgDeviceLayer, BatchLeftRunningIsTakenOver) {
  Host();
  ZunNLGBoard ch;
  ASSERT_EQ(ch.Open(kGrab, 1), VORN_STATUS_SUCCESS);
  ZunNLGBoard::SetBatchTakeOver(std::chrono::milliseconds(60));
  std::thread([&] {
    ch.StartMulReadWriteReg(4);
    ch.AddMulWriteReg(2, 0x5004, 7);
  }).join();
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ch.StartMulReadWriteReg(4), VORN_STATUS_SUCCESS);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  std::vector<ZUN_MULTI_REGISTER_RECORD> rec{{}};
  EXPECT_EQ(ch.FinishMulReadWriteReg(&rec), VORN_STATUS_SUCCESS);
  EXPECT_TRUE(rec.empty());
  ZunNLGBoard::SetBatchTakeOver(std::chrono::milliseconds(500));
}
