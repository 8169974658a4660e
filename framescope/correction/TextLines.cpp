#include "TextLines.h"

#include <QFile>

bool writeTextLines(const QString& path, const QStringList& lines) {
  QByteArray block;
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0) block += "\r\n";
    block += lines[i].toUtf8();
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write (full disk) is a failure, not a success.
  return file.write(block) == block.size() && file.flush();
}
