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

// The registration rules of every family: line numbers within the image
// height, the line-count class (Camera Link only), the input classes (every
// mask on Camera Link, single channels on CoaXPress (several are 4), none on 10-GigE
// Vision), a supported type that was never registered, a null function.
TEST_P(LineClasses, RegistrationRulesOfTheFamily) {
  const std::string family = GetParam().name;
  const bool cl = family == "CameraLink", cxp = family == "CoaXPress";
  const int unsupported = 45;
  struct Case {
    const char* what;
    bool unregister;
    unsigned type;
    VORN_CALLBACK function;
    int status;  // 1 success, else the last error's status
  } cases[] = {
      {"line number 0", false, VORN_EVENT_LINE_CLASS | 0u, Nothing, 4},
      {"line number above the height", false, VORN_EVENT_LINE_CLASS | 65u, Nothing, 4},
      {"line count class", false, VORN_EVENT_LINE_COUNT_CLASS | 5u, Nothing, cl ? 1 : unsupported},
      {"input class without a channel", false, VORN_EVENT_INPUT_RISING_CLASS, Nothing, cl || cxp ? 4 : unsupported},
      {"input channel 0 rising", false, VORN_EVENT_INPUT_RISING_CLASS | 1u, Nothing, cl || cxp ? 1 : unsupported},
      {"input channels 0 and 1 falling", false, VORN_EVENT_INPUT_FALLING_CLASS | 3u, Nothing,
       cl ? 1 : cxp ? 4 : unsupported},
      {"a type never registered", true, VORN_EVENT_GRAB_STOP, nullptr, 1},
      {"a null function", false, VORN_EVENT_FRAME_READY, nullptr, 1},
  };
  for (const auto& c : cases) {
    const int result =
        c.unregister ? VornUnRegisterCallback(h, c.type) : VornRegisterCallback(h, c.type, c.function, nullptr);
    const int status = result ? 1 : familyboards::LastStatus(1);
    EXPECT_EQ(status, c.status) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Grabcore, LineClasses, ::testing::ValuesIn(familyboards::kFamilies), familyboards::CaseName);

}  // namespace
