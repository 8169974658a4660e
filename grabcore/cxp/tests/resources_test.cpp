// What a CoaXPress board does when the process runs out of room: a worker
// whose thread cannot be created answers 7, a default-configuration file too
// large to be held answers 3, each with its log line. The room runs out for
// real: the address space is capped just above what the process uses.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZunCXPEventMonitor.h"
#include "ZunLogger.h"
#include "cxp_config_record.h"
#include "cxp_internal.h"
#include "../../tests/library_log.h"

namespace {

// Runs `f` with the address space capped 1 MiB above its present size: no
// thread stack and no large block can be had meanwhile.
template <class F>
auto WithAddressSpaceNearlyFull(F f) {
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlimit tight{static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1u << 20),
                     old.rlim_max};
  EXPECT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  auto result = f();
  EXPECT_EQ(setrlimit(RLIMIT_AS, &old), 0);
  return result;
}

class CxpResources : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer maps memory of its own";
#endif
    // One malloc arena. A thread's first allocation otherwise makes an arena
    // of its own, through a passing mapping of 128 MiB cut to 64: the
    // logger's sender thread does so at its first datagram, whenever a busy
    // machine runs it, and a cap measured meanwhile would leave room for the
    // large block.
    mallopt(M_ARENA_MAX, 1);
    // The log of this process alone.
    const std::string data = std::string(std::getenv("VORN_DATA_DIR")) + "/p" + std::to_string(getpid());
    std::filesystem::create_directories(data);
    setenv("VORN_DATA_DIR", data.c_str(), 1);
    zunlog::CreateOnFirstUse();
    ASSERT_TRUE(zunlog::Ready());
    // The logger's thread takes its memory now, not while the room is capped.
    ZLOG_ERROR("CxpResources", "Room capped next.");
    ASSERT_NE(LoggedWith("Room capped next.").find("Room capped next."), std::string::npos);
  }
  // The log once it holds `text` (the logger writes on a thread of its own),
  // or as it is after 10 s.
  static std::string LoggedWith(const std::string& text) {
    zunlog::Flush();
    std::string log = LibraryLog();
    for (int i = 0; i < 10000 && log.find(text) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      log = LibraryLog();
    }
    return log;
  }
};

TEST_F(CxpResources, AWorkerWhoseThreadCannotBeCreatedAnswers7AndCanBeInitialisedLater) {
  zun_cxp::ZunCXPEventMonitor worker(5);
  auto work = [] { return 1; };
  EXPECT_EQ(WithAddressSpaceNearlyFull([&] { return worker.Init(work, nullptr); }), 7);
  const std::string log = LoggedWith("Fail to create thread, err: ");
  const size_t at = log.find("Fail to create thread, err: ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.rfind("<ZunCXPEventMonitor:", at), log.rfind('<', at));
  EXPECT_NE(log.find(", type: 5", at), std::string::npos);
  EXPECT_EQ(worker.Init(work, nullptr), 1) << "with room again the thread is made";
  EXPECT_FALSE(worker.IsActive());
}

TEST_F(CxpResources, AConfigurationFileTooLargeToHoldAnswers3) {
  const std::string file = std::string(std::getenv("VORN_DATA_DIR")) + "/large.trcf";
  std::filesystem::resize_file((std::ofstream(file), file), 64u << 20);  // sparse: no disk is used
  const zun_cxp::RecordLog log{"ZunBoardCXPPCIe", "ZunCXPBoard", false};
  std::shared_ptr<std::vector<uint8_t>> text;
  EXPECT_EQ(WithAddressSpaceNearlyFull([&] { return zun_cxp::ReadCfgFile(file, &text, log); }), 3);
  EXPECT_FALSE(text);
  const std::string logged = LoggedWith("SaveDefaultConfig fail to allocate buffer.");
  const size_t at = logged.find("ZunCXPBoard => SaveDefaultConfig fail to allocate buffer.");
  ASSERT_NE(at, std::string::npos) << logged;
  EXPECT_EQ(logged.rfind("<ZunBoardCXPPCIe:", at), logged.rfind('<', at));
  std::filesystem::remove(file);
}

}  // namespace
