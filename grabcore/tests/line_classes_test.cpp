// The line class (0x200000 | n) of every family through the exports: a class
// holds a bounded number of numbers (128 on Camera Link, 127 on CoaXPress and
// 10-GigE Vision); a full class refuses with 4 also a number it holds, and
// unregistering any number empties it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "family_boards.h"

namespace {

void Nothing(void*) {}

class LineClasses : public familyboards::OpenedBoard {
 protected:
  static void SetUpTestSuite() { familyboards::OwnRuntimeFolder("lines"); }
};

TEST_P(LineClasses, AFullClassRefusesNewAndKnownNumbers) {
  const std::map<std::string, unsigned> limits = {{"CameraLink", 128}, {"CoaXPress", 127}, {"TenGigEVision", 127}};
  const unsigned limit = limits.at(GetParam().name);
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, 256)) << familyboards::LastStatus(1);
  EXPECT_FALSE(VornRegisterCallback(h, VORN_EVENT_LINE_CLASS | 257u, Nothing, nullptr));
  EXPECT_EQ(familyboards::LastStatus(1), 4) << "above the image height";
  for (unsigned n = 1; n <= limit; ++n)
    ASSERT_TRUE(VornRegisterCallback(h, VORN_EVENT_LINE_CLASS | n, Nothing, nullptr)) << n << ": " << familyboards::LastStatus(1);
  EXPECT_FALSE(VornRegisterCallback(h, VORN_EVENT_LINE_CLASS | (limit + 1), Nothing, nullptr));
  EXPECT_EQ(familyboards::LastStatus(1), 4);
  EXPECT_FALSE(VornRegisterCallback(h, VORN_EVENT_LINE_CLASS | 7u, Nothing, nullptr));
  EXPECT_EQ(familyboards::LastStatus(1), 4) << "a full class refuses a number it holds";
  EXPECT_TRUE(VornUnRegisterCallback(h, VORN_EVENT_LINE_CLASS | 5u)) << familyboards::LastStatus(1);
  EXPECT_TRUE(VornRegisterCallback(h, VORN_EVENT_LINE_CLASS | 7u, Nothing, nullptr)) << familyboards::LastStatus(1);
  EXPECT_TRUE(VornRegisterCallback(h, VORN_EVENT_LINE_CLASS | 7u, Nothing, nullptr)) << "an update" << familyboards::LastStatus(1);
}

INSTANTIATE_TEST_SUITE_P(Grabcore, LineClasses, ::testing::ValuesIn(familyboards::kFamilies), familyboards::CaseName);

}  // namespace
