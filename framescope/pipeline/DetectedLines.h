// The line segments a camera detects itself and delivers with each frame as
// an extended-data block: a 16-byte header, then up to 32 records of 16 bytes
// (bytes 4..15: x1, y1, x2, y2, minimum gradient, fitting score, u16 LE).
// The acquisition side decodes each block into the process-wide table; the
// image view and the line detection window read it.
#pragma once

#include <QMutex>
#include <QString>
#include <cstddef>
#include <cstdint>

inline constexpr int kMaxDetectedLines = 32;
inline constexpr size_t kDetectedLineRecordBytes = 16;
inline constexpr size_t kDetectedLineBlockBytes = kDetectedLineRecordBytes * (kMaxDetectedLines + 1);

struct DetectedLineTable {
  int detectedLineCount = 0;
  int detectedLineX1[kMaxDetectedLines] = {};
  int detectedLineY1[kMaxDetectedLines] = {};
  int detectedLineX2[kMaxDetectedLines] = {};
  int detectedLineY2[kMaxDetectedLines] = {};
  int detectedLineGradient[kMaxDetectedLines] = {};
  int detectedLineScore[kMaxDetectedLines] = {};
};

// Written by the acquisition side, read by the views; guarded by detectedLineMutex.
extern DetectedLineTable detectedLines;
extern QMutex detectedLineMutex;

// Lines per frame for the camera's "ExtendDataCount" (bytes of extended data):
// bytes / 16 - 1, limited to 0 .. 32.
int detectedLineCountFor(int64_t extendDataBytes);

// Copies records 1 .. count of `block` into the table; records the block does
// not hold completely read as zero, so a short block never reads past its end.
// The caller holds detectedLineMutex when `table` is the shared one.
void decodeDetectedLines(const uint8_t* block, size_t blockBytes, int count, DetectedLineTable& table);

// The window's score text: raw / 4.096, shortest of fixed or exponential, 6 digits.
QString detectedLineScoreText(int rawScore);
