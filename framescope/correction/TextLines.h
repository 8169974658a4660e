// A text file of lines: UTF-8, CR LF between the lines, none after the last.
#pragma once

#include <QString>
#include <QStringList>

// Truncates or creates the file; false when it cannot be opened or not every
// byte reached it.
bool writeTextLines(const QString& path, const QStringList& lines);
