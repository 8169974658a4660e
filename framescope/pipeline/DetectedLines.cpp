/*
 * Turns a camera's block of line records into the shared table's columns, and its scores into
 * text.
 */
#include "DetectedLines.h"

#include <algorithm>

DetectedLineTable detectedLines;
QMutex detectedLineMutex;

int detectedLineCountFor(int64_t extendDataBytes) {
  // The header takes one record: 528 bytes give 33 - 1 = 32 lines, and 0 bytes give -1, limited to
  // 0.
  const int64_t lines = extendDataBytes / static_cast<int64_t>(kDetectedLineRecordBytes) - 1;
  return static_cast<int>(std::clamp<int64_t>(lines, 0, kMaxDetectedLines));
}

void decodeDetectedLines(const uint8_t* block, size_t blockBytes, int count, DetectedLineTable& table) {
  count = std::clamp(count, 0, kMaxDetectedLines);
  // Entries from count on keep older values, so readers must stop at detectedLineCount.
  table.detectedLineCount = count;
  int* fields[6] = {table.detectedLineX1, table.detectedLineY1,       table.detectedLineX2,
                    table.detectedLineY2, table.detectedLineGradient, table.detectedLineScore};
  for (int i = 0; i < count; ++i) {
    const size_t record = kDetectedLineRecordBytes * static_cast<size_t>(i + 1);
    const bool whole = block && record + kDetectedLineRecordBytes <= blockBytes;
    for (int f = 0; f < 6; ++f) {
      const uint8_t* p = whole ? block + record + 4 + 2 * f : nullptr;
      fields[f][i] = p ? (p[0] | (p[1] << 8)) : 0;
    }
  }
}

QString detectedLineScoreText(int rawScore) { return QString::number(rawScore / 4.096, 'g', 6); }
