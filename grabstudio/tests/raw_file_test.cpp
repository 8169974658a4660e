// ".zqi" and ".raw" files: the layout an independent reader sees, and the
// reader's checks of crafted and short files.
#include <cstring>
#include <functional>

#include "image_document.h"
#include "imagekit/zqi.h"
#include "raw_image_file.h"
#include "test_document.h"

namespace grabstudio {
namespace {

class RawFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::ScratchDir(); }
  void TearDown() override { ReleaseImageBuffer(&image_); }
  std::filesystem::path dir_;
  ImageBuffer image_;
};

TEST_F(RawFiles, ZqiLayoutSeenByAnIndependentReader) {
  AllocImageBuffer(&image_, 8, 1, 640, 480);
  for (uint64_t i = 0; i < image_.byteSize; ++i) image_.data[i] = static_cast<uint8_t>(i * 7);
  const auto path = dir_ / "frame.zqi";
  ASSERT_TRUE(WriteRawImageFile(path, "zqi", &image_));
  EXPECT_EQ(std::filesystem::file_size(path), 307244u);
  std::string out;
  const std::string reader =
      "python3 -c \"import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "w=struct.unpack('<I4s9I',d[:44])\n"
      "print(w[0],w[1].decode(),hex(w[2]),*w[3:],len(d),sum(d[44:])%65536)\" " +
      path.string();
  ASSERT_EQ(test::Run(reader, &out), 0);
  uint32_t sum = 0;
  for (uint64_t i = 0; i < image_.byteSize; ++i) sum += image_.data[i];
  EXPECT_EQ(out, "44 00ZQ 0x10008 8 0 0 0 0 0 640 480 307244 " + std::to_string(sum % 65536) + "\n");
}

TEST_F(RawFiles, SixteenBitFourChannelsRoundTrip) {
  AllocImageBuffer(&image_, 16, 4, 7, 5);
  const auto bytes = test::RandomBytes(image_.byteSize, 5);
  std::memcpy(image_.data, bytes.data(), bytes.size());
  const auto path = dir_ / "rgba.zqi";
  ASSERT_TRUE(WriteRawImageFile(path, "zqi", &image_));
  const auto file = test::ReadFile(path);
  const auto header = imagekit::DecodeZqiHeader(file.data());
  EXPECT_EQ(header.channelLayout, 2u);
  EXPECT_EQ(header.channelsAndBits, 0x00040010u);
  test::TestDocument doc;
  ASSERT_TRUE(ReadRawImageFile(doc, path, "zqi"));
  ASSERT_EQ(doc.rawImage->byteSize, bytes.size());
  EXPECT_EQ(std::memcmp(doc.rawImage->data, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(doc.format.channels, 4);
  EXPECT_EQ(doc.general.pixelBits, 64);
  EXPECT_EQ(doc.largeFrame, 0);
}

// Only the size is checked: a file that is not exactly 44 bytes plus
// (bits >> 3) x width x height x channels is refused without a message and
// leaves the image as it was; the magic and the other words are not read, so
// the viewer's saves of plain frames load. Its packed frames (stored bits 16,
// 1.5 bytes a pixel) do not match their header and are refused.
TEST_F(RawFiles, OnlyTheSizeOfAZqiFileIsChecked) {
  AllocImageBuffer(&image_, 8, 3, 4, 3);
  const auto good = dir_ / "good.zqi";
  ASSERT_TRUE(WriteRawImageFile(good, "zqi", &image_));
  const auto original = test::ReadFile(good);
  auto put = [](std::vector<uint8_t>& f, size_t at, uint32_t word) { std::memcpy(&f[at], &word, 4); };
  struct Craft {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    bool read;
  } crafts[] = {
      {"longer", [](std::vector<uint8_t>& f) { f.push_back(0); }, false},
      {"truncated", [](std::vector<uint8_t>& f) { f.resize(f.size() - 1); }, false},
      {"short header", [](std::vector<uint8_t>& f) { f.resize(20); }, false},
      {"huge geometry", [&](std::vector<uint8_t>& f) { put(f, 36, 0x7FFFFFFF), put(f, 40, 0x7FFFFFFF); }, false},
      // 2^32 + 36 data bytes wrap to the file's 36 in 32 bits
      {"wrapping geometry",
       [&](std::vector<uint8_t>& f) { put(f, 8, (3u << 16) + 8), put(f, 36, 0x40000003), put(f, 40, 4); }, false},
      {"other magic and header size", [&](std::vector<uint8_t>& f) { f[4] = 'X', put(f, 0, 7); }, true},
      // As the viewer saves an 8-bit BGR frame: source depth, data kind and size filled in.
      {"viewer's plain frame", [&](std::vector<uint8_t>& f) { put(f, 12, 8), put(f, 20, 0), put(f, 24, 36); }, true},
      // The viewer's Mono12-packed 4 x 4 frame: 24 bytes where 16-bit samples need 32.
      {"viewer's packed frame",
       [&](std::vector<uint8_t>& f) {
         put(f, 8, (1u << 16) + 16), put(f, 12, 12), put(f, 20, 1), put(f, 24, 24), put(f, 36, 4), put(f, 40, 4);
         f.resize(44 + 24);
       },
       false},
  };
  for (const Craft& craft : crafts) {
    auto bytes = original;
    craft.change(bytes);
    const auto path = dir_ / "crafted.zqi";
    test::WriteFile(path, bytes.data(), bytes.size());
    test::TestDocument doc;
    AllocImageBuffer(doc.rawImage, 8, 1, 2, 2);
    EXPECT_EQ(ReadRawImageFile(doc, path, "zqi"), craft.read) << craft.name;
    EXPECT_TRUE(doc.messages.empty()) << craft.name << ": " << doc.messages[0];
    EXPECT_EQ(doc.rawImage->width, craft.read ? 4 : 2) << craft.name;
    if (craft.read) {
      EXPECT_EQ(std::memcmp(doc.rawImage->data, original.data() + 44, 36), 0) << craft.name;
    }
  }
  // Headers whose size matches but whose samples no image holds are refused
  // with a word: 12 stored bits (one byte each), two channels.
  const struct {
    uint32_t channelsAndBits;
    size_t dataBytes;
    const char* message;
  } unshowable[] = {
      {(3u << 16) + 12, 36, "Failed to load image : the zqi header's sample size is neither 8 nor 16 bits."},
      {(2u << 16) + 8, 24, "Failed to load image : the zqi header's channel count is not 1, 3 or 4."},
  };
  for (const auto& header : unshowable) {
    auto bytes = original;
    put(bytes, 8, header.channelsAndBits);
    bytes.resize(44 + header.dataBytes);
    const auto path = dir_ / "unshowable.zqi";
    test::WriteFile(path, bytes.data(), bytes.size());
    test::TestDocument doc;
    AllocImageBuffer(doc.rawImage, 8, 1, 2, 2);
    EXPECT_FALSE(ReadRawImageFile(doc, path, "zqi"));
    EXPECT_EQ(doc.messages, std::vector<std::string>{header.message});
    EXPECT_EQ(doc.rawImage->width, 2);
  }
}

TEST_F(RawFiles, ShortRawFileReadsWithAZeroTail) {
  const auto path = dir_ / "short.raw";
  const std::vector<uint8_t> bytes = {9, 9, 1, 2, 3, 4, 5};
  test::WriteFile(path, bytes.data(), bytes.size());
  test::TestDocument doc;
  AllocImageBuffer(doc.rawImage, 16, 1, 5, 1);
  doc.rawDataStart = 1;
  doc.answer = {4, 2, 1, 8, 2, 0};
  ASSERT_TRUE(ReadRawImageFile(doc, path, "raw"));
  EXPECT_EQ(doc.asked.width, 5);
  EXPECT_EQ(doc.asked.bits, 16);
  EXPECT_EQ(doc.asked.dataStart, 1);
  EXPECT_EQ(doc.asked.fileSize, 7u);
  const uint8_t expected[8] = {1, 2, 3, 4, 5, 0, 0, 0};
  EXPECT_EQ(std::memcmp(doc.rawImage->data, expected, 8), 0);
  EXPECT_EQ(doc.rawDataStart, 2);

  doc.answer.dataStart = 7;  // at the end of the file
  EXPECT_FALSE(ReadRawImageFile(doc, path, "raw"));
  doc.answerOk = false;
  EXPECT_FALSE(ReadRawImageFile(doc, path, "raw"));
}

TEST(RawImageFileObject, WritesInPiecesAndReadsPastTheEndAsZeros) {
  const auto dir = test::ScratchDir();
  imagekit::RawImageFile file;
  ASSERT_TRUE(file.open(dir / "d.raw", "wb", true));
  EXPECT_TRUE(file.writeData(nullptr, 0));
  const auto bytes = test::RandomBytes(100, 1);
  EXPECT_TRUE(file.writeData(bytes.data(), bytes.size()));
  file.close();
  EXPECT_EQ(file.fileSize(), -1);
  ASSERT_TRUE(file.open(dir / "d.raw", "rb", true));
  EXPECT_EQ(file.fileSize(), 100);
  std::vector<uint8_t> back(100, 0xEE);
  EXPECT_TRUE(file.readData(back.data(), back.size(), 40));
  EXPECT_EQ(std::memcmp(back.data(), bytes.data() + 40, 60), 0);
  EXPECT_TRUE(std::all_of(back.begin() + 60, back.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace grabstudio
