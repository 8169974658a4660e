// The image-size rules: width divisors, the height step and the DMA block
// recommendation.
#include "image_size_rules.h"
#include "test_support.h"

namespace grabstudio {
namespace {

// One row of the table: the settings and size asked for, then the size and the exact messages
// expected. An empty message list means that the check must stay silent, even where it changes the
// size.
struct SizeCase {
  const char* name;
  int taps;
  bool colour;
  bool rgbd;
  bool jpeg;
  int width;
  int height;
  int expectedWidth;
  int expectedHeight;
  std::vector<std::string> messages;
};

class SizeRules : public ::testing::TestWithParam<SizeCase> {};

// CheckImageSize corrects the format in place and reports through the list, so both are compared
// after the call. One 8-bit channel is used throughout, which leaves taps, colour and the two
// modes to decide the width divisor.
TEST_P(SizeRules, AdjustsAndReports) {
  const SizeCase& c = GetParam();
  GeneralSettings general;
  general.tapNumber = c.taps;
  general.imageType = c.colour ? 1 : 0;
  ImageFormatSettings format;
  format.width = c.width;
  format.height = c.height;
  format.channels = 1;
  format.bufferBits = 8;
  format.rgbdExtendedMode = c.rgbd;
  format.jpegEnable = c.jpeg;
  std::vector<std::string> messages;
  CheckImageSize(format, general, &messages);
  EXPECT_EQ(format.width, c.expectedWidth);
  EXPECT_EQ(format.height, c.expectedHeight);
  EXPECT_EQ(messages, c.messages);
}

const std::string kHeight1000 = "Image height must be divided by 8 and less than 65535.Reset the image height as 1000\n";

// Width cases use height 8 and height cases use one tap, so only one rule acts at a time. The
// ten-tap widths go up to the next multiple (1001 to 1010, 81 to 160 with divisor 80), while the
// others go down (1023 to 1022, 100 to 96 with divisor 48). A width of 5 with divisor 8 would go
// down to 0, so it becomes the divisor itself. Height 70000 becomes 65528, which is 8191 * 8, the
// largest multiple of 8 below 65535.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeRules,
    ::testing::Values(
        SizeCase{"taps2", 2, false, false, false, 1023, 8, 1022, 8,
                 {"Image width must be divided by 2.Reset the image width as 1022\n"}},
        SizeCase{"taps10Up", 10, false, false, false, 1001, 8, 1010, 8,
                 {"Image width must be divided by 10.Reset the image width as 1010\n"}},
        SizeCase{"taps10Rgbd", 10, false, true, false, 1001, 8, 1280, 8,
                 {"Image width must be divided by 640.Reset the image width as 1280\n"}},
        SizeCase{"taps3Colour", 3, true, false, false, 1000, 8, 1000, 8, {}},
        SizeCase{"taps3ColourRgbd", 3, true, true, false, 1000, 8, 640, 8,
                 {"Image width must be divided by 640.Reset the image width as 640\n"}},
        SizeCase{"jpegTaps3Mono", 3, false, false, true, 100, 8, 96, 8,
                 {"Image width must be divided by 48.Reset the image width as 96\n"}},
        SizeCase{"jpegTaps10", 10, false, false, true, 81, 8, 160, 8,
                 {"Image width must be divided by 80.Reset the image width as 160\n"}},
        SizeCase{"raisedToDivisor", 8, false, false, false, 5, 8, 8, 8,
                 {"Image width must be divided by 8.Reset the image width as 8\n"}},
        SizeCase{"height1001", 1, false, false, false, 64, 1001, 64, 1000, {kHeight1000}},
        SizeCase{"height70000", 1, false, false, false, 16, 70000, 16, 65528, {}}),
    [](const auto& info) { return info.param.name; });

// In the first three cases two blocks cover the height, and the block height is half of it taken
// up to a multiple of 8: 3000 / 2 = 1500 becomes 1504, leaving 1496 lines for the last block. 8000
// splits evenly into 4000 and 4000. A result of 0 means that no block height fits, and callers
// must not divide by it.
TEST(BlockLines, FullestLastBlock) {
  EXPECT_EQ(ChooseBlockLines(4096, 4, 1, 3000), 1504);
  EXPECT_EQ(ChooseBlockLines(4096, 4, 1, 5000), 2504);
  EXPECT_EQ(ChooseBlockLines(4096, 4, 2, 8000), 4000);
  EXPECT_EQ(ChooseBlockLines(100000000, 4, 2, 8000), 0);  // a row larger than a block
}

TEST(BlockLines, RecommendedHeight) {
  GeneralSettings general;
  general.tapNumber = 1;
  ImageFormatSettings format;
  format.width = 4096;
  // 5000 is already a multiple of 8, so the height step is silent and only the block rule acts:
  // two blocks of 2504 lines give 5008.
  format.height = 5000;
  format.channels = 1;
  format.bufferBits = 8;
  std::vector<std::string> messages;
  CheckImageSize(format, general, &messages);
  EXPECT_EQ(format.height, 5008);
  EXPECT_EQ(messages, std::vector<std::string>{"The recommended high value is 5008\n"});

  // At 16 bits the choice is 4000 lines, and two such blocks are exactly 8000, so the height
  // stands and no message is due.
  format.height = 8000;
  format.bufferBits = 16;
  messages.clear();
  CheckImageSize(format, general, &messages);
  EXPECT_EQ(format.height, 8000);
  EXPECT_TRUE(messages.empty());

  format.width = 100000000;  // no block height exists; nothing is recommended
  format.height = 64;
  messages.clear();
  CheckImageSize(format, general, &messages);
  EXPECT_EQ(format.height, 64);
  EXPECT_TRUE(messages.empty());
}

// A row of 4096 pixels at 2 bytes takes 8192 bytes, and 134,217,728 / 8192 = 16384 rows. At
// 100,000,000 pixels a row alone exceeds 128 MiB, so the quotient 0 is raised to 1.
TEST(MemoryFallback, HeightForA128MiBFrame) {
  ImageFormatSettings format;
  format.bufferBits = 16;
  format.width = 4096;
  std::string message;
  EXPECT_EQ(ReducedHeightForMemory(format, &message), 16384);
  EXPECT_EQ(message, "Allocate Virtual Memory Fail.Reset the image height as 16384\n");
  format.width = 100000000;
  EXPECT_EQ(ReducedHeightForMemory(format, &message), 1);
}

}  // namespace
}  // namespace grabstudio
