// The start-up version checks, the board information text and the kinds of
// file the command line may name.
#include <gtest/gtest.h>

#include "configuration_files.h"

namespace grabstudio {
namespace {

// Checks version rules, information texts and file kinds as plain functions on values. Fpga packs
// a firmware version with the patch in the low byte, the minor in the next and the major above, so
// 5.19.2 becomes 0x051302; minor and patch must stay below 256 or they spill into the next field.
// An empty optional means that no version is known.
uint32_t Fpga(uint32_t major, uint32_t minor, uint32_t patch) { return major << 16 | minor << 8 | patch; }

TEST(StartupChecks, VersionThresholds) {
  EXPECT_TRUE(FirmwareOutdated(Fpga(5, 19, 1)));
  EXPECT_TRUE(FirmwareOutdated(Fpga(5, 18, 9)));
  EXPECT_FALSE(FirmwareOutdated(Fpga(5, 19, 2)));
  EXPECT_FALSE(FirmwareOutdated(Fpga(6, 0, 0)));
  // The firmware rule is not a plain ordering: 5.18.9 is outdated, but the lower major 4 is not.
  EXPECT_FALSE(FirmwareOutdated(Fpga(4, 1, 0)));
  EXPECT_TRUE(LibraryOutdated(ProductVersion{1, 7, 28, 0}));
  EXPECT_TRUE(LibraryOutdated(ProductVersion{1, 6, 99, 0}));
  EXPECT_FALSE(LibraryOutdated(ProductVersion{1, 7, 29, 0}));
  EXPECT_FALSE(LibraryOutdated(ProductVersion{2, 0, 0, 0}));
  EXPECT_FALSE(LibraryOutdated(std::nullopt));

  const std::string update = "Please Update Board Firmware and Grabcore Lib";
  // Either outdated part alone is enough for the message, and both give the same text.
  EXPECT_EQ(StartupVersionMessage(Fpga(5, 19, 1), ProductVersion{2, 0, 0, 0}), update);
  EXPECT_EQ(StartupVersionMessage(Fpga(5, 19, 2), ProductVersion{1, 7, 28, 0}), update);
  EXPECT_EQ(StartupVersionMessage(Fpga(5, 19, 2), ProductVersion{1, 7, 29, 0}), "");
  EXPECT_EQ(StartupVersionMessage(std::nullopt, std::nullopt), "");
  EXPECT_FALSE(LibraryOutdated(GrabcoreProductVersion()));
}

TEST(StartupChecks, BoardInformation) {
  // The serial prints as two, two and four decimal digits: 10, 11 and 291 give FG10110291.
  const uint32_t serial = 10u << 24 | 11u << 16 | 291u;
  EXPECT_EQ(BoardInformationText(Fpga(5, 19, 2), serial, false, ProductVersion{2, 2, 0, 0}, "Grabcore"),
            "CameraLink Frame Grabber\nVersion: 5.19.2\nSerial Number: FG10110291\nGrabcore Version:2.2.0.0");
  // Without a library version the last line is dropped, together with its line break.
  EXPECT_EQ(BoardInformationText(Fpga(1, 2, 3), 0, true, std::nullopt, "Grabcore"),
            "CoaXPress Frame Grabber\nVersion: 1.2.3\nSerial Number: FG00000000");
  EXPECT_EQ(BoardInformationText(std::nullopt, serial, false, std::nullopt, "x"), "\nNo Board Connected!");
}

TEST(StartupChecks, CommandLineFileKinds) {
  struct Case {
    const char* path;
    CommandLineFileKind kind;
    const char* extension;
  };
  // Only the part after the last dot counts, so "a.trcf.bak" is a bak file. The extension comes
  // back in lower case, and also for unsupported kinds.
  for (const Case& c : {Case{"C:\\a\\shot.PNG", CommandLineFileKind::Image, "png"},
                        Case{"x.zqi", CommandLineFileKind::Image, "zqi"},
                        Case{"a.trcf", CommandLineFileKind::Configuration, "trcf"},
                        Case{"a.mytrcf", CommandLineFileKind::Configuration, "mytrcf"},
                        Case{"a.trcf.bak", CommandLineFileKind::Unsupported, "bak"},
                        Case{"noextension", CommandLineFileKind::Unsupported, ""}}) {
    std::string extension;
    EXPECT_EQ(ClassifyCommandLineFile(c.path, &extension), c.kind) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace grabstudio
