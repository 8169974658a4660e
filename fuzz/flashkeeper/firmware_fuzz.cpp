// The updater's firmware file checks on arbitrary bytes: the rule that
// decides whether a file suits a board (by the file's name) and the reading
// of the file into the image the update writes.
// Input: byte 0 picks the update mode (bits 0-1) and the board's name (bits
// 2-3); bytes 1-4 are the board's version word; the text up to the next line
// feed is the file's path; the rest is the file.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

#include "firmware_file.h"

namespace {
const char* const kBoardNames[] = {"Tarsel-CL Frame Grabber", "Tarsel-CXP Frame Grabber",
                                   "Tarsel-SFP Frame Grabber", "Tarsel-GigEVision Frame Grabber"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace flashkeeper;
  if (size < 5) return 0;
  const int mode = data[0] & 3;
  const QString board = kBoardNames[data[0] >> 2 & 3];
  uint32_t version = 0;
  std::memcpy(&version, data + 1, 4);
  const auto* rest = reinterpret_cast<const char*>(data + 5);
  const size_t restSize = size - 5;
  const auto* feed = static_cast<const char*>(std::memchr(rest, '\n', restSize));
  const size_t nameSize = feed ? static_cast<size_t>(feed - rest) : restSize;
  const QString path = QString::fromLocal8Bit(rest, static_cast<int>(nameSize));
  const QString modelCode = QString::number(version >> 24, 16);
  const QString typeText = QString::number(version & 7);

  versionFromText(path);
  updateModeOf(boardKindOf(board), modelCode);
  firmwareMatchesVersion(path, board, version, modelCode, typeText);

  QByteArray bytes(feed ? feed + 1 : rest + restSize, static_cast<int>(feed ? restSize - nameSize - 1 : 0));
  QBuffer file(&bytes);
  file.open(QIODevice::ReadOnly);
  const FirmwareImage image = readFirmwareImage(file, boardKindOf(board), mode, version >> 16 & 0xFF);
  if (!image.refusal.isEmpty()) return 0;
  // The image is the file, padded with zeros to whole blocks (mode 2: not
  // padded), and one block of zeros behind it.
  const auto& b = *image.bytes;
  if (image.fileSize != static_cast<quint64>(bytes.size()) || image.paddedSize < image.fileSize ||
      (mode != 2 && image.paddedSize % 4096) || (mode == 2 && image.paddedSize != image.fileSize) ||
      b.size() != image.paddedSize + 4096 || std::memcmp(b.data(), bytes.constData(), bytes.size()) != 0)
    __builtin_trap();
  for (size_t k = image.fileSize; k < b.size(); ++k)
    if (b[k] != 0) __builtin_trap();
  return 0;
}
