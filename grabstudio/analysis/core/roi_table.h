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

// The most regions a table holds: each opens a window of its own.
inline constexpr int kMaxRoiCount = 64;

// The file in the machine's shared application-data folder, which every user
// can write and which does not depend on the working folder.
std::string RoiConfigPath();
// A missing file gives one region (0, 0, 100, 100); the count is bounded to
// 0 ... kMaxRoiCount.
std::vector<RoiRecord> LoadRoiTable(const std::string& path);
void SaveRoiTable(const std::string& path, const std::vector<RoiRecord>& rois);
// A region fits a frame when it is at least 2 x 2 pixels and both corners lie
// in [0, width) x [0, height).
bool RoiFits(const RoiRecord& r, int width, int height);

}  // namespace analysis
