// The raw image files of the flat-field pages: the geometry check and the
// reader's data start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "raw_image.h"

namespace {

// The raw-image geometry against the file size: the whole 64-bit product must
// equal the whole file, and the image needs 1000 lines.
TEST(RawImage, GeometryAgainstTheFileSize) {
  using sensorpanel::RawGeometry;
  struct Case {
    int width, height, bits, channels;
    uint64_t size;
    RawGeometry result;
  };
  const Case cases[] = {
      {16384, 1000, 8, 1, 16384000, RawGeometry::Ok},
      {16384, 500, 16, 1, 16384000, RawGeometry::TooFewLines},
      {16384, 2000, 8, 1, 32768000, RawGeometry::Ok},
      {16384, 1000, 16, 1, 32768000, RawGeometry::Ok},
      {16384, 1000, 8, 1, 32768000, RawGeometry::SizeMismatch},
      {16384, 999, 8, 1, 16367616, RawGeometry::TooFewLines},
      // 32-bit products wrap: 65536 x 65537 lines of 8 bits is 2^32 + 65536
      // bytes, which a 32-bit product would take for a 65536-byte file.
      {65536, 65537, 8, 1, 65536, RawGeometry::SizeMismatch},
      {65536, 65537, 8, 1, 4295032832ull, RawGeometry::Ok},
      {0, 1000, 8, 1, 0, RawGeometry::SizeMismatch},
      {-16384, -1000, 8, 1, 16384000, RawGeometry::SizeMismatch},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sensorpanel::CheckRawGeometry(c.width, c.height, c.bits, c.channels, c.size), c.result)
        << c.width << "x" << c.height << "x" << c.bits << " in " << c.size;
}

TEST(RawImage, ReadsFromTheDataStart) {
  const std::string path = std::string(std::getenv("VORN_BINARY_DIR")) + "/raw_image_test.zqi";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 200; ++i) std::fputc(i, f);
    std::fclose(f);
  }
  struct Case {
    bool headerless;
    uint64_t size;
    bool ok;
    int first;
  };
  const Case cases[] = {{false, 100, true, 44}, {true, 200, true, 0}, {false, 157, false, 0}, {true, 201, false, 0}};
  for (const Case& c : cases) {
    CRawImageFile file;
    ASSERT_TRUE(file.Open(path, c.headerless));
    std::vector<unsigned char> buffer(c.size + 1);
    EXPECT_EQ(file.ReadFrame(buffer.data(), c.size), c.ok) << c.headerless << " " << c.size;
    if (c.ok) {
      EXPECT_EQ(buffer[0], c.first);
      EXPECT_EQ(buffer[c.size - 1], c.first + c.size - 1);
      EXPECT_TRUE(file.ReadFrame(buffer.data(), c.size));  // again from the same start
      EXPECT_EQ(buffer[0], c.first);
    }
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.ReadFrame(buffer.data(), 1));
  }
  std::filesystem::remove(path);
}

}  // namespace
