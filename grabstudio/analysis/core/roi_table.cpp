/*
 * Keeps a table of frame regions in an ini file and tests whether a region fits a frame. Loading
 * and saving build key names through one helper and walk the same two arrays, so each finds what
 * the other wrote. Nothing is held between calls; the caller passes the path and the table.
 */
#include "roi_table.h"

#include <algorithm>
#include <filesystem>

#include "win32/ini.h"
#include "win32/system.h"

namespace analysis {

std::string RoiConfigPath() {
  char folder[win32::MAX_PATH] = {};
  if (win32::FAILED(win32::SHGetFolderPathA(nullptr, win32::CSIDL_COMMON_APPDATA | win32::CSIDL_FLAG_CREATE,
                                            nullptr, 0, folder)))
    return "ROIConfig.ini";
  const std::filesystem::path dir = std::filesystem::path(win32::HostPath(folder)) / "Grabstudio";
  // With an error_code a failure here does not throw, and the path is returned either way.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return (dir / "ROIConfig.ini").string();
}

namespace {

constexpr const char* kSection = "Config";
// Parallel to kMembers: index f pairs a key suffix with its field, so both need the same order.
// Region 2 with f = 1 gives ROI2StartY.
const char* const kFields[4] = {"StartX", "StartY", "StopX", "StopY"};
int32_t RoiRecord::*const kMembers[4] = {&RoiRecord::StartX, &RoiRecord::StartY, &RoiRecord::StopX,
                                         &RoiRecord::StopY};

std::string Key(int i, const char* field) { return "ROI" + std::to_string(i) + field; }

}  // namespace

std::vector<RoiRecord> LoadRoiTable(const std::string& path) {
  // The cast to signed comes before the clamp, so a wrapped negative count ends at 0, not at the
  // upper limit.
  const int n = std::clamp(static_cast<int>(win32::GetPrivateProfileIntA(kSection, "ROICount", 1, path.c_str())), 0,
                           kMaxRoiFileCount);
  std::vector<RoiRecord> rois(n);
  const RoiRecord defaults;
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < 4; ++f)
      rois[i].*kMembers[f] = static_cast<int32_t>(
          win32::GetPrivateProfileIntA(kSection, Key(i, kFields[f]).c_str(), defaults.*kMembers[f], path.c_str()));
  return rois;
}

void SaveRoiTable(const std::string& path, const std::vector<RoiRecord>& rois) {
  const int n = static_cast<int>(rois.size());
  win32::WritePrivateProfileStringA(kSection, "ROICount", std::to_string(n).c_str(), path.c_str());
  for (int i = 0; i < n; ++i)
    for (int f = 0; f < 4; ++f)
      win32::WritePrivateProfileStringA(kSection, Key(i, kFields[f]).c_str(),
                                        std::to_string(rois[i].*kMembers[f]).c_str(), path.c_str());
}

bool RoiFits(const RoiRecord& r, int width, int height) {
  auto in = [&](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
  // Stop values are inclusive, so the default region 0 to 100 needs a frame at least 101 pixels
  // wide and high.
  return r.StopX - r.StartX > 0 && r.StopY - r.StartY > 0 && in(r.StartX, r.StartY) && in(r.StopX, r.StopY);
}

}  // namespace analysis
