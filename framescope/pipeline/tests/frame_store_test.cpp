// The frame store's layouts into the viewer's images, and the image record.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "FrameBuffer.h"
#include "ImageProcessing.h"
#include "ViewRaster.h"

namespace {

// The filler 0xEE makes samples that convert() did not write readable as 0xEEEE. The output bytes
// are copied into 16-bit samples in the machine's byte order.
std::vector<uint16_t> Convert(FrameBuffer& store, size_t outBytes) {
  std::vector<uint8_t> out(outBytes, 0xEE);
  EXPECT_TRUE(store.convert(out.data(), out.size(), 0));
  std::vector<uint16_t> samples(out.size() / 2);
  std::memcpy(samples.data(), out.data(), samples.size() * 2);
  return samples;
}

// Builds a block just large enough for the bytes and sets the format before storing them. The
// checks here are EXPECT, as ASSERT cannot be used in a function that returns a value.
std::unique_ptr<FrameBuffer> Stored(const std::vector<uint8_t>& bytes, uint32_t kind, uint32_t bits,
                                    uint32_t format) {
  auto store = std::make_unique<FrameBuffer>(static_cast<uint32_t>(bytes.size()));
  store->setFormat(kind, bits, format);
  EXPECT_TRUE(store->store(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false));
  return store;
}

}  // namespace

TEST(FrameStore, UnpacksPackedSamples) {
  struct Case {
    uint32_t kind, bits, format;
    std::vector<uint8_t> in;
    std::vector<uint16_t> out;
  };
  const std::vector<uint8_t> five = {0x12, 0x34, 0x56, 0x78, 0x9A};
  for (const Case& c : {
           // With the most significant bit first, 0x12 and the top two bits of 0x34 make 0x048.
           // With the least significant first, 0x12 takes the low two bits of 0x34 as its bits 8
           // and 9, giving 0x012, and the next sample is 0x34 >> 2 plus the low four bits of 0x56
           // shifted by 6, giving 0x18D. In the 3-byte form 0x80 << 2 plus the low two bits of
           // 0x31 is 0x201, and 0x40 << 2 plus bits 4 and 5 of 0x31 is 0x103.
           Case{kDataPackedMsb, 10, kPixelMono, five, {0x048, 0x345, 0x19E, 0x09A}},
           Case{kDataPackedLsb, 10, kPixelMono, five, {0x012, 0x18D, 0x385, 0x269}},
           Case{kDataPackedMsb, 12, kPixelMono, {0xAB, 0xCD, 0xEF}, {0xABC, 0xDEF}},
           Case{kDataPackedLsb, 12, kPixelMono, {0xAB, 0xCD, 0xEF}, {0xDAB, 0xEFC}},
           // 3-byte packed mono: the low bits of both samples share the middle byte.
           Case{kDataFormatPacked, 10, kPixelMono, {0x80, 0x31, 0x40}, {0x201, 0x103}},
           Case{kDataFormatPacked, 12, kPixelBayer, {0x80, 0x31, 0x40}, {0x801, 0x403}},
           // One pixel of three 10-bit fields in a little-endian word.
           Case{kDataFormatPacked, 10, kPixelBgr, {0x01, 0x08, 0x30, 0x00}, {1, 2, 3}},
       }) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " bits " << c.bits);
    auto store = Stored(c.in, c.kind, c.bits, c.format);
    // The destination holds exactly the expected samples at two bytes each, so the last group has
    // to fit without any room to spare.
    EXPECT_EQ(Convert(*store, c.out.size() * 2), c.out);
  }
}

TEST(FrameStore, UnpackingStopsBeforeAGroupPastTheDestination) {
  // Each five bytes unpack to four samples, or 8 output bytes. Both groups would need 16 bytes and
  // only 12 are offered, so the samples from index 4 on keep the filler of Convert().
  auto store =
      Stored({0x12, 0x34, 0x56, 0x78, 0x9A, 0x12, 0x34, 0x56, 0x78, 0x9A}, kDataPackedMsb, 10, 0);
  const std::vector<uint16_t> out = Convert(*store, 12);  // room for one and a half groups
  EXPECT_EQ(out[3], 0x09A);
  EXPECT_EQ(out[4], 0xEEEE) << "the second group does not fit and is not written";
}

TEST(FrameStore, ColourOrderFollowsBothSwitches) {
  struct Case {
    bool source, option;
    uint8_t first;
  };
  for (const Case& c :
       {Case{false, false, 3}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 3}}) {
    // Red and blue are exchanged when the two switches are equal and stay in place when they
    // differ, so the first byte is 3 or 1. The middle byte is 2 either way.
    sourceIsRgbOrder = c.source;
    rgbConversion = c.option;
    auto store = Stored({1, 2, 3}, kDataPlain, 8, kPixelRgb);
    uint8_t out[3] = {};
    store->convert(out, 3, 0);
    EXPECT_EQ(out[0], c.first) << c.source << c.option;
    EXPECT_EQ(out[1], 2);
  }
  // Both switches are global, and later tests count on them being off: the 12-bit RGB image
  // further down is expected with red and blue exchanged. The loop uses only EXPECT, so a failed
  // check still reaches this reset.
  sourceIsRgbOrder = rgbConversion = false;
}

// A board status whose offset disagrees with the frame: the conversion reads
// only what lies in the block after the offset (4096 bytes + the spare).
TEST(FrameStore, AnOffsetDeepInTheBlockReadsOnlyWhatIsThere) {
  // The offset leaves 4096 - 4000 = 96 frame bytes. As plain or packed 8-bit data they give at
  // most 96 output bytes; as packed 10-bit data they give 768 / 10 = 76 whole samples, 152 bytes,
  // and the bound allows one sample more, 154.
  constexpr uint32_t kBytes = 4096, kOffset = 4000;
  const std::vector<uint8_t> bytes(kBytes, 7);
  struct Case {
    const char* what;
    uint32_t kind, bits;
    uint64_t mostWritten;  // output bytes from the block's last 96 frame bytes
  } cases[] = {
      {"plain 8 bits", kDataPlain, 8, kBytes - kOffset},
      {"packed 10 bits", kDataPackedMsb, 10, (kBytes - kOffset) * 8 / 10 * 2 + 2},
      {"packed 8 bits", kDataPackedMsb, 8, kBytes - kOffset},
  };
  for (const Case& c : cases) {
    auto store = Stored(bytes, c.kind, c.bits, kPixelMono);
    // Twice the frame's size, so that the destination is never what limits the conversion and the
    // count shows how much was read.
    std::vector<uint8_t> out(2 * kBytes);
    uint64_t written = 0;
    ASSERT_TRUE(store->convert(out.data(), out.size(), kOffset, &written)) << c.what;
    EXPECT_LE(written, c.mostWritten) << c.what;
  }
}

TEST(FrameStore, YuvGivesBgrAndShortDataNothing) {
  // U and V of 128 carry no colour, so the two pixels are the greys of their Y values, 128 and
  // 200.
  auto store = Stored({128, 128, 200, 128}, kDataFormatPacked, 8, kPixelYuyv);
  uint8_t out[6] = {};
  store->convert(out, 6, 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6),
            (std::vector<uint8_t>{128, 128, 128, 200, 200, 200}));
  // In this order U comes first: U is 148, the first Y is 100 and V is 128. Blue becomes 100 +
  // 35.44, cut to 135, while red stays 100 because V is neutral.
  auto uyvy = Stored({128 + 20, 100, 128, 50}, kDataFormatPacked, 8, kPixelUyvy);
  uyvy->convert(out, 6, 0);
  EXPECT_EQ(out[0], static_cast<uint8_t>(100 + 1.772 * 20));  // B = Y + 1.772 (U - 128)
  EXPECT_EQ(out[2], 100);
  // A pair of pixels takes four bytes, so three bytes hold no complete pair and the destination
  // stays as it was.
  auto shorter = Stored({1, 2, 3}, kDataFormatPacked, 8, kPixelYuyv);
  uint8_t untouched[6] = {9, 9, 9, 9, 9, 9};
  shorter->convert(untouched, 6, 0);
  EXPECT_EQ(untouched[0], 9);
}

TEST(FrameStore, CentralLineRecordsDrawOnlyInside) {
  std::vector<uint8_t> records(3 * 32);
  // A record takes 32 bytes: the column at byte 0, the signed row in 1/1024 steps at byte 4 and
  // the value at byte 8.
  auto put = [&](int i, uint32_t column, int32_t row, uint8_t value) {
    std::memcpy(&records[i * 32], &column, 4);
    std::memcpy(&records[i * 32 + 4], &row, 4);
    records[i * 32 + 8] = value;
  };
  put(0, 2, 1 * 1024 + 512, 200);  // row 1.5 -> 1
  put(1, 1, -1024, 100);           // negative row: skipped
  put(2, 7, 3 * 1024, 50);         // beyond the destination: skipped
  auto store = Stored(records, kDataCentralLine, 8, 0);
  // The 4 is the row length the records are drawn with: row 1, column 2 lands at 1 * 4 + 2 = 6 of
  // the eight output bytes.
  store->setValidSize(static_cast<uint32_t>(records.size()), 4);
  std::vector<uint8_t> out(8, 0xEE);
  store->convert(out.data(), out.size(), 0);
  // The zeros show that the destination is cleared first, as it was filled with 0xEE.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 200, 0}));
}

TEST(FrameStore, AllocationAndStoreBounds) {
  FrameBuffer store(16);
  EXPECT_EQ(store.allocatedSize(), 16u + FrameBuffer::kSpare);
  std::vector<uint8_t> big(4096, 7);
  // The block is not enlarged for the 4096 bytes: store() succeeds, fills the block including its
  // spare and cuts off the rest.
  ASSERT_TRUE(store.store(big.data(), static_cast<uint32_t>(big.size()), false, false));
  EXPECT_EQ(store.validSize(), store.allocatedSize())
      << "a larger frame keeps what the block holds";
  uint8_t* block = store.data();
  ASSERT_TRUE(store.allocate(16));
  EXPECT_EQ(store.data(), block) << "the same size keeps the block";
  // allocate() refills with 3 even when it keeps the block, so the stored 7s are gone.
  EXPECT_EQ(store.data()[0], 3);
  // Plain data of a code the viewer cannot show writes nothing.
  store.setFormat(kDataPlain, 8, kPixelYuyv);
  uint8_t out[4] = {9, 9, 9, 9};
  // Writing nothing still counts as success here; after release(), with no block left, convert()
  // returns false.
  EXPECT_TRUE(store.convert(out, 4, 0));
  EXPECT_EQ(out[0], 9);
  store.release();
  EXPECT_FALSE(store.convert(out, 4, 0));
}

TEST(ImageRecord, CreateKeepsOrRefills) {
  ImageBuffer* image = nullptr;
  EXPECT_TRUE(isImageBufferEmpty(image));
  ASSERT_TRUE(createImageBuffer(image, 4, 2, 8, 3, true));
  // 4 * 2 pixels of three 8-bit channels make 24 bytes, and a row takes 12. New pixels are filled
  // with 3, which the checks below use to tell a refill from kept data.
  EXPECT_EQ(image->byteSize, 24u);
  EXPECT_EQ(image->step, 12);
  EXPECT_EQ(std::count(image->data, image->data + 24, 3), 24);
  image->data[0] = 9;
  createImageBuffer(image, 4, 2, 8, 3, false);
  EXPECT_EQ(image->data[0], 9) << "the same geometry keeps the pixels";
  uint8_t* block = image->block;
  // The geometry changes but 2 * 4 * 3 is again 24 bytes, so the memory is reused; the pixels are
  // still refilled and the 9 is lost.
  createImageBuffer(image, 2, 4, 8, 3, false);
  EXPECT_EQ(image->block, block) << "the same byte size keeps the block";
  EXPECT_EQ(image->data[0], 3);
  EXPECT_EQ(image->step, 6);
  createImageBuffer(image, 10, 1, 16, 1, false);
  EXPECT_EQ(image->step, 20);
  // The pointer is taken by reference and set to null, so a second release finds nothing to free.
  releaseImageBuffer(image);
  EXPECT_EQ(image, nullptr);
  releaseImageBuffer(image);
}

TEST(ImageRecord, PixelsRegionsAndSelectedChannels) {
  ImageBuffer colour, grey;
  colour.create(2, 2, 16, 3);
  const uint16_t px[3] = {1000, 2000, 3000};
  std::memcpy(colour.data + colour.step, px, 6);  // pixel (1, 0)
  // The arguments are row, then column. Channels the record does not have read as 0, hence the
  // fourth value.
  const auto v = getImageBufferPixel(&colour, 1, 0);
  EXPECT_EQ(v, (std::array<double, 4>{1000, 2000, 3000, 0}));
  ImageBuffer two;
  two.create(1, 1, 8, 2);
  // A fresh record is filled with 3, so the zeros show that two-channel pixels are not read at
  // all.
  EXPECT_EQ(getImageBufferPixel(&two, 0, 0), (std::array<double, 4>{}));
  grey.create(2, 2, 16, 1);
  // The selected channel counts from 1, so 2 picks the second sample of each pixel.
  setImageBufferCOI(&colour, 2);
  copyImageBuffer(&colour, &grey);
  EXPECT_EQ(getImageBufferPixel(&grey, 1, 0)[0], 2000) << "channel 2 is green";
  // A region of one record onto a region of another.
  ImageBuffer a, b;
  a.create(4, 4, 8, 1);
  b.create(4, 4, 8, 1);
  a.data[1 * 4 + 2] = 77;
  // The region starts at column 2, row 1, where the 77 was put, so that pixel lands on the first
  // pixel of the other region.
  setImageBufferROI(&a, {2, 1, 2, 2});
  setImageBufferROI(&b, {0, 0, 2, 2});
  copyImageBuffer(&a, &b);
  EXPECT_EQ(b.data[0], 77);
  EXPECT_EQ(b.data[3], 3) << "outside the region nothing changes";
}

TEST(ImageRecord, FlipInPlaceAndLibraryConversions) {
  ImageBuffer image;
  image.create(3, 1, 8, 1);
  image.data[0] = 1;
  image.data[2] = 5;
  // A null destination flips the record onto itself, and 1 mirrors the columns: 1, 3, 5 becomes 5,
  // 3, 1.
  flipImageBuffer(&image, nullptr, 1);
  EXPECT_EQ(image.data[0], 5);
  EXPECT_EQ(image.data[2], 1);
  // A Bayer code with an unknown method converts as the library does.
  ImageBuffer bayer, method5, method0;
  bayer.create(8, 8, 8, 1);
  // 37 is odd, so the 64 bytes all differ and two different interpolations would hardly give the
  // same picture.
  for (uint32_t i = 0; i < bayer.byteSize; ++i) bayer.data[i] = static_cast<uint8_t>(i * 37);
  method5.create(8, 8, 8, 3);
  method0.create(8, 8, 8, 3);
  convertImageBufferColor(&bayer, &method5, 46, 8, 5);
  convertImageBufferColor(&bayer, &method0, 46, 8, 0);
  EXPECT_EQ(std::memcmp(method5.data, method0.data, method0.byteSize), 0);
  ImageBuffer one;
  one.create(8, 8, 8, 1);
  resizeImageBuffer(&method0, &one, 0);
  EXPECT_EQ(one.data[0], 3) << "different channel counts are not resized";
}

// At every grid scale, even with four-digit coordinates, a cell's "(column,
// row)" text ends before the next cell's text begins.
TEST(ImageRecord, GridTextsStayInTheirCells) {
  for (const int scale : {128, 96, 64, 32}) {
    ViewPlacement p;
    p.imageWidth = p.imageHeight = 4096;
    p.viewWidth = p.viewHeight = 4 * scale;
    p.scale = scale;
    p.offsetX = p.offsetY = -4000.0 * scale;  // cells of columns and rows 4000 to 4003
    ImageBuffer out;
    out.create(p.viewWidth, p.viewHeight, 8, 1);
    // New records are filled with 3; a black ground leaves 255 to the drawn text.
    std::memset(out.data, 0, out.byteSize);
    const VisibleRegion cells = gridRegion(p);
    const std::vector<std::array<double, 4>> values(
        static_cast<size_t>(cells.r1 - cells.r0) * (cells.c1 - cells.c0), std::array<double, 4>{});
    drawPixelGrid(&out, p, 0, 1, values);
    // Text start and baseline scale with the cell: at 128 they are 10 and 25, so the loops below
    // look at columns 2 to 9 of a cell in rows 13 to 25.
    const int f10 = static_cast<int>(10.0 * scale / 128), f25 = static_cast<int>(25.0 * scale / 128);
    // Without any text drawn, the search below would find nothing and pass for the wrong reason.
    ASSERT_GT(cv::countNonZero(cv::Mat(out.height, out.width, CV_8U, out.data) == 255), 0);
    // The strip before each text's start, in the rows of the coordinate text.
    for (int cell = 1; cell < 4; ++cell)
      for (int y = f25 - f25 / 2; y <= f25; ++y)
        for (int x = cell * scale + 2; x < cell * scale + f10; ++x)
          ASSERT_NE(out.data[y * out.step + x], 255)
              << "scale " << scale << ": the text of cell " << cell - 1 << " reaches x " << x;
  }
}

// Text lands at its baseline origin inside the region of interest; saving
// writes that region in the format of the extension, an empty record nothing.
TEST(ImageRecord, TextAndSavingFollowTheRegion) {
  ImageBuffer image;
  image.create(64, 32, 8, 1);
  std::memset(image.data, 0, image.byteSize);
  setImageBufferROI(&image, {32, 0, 32, 32});
  // The origin counts from the region's corner, so the text starts at column 36 of the whole
  // record. The reference is drawn at the same point of a picture of the region's size.
  putImageBufferText(&image, "8", 4, 20, TextFont{0, 0.5, 0.5, 1, 8}, cv::Scalar::all(255));
  cv::Mat whole(32, 64, CV_8U, image.data);
  EXPECT_EQ(cv::countNonZero(whole.colRange(0, 32)), 0);
  cv::Mat expected = cv::Mat::zeros(32, 32, CV_8U);
  cv::putText(expected, "8", {4, 20}, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar::all(255));
  EXPECT_EQ(cv::countNonZero(whole.colRange(32, 64) != expected), 0);

  const std::string dir = ::testing::TempDir() + "/image_record_save";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(saveImageBuffer(dir + "/region.png", &image));
  // PNG keeps pixels exactly, so the file can be compared with the reference. Its size is 32 x 32,
  // the region's and not the record's 64 x 32.
  const cv::Mat read = cv::imread(dir + "/region.png", cv::IMREAD_UNCHANGED);
  ASSERT_EQ(read.size(), cv::Size(32, 32));
  EXPECT_EQ(cv::countNonZero(read != expected), 0);
  ImageBuffer empty;
  EXPECT_FALSE(saveImageBuffer(dir + "/empty.png", &empty));
  EXPECT_FALSE(saveImageBuffer(dir + "/null.png", nullptr));
  EXPECT_TRUE(cv::imread(dir + "/empty.png").empty());
}

TEST(FrameStore, JpegStreamsDecodeAsTheLibraryDecodesThem) {
  for (int channels : {1, 3}) {
    cv::Mat image(16, 24, CV_8UC(channels));
    cv::randu(image, 0, 256);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(cv::imencode(".jpg", image, stream));
    FrameBuffer store(static_cast<uint32_t>(image.total() * channels));
    ASSERT_TRUE(store.store(stream.data(), static_cast<uint32_t>(stream.size()), true, false));
    EXPECT_EQ(store.payloadSize(), stream.size());
    std::vector<uint8_t> out(image.total() * channels);
    ASSERT_TRUE(store.convert(out.data(), out.size(), 0));
    // JPEG loses detail, so the output is compared with the library's decoding of the same stream
    // and not with the random image.
    const cv::Mat reference = cv::imdecode(stream, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(reference.total() * reference.channels(), out.size());
    EXPECT_EQ(std::memcmp(out.data(), reference.data, out.size()), 0)
        << channels << " channels, blue first";
    // Cut short: the rows before the cut stay, nothing runs past the stream.
    ASSERT_TRUE(store.store(stream.data(), static_cast<uint32_t>(stream.size() / 2), true, false));
    std::vector<uint8_t> partial(out.size(), 0xEE);
    EXPECT_TRUE(store.convert(partial.data(), partial.size(), 0));
    const std::vector<uint8_t> garbage(64, 0x5A);
    ASSERT_TRUE(store.store(garbage.data(), 64, true, false));
    std::vector<uint8_t> untouched(out.size(), 0xEE);
    EXPECT_TRUE(store.convert(untouched.data(), untouched.size(), 0));
    EXPECT_EQ(untouched[0], 0xEE) << "not a stream: nothing decoded";
    // A destination of half the rows takes only whole rows.
    ASSERT_TRUE(store.store(stream.data(), static_cast<uint32_t>(stream.size()), true, false));
    // Eight of the sixteen rows fit, and the five bytes left over are less than a row of 24 or 72
    // bytes, so they must keep the filler.
    std::vector<uint8_t> half(out.size() / 2 + 5, 0xEE);
    store.convert(half.data(), half.size(), 0);
    EXPECT_EQ(std::memcmp(half.data(), reference.data, out.size() / 2), 0);
    EXPECT_EQ(half.back(), 0xEE);
  }
}

TEST(FrameStore, ThumbnailsKeepPackedSamplesInTheirOrder) {
  // 12-bit RGB samples 1, 2, 3 (and 0) most significant bit first.
  auto store = Stored({0x00, 0x10, 0x02, 0x00, 0x30, 0x00}, kDataPackedMsb, 12, kPixelRgb);
  // The six bytes read as 0x001, 0x002, 0x003 and 0x000. The fourth sample fills no whole pixel,
  // yet it is written as 0 and does not stay 0xEEEE.
  EXPECT_EQ(Convert(*store, 8), (std::vector<uint16_t>{3, 2, 1, 0}))
      << "the image: red and blue exchanged";
  std::vector<uint16_t> thumbnail(4);
  ASSERT_TRUE(store->convertThumbnail(reinterpret_cast<uint8_t*>(thumbnail.data()), 8, 0));
  EXPECT_EQ(thumbnail, (std::vector<uint16_t>{1, 2, 3, 0})) << "the thumbnail as it came";
}
