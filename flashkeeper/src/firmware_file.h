// What the updater knows of firmware files without a board: the board kind
// from its name, version numbers from registers and file names, the rule
// that decides whether a file suits a board, the board's update mode and the
// file's image as the update writes it. Qt Core only.
#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class QIODevice;

namespace flashkeeper {

enum class BoardKind { CameraLink, CoaXPress, GigEVision };

bool isCoaXPressName(const QString& name);
bool isGigEVisionName(const QString& name);
bool isHexDigit(QChar c);
BoardKind boardKindOf(const QString& name);

// major·65536 + minor·256 + patch of the first "\d+\.\d+\.\d+" in the text; 0 without one.
int versionFromText(const QString& text);
// An identification word other than 0x04030201 marks the older version layout.
unsigned convertVersionWord(unsigned identification, unsigned version);

// Update mode 0 to 3 of a board (model code text upper-cased for CoaXPress).
int updateModeOf(BoardKind kind, const QString& modelCode);

bool cameraLinkFirmwareMatches(const QString& path, int family, int minor, int fileMajor, int fileMinor);
bool modelCodeMatches(const QString& path, const QString& modelCode);
bool gigEFirmwareMatches(const QString& path, const QString& modelCode, const QString& typeText);
// The Update rule with the board's version word given.
bool firmwareMatchesVersion(const QString& path, const QString& boardName, unsigned versionWord,
                            const QString& modelCode, const QString& typeText);

// A firmware file read for an update: the image padded to whole 4096-byte
// blocks (not in mode 2) with one block of zeros behind it, or the message
// that refuses the file (empty when it was read). A refused file has touched
// no board.
struct FirmwareImage {
  QString refusal;
  quint64 fileSize = 0;
  quint64 paddedSize = 0;
  std::shared_ptr<std::vector<uint8_t>> bytes;
};
// Mode 0 boards of families 1, 2 and 15 take at most 8 MiB; an empty file
// suits no board; the user image of the CoaXPress and 10-GigE Vision boards
// (every mode but 2) needs more than kShortestUserImage bytes.
inline constexpr quint64 kShortestUserImage = 254;
FirmwareImage readFirmwareImage(QIODevice& file, BoardKind kind, int mode, unsigned family);

// Where the boards' flash ends for an update: the Camera Link flash of
// 16 MiB takes the padded image and the zero block behind it; the user
// image's pages start at kUserImageFirstPage and end at the mode's limit;
// the mailbox writes from 0x400000 to the end of a 32 MiB flash.
inline constexpr quint64 kCameraLinkFlashBytes = 16u << 20;
inline constexpr quint64 kMailboxFlashBytes = 32u << 20, kMailboxImageAddress = 0x400000;
inline constexpr unsigned kUserImageFirstPage = 0x1230100;
inline unsigned userImageLimit(int mode) { return mode == 1 ? 0x1F00000u : 0x1A00000u; }
// The largest firmware file whose image lies inside the flash; a larger one
// is refused before anything is erased.
quint64 largestImage(BoardKind kind, int mode);

}  // namespace flashkeeper
