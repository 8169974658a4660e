/*
 * Tests the CoaXPress device layer directly, below the exported library calls, against simulated
 * boards obtained through Host(). The board tests open a channel of a board by index, then drive
 * registers, batches or buffers through it and compare the results with the simulator's own
 * configuration and DMA view. The remaining tests need no opened channel: they feed hand-made
 * values to the address-list helpers, the capability predicates and the file lock.
 */
#include <thread>

#include "cxp_env.h"
#include "cxp_internal.h"
#include "../../tests/library_log.h"
#include "ZunLogger.h"

using namespace zun_cxp;
using namespace cxptest;

TEST(CxpDeviceLayer, NamesFollowTheInterfacesAndSfpModelsAreRenamed) {
  Host();
  // The guard lasts to the end of the test, covering both the enumeration and the name lookups
  // that use its indexes.
  std::lock_guard g(ZunCXPBoard::ListLock());
  ZunCXPBoard::EnumerateDevices();
  // The interface without location information has no name.
  EXPECT_EQ(ZunCXPBoard::BoardCount(), 5u);
  char name[128];
  uint32_t size = sizeof name;
  ASSERT_EQ(ZunCXPBoard::GetBoardName(kGrab, name, &size), kDevOk);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber CXP(PCI bus 3, device 0, function 0)");
  size = sizeof name;
  ASSERT_EQ(ZunCXPBoard::GetBoardName(kSfp, name, &size), kDevOk);
  EXPECT_STREQ(name, "CoaXPress Frame Grabber SFP-SFP(PCI bus 3, device 0, function 0)");
  std::string expected = "CoaXPress Frame Grabber CXP(PCI bus 3, device 0, function 0)";
  // The string's length leaves no room for the terminating zero, so the call fails and writes the
  // size it needs, one more, back into size.
  size = static_cast<uint32_t>(expected.size());
  EXPECT_EQ(ZunCXPBoard::GetBoardName(kGrab, name, &size), kDevBufferTooSmall);
  EXPECT_EQ(size, expected.size() + 1);
  // The size is ample here, so the null pointer and then index 9, beyond the five boards, are the
  // reasons for refusal.
  size = 200;
  EXPECT_EQ(ZunCXPBoard::GetBoardName(kGrab, nullptr, &size), kDevInvalidArgument);
  EXPECT_EQ(ZunCXPBoard::GetBoardName(9, name, &size), kDevInvalidArgument);
}

TEST(CxpDeviceLayer, ChannelOpenRules) {
  Host();
  ZunCXPBoard a, b;
  EXPECT_EQ(a.Open(kGrab, 8, false), kDevInvalidArgument);
  EXPECT_EQ(a.Open(kNoLocation, 0, false), kDevInvalidArgument);
  ASSERT_EQ(a.Open(kGrab, 6, false), kDevOk);
  EXPECT_EQ(a.FirmwareType(), 1u);
  EXPECT_EQ(a.Open(kGrab, 6, false), kDevAlreadyOpen);
  // The driver admits one holder per channel file.
  EXPECT_EQ(b.Open(kGrab, 6, false), kDevSystemCall);
  // The failed open left b closed, and that is reported ahead of the null pointer; the same null
  // on the open channel a is an invalid argument.
  EXPECT_EQ(b.ReadRegister(2, 0xD8, nullptr), kDevNotOpen);
  uint32_t v = 0;
  EXPECT_EQ(a.ReadRegister(2, 0xD8, &v), kDevOk);
  EXPECT_EQ(v, sim::CxpBoardConfig{}.VersionWord());
  EXPECT_EQ(a.ReadRegister(2, 0xD8, nullptr), kDevInvalidArgument);
  uint32_t state = 0;
  EXPECT_EQ(a.GetPCIeLinkState(&state), kDevOk);
  EXPECT_EQ(state, 0x1082u);
  // Closing a gives channel 6 back, so the open that b was refused above now succeeds.
  a.Close();
  EXPECT_EQ(b.Open(kGrab, 6, false), kDevOk);
}

TEST(CxpDeviceLayer, BatchRecordsCarryTheValuesRead) {
  Host();
  ZunCXPBoard ch;
  ASSERT_EQ(ch.Open(kGrab, 7, false), kDevOk);
  EXPECT_EQ(ch.AddMulReadReg(0xD8), kDevInvalidArgument);  // no batch running
  EXPECT_EQ(ch.FinishMulReadWriteReg(), kDevInvalidArgument);
  ASSERT_EQ(ch.StartMulReadWriteReg(4), kDevOk);
  EXPECT_EQ(ch.FinishMulReadWriteReg(), kDevOk);  // empty batch: no request
  ASSERT_EQ(ch.StartMulReadWriteReg(4), kDevOk);
  // Records keep the order of queuing: rec[0] is this write, rec[1] the read of the same register,
  // which must already see 0x1234, and rec[2] the version word.
  ch.AddMulWriteReg(2, 0x5000, 0x1234);
  ch.AddMulReadReg(0x5000);
  ch.AddMulReadReg(0xD8);
  std::vector<ZUN_MULTI_REGISTER_RECORD> rec;
  ASSERT_EQ(ch.FinishMulReadWriteReg(&rec), kDevOk);
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[1].value, 0x1234u);
  EXPECT_EQ(rec[2].value, sim::CxpBoardConfig{}.VersionWord());
}

// One batch per channel for every thread: a thread that opens a batch while
// another thread's is running waits for the take-over time (shortened here)
// and then restarts it, logging so; the dropped batch's records are gone and
// any thread may fill and finish the batch.
TEST(CxpDeviceLayer, BatchLeftRunningIsTakenOverAfterTheWait) {
  Host();
  ZunCXPBoard ch;
  ASSERT_EQ(ch.Open(kGrab, 7, false), kDevOk);
  ZunCXPBoard::SetBatchWait(std::chrono::milliseconds(60));
  // The logger has to exist before the first mark is written, as the counts below are taken from
  // its log.
  zunlog::CreateOnFirstUse();
  ASSERT_TRUE(zunlog::Ready());
  int marks = 0;
  // Counts the restart lines in the whole log so far, so callers compare against an earlier count.
  // A new number in each mark keeps an older mark from passing for the current one.
  const auto restarts = [&marks] {
    const std::string marker = "batch test mark " + std::to_string(++marks);
    const std::string log = LibraryLogThrough(marker, [](const std::string& m) {
      ZLOG_INFO("device_layer_test", "{}", m);
      zunlog::Flush();
    });
    EXPECT_NE(log.find(marker), std::string::npos);
    size_t n = 0;
    for (size_t at = log.find("mMulReadWriteReg has started. Restart it."); at != std::string::npos;
         at = log.find("mMulReadWriteReg has started. Restart it.", at + 1))
      ++n;
    return n;
  };
  const size_t before = restarts();
  ASSERT_EQ(ch.StartMulReadWriteReg(4), kDevOk);
  // This write belongs to the batch that gets dropped; were it kept, the finish below would return
  // two records instead of one.
  ch.AddMulWriteReg(2, 0x5004, 7);
  int other = -1;
  std::chrono::steady_clock::duration waited{};
  // Joining at once makes other and waited readable here without a lock. Only the start call is
  // timed, so waited is the take-over wait itself.
  std::thread([&] {
    const auto start = std::chrono::steady_clock::now();
    other = ch.StartMulReadWriteReg(4);
    waited = std::chrono::steady_clock::now() - start;
    ch.AddMulReadReg(0xD8);
  }).join();
  EXPECT_EQ(other, kDevOk);
  EXPECT_GE(waited, std::chrono::milliseconds(60));
  std::vector<ZUN_MULTI_REGISTER_RECORD> rec;
  ASSERT_EQ(ch.FinishMulReadWriteReg(&rec), kDevOk);  // finished by the thread that opened the first
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].kind, 0x0002);
  EXPECT_EQ(rec[0].value, sim::CxpBoardConfig{}.VersionWord());
  EXPECT_EQ(restarts(), before + 1);
  // A finished batch is free at once, with no restart.
  std::thread([&] { other = ch.StartMulReadWriteReg(4); }).join();
  EXPECT_EQ(other, kDevOk);
  EXPECT_EQ(ch.FinishMulReadWriteReg(), kDevOk);
  EXPECT_EQ(restarts(), before + 1);
  // The wait is a setting of the class, not of ch, so it would outlast this test if left at 60 ms.
  ZunCXPBoard::SetBatchWait(std::chrono::milliseconds(300));
}

TEST(CxpDeviceLayer, BuffersStayPendingUntilRemovedAndHaveAddressLists) {
  Host();
  ZunCXPBoard ch;
  ASSERT_EQ(ch.Open(kGrab, 7, false), kDevOk);
  // The 10 MiB buffer is expected to span several segments; the check of address[1] below depends
  // on there being a second one.
  std::vector<uint8_t> a(10 << 20), b(4096);
  ASSERT_EQ(ch.AddBuffer(a.data(), static_cast<uint32_t>(a.size())), kDevOk);
  ASSERT_EQ(ch.AddBuffer(b.data(), static_cast<uint32_t>(b.size())), kDevOk);
  auto list = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
  ASSERT_EQ(ch.GetBufferPhysicalAddress(0, list.get()), kDevOk);
  uint64_t total = 0;
  for (uint32_t i = 0; i < list->count; ++i) total += list->length[i];
  EXPECT_EQ(total, a.size());
  // The list's bus addresses are where the board reaches the buffer.
  kernel::DmaSpace& bus = Host().Boards()[kGrab]->Dma();
  // Kept aside because the list is refilled for buffer 1, while this address is needed again after
  // the removal.
  const uint64_t first = list->address[0];
  EXPECT_EQ(bus.Translate(first, list->length[0]), a.data());
  // The second segment continues in host memory exactly where the first one ends, wherever its bus
  // address lies.
  EXPECT_EQ(bus.Translate(list->address[1], 1), a.data() + list->length[0]);
  ASSERT_EQ(ch.GetBufferPhysicalAddress(1, list.get()), kDevOk);
  EXPECT_EQ(list->length[0], 4096u);
  EXPECT_EQ(ch.RemoveBuffer(), kDevOk);
  EXPECT_EQ(bus.Translate(first, 1), nullptr);  // removed: out of the board's reach
  EXPECT_EQ(ch.GetBufferPhysicalAddress(0, list.get()), kDevSystemCall);
  // A null buffer is reported as a failed system call, not as an invalid argument.
  EXPECT_EQ(ch.AddBuffer(nullptr, 4096), kDevSystemCall);
}

TEST(CxpAddressLists, MergeStopsBeforeTheLimitAndSplitCutsSegments) {
  auto a = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
  auto b = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
  auto out = std::make_unique<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>();
  a->count = 300000;
  // Together the lists would hold 500000 entries, over the limit; the second is then left out
  // whole, not cut to fit, so the count stays 300000.
  b->count = 200000;
  a->length[0] = 11;
  MergeAddressLists({a.get(), b.get()}, *out);
  EXPECT_EQ(out->count, 300000u);
  EXPECT_EQ(out->length[0], 11u);

  a->count = 1;
  a->length[0] = 8 << 20;
  // The address needs more than 32 bits, so arithmetic that truncates it would show. Cutting the 8
  // MiB segment at 4 MiB starts the second part at 0x100400000.
  a->address[0] = 0x100000000ull;
  std::vector<std::unique_ptr<ZUN_BUFFER_PHYSICAL_ADDRESS_LIST>> parts;
  SplitAddressList(*a, {4 << 20, 8 << 20}, parts);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]->count, 1u);
  EXPECT_EQ(parts[0]->length[0], 4u << 20);
  EXPECT_EQ(parts[1]->address[0], 0x100000000ull + (4 << 20));
  // Boundaries beyond the source end where the source ends.
  SplitAddressList(*a, {16 << 20}, parts);
  EXPECT_EQ(parts[0]->count, 1u);
}

TEST(CxpCapabilities, PredicatesAnswerFromTheModelCodes) {
  struct Row {
    uint32_t version, type;
    bool model80, sfp, separated, thirdLink, extraStatus, skip, boardSync, thumbnail, jpeg;
    uint32_t ports, ddr;
  };
  // The last column can be worked out from the codes. For 0xC0020220, byte 1 is 2, giving 112;
  // doubling for SFP and again for separated descriptors gives 448, and a nonzero firmware type
  // halves it to 224. For 0x03000040, type 0 leaves 240 unhalved.
  const Row rows[] = {
      {0x02008059, 1, false, false, false, true, true, false, true, false, false, 8, 120},
      {0x03000040, 0, false, false, false, false, false, false, false, false, false, 4, 240},
      {0x80000030, 1, true, false, false, true, false, true, true, false, false, 4, 120},
      {0x82000031, 1, true, false, false, true, false, true, false, false, false, 2, 120},
      {0xC0020220, 2, false, true, true, true, false, true, true, true, true, 2, 224},
      {0xC1010010, 2, false, true, true, true, false, true, true, true, false, 4, 480},
      {0x0200A020, 7, false, false, true, true, true, false, true, false, false, 8, 240},
  };
  for (const auto& r : rows) {
    CxpIdentity id{r.version, r.type};
    // Every row fails on the same source lines, so the version word in the trace tells which row
    // it was.
    SCOPED_TRACE(testing::Message() << std::hex << r.version);
    EXPECT_EQ(id.IsModel80(), r.model80);
    EXPECT_EQ(id.IsSfpModel(), r.sfp);
    // Power over the cable is expected on exactly the models that are not SFP, so the table has no
    // column for it.
    EXPECT_EQ(id.HasPoCXP(), !r.sfp);
    EXPECT_EQ(id.UseSeperatedDspt(), r.separated);
    EXPECT_EQ(id.HasThirdLinkValue(), r.thirdLink);
    EXPECT_EQ(id.HasExtraFrameStatus(), r.extraStatus);
    EXPECT_EQ(id.CanSkipIncompleteData(), r.skip);
    EXPECT_EQ(id.HasBoardSync(), r.boardSync);
    EXPECT_EQ(id.HasThumbnail(), r.thumbnail);
    EXPECT_EQ(id.HasJpegCompression(), r.jpeg);
    EXPECT_EQ(id.CxpPortCount(), r.ports);
    EXPECT_EQ(id.DdrSize(), r.ddr);
  }
}

// The set-up locks of both PCIe families live in the runtime folder: naming a
// lock creates the folder, so a fresh folder does not fail every set-up.
// (Each case runs in a process of its own; no board thread reads the
// environment yet.)
TEST(CxpFileLock, NamingALockCreatesTheRuntimeFolder) {
  // The path is built before the variable is changed, since it starts from the current runtime
  // folder; the process id keeps parallel runs apart.
  const std::string fresh = win32::RuntimeDirectory() + "/locks" + std::to_string(getpid());
  // A folder left by an earlier process with the same id would hide a failure to create it.
  std::filesystem::remove_all(fresh);
  setenv("VORN_RUNTIME_DIR", fresh.c_str(), 1);
  FileLock a, b;
  a.SetName("Grabcore_CXP_SET_BUFFER_Index:0_Group:0");
  // Both objects take the same name, so they contend for one lock even within a single process.
  b.SetName("Grabcore_CXP_SET_BUFFER_Index:0_Group:0");
  EXPECT_TRUE(a.TryLock());
  EXPECT_FALSE(b.TryLock());  // separate opens exclude each other
  // An explicit release is enough to let b in; a itself still exists.
  a.Release();
  EXPECT_TRUE(b.TryLock());
  b.Release();
  std::filesystem::remove_all(fresh);
}
