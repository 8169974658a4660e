// The updater's rules on their own: firmware files against boards, board
// descriptions, versions, update modes, progress texts and the mailbox's bit
// reversal.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>

#include "firmware_rules.h"
#include "CXPK20MailBoxController.h"
#include "main_window.h"

namespace {

using namespace flashkeeper;

TEST(Versions, ComeFromTheFirstTripleOfTheWholePath) {
  EXPECT_EQ(versionFromText("C:/fw/2.1.0/board_3.80.5.trfw"), 0x020100);
  EXPECT_EQ(versionFromText("x_3.100.1.trfw"), 3 * 65536 + 100 * 256 + 1);
  EXPECT_EQ(versionFromText("no version.trfw"), 0);
  // The older layout of the PCIe boards' version register.
  EXPECT_EQ(convertVersionWord(0, 0x0F23), 0x000F0203u);
  EXPECT_EQ(convertVersionWord(0x04030201, 0x0F23), 0x0F23u);
}

// Camera Link boards (names without CXP, SFP or GigEVision), by their version word.
TEST(MatchRule, CameraLinkFamiliesAndBands) {
  const struct {
    unsigned version;
    const char* file;
    bool accepted;
  } cases[] = {
      {0x035000, "x_3.100.1.trfw", true},    // family 3, minor 80: band 1 both
      {0x035000, "x_3.130.1.trfw", false},
      {0x035000, "x_7.100.1.trfw", true},
      {0x035000, "x_5.10.1.trfw", false},    // band 0 does not apply to minor 80
      {0x031000, "x_5.10.1.trfw", true},     // both minors below 72
      {0x071600, "x_3.150.0.trfw", true},    // family 7, minor 22
      {0x071600, "x_7.150.0.trfw", true},
      {0x071600, "x_7.100.0.trfw", false},
      {0x050A00, "x_5.200.9.trfw", true},    // families 4, 5, 10, 51 take any file of their family
      {0x0A0100, "x_10.1.0.trfw", true},
      {0x0A0100, "x_5.1.0.trfw", false},
      {0x035000, "x_CXP_3.100.1.trfw", false},
      {0x035000, "x_3.100.1.TRBX", true},     // .trbx needs family 7, or 3 with minor 72 or more
      {0x031000, "x_3.16.1.trbx", false},
      {0x050A00, "x_5.11.0.trbx", false},
      {0x000000, "no_version.trfw", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(firmwareMatchesVersion(c.file, "CL PCIe Frame Grabber", c.version, "0", "-1"), c.accepted);
  }
}

TEST(MatchRule, ModelCodesOfCoaXPressFiles) {
  const struct {
    const char* code;
    const char* file;
    bool accepted;
  } cases[] = {
      {"80", "A_CXP_PCB_80_1.2.3.trfw", true},
      {"80", "A_CXP_PCB_801_1.2.3.trfw", false},  // a hex digit follows the code
      {"80", "A_PCB_80_1.2.3.trfw", false},       // neither CXP nor SFP
      {"1", "A_CXP_1.2.3.trfw", true},            // no PCB marker: codes 0 and 1 only
      {"80", "A_CXP_1.2.3.trfw", false},
      {"1", "A_CXP_PCB_10.trfw", false},
      {"C0", "X_NLG-2_1.0.0.trfw", true},         // an NLG file of type 2 needs no marker
      {"C0", "X_NLG-1_SFP_PCBC0.trfw", true},
      {"C0", "X_NLG_SFP.trfw", false},            // NLG without a type digit
      {"99", "A_CXP_PCB_99.trfw", false},         // not a known model code
      {"c1", "a_sfp_pcb_c1.trfw", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(firmwareMatchesVersion(c.file, "CoaXPress Frame Grabber CXP", 0x050103, c.code, "1"), c.accepted);
  }
}

TEST(MatchRule, GigEVisionFilesByTypeAndModel) {
  const struct {
    const char* code;
    const char* type;
    const char* file;
    bool accepted;
  } cases[] = {
      {"80", "2", "A_SFP_2CAMERA.trfw", true},
      {"5", "1", "A_NLG-1_PCB_05.trfw", true},
      {"05", "1", "A_NLG-1_PCB_05.trfw", false},
      {"1", "1", "A_NLG-1_PCB_010.trfw", true},   // every 0 of a leading-0 code goes
      {"5", "2", "A_NLG-1_PCB_05.trfw", false},   // wrong type
      {"C1", "1", "A_NLG-1_PCB_C1.trfw", true},
      {"5", "1", "A_NLG-1.trfw", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(firmwareMatchesVersion(c.file, "Tarsel GigEVision Frame Grabber", 0, c.code, c.type), c.accepted);
  }
}

TEST(Boards, KindModeAndDescription) {
  EXPECT_EQ(boardKindOf("Board SFP x"), BoardKind::CoaXPress);
  EXPECT_EQ(boardKindOf("my gigevision board"), BoardKind::GigEVision);
  EXPECT_EQ(boardKindOf("CL PCIe Frame Grabber"), BoardKind::CameraLink);
  const struct {
    const char* code;
    int mode;
  } modes[] = {{"80", 1}, {"81", 1}, {"C0", 3}, {"82", 3}, {"2", 1}, {"C1", 1}, {"3", 2}, {"0", 0}, {"1", 0}};
  for (const auto& m : modes) EXPECT_EQ(updateModeOf(BoardKind::CoaXPress, m.code), m.mode) << m.code;
  EXPECT_EQ(updateModeOf(BoardKind::GigEVision, "0"), 3);
  EXPECT_EQ(updateModeOf(BoardKind::CameraLink, "80"), 0);

  const struct {
    const char* name;
    int version;
    unsigned modelInfo;
    int type, type2;
    const char* text;
  } rows[] = {
      {"X CXP", 0x0003128C, 0x80000000, 0, 0, "Tarsel-CXP Frame Grabber 3.18.140 (1Camera) PCB_80"},
      {"X SFP", 0x00010203, 0xC1000000, 7, 7, "Tarsel-SFP Frame Grabber 1.2.3 (2-8Camera) PCB_C1"},
      {"X CXP", 0x00010203, 0x02000000, 5, 5, "Tarsel-CXP Frame Grabber 1.2.3"},
      {"CL", 0x00050A00, 0x80000000, -1, 0, "Tarsel-CL Frame Grabber 5.10.0"},
      {"G", 0x00010000, 0x05000000, -2, 4, "Tarsel-GigEVision Frame Grabber 1.0.0 (1-4Camera) PCB_5"},
  };
  for (const auto& r : rows) {
    QString name = r.name;
    describeBoard(r.version, static_cast<int>(r.modelInfo), name, r.type, r.type2);
    EXPECT_EQ(name.toStdString(), r.text);
  }
}

TEST(ProgressTexts, PercentagesOfEveryState) {
  // eraseBlocks 1200: H = 614400, B = 1228800; paddedSize 8192.
  const struct {
    qulonglong val;
    uint state;
    const char* text;
  } cases[] = {
      {307200, 11, "Uploading Firmware (4%)..."},
      {1355776, 12, "Uploading Firmware (0%)..."},
      {307200, 10, "Erasing Firmware (100%)..."},
      {1000, 0, "Erasing Firmware (100%)..."},  // below H: the wrapped difference caps at 100
      {921600, 0, "Erasing Firmware (50%)..."},
      {1228800 + 4096, 1, "Updating Firmware (50%)..."},
      {307200, 2, "Uploading Firmware (50%)..."},
      {0, 3, "Error Occured, Resending Firmware (0%)..."},
      {5, 7, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MainWindow::progressText(c.val, c.state, 1200, 8192).toStdString(), c.text) << c.state;
}

TEST(Mailbox, BitReversalKeepsBytesInPlaceAndCompletesTheLastWord) {
  const uint8_t in[8] = {0x01, 0x20, 0x40, 0x80, 0, 0, 0, 0};
  uint32_t src[2], out[2] = {};
  std::memcpy(src, in, 8);
  unsigned length = 4;
  zun_cxp::reverseBitsInBytes(src, out, length);
  const uint8_t* o = reinterpret_cast<const uint8_t*>(out);
  EXPECT_EQ(std::vector<uint8_t>(o, o + 4), (std::vector<uint8_t>{0x80, 0x04, 0x02, 0x01}));
  const uint8_t five[8] = {0x01, 0x02, 0x03, 0x04, 0x05};
  std::memcpy(src, five, 8);
  length = 5;
  zun_cxp::reverseBitsInBytes(src, out, length);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(std::vector<uint8_t>(o, o + 8), (std::vector<uint8_t>{0x80, 0x40, 0xC0, 0x20, 0xA0, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
