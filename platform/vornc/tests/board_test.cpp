// Cameras behind the simulated CoaXPress and 10-GigE Vision boards, found
// through the board library where its installation key names it. Every case
// runs in a process of its own; the first device scan starts the boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "vornc/vornc.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

struct Listed {
  std::string interfaceType;
  uint32_t board, link, furtherLinks;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.interfaceType << " board " << l.board << " link " << l.link << "+" << l.furtherLinks;
}

class BoardCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(std::getenv("VORN_BINARY_DIR")) / "testroot" / "vornc_board_test" / info->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "Dll" / "C" / "x86");
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
  }
  void TearDown() override { ZunManTerminate(); }

  // The board library installed below the case's folder, over `sim`.
  void Install(const std::string& sim) {
    fs::create_symlink(GRABCORE_FILE, root_ / "Dll" / "C" / "x86" / "libGrabcore.so");
    const std::string dir = root_.string();
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ,
                           dir.c_str(), static_cast<win32::DWORD>(dir.size() + 1));
    std::ofstream(root_ / "boards.sim") << sim;
    setenv("VORN_SIM_FILE", (root_ / "boards.sim").c_str(), 1);
  }

  // The board cameras of a scan, in list order, with their library indexes.
  std::vector<Listed> Scan(std::vector<uint32_t>* indexes = nullptr) {
    EXPECT_EQ(ZunManInitialize(), ZUN_OK);
    uint32_t count = 0;
    EXPECT_EQ(ZunManGetDeviceCount(&count), ZUN_OK);
    std::vector<Listed> listed;
    for (uint32_t i = 0; i < count; ++i) {
      ZUN_DEVICE_INFO info{};
      EXPECT_EQ(ZunManGetDeviceInfo(i, &info), ZUN_OK);
      const std::string type = info.interfaceType;
      ZUN_BOARD_DEVICE_INFO record{};
      if (type == "CoaXPress") {
        EXPECT_EQ(ZunManGetCXPDeviceInfo(i, &record), ZUN_OK);
        EXPECT_NE(ZunManGetKWBDeviceInfo(i, &record), ZUN_OK) << "a CoaXPress camera has no 10-GigE record";
      } else if (type == "GigEVisionBoard") {
        EXPECT_EQ(ZunManGetKWBDeviceInfo(i, &record), ZUN_OK);
        EXPECT_NE(ZunManGetGigEDeviceInfo(i, nullptr), ZUN_OK);
      } else {
        continue;
      }
      listed.push_back({type, record.words[0], record.words[1], record.words[2]});
      if (indexes) indexes->push_back(i);
    }
    return listed;
  }

  fs::path root_;
};

TEST_F(BoardCamera, EveryLinkWithACameraIsListedWithItsOpenRecord) {
  // A CoaXPress board with two links, then a 10-GigE Vision board whose
  // second master has no camera.
  Install("[cxp]\nlinks = 2\nwidth = 640\nheight = 480\n\n[nlg]\nmasters = 3\nmaster1.present = 0\n");
  const std::vector<Listed> expected = {{"CoaXPress", 0, 0, 0}, {"CoaXPress", 0, 1, 0},
                                        {"GigEVisionBoard", 1, 0, 0}, {"GigEVisionBoard", 1, 2, 0}};
  EXPECT_EQ(Scan(), expected);
  // A second scan opens and closes the boards again and finds the same. An
  // open takes its index from the list of the last scan, where a network
  // camera served by another process may have come or gone meanwhile.
  std::vector<uint32_t> indexes;
  EXPECT_EQ(Scan(&indexes), expected);

  // A CoaXPress camera describes its features in its memory: its image
  // format is the link's, and the settings it keeps are written to it.
  ASSERT_EQ(indexes.size(), 4u);
  ZUN_DEVICE device = nullptr;
  ASSERT_EQ(ZunDevOpen(indexes[1], 4, &device), ZUN_OK);
  uint32_t streams = 9;
  EXPECT_EQ(ZunDevGetStreamCount(device, &streams), ZUN_OK);
  EXPECT_EQ(streams, 0u) << "its frames come through the board";
  int64_t value = 0;
  EXPECT_EQ(ZunDevGetInt64(device, "Width", &value), ZUN_OK);
  EXPECT_EQ(value, 640);
  EXPECT_EQ(ZunDevGetInt64(device, "Height", &value), ZUN_OK);
  EXPECT_EQ(value, 480);
  char text[64] = {};
  uint32_t size = sizeof text;
  EXPECT_EQ(ZunDevToString(device, "PixelFormat", text, &size), ZUN_OK);
  EXPECT_STREQ(text, "Mono8");
  ZUN_FEATURE f = nullptr;
  ASSERT_EQ(ZunDevAllocFeature(device, "ExposureTime", &f), ZUN_OK);
  EXPECT_EQ(ZunFeatureSetInt64(f, 2500), ZUN_OK);
  ZunDevFreeFeature(f);
  ASSERT_EQ(ZunDevAllocFeature(device, "Width", &f), ZUN_OK);
  EXPECT_NE(ZunFeatureSetInt64(f, 320), ZUN_OK) << "the link's width is not the camera's to change";
  ZunDevFreeFeature(f);
  EXPECT_EQ(ZunDevClose(device), ZUN_OK);
  // Opened again, the camera still holds the written value; the other link's does not.
  ASSERT_EQ(ZunDevOpen(indexes[1], 4, &device), ZUN_OK);
  EXPECT_EQ(ZunDevGetInt64(device, "ExposureTime", &value), ZUN_OK);
  EXPECT_EQ(value, 2500);
  EXPECT_EQ(ZunDevClose(device), ZUN_OK);
  ASSERT_EQ(ZunDevOpen(indexes[0], 4, &device), ZUN_OK);
  EXPECT_EQ(ZunDevGetInt64(device, "ExposureTime", &value), ZUN_OK);
  EXPECT_NE(value, 2500);
  EXPECT_EQ(ZunDevClose(device), ZUN_OK);

  // A 10-GigE Vision board's camera has no features, streams or events of its own.
  ASSERT_EQ(ZunDevOpen(indexes[2], 4, &device), ZUN_OK);
  uint32_t features = 9;
  EXPECT_EQ(ZunDevGetFeatureCount(device, &features), ZUN_OK);
  EXPECT_EQ(features, 0u);
  uint32_t events = 9;
  EXPECT_EQ(ZunDevGetEventCount(device, &events), ZUN_OK);
  EXPECT_EQ(events, 0u);
  EXPECT_NE(ZunDevAllocFeature(device, "Width", &f), ZUN_OK);
  uint32_t word = 0;
  EXPECT_NE(ZunDevPortRead(device, &word, 0, sizeof word), ZUN_OK);
  // Nothing to keep in a configuration file: the save fails and leaves no file.
  const fs::path file = root_ / "kwb.ccf";
  EXPECT_NE(ZunDevSaveConfigurationToFile(device, file.c_str()), ZUN_OK);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ZunDevClose(device), ZUN_OK);
}

// A CoaXPress camera's record carries the model it names in its memory; a
// 10-GigE Vision board's camera, which names none, its kind.
TEST_F(BoardCamera, TheRecordNamesTheModelTheCameraNames) {
  Install("[cxp]\nlinks = 1\ncamera_model = Area4K-M\n\n[nlg]\nmasters = 1\n");
  ASSERT_EQ(ZunManInitialize(), ZUN_OK);
  uint32_t count = 0;
  ASSERT_EQ(ZunManGetDeviceCount(&count), ZUN_OK);
  std::vector<std::tuple<std::string, std::string, std::string>> records;
  for (uint32_t i = 0; i < count; ++i) {
    ZUN_DEVICE_INFO info{};
    ASSERT_EQ(ZunManGetDeviceInfo(i, &info), ZUN_OK);
    const std::string type = info.interfaceType;
    if (type == "CoaXPress" || type == "GigEVisionBoard") records.emplace_back(type, info.model, info.name);
  }
  const decltype(records) expected = {{"CoaXPress", "Area4K-M", "Area4K-M (board #0, link 0)"},
                                      {"GigEVisionBoard", "GigE Vision camera", "GigE Vision camera (board #1, link 0)"}};
  EXPECT_EQ(records, expected);
}

TEST_F(BoardCamera, WithoutTheBoardLibraryNoBoardCameraIsListed) {
  EXPECT_TRUE(Scan().empty());
}

}  // namespace
