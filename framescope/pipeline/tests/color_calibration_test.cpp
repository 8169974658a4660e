// The colour calibration: the sRGB table, the matrix file below the camera
// library's folder (retried while malformed) and the matrix on B, G, R pixels.
#include <gtest/gtest.h>
#include <win32/registry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "ColorCalibration.h"
#include "ImageBuffer.h"

TEST(ColorCalibration, SrgbTable) {
  const auto& t = ColorCalibration::srgbTable();
  // Entries are cut down to whole numbers, not rounded: the sRGB curve takes level 1 to about
  // 12.7, stored as 12.
  EXPECT_EQ((std::vector<int>(t.begin(), t.begin() + 8)),
            (std::vector<int>{0, 12, 21, 28, 33, 38, 42, 46}));
  EXPECT_EQ(t[144], 198);
  EXPECT_EQ((std::vector<int>(t.end() - 4, t.end())), (std::vector<int>{253, 254, 254, 255}));
}

TEST(ColorCalibration, FileBelowTheLibraryFolderIsRetriedUntilItHoldsNine) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // The folder is looked up through this value, so it is set before the first load; the size
  // counts the closing null.
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornLibrary", "Directory",
                         win32::REG_SZ, folder.c_str(),
                         static_cast<win32::DWORD>(folder.size() + 1));
  // One object makes all three attempts, so a failed load must not be kept as final.
  ColorCalibration calibration;
  EXPECT_FALSE(calibration.ensureLoaded()) << "no file yet";
  QDir().mkpath(dir.path() + "/bin");
  QFile file(dir.path() + "/bin/colorcal");
  auto write = [&](const char* text) {
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
  };
  write("1024, 0, 0, 0, 1024, 0, 0, 0");
  EXPECT_FALSE(calibration.ensureLoaded()) << "eight numbers";
  // Red from blue, green halved, blue from red.
  write("0, 0, 1024,  0, 512, 0,  1024, 0, 0");
  EXPECT_TRUE(calibration.ensureLoaded());
  ImageBuffer image;
  image.create(2, 1, 8, 3);
  // A coefficient of 1024 means one. The first pixel (B 10, G 200, R 144) becomes 144, 200 * 512 /
  // 1024 = 100, and 10 before the table lookup.
  const uint8_t bgr[] = {10, 200, 144, 0, 0, 255};
  std::memcpy(image.data, bgr, sizeof bgr);
  calibration.apply(&image);
  const auto& t = ColorCalibration::srgbTable();
  EXPECT_EQ(image.data[0], t[144]) << "blue from red";
  EXPECT_EQ(image.data[1], t[100]);
  EXPECT_EQ(image.data[2], t[10]) << "red from blue";
  EXPECT_EQ(image.data[3], t[255]);
  ImageBuffer grey;
  grey.create(1, 1, 8, 1);
  calibration.apply(&grey);
  // The test never writes this pixel, so 3 is what create left there; a table lookup would give
  // 28.
  EXPECT_EQ(grey.data[0], 3) << "only three-channel images";
}
