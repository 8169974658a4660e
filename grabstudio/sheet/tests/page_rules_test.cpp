// The window-free rules of the configuration pages.
#include "page_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace grabstudio {
namespace {

// Pins the reason codes: 0 accepted, 1 bits, 2 width, 3 height, 4 too large for the buffer.
TEST(PageRules, FrameSizeAgainstTheInternalBuffer) {
  constexpr uint32_t k16MiB = 16u << 20;
  struct Case {
    const char* what;
    int bits, width, height, typeIndex, scanType;
    uint32_t buffer;
    int reason;
  };
  // 4096 x 4096 at one byte is exactly 16 MiB, so the limit itself is allowed. Ten bits take two
  // bytes, and 4096 x 2048 x 2 fills the buffer again, while three channels need 24 MiB. The 65536
  // x 65536 row has 32 zero low bits in its product, so 32-bit arithmetic would see a size of 0
  // and accept it.
  const Case cases[] = {
      {"exactly the buffer", 8, 4096, 4096, 0, 1, k16MiB, 0},
      {"one line more", 8, 4096, 4097, 0, 1, k16MiB, 4},
      {"line scan ignores the buffer", 8, 4096, 100000, 0, 0, k16MiB, 0},
      {"two bytes a sample", 10, 4096, 2048, 0, 1, k16MiB, 0},
      {"three channels", 8, 4096, 2048, 2, 1, k16MiB, 4},
      {"a product beyond 32 bits is not wrapped", 16, 65536, 65536, 3, 1, 0xFFFFFFFFu, 4},
      {"no bits", 0, 100, 100, 0, 1, k16MiB, 1},
      {"no width", 8, 0, 100, 0, 1, k16MiB, 2},
      {"no height", 8, 100, -1, 0, 1, k16MiB, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameSizeCheck(c.bits, c.width, c.height, c.typeIndex, c.scanType, c.buffer),
              c.reason)
        << c.what;
}

TEST(PageRules, BoardFamilyFromNameAndVersion) {
  struct Case {
    const char* name;
    uint32_t version;
    int family;
    bool extended, longDistance;
  };
  // The rows bracket the version rules. On the CL names, low parts 0x1200 and 0x12FF fall on
  // either side of the extended firmware limit. 0xDE in the middle byte brings long distance with
  // type 3 there, but not with type 5.
  const Case cases[] = {
      {"CL FrameGrabber", 0x031300, 1, true, false},  {"CL FrameGrabber", 0x0312FF, 1, true, false},
      {"CL FrameGrabber", 0x031200, 1, false, false}, {"CL FrameGrabber", 0x03DE00, 1, true, true},
      {"CL FrameGrabber", 0x05DE00, 1, true, false},  {"CXP Board", 0x071300, 2, false, false},
      {"Quad CoaXPress", 0x07DE00, 2, false, true},   {"USB Grabber", 0x031300, 3, false, false},
  };
  for (const Case& c : cases) {
    BoardEntry e;
    e.name = c.name, e.fpgaVersion = c.version;
    const FamilyFacts f = BoardFamilyOf(&e);
    EXPECT_EQ(f.boardFamily, c.family) << c.name << std::hex << c.version;
    EXPECT_EQ(f.extendedFirmware, c.extended) << c.name << std::hex << c.version;
    EXPECT_EQ(f.longDistanceAvailable, c.longDistance) << c.name << std::hex << c.version;
  }
  EXPECT_EQ(BoardFamilyOf(nullptr).boardFamily, 0);
  // The type is the byte in bits 16 to 23, here 0x0A.
  EXPECT_EQ(FirmwareTypeOf(0x0A0102), 10);
}

TEST(PageRules, JpegAndImageOffset) {
  EXPECT_TRUE(JpegEligible(8, 0));
  EXPECT_TRUE(JpegEligible(8, 2));
  EXPECT_FALSE(JpegEligible(10, 0));
  EXPECT_FALSE(JpegEligible(8, 3));
  bool warned = false;
  // 100 is rounded down to 3 x 32 = 96 with a warning. The flag is deliberately reused: the next
  // call must clear it itself, even though -5 is also changed.
  EXPECT_EQ(ImageOffsetRule(100, 32, warned), 96);
  EXPECT_TRUE(warned);
  EXPECT_EQ(ImageOffsetRule(-5, 32, warned), 32);
  EXPECT_FALSE(warned);
  EXPECT_EQ(ImageOffsetRule(64, 32, warned), 64);
  EXPECT_FALSE(warned);
}

TEST(PageRules, EditLimits) {
  struct Case {
    const char* page;
    unsigned id;
    double typed, stored;
  };
  // Some fields drop the fraction (1234.9 becomes 1234), others round to hundredths (2.345 becomes
  // 2.35). A finite value out of range moves to the nearest limit, whereas infinity and NaN keep
  // the former value.
  const Case cases[] = {
      {"IO Control", 1246, 20, 50},
      {"IO Control", 1241, 300, 255},
      {"IO Control", 1244, 0.5, 1},
      {"IO Control", 1244, 1234.9, 1234},
      {"IO Control", 1242, 2.345, 2.35},
      {"IO Control", 1242, 0, 1},
      {"IO Control", 1249, -4, 1},
      {"Strobe", 1265, 99999999, 42949672.95},
      {"Strobe", 1264, -1, 0},
      {"Strobe", 1266, 1.234, 1.23},
      {"Strobe", 1264, 20000000, 10737418.23},
      {"General", 1148, 40, 32},
      {"General", 1150, 0, 1},
      {"General", 1147, 3, 8},
      {"Software Trigger", 1440, 0, 1},
      // Not a number the field can hold: the former value (77) stays.
      {"IO Control", 1244, std::nan(""), 77},
      {"Strobe", 1264, HUGE_VAL, 77},
      {"IO Control", 1246, -HUGE_VAL, 77},
  };
  for (const Case& c : cases) {
    const EditLimit* limit = FindEditLimit(c.page, c.id);
    // Stops the test before a missing limit is dereferenced below.
    ASSERT_NE(limit, nullptr) << c.page << " " << c.id;
    EXPECT_DOUBLE_EQ(ApplyEditLimit(*limit, c.typed, 77), c.stored)
        << c.page << " " << c.id << " " << c.typed;
  }
  // A null result means that the field has no limit entry, so callers must check before applying
  // one.
  EXPECT_EQ(FindEditLimit("General", 1042), nullptr);
}

}  // namespace
}  // namespace grabstudio
