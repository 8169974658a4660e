// VornSaveBuffer and VornLoadBuffer: a frame buffer to and from a raw file,
// the board's JPEG bytes, or an image file through FreeImage.
#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Grabcore.h"
#include "ZunBoard.h"
#include "ZunBoardTable.h"
#include "ZunCore.h"
#include "ZunLogger.h"
#include "export_shell.h"

namespace {

using exportshell::kFile;
constexpr size_t kChunk = 104857600;  // 100 MiB

struct SaveFlag {
  int flag;
  FREE_IMAGE_FORMAT format;  // FIF_UNKNOWN: any format
  int freeImageFlags;
};

const SaveFlag kSaveFlags[] = {
    {0, FIF_UNKNOWN, 0},          {1, FIF_JPEG, 0x4080},       {2, FIF_JPEG, 0x4100},
    {3, FIF_JPEG, 0x4200},        {4, FIF_JPEG, 0x4400},       {5, FIF_JPEG, 0x4800},
    {256, FIF_TIFF, 0x800},       {257, FIF_TIFF, 0x4000},     {512, FIF_PNG, 0x100},
    {513, FIF_PNG, 1},            {514, FIF_PNG, 6},           {515, FIF_PNG, 9},
};

const SaveFlag* FindFlag(int flag) {
  for (const auto& f : kSaveFlags)
    if (f.flag == flag) return &f;
  return nullptr;
}

std::string Suffix(const char* path) {
  std::string p(path);
  size_t dot = p.find_last_of('.');
  std::string s = dot == std::string::npos ? p : p.substr(dot + 1);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Geometry {
  int count = 0;
  uint32_t width = 0, height = 0;
  uint32_t bits = 8;
  uint32_t channels = 0;  // 0: no channel layout
  int imageType = 0;
  uint64_t frameSize = 0;
  uint64_t stride = 0;
  bool jpeg = false;
  uint64_t bytes = 0;   // frame bytes within the buffer
  uint32_t lines = 0;   // frame lines within the buffer
};

int Info(ZunBoard& b, unsigned id) {
  int v = 0;
  b.GetInfo(id, &v);
  return v;
}

Geometry ReadGeometry(ZunBoard& b) {
  Geometry g;
  g.count = Info(b, VRN_FRAME_BUFFER_COUNT);
  g.width = static_cast<uint32_t>(Info(b, VRN_IMAGE_WIDTH));
  g.height = static_cast<uint32_t>(Info(b, VRN_IMAGE_HEIGHT));
  g.bits = Info(b, VRN_DATA_FORMAT) == 8 ? 8 : 16;
  g.imageType = Info(b, VRN_IMAGE_TYPE);
  switch (g.imageType) {
    case 0: g.channels = 1; break;
    case 1: case 3: g.channels = 3; break;
    case 2: case 4: g.channels = 4; break;
    default: g.channels = 0; break;
  }
  g.frameSize = (uint64_t(static_cast<uint32_t>(Info(b, VRN_FRAME_SIZE_HIGH))) << 32) |
                static_cast<uint32_t>(Info(b, VRN_FRAME_SIZE_LOW));
  g.stride = g.height ? g.frameSize / g.height : 0;
  g.jpeg = Info(b, VRN_JPEG_COMPRESS_ENABLE) == 1;
  return g;
}

bool FourChannel(const Geometry& g) { return g.channels == 4; }

// The settings may have changed since the buffers were laid out: every read
// and write stays within the bytes allocated for the buffer. `lines` is the
// number of whole lines of the current stride that the buffer holds.
void BoundToBuffer(Geometry& g, uint64_t allocated) {
  g.bytes = std::min(g.frameSize, allocated);
  g.lines = g.stride ? static_cast<uint32_t>(std::min<uint64_t>(g.height, allocated / g.stride)) : 0;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Writes size bytes in chunks; 7 with the log line of the failure.
int WriteFileBytes(const char* path, const uint8_t* data, uint64_t size) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
  if (!file) {
    ZLOG_ERROR(kFile, "Fail to open image");
    return VORN_STATUS_FAILURE;
  }
  uint64_t done = 0;
  int idle = 0;
  while (done < size) {
    size_t n = std::fwrite(data + done, 1, static_cast<size_t>(std::min<uint64_t>(kChunk, size - done)), file.get());
    done += n;
    if (n == 0 && ++idle >= 11) break;
  }
  bool ok = done == size && std::fflush(file.get()) == 0;
  ok = std::fclose(file.release()) == 0 && ok;
  if (!ok) {
    ZLOG_ERROR(kFile, "Fail to write image");
    return VORN_STATUS_FAILURE;
  }
  return VORN_STATUS_SUCCESS;
}

FIBITMAP* CreateBitmap(const Geometry& g) {
  if (g.channels == 0) return nullptr;
  if (g.bits == 8) return FreeImage_AllocateT(FIT_BITMAP, g.width, g.height, g.channels * 8);
  if (g.channels == 1) return FreeImage_AllocateT(FIT_UINT16, g.width, g.height, 16);
  if (g.channels == 3) return FreeImage_AllocateT(FIT_RGB16, g.width, g.height, 48);
  return nullptr;
}

int Fail(ZunBoard& b, int status) {
  StoreLastError(b.BoardType(), b.BoardIndex(), status);
  return 0;
}

int SaveBuffer(ZunBoard& b, int index, const char* path, int flag) {
  const SaveFlag* f = FindFlag(flag);
  if (!f) {
    ZLOG_ERROR(kFile, "Save buffer invalid flag");
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  Geometry g = ReadGeometry(b);
  if (!path || index < 0 || index >= g.count) {
    ZLOG_ERROR(kFile, "fail to save buffer, frame: {} count: {} dev: {}.", index, g.count, b.Name());
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  const std::string suffix = Suffix(path);
  ZunBufferView view;
  if (b.GetBufferView(index, &view) != VORN_STATUS_SUCCESS || !view.data) {
    ZLOG_ERROR(kFile, "fail to save buffer, frame: {} count: {} dev: {}.", index, g.count, b.Name());
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  const uint8_t* data = view.data;
  BoundToBuffer(g, view.size);
  if (g.jpeg) {
    if (suffix != "jpg" && suffix != "jpeg") {
      ZLOG_ERROR(kFile, "Fail to invalid file suffix,path:{} ", path);
      return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
    }
    VORN_BUFFER_STATUS_EX ex{};
    // The compressed size never exceeds the buffer: the board cannot have
    // written more than the frame.
    if (b.GetBufferStatusEx(index, &ex) != VORN_STATUS_SUCCESS || ex.compressedSize > g.bytes) {
      ZLOG_ERROR(kFile, "fail to get buffer statusEx, frame: {} compress size: {} dev: {}.", index,
                 ex.compressedSize, b.Name());
      return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
    }
    int s = WriteFileBytes(path, data, ex.compressedSize);
    return s == VORN_STATUS_SUCCESS ? 1 : Fail(b, s);
  }
  if (suffix == "raw") {
    int s = WriteFileBytes(path, data, g.bytes);
    return s == VORN_STATUS_SUCCESS ? 1 : Fail(b, s);
  }
  if ((g.frameSize >> 32) != 0 || FourChannel(g)) {
    ZLOG_ERROR(kFile, "Buffer size are too large or RGBC and BGRC storage is not supported");
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path);
  if (format == FIF_UNKNOWN) {
    ZLOG_ERROR(kFile, "Fail to get file type.");
    return Fail(b, VORN_STATUS_FAILURE);
  }
  FIBITMAP* bitmap = CreateBitmap(g);
  if (!bitmap) {
    ZLOG_ERROR(kFile, "Fail to create image file.");
    return Fail(b, VORN_STATUS_FAILURE);
  }
  const uint64_t lineBytes = std::min<uint64_t>(g.stride, FreeImage_GetLine(bitmap));
  for (uint32_t r = 0; r < g.lines; ++r) {
    BYTE* dst = FreeImage_GetScanLine(bitmap, static_cast<int>(g.height - 1 - r));
    const uint8_t* src = data + r * g.stride;
    if (g.bits == 16 && g.channels == 3) {
      auto* d = reinterpret_cast<uint16_t*>(dst);
      const auto* sp = reinterpret_cast<const uint16_t*>(src);
      for (uint64_t x = 0; x < lineBytes / 6; ++x) {
        d[3 * x] = sp[3 * x + 2];
        d[3 * x + 1] = sp[3 * x + 1];
        d[3 * x + 2] = sp[3 * x];
      }
    } else {
      std::memcpy(dst, src, lineBytes);
    }
  }
  const int flags = (f->format == FIF_UNKNOWN || f->format == format) ? f->freeImageFlags : 0;
  const bool saved = FreeImage_Save(format, bitmap, path, flags);
  FreeImage_Unload(bitmap);
  if (!saved) {
    ZLOG_ERROR(kFile, "Fail to save image file");
    return Fail(b, VORN_STATUS_FAILURE);
  }
  return 1;
}

struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapUnloader>;

struct FileLayout {
  uint32_t bits = 8, channels = 1;
};

// A file's sample layout, from its bytes per pixel.
FileLayout LayoutOf(FIBITMAP* bitmap) {
  const uint32_t width = FreeImage_GetWidth(bitmap);
  switch (width ? FreeImage_GetLine(bitmap) / width : 0) {
    case 2: return {16, 1};
    case 3: return {8, 3};
    case 4: return {8, 4};
    case 6: return {16, 3};
    case 8: return {16, 4};
    default: return {8, 1};
  }
}

// FreeImage's Targa reader sizes its buffers by the bytes left after the
// header's image id and colour map; a file shorter than those makes that size
// negative and the reader writes through a null pointer. Such a file is cut
// short and is refused before FreeImage reads it.
bool TruncatedTarga(const char* path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  uint8_t h[18];
  if (!file || std::fread(h, 1, sizeof h, file.get()) != sizeof h) return true;
  std::fseek(file.get(), 0, SEEK_END);
  const long length = std::ftell(file.get());
  const uint32_t colourMap = h[1] ? uint32_t(h[5] | h[6] << 8) * ((h[7] + 7u) / 8) : 0;
  return length < 0 || uint64_t(length) < sizeof h + h[0] + colourMap;
}

// -1: a file no buffer layout fits; 1: a layout other than the buffer's;
// 0: the file fits the buffer.
int RefuseLayout(const Geometry& g, FIBITMAP* bitmap) {
  // Files of less than a byte per pixel (1- and 4-bit palette images) fit
  // no buffer layout: their lines are narrower than the pixel count.
  if (FreeImage_GetBPP(bitmap) < 8) {
    ZLOG_WARN(kFile, "Input image<{}:{}> is dismatch current image format <{}:{}>.", FreeImage_GetBPP(bitmap), 1,
              g.bits, g.channels);
    return -1;
  }
  const FileLayout file = LayoutOf(bitmap);
  if (file.bits != g.bits || file.channels != g.channels) {
    ZLOG_WARN(kFile, "Input image<{}:{}> is dismatch current image format <{}:{}>.", file.bits, file.channels, g.bits,
              g.channels);
    return 1;
  }
  return 0;
}

int LoadBuffer(ZunBoard& b, int index, const char* path) {
  Geometry g = ReadGeometry(b);
  if (!path || index < 0 || index >= g.count) {
    ZLOG_ERROR(kFile, "Invalid buffer index: {} count: {}", index, g.count);
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  const std::string suffix = Suffix(path);
  ZunBufferView view;
  if (b.GetBufferView(index, &view) != VORN_STATUS_SUCCESS || !view.data) {
    ZLOG_ERROR(kFile, "Invalid buffer index: {} count: {}", index, g.count);
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  uint8_t* data = view.data;
  BoundToBuffer(g, view.size);
  if (suffix == "raw") {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) {
      ZLOG_ERROR(kFile, "fail to open raw file: {}", path);
      return Fail(b, VORN_STATUS_FAILURE);
    }
    std::fseek(file.get(), 0, SEEK_END);
    long length = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    const uint64_t want = std::min<uint64_t>(length < 0 ? 0 : uint64_t(length), g.bytes);
    if (length < 0 || std::fread(data, 1, want, file.get()) != want) {
      ZLOG_ERROR(kFile, "fail to read raw file: {}", path);
      return Fail(b, VORN_STATUS_FAILURE);
    }
    return 1;
  }
  if ((g.frameSize >> 32) != 0 || FourChannel(g)) {
    ZLOG_ERROR(kFile, "Buffer size are too large or RGBC and BGRC storage is not supported");
    return Fail(b, VORN_STATUS_INVALID_ARGUMENT);
  }
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
  if (format == FIF_UNKNOWN) {
    ZLOG_ERROR(kFile, "Fail to get file type");
    return Fail(b, VORN_STATUS_FAILURE);
  }
  if (format == FIF_TARGA && TruncatedTarga(path)) {
    ZLOG_ERROR(kFile, "Fail to get file type");
    return Fail(b, VORN_STATUS_FAILURE);
  }
  // FreeImage aborts the process on some malformed files while it reads their
  // pixels (a TIFF of eight 1-bit samples a pixel, read as 4 bits a pixel), so
  // the file's layout is checked on its header before any pixel is read.
  if (FreeImage_FIFSupportsNoPixels(format)) {
    Bitmap header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
    if (!header) {
      ZLOG_ERROR(kFile, "Fail to get file type");
      return Fail(b, VORN_STATUS_FAILURE);
    }
    if (const int refused = RefuseLayout(g, header.get())) return refused < 0 ? Fail(b, VORN_STATUS_FAILURE) : 0;
  }
  Bitmap bitmap(FreeImage_Load(format, path, 0));
  if (!bitmap) {
    ZLOG_ERROR(kFile, "Fail to get file type");
    return Fail(b, VORN_STATUS_FAILURE);
  }
  if (const int refused = RefuseLayout(g, bitmap.get())) return refused < 0 ? Fail(b, VORN_STATUS_FAILURE) : 0;
  const uint32_t fileWidth = FreeImage_GetWidth(bitmap.get()), fileHeight = FreeImage_GetHeight(bitmap.get());
  const uint32_t fileLine = FreeImage_GetLine(bitmap.get());
  const FileLayout file = LayoutOf(bitmap.get());
  const uint32_t lines = std::min(fileHeight, g.lines);
  // A line never runs past the buffer's line stride nor the file's line.
  const uint64_t lineBytes = std::min<uint64_t>(
      {uint64_t(std::min(fileWidth, g.width)) * file.bits / 8 * file.channels, g.stride, uint64_t{fileLine}});
  const unsigned pitch = FreeImage_GetPitch(bitmap.get());
  const BYTE* bits0 = FreeImage_GetBits(bitmap.get());
  // The bitmap stores its lines bottom-up: its scan lines lines - 1 down to 0
  // become buffer lines 0 to lines - 1 (a taller file gives its last lines).
  for (uint32_t line = 0; line < lines; ++line) {
    const BYTE* src = bits0 + uint64_t(lines - 1 - line) * pitch;
    std::memcpy(data + line * g.stride, src, lineBytes);
  }
  return 1;
}

}  // namespace

VORN_API int VORN_STDCALL VornSaveBuffer(VORN_BOARD_HANDLE handle, int index, const char* path, int flag) {
  return exportshell::Guarded(0, [&] {
    BOARD_OR_FAIL("Save buffer, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return SaveBuffer(*board, index, path, flag);
  });
}

VORN_API int VORN_STDCALL VornLoadBuffer(VORN_BOARD_HANDLE handle, int index, const char* path) {
  return exportshell::Guarded(0, [&] {
    BOARD_OR_FAIL("Load buffer, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return LoadBuffer(*board, index, path);
  });
}
