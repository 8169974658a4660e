#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/nlg_host.h"

TEST(NlgSimulationFile, NlgSectionsBecomeBoardsWithPerLinkSettings) {
  auto boards = sim::ParseNlgSimulation(
      "[cxp]\nlinks = 2\n[nlg]\nmasters = 3\nwidth = 640\nmaster1.width = 320\nfps = 12.5\nmaster2.present = 0\n"
      "firmware_word = 0x02000001\n[nlg]\nmasters = 9\n");
  ASSERT_EQ(boards.size(), 2u);
  ASSERT_EQ(boards[0].masters.size(), 3u);
  EXPECT_EQ(boards[0].masters[0].width, 640u);
  EXPECT_EQ(boards[0].masters[1].width, 320u);
  EXPECT_DOUBLE_EQ(boards[0].masters[2].frameRate, 12.5);
  EXPECT_FALSE(boards[0].masters[2].present);
  EXPECT_EQ(boards[0].firmwareWord, 0x02000001u);
  EXPECT_EQ(boards[1].masters.size(), 4u);  // at most four links
}

TEST(NlgSimulationFile, DefaultFileHasA10GigEVisionBoard) {
  std::ifstream f(std::string(VORN_SOURCE_DIR) + "/sim/host/default.sim");
  std::stringstream text;
  text << f.rdbuf();
  auto boards = sim::ParseNlgSimulation(text.str());
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].masters.size(), 2u);
}

// The period registers count clocks of 156.25 MHz; a camera without a rate
// (paced by the buffers) reports all ones.
TEST(NlgSimulationFile, PeriodRegistersAtTheBoardClock) {
  sim::NlgBoardConfig c;
  c.masters = {{true, 1024, 1000, 100.0}, {true, 1024, 1000, 0.0}};
  sim::NlgBoardSim board(c);
  uint32_t v = 0;
  ASSERT_TRUE(board.TryReadRegister(2, 0x100000 + 0x78, &v));
  EXPECT_EQ(v, 1562500u);
  ASSERT_TRUE(board.TryReadRegister(2, 0x100000 + 0x74, &v));
  EXPECT_EQ(v, 1562u);
  ASSERT_TRUE(board.TryReadRegister(2, 0x200000 + 0x78, &v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
}

// A board's flash file holds the flash's bytes at the flash's size. A
// power-off writes only what changed (the factory's stored configuration is
// no change), so the file takes a few 64 KiB sectors on disk; a board started
// from it holds what was written and reads erased (0xFF) elsewhere, also past
// the end of a shorter file the first board started from.
TEST(NlgFlashFile, APowerOffKeepsWhatChangedAndTakesLittleRoom) {
  namespace fs = std::filesystem;
  const char* data = std::getenv("VORN_DATA_DIR");
  const fs::path folder = fs::path(data ? data : "/tmp") / ("flash-file-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::vector<uint8_t> record = {0x10, 0x00, 0x20, 0x00};
  const std::vector<uint8_t> code = {0x00, 0x7F, 0xA5};
  struct Case {
    const char* name;
    std::string start;  // the file's bytes before the first board; empty: no file
    uint32_t startsErasedAt;  // a byte past them
  } cases[] = {{"no file", "", 0}, {"a file of 100 bytes", std::string(100, '\x5A'), 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::NlgBoardConfig config;
    config.flashFile = (folder / (std::string(c.name) + ".flash")).string();
    config.storedConfig = "SCAN_TYPE=1\r\n";
    if (!c.start.empty()) std::ofstream(config.flashFile, std::ios::binary) << c.start;
    { sim::NlgBoardSim unchanged(config); }
    EXPECT_EQ(fs::exists(config.flashFile), !c.start.empty()) << "written without a change";
    {
      sim::NlgBoardSim board(config);
      board.WriteFlash(0x1F10000, record);
      board.WriteFlash(0x20100, code);
    }
    struct stat st {};
    ASSERT_EQ(stat(config.flashFile.c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), sim::NlgBoardSim::kFlashSize);
    EXPECT_LE(st.st_blocks * 512, 4 * 0x10000);
    sim::NlgBoardSim restarted(config);
    EXPECT_EQ(restarted.FlashCopy(0x1F10000, 4), record);
    EXPECT_EQ(restarted.FlashCopy(0x20100, 3), code);
    EXPECT_EQ(restarted.FlashCopy(0, 1), std::vector<uint8_t>(1, c.start.empty() ? 0xFF : 0x5A));
    for (uint32_t erased : {c.startsErasedAt, 0xFFFu, 0x10000u, 0x20200u, 0x800000u, 0x1F10004u})
      EXPECT_EQ(restarted.FlashCopy(erased, 1), std::vector<uint8_t>(1, 0xFF)) << std::hex << erased;
  }
  fs::remove_all(folder);
}
