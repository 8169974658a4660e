// Lists of integer (input, output) pairs as small comma-separated text files:
// "comment line", "input,output", then one "%d,%d" pair per line, CR LF ends.
#pragma once

#include <QPoint>
#include <QString>
#include <vector>

// False when the file cannot be written completely.
bool writePointFile(const QString& path, const std::vector<QPoint>& points);
// Empty for an unreadable file or a wrong header; numbers that do not parse read as 0.
std::vector<QPoint> readPointFile(const QString& path);
