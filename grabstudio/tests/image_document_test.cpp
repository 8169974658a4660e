// The document's image side: preparing the images for a format, the memory
// fallback, and opening image files.
#include <cstring>

#include <FreeImage.h>
#include <opencv2/imgcodecs.hpp>

#include "circle_buffer.h"
#include "test_document.h"

namespace grabstudio {
namespace {

// A frame that cannot be had is retried with the 128 MiB height; the board is
// not told (only the parameter set before the first try reaches it).
TEST(Preparation, ReducedHeightStaysWithTheImages) {
  // One row here is 100,000,000 pixels of 2 bytes, or 200 MB, and 65528 rows need about 13 TB, so
  // the first allocation is expected to fail. 128 MiB is 134,217,728 bytes, less than one such
  // row; the division gives 0 and the height is raised to 1, which still asks for a 200 MB image.
  test::TestDocument doc;
  doc.general.tapNumber = 1;
  doc.general.imageType = 0;
  doc.format = {};
  doc.format.width = 100000000;
  doc.format.height = 65528;
  doc.format.channels = 1;
  doc.format.bufferBits = 16;
  doc.PrepareAcquisition();
  // A single entry proves that the retry sent no second height. The board's value is the requested
  // height with its sign turned.
  EXPECT_EQ(doc.sentHeights, (std::vector<int>{-65528}));
  EXPECT_EQ(doc.format.height, 1);
  EXPECT_EQ(doc.memoryReady, 1);
  EXPECT_EQ(doc.rawImage->height, 1);
  EXPECT_NE(std::find(doc.messages.begin(), doc.messages.end(),
                      "Allocate Virtual Memory Fail.Reset the image height as 1\n"),
            doc.messages.end());
}

// Prepares images twice on one document, first for a Bayer mosaic and then for ready colour, so
// the second setup must also undo what the first one left behind.
TEST(Preparation, ImagesForAFormat) {
  test::TestDocument doc;
  test::NoticeRecorder frame;
  doc.mainFrame = &frame;
  doc.general.tapNumber = 1;
  doc.general.pixelBits = 12;
  doc.general.bayerEnabled = true;
  doc.general.bayerPattern = 2;
  doc.format.width = 64;
  doc.format.height = 48;
  doc.format.channels = 1;
  doc.format.bufferBits = 16;
  // Set beforehand so that the check below shows the setup clearing it; a document that started
  // with false would prove nothing.
  doc.eightBitWindow = true;
  ASSERT_TRUE(doc.SetupImageBuffers());
  EXPECT_EQ(doc.rawImage->bits, 16);
  EXPECT_EQ(doc.colourImage->channels, 3);
  // With Bayer on, the converted image has half the mosaic's width and height, 64 x 48 giving 32 x
  // 24, while the raw image keeps one 16-bit channel.
  EXPECT_EQ(doc.convertedImage->width, 32);
  EXPECT_EQ(doc.convertedImage->height, 24);
  EXPECT_TRUE(doc.adaptive);
  EXPECT_FALSE(doc.eightBitWindow);
  // The whole sequence is compared, so an added, missing or reordered notice to the main frame
  // fails the test.
  std::vector<unsigned> order;
  for (const auto& n : frame.All()) order.push_back(n.message);
  EXPECT_EQ(order, (std::vector<unsigned>{WM_REDRAW_PROFILES, WM_FRAME_PROCESSED, WM_ROI_REFRESH, WM_UPDATE_MARKER}));
  // The answer is 3 although format.channels is 1, since with Bayer on the image has a colour
  // form.
  EXPECT_EQ(doc.GetImageChannels(0), 3);

  // Three channels of 8 bits make the 24 buffer bits. Without Bayer the converted image keeps the
  // full width of 64, and adaptive, left true by the first setup, must go back to false.
  doc.format.channels = 3;
  doc.format.bufferBits = 24;
  doc.general.bayerEnabled = false;
  doc.general.pixelBits = 24;
  ASSERT_TRUE(doc.SetupImageBuffers());
  EXPECT_EQ(doc.convertedImage->width, 64);
  EXPECT_FALSE(doc.adaptive);
}

// The branding's picture when it loads, else the built-in one, else failure.
TEST(Background, BrandingPictureThenBuiltIn) {
  // Both picture sources are overridden, so each step of the fallback can be made to succeed or
  // fail from the test.
  struct Doc : test::TestDocument {
    std::string picture;
    const uint8_t* builtIn = nullptr;
    std::string BackgroundPicturePath() override { return picture; }
    const uint8_t* BuiltInBackground() override { return builtIn; }
  } doc;
  EXPECT_FALSE(doc.LoadBackgroundImage());
  const auto dir = test::ScratchDir();
  doc.picture = (dir / "brand.png").string();
  // PNG is lossless, so the last pixel (row 3, column 5 of a 4 x 6 picture) must come back as
  // exactly 1, 2, 3.
  cv::Mat brand(4, 6, CV_8UC3, cv::Scalar(1, 2, 3));
  ASSERT_TRUE(cv::imwrite(doc.picture, brand));
  ASSERT_TRUE(doc.LoadBackgroundImage());
  EXPECT_EQ(doc.rawImage->width, 6);
  EXPECT_EQ(doc.rawImage->header->image.at<cv::Vec3b>(3, 5), cv::Vec3b(1, 2, 3));
  // The document gets only a pointer to these pixels, so the vector has to live until the load is
  // done. Its size is three bytes a pixel with no row padding.
  const std::vector<uint8_t> pixels(kBackgroundWidth * kBackgroundHeight * 3, 77);
  doc.builtIn = pixels.data();
  doc.picture = (dir / "missing.png").string();
  ASSERT_TRUE(doc.LoadBackgroundImage());
  EXPECT_EQ(doc.rawImage->width, kBackgroundWidth);
  EXPECT_EQ(doc.rawImage->data[pixels.size() - 1], 77);
}

class OpenImage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir();
    doc_.ring = &ring_;
  }
  std::filesystem::path dir_;
  // Declared before doc_ and so destroyed after it, which keeps the document's ring pointer valid
  // for the document's whole life.
  CircleBuffer ring_;
  test::TestDocument doc_;
};

// A 48-bit colour PNG (through FreeImage) and TIFF (through the vision
// library) give the same blue-green-red image, top row first.
TEST_F(OpenImage, DeepColourPngAndTiffLoadAlike) {
  // Seven pixels of 6 bytes make a 42-byte row, not a multiple of 4, so a loader that confused row
  // padding with pixels would shift the later rows.
  cv::Mat picture(5, 7, CV_16UC3);
  cv::randu(picture, 0, 65536);
  for (const char* ext : {"png", "tif"}) {
    const auto path = dir_ / (std::string("deep.") + ext);
    ASSERT_TRUE(cv::imwrite(path.string(), picture));
    ASSERT_TRUE(doc_.LoadImageFile(ext, path.string())) << ext;
    // Depth and channel count are asserted first because cv::norm needs two images of the same
    // type. NORM_INF is the largest single difference, so 0 means that all samples agree.
    ASSERT_EQ(doc_.rawImage->bits, 16);
    ASSERT_EQ(doc_.rawImage->channels, 3);
    EXPECT_EQ(cv::norm(picture, doc_.rawImage->header->image, cv::NORM_INF), 0) << ext;
    EXPECT_EQ(doc_.format.bufferBits, 48);
    EXPECT_EQ(doc_.general.imageType, 1);
    EXPECT_EQ(doc_.largeFrame, 0);
  }
  // The image also went into the ring, as a frame to save or process.
  std::vector<uint8_t> frame(doc_.rawImage->byteSize);
  // Both files held the same pixels, so the comparison does not depend on which of the two loads
  // the frame came from.
  ASSERT_TRUE(ring_.Read(frame.data(), frame.size(), nullptr));
  EXPECT_EQ(std::memcmp(frame.data(), doc_.rawImage->data, frame.size()), 0);
}

TEST_F(OpenImage, PaletteBitmapGivesItsIndices) {
  FIBITMAP* bitmap = FreeImage_Allocate(5, 3, 8);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // The palette is not a grey ramp: entry 3 has 252, 0 and 3 as its colour parts. Looking the
  // colours up would therefore give something other than the plain indices expected below.
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{static_cast<BYTE>(255 - i), 0, static_cast<BYTE>(i), 0};
  for (unsigned y = 0; y < 3; ++y)  // FreeImage's row 0 is the bottom row
    for (unsigned x = 0; x < 5; ++x) FreeImage_GetScanLine(bitmap, y)[x] = static_cast<BYTE>(10 * (2 - y) + x);
  const auto path = dir_ / "palette.bmp";
  ASSERT_TRUE(FreeImage_Save(FIF_BMP, bitmap, path.c_str(), 0));
  FreeImage_Unload(bitmap);
  ASSERT_TRUE(doc_.LoadImageFile("BMP", path.string()));
  ASSERT_EQ(doc_.rawImage->channels, 1);
  // Row 0 is the top row, written as y = 2: 10 * 0 + 3 = 3. The bottom row, y = 0, gives 10 * 2 +
  // 4 = 24 at column 4, so an upside-down load fails both checks.
  EXPECT_EQ(doc_.rawImage->header->image.at<uint8_t>(0, 3), 3);
  EXPECT_EQ(doc_.rawImage->header->image.at<uint8_t>(2, 4), 24);
}

TEST_F(OpenImage, UnreadableFileKeepsTheImage) {
  // The 9 x 9 image stands for one opened earlier; its width shows that the failed load did not
  // replace it.
  AllocImageBuffer(doc_.rawImage, 8, 3, 9, 9);
  const auto path = dir_ / "text.png";
  test::WriteFile(path, "not an image", 12);
  EXPECT_FALSE(doc_.LoadImageFile("png", path.string()));
  EXPECT_EQ(doc_.messages, std::vector<std::string>{"Failed to load image : The software does not support this image format!"});
  EXPECT_EQ(doc_.rawImage->width, 9);
}

TEST_F(OpenImage, ZqiFileThroughTheDocument) {
  ImageBuffer image;
  AllocImageBuffer(&image, 8, 1, 640, 480);
  const auto path = dir_ / "frame.ZQI";
  ASSERT_TRUE(WriteRawImageFile(path, "zqi", &image));
  ReleaseImageBuffer(&image);
  // Switched on before the load to show that opening the file switches it off. The converted image
  // is still half of the file's 640 columns, the size that Bayer data gets.
  doc_.general.bayerEnabled = true;
  ASSERT_TRUE(doc_.LoadImageFile("ZQI", path.string()));
  EXPECT_EQ(doc_.format.width, 640);
  EXPECT_EQ(doc_.format.auxBits, 16);
  EXPECT_FALSE(doc_.general.bayerEnabled);
  EXPECT_EQ(doc_.convertedImage->width, 320);
}

}  // namespace
}  // namespace grabstudio
