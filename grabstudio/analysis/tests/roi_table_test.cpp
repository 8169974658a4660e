// The ROI table file: defaults, round trip, its count, and
// Python's configparser reading it.
#include "roi_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reference.h"

using namespace analysis;

namespace {

class RoiTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = reference::Folder() + "/ROIConfig.ini";
    std::filesystem::remove(path);
  }
  std::string path;
};

TEST_F(RoiTableTest, MissingFileGivesOneDefaultRegion) {
  EXPECT_EQ(LoadRoiTable(path), (std::vector<RoiRecord>{{0, 0, 100, 100}}));
}

TEST_F(RoiTableTest, RoundTripIsReadByConfigparser) {
  const std::vector<RoiRecord> rois = {{0, 0, 63, 63}, {10, 20, 30, 40}, {-1, 5, 7, 9}};
  SaveRoiTable(path, rois);
  EXPECT_EQ(LoadRoiTable(path), rois);
  auto keys = reference::Run("ini " + path);
  std::map<std::string, std::string> got;
  for (auto& [name, rest] : keys) got[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
  EXPECT_EQ(got["ROICount"], "3");
  EXPECT_EQ(got["ROI1StartY"], "20");
  EXPECT_EQ(got["ROI2StartX"], "-1");
  EXPECT_EQ(got["ROI2StopY"], "9");

  // Fewer regions leave the old keys, which are not read.
  SaveRoiTable(path, {{1, 1, 5, 5}});
  EXPECT_EQ(LoadRoiTable(path), (std::vector<RoiRecord>{{1, 1, 5, 5}}));
  SaveRoiTable(path, {});
  EXPECT_TRUE(LoadRoiTable(path).empty());
}

// Every region is written, more than a screenful too; the count alone gives
// that many default regions; a count of a hand-edited file is read only up
// to the most windows a process can have.
TEST_F(RoiTableTest, EveryRegionIsWrittenAndACountIsReadAsItStands) {
  std::vector<RoiRecord> many;
  for (int i = 0; i < 70; ++i) many.push_back({i, 1, i + 2, 3});
  SaveRoiTable(path, many);
  auto keys = reference::Run("ini " + path);
  std::map<std::string, std::string> got;
  for (auto& [name, rest] : keys) got[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
  EXPECT_EQ(got["ROICount"], "70");
  EXPECT_EQ(got["ROI69StopX"], "71");
  EXPECT_EQ(LoadRoiTable(path), many);
  const struct {
    const char* count;
    size_t regions;
  } cases[] = {{"3", 3}, {"-4", 0}, {"0", 0}, {"100000000", 10000}};
  for (const auto& c : cases) {
    std::ofstream(path) << "[Config]\r\nROICount=" << c.count << "\r\n";
    const std::vector<RoiRecord> rois = LoadRoiTable(path);
    EXPECT_EQ(rois.size(), c.regions) << c.count;
    if (!rois.empty()) {
      EXPECT_EQ(rois.back(), (RoiRecord{0, 0, 100, 100})) << c.count;
    }
  }
}

TEST_F(RoiTableTest, RegionsFitTheFrame) {
  const struct {
    RoiRecord r;
    bool fits;
  } cases[] = {{{0, 0, 100, 100}, false},  // a 64 x 64 frame
               {{0, 0, 63, 63}, true},     {{0, 0, 64, 63}, false}, {{5, 5, 5, 9}, false},
               {{5, 5, 6, 6}, true},       {{-1, 0, 5, 5}, false}};
  for (const auto& c : cases) EXPECT_EQ(RoiFits(c.r, 64, 64), c.fits) << c.r.StartX << "," << c.r.StopX;
}

TEST_F(RoiTableTest, FileLiesInAWritableMachineFolder) {
  const std::string p = RoiConfigPath();
  EXPECT_NE(p, "ROIConfig.ini");
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(p).parent_path()));
  SaveRoiTable(p, {{2, 2, 8, 8}});
  EXPECT_EQ(LoadRoiTable(p), (std::vector<RoiRecord>{{2, 2, 8, 8}}));
}

}  // namespace
