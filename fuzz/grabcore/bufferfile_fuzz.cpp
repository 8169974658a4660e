// Buffer image files as VornLoadBuffer reads them into a board's buffer.
// Input: byte 0 picks the buffer's pixel format (bits 0-2), whether the file
// is raw (bit 3), whether the width (bit 4) and height (bit 5) double after
// the buffers were laid out, as a program's later VornSetInfo does, and
// whether the buffer is saved back after the load (bit 6); bytes 1 and 2 are
// the buffer's width and height; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Grabcore.h"
#include "ZunBoardTable.h"
#include "ZunLogger.h"
#include "test_board.h"
// Last: its TRUE and FALSE macros would clash with the platform layer.
#include <FreeImage.h>

namespace {

struct Format {
  int pixelDepth, imageType;
};
// Mono, colour and four-channel buffers of 8 and 16 bits.
constexpr Format kFormats[] = {{8, 0}, {16, 0}, {24, 1}, {48, 1}, {24, 3}, {8, 2}, {16, 4}, {10, 0}};

struct Harness {
  // In memory where the machine has it: every input is written and read back.
  std::filesystem::path dir = (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                          : std::filesystem::temp_directory_path()) /
                              ("grabcore_bufferfile_fuzz_" + std::to_string(::getpid()));
  VORN_BOARD_HANDLE handle = VORN_INVALID_HANDLE;
  std::shared_ptr<TestBoard> board;
  Harness() {
    // Camera raw files are no buffer image: probing each input for them builds
    // a decoder of many megabytes and costs most of an execution.
    FreeImage_SetPluginEnabled(FIF_RAW, FALSE);
    std::filesystem::create_directories(dir);
    UseTestFamilies(1, 0, 0);
    handle = VornOpen(2, 0);
    board = std::dynamic_pointer_cast<TestBoard>(boardtable::Lookup(handle));
    // The loader's log lines are not what is tested: without the logger an
    // input costs no file and datagram writes.
    zunlog::Close();
  }
  ~Harness() {
    board.reset();
    VornClose(handle);
    std::filesystem::remove_all(dir);
  }
};

// A PNG chunk that states more bytes than the file holds: the PNG decoder
// allocates the stated length before it reads.
bool OversizedPngChunk(const uint8_t* file, size_t size) {
  for (size_t at = 8; at + 8 <= size;) {
    const uint64_t length = uint64_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    if (length > size) return true;
    at += 12 + length;
  }
  return false;
}

// Images whose stated size alone would pass the fuzzer's memory limit are
// left out (the loader reads the whole image before it compares the sizes).
bool Loadable(const std::string& path, const uint8_t* file, size_t size) {
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) return true;
  if (format == FIF_PNG && OversizedPngChunk(file, size)) return false;
  FIBITMAP* header = FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS);
  if (!header) return true;
  const bool ok = uint64_t(FreeImage_GetWidth(header)) * FreeImage_GetHeight(header) <= (1u << 22);
  FreeImage_Unload(header);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  if (size < 3 || !harness.board) return 0;
  const Format f = kFormats[data[0] & 7];
  auto& s = harness.board->PrmManager().settings;
  s.imageWidth = data[1] % 64 + 1;
  s.imageHeight = data[2] % 64 + 1;
  s.pixelDepth = f.pixelDepth;
  s.imageType = f.imageType;
  harness.board->buffers.SetLayout(s.imageWidth, s.imageHeight, harness.board->BytesPerPixel(), false, 1 << 20,
                                   false, false);
  harness.board->buffers.Allocate(2);
  if (data[0] & 16) s.imageWidth *= 2;
  if (data[0] & 32) s.imageHeight *= 2;

  const std::string path = (harness.dir / (data[0] & 8 ? "input.raw" : "input.img")).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (!(data[0] & 8) && !Loadable(path, data + 3, size - 3)) return 0;
  VornLoadBuffer(harness.handle, 0, path.c_str());
  if (data[0] & 64) {
    const std::string out = (harness.dir / (data[0] & 8 ? "output.raw" : "output.bmp")).string();
    VornSaveBuffer(harness.handle, 0, out.c_str(), 0);
  }
  return 0;
}
