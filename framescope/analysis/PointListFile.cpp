/*
 * Writes point pairs as text below two fixed header lines and reads them back, refusing a file
 * whose header differs.
 */
#include "PointListFile.h"

#include <QFile>

namespace {
const char kCommentLine[] = "comment line";
const char kColumnsLine[] = "input,output";
}  // namespace

bool writePointFile(const QString& path, const std::vector<QPoint>& points) {
  QByteArray text;
  // Only a size hint, with the header taking 28 bytes; append grows the buffer if needed.
  text.reserve(static_cast<int>(32 + points.size() * 24));
  text.append(kCommentLine).append("\r\n").append(kColumnsLine).append("\r\n");
  for (const QPoint& p : points) text.append(QByteArray::number(p.x())).append(',').append(QByteArray::number(p.y())).append("\r\n");
  QFile file(path);
  // Truncate empties an existing file at once, even if the write then fails.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write (full disk) is a failure, not a success.
  return file.write(text) == text.size() && file.flush();
}

std::vector<QPoint> readPointFile(const QString& path) {
  std::vector<QPoint> points;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return points;
  if (!file.readLine().contains(kCommentLine) || !file.readLine().contains(kColumnsLine)) return points;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    // Skipping lines without a comma guarantees that parts[1] exists.
    if (!line.contains(',')) continue;
    const QList<QByteArray> parts = line.split(',');
    // trimmed drops the line end, so "3,7" with CR LF gives (3, 7).
    points.emplace_back(parts[0].trimmed().toInt(), parts[1].trimmed().toInt());
  }
  return points;
}
