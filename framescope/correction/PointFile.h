// The CSV point file of the correction tables and the bad-pixel positions:
// "comment line", "input,output", then one "x,y" line per point, CR LF ends.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using PointList = std::vector<std::pair<int, int>>;

// Truncates or creates the file; false when it cannot be opened for writing.
bool writePointFile(const std::string& path, const PointList& points);
// The points of the file's text in file order; none when the two title lines
// are missing. Parts that are not decimal numbers of int range read as 0.
PointList parsePointFile(std::string_view text);
PointList readPointFile(const std::string& path);
