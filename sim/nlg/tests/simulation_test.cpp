#include <gtest/gtest.h>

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
