// The table of regions of the ROI display windows and its file
// "ROIConfig.ini" (section "Config"): "ROICount", then "ROI%dStartX",
// "ROI%dStartY", "ROI%dStopX", "ROI%dStopY" per region, stop values inclusive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace analysis {

struct RoiRecord {
  int32_t StartX = 0, StartY = 0, StopX = 100, StopY = 100;
  bool operator==(const RoiRecord&) const = default;
};
static_assert(sizeof(RoiRecord) == 16);

// The most regions a file's count gives: each region opens a window of its
// own, and a process has at most 10,000 windows. A larger count in a file
// edited by hand would otherwise have millions of regions read and held.
inline constexpr int kMaxRoiFileCount = 10000;

// The file in the machine's shared application-data folder, which every user
// can write and which does not depend on the working folder.
std::string RoiConfigPath();
// A missing file gives one region (0, 0, 100, 100), a missing key its
// default; a count of 0 or less gives no region, one above kMaxRoiFileCount
// that many regions.
std::vector<RoiRecord> LoadRoiTable(const std::string& path);
// Writes the count and every region of the table.
void SaveRoiTable(const std::string& path, const std::vector<RoiRecord>& rois);
// A region fits a frame when it is at least 2 x 2 pixels and both corners lie
// in [0, width) x [0, height).
bool RoiFits(const RoiRecord& r, int width, int height);

}  // namespace analysis
