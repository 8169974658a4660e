#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "sim/cxp_host.h"

TEST(CxpSimulationFile, CxpSectionsBecomeBoards) {
  auto boards = sim::ParseCxpSimulation(
      "[cl]\nports = 2\n[cxp]\nmodel = 0xC0\nfirmware_type = 2\nlinks = 2\nwidth = 640\nfps = 12.5\n"
      "central_line = 1\n[cxp]\n");
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards[0].model, 0xC0);
  EXPECT_EQ(boards[0].VersionWord() >> 12 & 0xF, 2u);
  ASSERT_EQ(boards[0].links.size(), 2u);
  EXPECT_EQ(boards[0].links[1].width, 640u);
  EXPECT_DOUBLE_EQ(boards[0].links[1].frameRate, 12.5);
  EXPECT_TRUE(boards[0].links[0].centralLine);
  EXPECT_EQ(boards[1].links.size(), 1u);
}

TEST(CxpSimulationFile, DefaultFileHasACoaXPressBoard) {
  std::ifstream f(std::string(VORN_SOURCE_DIR) + "/sim/host/default.sim");
  std::stringstream text;
  text << f.rdbuf();
  auto boards = sim::ParseCxpSimulation(text.str());
  ASSERT_GE(boards.size(), 1u);
  EXPECT_EQ(boards[0].links.size(), 4u);
}

// Firmware type 1 is encoded as 8 and type 7 as 10 in the version word.
TEST(CxpSimulationFile, VersionWordEncodesTheFirmwareType) {
  struct Row {
    uint8_t type;
    uint32_t nibble;
  } rows[] = {{0, 0}, {1, 8}, {2, 2}, {3, 3}, {7, 10}};
  for (auto r : rows) {
    sim::CxpBoardConfig c;
    c.firmwareType = r.type;
    EXPECT_EQ(c.VersionWord() >> 12 & 0xF, r.nibble);
  }
}

// The fault switches of a section: a board whose driver hands out no camera
// id, and one whose version word reads all ones until its device restarts.
TEST(CxpSimulationFile, FaultSwitchesReachTheBoardAndItsDriver) {
  auto boards = sim::ParseCxpSimulation(
      "[cxp]\nlinks = 4\nfault.no_camera_ids = 1\nfault.lost_configuration = 1\n[cxp]\nlinks = 4\n");
  ASSERT_EQ(boards.size(), 2u);
  sim::CxpBackend faulty(std::make_shared<sim::CxpBoardSim>(boards[0]));
  sim::CxpBackend plain(std::make_shared<sim::CxpBoardSim>(boards[1]));
  EXPECT_EQ(faulty.CameraIds(), 0u);
  EXPECT_EQ(plain.CameraIds(), plain.PortCount());
  EXPECT_EQ(faulty.ReadRegister(2, 0xD8), 0xFFFFFFFFu);
  EXPECT_EQ(plain.ReadRegister(2, 0xD8), boards[1].VersionWord());
  faulty.Reset();
  EXPECT_EQ(faulty.ReadRegister(2, 0xD8), boards[0].VersionWord());
  EXPECT_EQ(faulty.Board().Resets(), 1u);
}

// A section's stored configuration (a file beside the simulation file) fills
// the blank flash record of each link's camera: its length, then the file's
// bytes behind the 256-byte header; firmware type 0 keeps one record for all
// links at 0x1F00000, the others one 64 KiB sector per link.
TEST(CxpSimulationFile, TheStoredConfigurationFillsTheRecordOfEveryLink) {
  const std::string folder = std::string(VORN_SOURCE_DIR) + "/sim/host";
  std::ifstream f(folder + "/stored/cxp_area.trcf", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  struct Case {
    int firmwareType;
    std::vector<bool> recordAt;  // of the sectors 0x1F00000 + n * 0x10000
  } cases[] = {{1, {true, true, false}}, {0, {true, false, false}}};
  for (const Case& c : cases) {
    const auto specs = sim::host::ParseSimulation(
        "[cxp]\nlinks = 2\nfirmware_type = " + std::to_string(c.firmwareType) + "\nstored_config = stored/cxp_area.trcf\n",
        folder);
    ASSERT_EQ(specs.size(), 1u);
    sim::CxpBoardSim board(sim::CxpConfigOf(specs[0]));
    for (uint32_t n = 0; n < c.recordAt.size(); ++n) {
      const uint32_t base = 0x1F00000 + n * 0x10000;
      const std::vector<uint8_t> length = board.FlashCopy(base, 4);
      const std::vector<uint8_t> stored = board.FlashCopy(base + 256, static_cast<uint32_t>(text.size()));
      const uint32_t word = length[0] | length[1] << 8 | length[2] << 16 | uint32_t{length[3]} << 24;
      if (c.recordAt[n]) {
        EXPECT_EQ(word, text.size()) << c.firmwareType << " " << n;
        EXPECT_EQ(std::string(stored.begin(), stored.end()), text) << c.firmwareType << " " << n;
      } else {
        EXPECT_EQ(word, 0xFFFFFFFFu) << c.firmwareType << " " << n;
      }
    }
  }
}
