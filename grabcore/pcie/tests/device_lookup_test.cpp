// The CoaXPress and 10-GigE Vision device layers find their boards through
// the SetupAPI interfaces of their drivers, where an interface without
// location information comes first: it gets no name, and every name opens
// the board the name was taken from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ZunCXPBoard.h"
#include "ZunNLGBoard.h"
#include "sim/cxp_host.h"
#include "sim/nlg_host.h"

namespace {

// Per interface: its board's description and whether it has a location.
struct Published {
  const char* description;
  bool located;
};
// The order matters: with the unlocated interface first, name n belongs to entry n + 1, so a
// lookup that used a name's index directly as an interface index would open the wrong board.
constexpr Published kInterfaces[] = {{"Unlocated", false}, {"First", true}, {"Second", true}};

// Keeps parallel test processes apart by process id. A second call in one process nests the
// folders, as it extends the value the first call set: /tmp/lookup42, then /tmp/lookup42/lookup42.
void UseProcessFolder() {
  const std::string dir = std::string(getenv("VORN_RUNTIME_DIR") ? getenv("VORN_RUNTIME_DIR") : "/tmp") + "/lookup" +
                          std::to_string(getpid());
  std::filesystem::create_directories(dir);
  setenv("VORN_RUNTIME_DIR", dir.c_str(), 1);
}

// Built on the first call and never deleted, so the boards stay published until the process ends.
// The folder is set before the host is constructed.
sim::CxpBoardHost& CxpBoards() {
  static sim::CxpBoardHost* host = [] {
    UseProcessFolder();
    auto* h = new sim::CxpBoardHost;
    uint8_t revision = 0x50;
    for (const Published& p : kInterfaces) {
      sim::CxpBoardConfig c;
      c.description = p.description;
      c.revision = revision++;  // tells the boards apart by their version word
      c.links.assign(4, {});
      h->Add(c, p.located);
    }
    return h;
  }();
  return *host;
}

sim::NlgBoardHost& NlgBoards() {
  static sim::NlgBoardHost* host = [] {
    UseProcessFolder();
    auto* h = new sim::NlgBoardHost;
    // The boards get 0x01000215, 0x01000216 and 0x01000217 in the order of kInterfaces.
    uint32_t word = 0x01000215;
    for (const Published& p : kInterfaces) {
      sim::NlgBoardConfig c;
      c.description = p.description;
      c.firmwareWord = word++;
      c.masters.assign(1, sim::NlgCameraConfig{true, 256, 128, 0.0});
      h->Add(c, p.located);
    }
    return h;
  }();
  return *host;
}


TEST(PcieLookup, CoaXPressNamesOpenTheirOwnBoards) {
  sim::CxpBoardHost& host = CxpBoards();
  {
    // Held over both the enumeration and the count, so that the count belongs to this list; the
    // block releases it before the boards are opened.
    std::lock_guard g(zun_cxp::ZunCXPBoard::ListLock());
    zun_cxp::ZunCXPBoard::EnumerateDevices();
    ASSERT_EQ(zun_cxp::ZunCXPBoard::BoardCount(), 2u);
  }
  for (unsigned board = 0; board < 2; ++board) {
    char name[128];
    uint32_t size = sizeof name;
    ASSERT_EQ(zun_cxp::ZunCXPBoard::GetBoardName(board, name, &size), zun_cxp::kDevOk);
    EXPECT_EQ(std::string(name), std::string(kInterfaces[board + 1].description) + "(PCI bus 3, device 0, function 0)");
    zun_cxp::ZunCXPBoard channel;
    ASSERT_EQ(channel.Open(board, 0, true), zun_cxp::kDevOk);
    // The host counts all three boards, the unlocated one included, hence board + 1: name 0 must
    // reach the board of revision 0x51.
    EXPECT_EQ(channel.ProtocolVersion(), host.Boards()[board + 1]->Config().VersionWord()) << board;
  }
  // Three interfaces exist but only two have names, so index 2 is already out of range.
  zun_cxp::ZunCXPBoard beyond;
  EXPECT_EQ(beyond.Open(2, 0, true), zun_cxp::kDevInvalidArgument);
}

TEST(PcieLookup, TenGigENamesOpenTheirOwnBoards) {
  NlgBoards();
  uint32_t count = 0;
  ASSERT_EQ(zun_nlg::ZunNLGBoard::GetBoardCount(&count), 1);
  ASSERT_EQ(count, 2u);
  for (unsigned board = 0; board < 2; ++board) {
    char name[128];
    uint32_t size = sizeof name;
    ASSERT_EQ(zun_nlg::ZunNLGBoard::GetBoardName(board, name, &size), 1);
    EXPECT_EQ(std::string(name), std::string(kInterfaces[board + 1].description) + "(PCI bus 7, device 0, function 0)");
    zun_nlg::ZunNLGBoard link;
    ASSERT_EQ(link.Open(board, 0), 1);
    uint32_t word = 0;
    ASSERT_EQ(link.ReadRegister(2, 0xD8, &word), 1);
    // The unlocated board holds 0x01000215, so reading that here would mean board 0 had opened the
    // nameless interface.
    EXPECT_EQ(word, 0x01000216u + board);
  }
}

}  // namespace
