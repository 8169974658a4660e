// Buffer image files: raw bytes and FreeImage files, read back by tools we did
// not write (tiffinfo, ImageMagick).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Grabcore.h"
#include "ZunBoardTable.h"
#include "test_board.h"

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

// A palette BMP of 1 or 4 bits per pixel with grey entries and a pattern of
// pixels; lines padded to 4 bytes.
void WritePaletteBmp(const std::string& path, int width, int height, int bpp) {
  const int colours = 1 << bpp, line = (width * bpp + 31) / 32 * 4;
  const uint32_t offset = 14 + 40 + 4 * colours, size = offset + uint32_t(line) * height;
  std::vector<uint8_t> f(size, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put(2, size, 4), put(10, offset, 4), put(14, 40, 4), put(18, width, 4), put(22, height, 4);
  put(26, 1, 2), put(28, bpp, 2), put(34, uint32_t(line) * height, 4), put(46, colours, 4);
  for (int c = 0; c < colours; ++c) put(54 + 4 * c, (c * 255 / (colours - 1)) * 0x010101u, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < line; ++x) f[offset + y * line + x] = uint8_t(0x5A ^ (x + y));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
}

// A baseline TIFF of eight 1-bit samples a pixel, uncompressed: FreeImage
// reads it as 4 bits a pixel and ends the process when it reads its pixels.
void WriteEightBitSampleTiff(const std::string& path, int width, int height) {
  const uint32_t bytes = uint32_t(width) * height, entries = 9, dataAt = 8 + 2 + entries * 12 + 4;
  const uint16_t tags[entries][2] = {{256, uint16_t(width)}, {257, uint16_t(height)}, {258, 1}, {259, 1}, {262, 1},
                                     {273, 0}, {277, 8}, {278, uint16_t(height)}, {279, 0}};
  std::vector<uint8_t> f;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(uint8_t(v >> (8 * i)));
  };
  f = {'I', 'I', 42, 0};
  put(8, 4), put(entries, 2);
  for (const auto& [tag, value] : tags) {
    const bool offset = tag == 273, count = tag == 279;
    put(tag, 2), put(offset || count ? 4 : 3, 2), put(1, 4);
    put(offset ? dataAt : count ? bytes : value, 4);
  }
  put(0, 4);
  for (uint32_t i = 0; i < bytes; ++i) f.push_back(uint8_t(i * 37));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
}

class BufferFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestFamilies(1, 0, 0);
    dir = (fs::temp_directory_path() / ("grabcore_images_" + std::to_string(win32::GetCurrentProcessId()))).string();
    fs::create_directories(dir);
    handle = VornOpen(2, 0);
    ASSERT_NE(handle, VORN_INVALID_HANDLE);
    board = std::dynamic_pointer_cast<TestBoard>(boardtable::Lookup(handle));
  }
  void TearDown() override {
    board.reset();
    VornClose(handle);
    fs::remove_all(dir);
  }
  // Lays the buffers out anew and fills buffer 0 with a ramp.
  uint8_t* Layout(int width, int height, int pixelDepth, int imageType) {
    auto& s = board->PrmManager().settings;
    s.imageWidth = width;
    s.imageHeight = height;
    s.pixelDepth = pixelDepth;
    s.imageType = imageType;
    board->buffers.SetLayout(width, height, board->BytesPerPixel(), false, 1 << 20, false, false);
    board->buffers.Allocate(2);
    void* a = nullptr;
    board->buffers.GetAddress(0, &a);
    auto* bytes = static_cast<uint8_t*>(a);
    const size_t size = size_t(width) * height * board->BytesPerPixel();
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
  }
  std::string Path(const char* name) { return dir + "/" + name; }
  int LastStatus() {
    VORN_LAST_ERROR e{};
    VornGetLastError(&e, 1);
    return e.status;
  }

  std::string dir;
  VORN_BOARD_HANDLE handle = nullptr;
  std::shared_ptr<TestBoard> board;
};

TEST_F(BufferFiles, MonoTiffReadByIndependentTools) {
  uint8_t* bytes = Layout(16, 4, 8, 0);
  const std::string tif = Path("mono.tif");
  ASSERT_EQ(VornSaveBuffer(handle, 0, tif.c_str(), 256), 1);
  const std::string info = Shell("tiffinfo '" + tif + "'");
  EXPECT_NE(info.find("Image Width: 16 Image Length: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: None"), std::string::npos) << info;
  // Buffer line 0 is the image's top line.
  const std::string pixels = Shell("convert '" + tif + "' -depth 8 txt:- | grep -E '^(1,0|0,3):'");
  EXPECT_NE(pixels.find("1,0: (" + std::to_string(bytes[1])), std::string::npos) << pixels;
  EXPECT_NE(pixels.find("0,3: (" + std::to_string(bytes[48])), std::string::npos) << pixels;
}

TEST_F(BufferFiles, FlagsAndFormats) {
  Layout(8, 2, 8, 0);
  for (int flag : {6, 258, -1}) {
    EXPECT_EQ(VornSaveBuffer(handle, 0, Path("f.png").c_str(), flag), 0) << flag;
    EXPECT_EQ(LastStatus(), 4);
  }
  EXPECT_FALSE(fs::exists(Path("f.png")));
  EXPECT_EQ(VornSaveBuffer(handle, 0, Path("f.PNG").c_str(), 515), 1);
  EXPECT_NE(Shell("file '" + Path("f.PNG") + "'").find("PNG image data, 8 x 2"), std::string::npos);
  EXPECT_EQ(VornSaveBuffer(handle, 0, Path("f.bmp").c_str(), 515), 1);
  EXPECT_EQ(VornSaveBuffer(handle, 2, Path("g.bmp").c_str(), 0), 0);
  EXPECT_EQ(LastStatus(), 4);
  EXPECT_EQ(VornSaveBuffer(handle, 0, Path("g.unknownsuffix").c_str(), 0), 0);
  EXPECT_EQ(LastStatus(), 7);
}

TEST_F(BufferFiles, FourChannelRawOnly) {
  Layout(8, 2, 8, 2);
  EXPECT_EQ(VornSaveBuffer(handle, 0, Path("c.raw").c_str(), 0), 1);
  EXPECT_EQ(fs::file_size(Path("c.raw")), 8u * 2 * 4);
  EXPECT_EQ(VornSaveBuffer(handle, 0, Path("c.tif").c_str(), 0), 0);
  EXPECT_EQ(LastStatus(), 4);
}

TEST_F(BufferFiles, RawLoadFillsOnlyTheFileLength) {
  uint8_t* bytes = Layout(8, 2, 8, 0);
  std::ofstream(Path("short.raw"), std::ios::binary) << std::string(5, '\x55');
  ASSERT_EQ(VornLoadBuffer(handle, 0, Path("short.raw").c_str()), 1);
  EXPECT_EQ(bytes[4], 0x55);
  EXPECT_EQ(bytes[5], uint8_t(5 * 7 + 1));
  std::ofstream(Path("long.raw"), std::ios::binary) << std::string(100, '\x66');
  ASSERT_EQ(VornLoadBuffer(handle, 0, Path("long.raw").c_str()), 1);
  EXPECT_EQ(bytes[15], 0x66);
  EXPECT_EQ(VornLoadBuffer(handle, 0, Path("missing.raw").c_str()), 0);
  EXPECT_EQ(LastStatus(), 7);
}

TEST_F(BufferFiles, SixteenBitColourComesBackWithChannelsExchanged) {
  uint8_t* bytes = Layout(4, 2, 48, 1);
  std::vector<uint8_t> original(bytes, bytes + 4 * 2 * 6);
  const std::string tif = Path("rgb16.tif");
  ASSERT_EQ(VornSaveBuffer(handle, 0, tif.c_str(), 257), 1);
  EXPECT_NE(Shell("tiffinfo '" + tif + "'").find("Bits/Sample: 16"), std::string::npos);
  ASSERT_EQ(VornLoadBuffer(handle, 0, tif.c_str()), 1);
  auto* now = reinterpret_cast<uint16_t*>(bytes);
  auto* before = reinterpret_cast<uint16_t*>(original.data());
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(now[3 * p], before[3 * p + 2]) << p;
    EXPECT_EQ(now[3 * p + 2], before[3 * p]) << p;
  }
  // A 16-bit colour file does not fit an 8-bit mono buffer.
  Layout(4, 2, 8, 0);
  EXPECT_EQ(VornLoadBuffer(handle, 0, tif.c_str()), 0);
}

// A file taller than the buffer fills it from the file's last lines, in
// their top-down order; a shorter one fills its own lines only.
TEST_F(BufferFiles, TallerFileFillsTheBufferFromItsLastLines) {
  struct Case {
    int fileHeight;
    int firstFileRow;  // image row that becomes buffer line 0
    int lines;
  };
  for (Case c : {Case{6, 2, 4}, Case{4, 0, 4}, Case{3, 0, 3}}) {
    SCOPED_TRACE(c.fileHeight);
    uint8_t* bytes = Layout(4, 4, 8, 0);
    const std::vector<uint8_t> original(bytes, bytes + 16);
    const std::string pgm = Path("rows.pgm");
    std::string body = "P5\n4 " + std::to_string(c.fileHeight) + "\n255\n";
    for (int y = 0; y < c.fileHeight; ++y) body += std::string(4, char(10 * y + 1));
    std::ofstream(pgm, std::ios::binary) << body;
    ASSERT_NE(Shell("identify -format '%wx%h' '" + pgm + "'").find("4x" + std::to_string(c.fileHeight)),
              std::string::npos);
    ASSERT_EQ(VornLoadBuffer(handle, 0, pgm.c_str()), 1);
    for (int line = 0; line < 4; ++line)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(bytes[line * 4 + x], line < c.lines ? 10 * (c.firstFileRow + line) + 1 : original[line * 4 + x])
            << line << "," << x;
  }
}

// Palette files of 1 and 4 bits per pixel have lines of width/8 and width/2
// bytes, and a TIFF of eight 1-bit samples is read as 4 bits a pixel: they fit
// no buffer, are refused as file faults (the TIFF before its pixels are read,
// which would end the process) and leave the buffer as it was.
TEST_F(BufferFiles, FilesOfLessThanAByteAPixelAreRefused) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> write;
  } files[] = {
      {"palette1.bmp", [](const std::string& p) { WritePaletteBmp(p, 64, 16, 1); }},
      {"palette4.bmp", [](const std::string& p) { WritePaletteBmp(p, 64, 16, 4); }},
      {"samples8x1.tif", [](const std::string& p) { WriteEightBitSampleTiff(p, 64, 16); }},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    uint8_t* bytes = Layout(64, 16, 8, 0);
    const std::vector<uint8_t> original(bytes, bytes + 64 * 16);
    const std::string path = Path(file.name);
    file.write(path);
    ASSERT_NE(Shell("identify -format '%wx%h' '" + path + "'").find("64x16"), std::string::npos);
    EXPECT_EQ(VornLoadBuffer(handle, 0, path.c_str()), 0);
    EXPECT_EQ(LastStatus(), VORN_STATUS_FAILURE);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 64 * 16), original);
  }
}

// A Targa header whose image id runs past the end of the file (an RLE grey
// image of 64 x 16, 18 bytes in all, id length 255): refused as a file fault
// before the image library reads past the file and ends the process.
TEST_F(BufferFiles, TargaCutShortInItsHeaderIsRefused) {
  uint8_t* bytes = Layout(64, 16, 8, 0);
  const std::vector<uint8_t> original(bytes, bytes + 64 * 16);
  const uint8_t header[18] = {255, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 16, 0, 8, 0};
  const std::string path = Path("cut.tga");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  EXPECT_EQ(VornLoadBuffer(handle, 0, path.c_str()), 0);
  EXPECT_EQ(LastStatus(), VORN_STATUS_FAILURE);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 64 * 16), original);
}

}  // namespace
