// The configuration sheet's model: loading it from the document's settings
// and storing it back, with the conversions between list indexes and board
// values.
#include <gtest/gtest.h>

#include <map>

#include "GrabcoreParams.h"
#include "configuration_model.h"
#include "memory_profile.h"
#include "profile.h"
#include "recording_board.h"

namespace grabstudio {
namespace {

using test::MemoryProfile;

// Moves settings through a ConfigurationModel and back, with a recording board and an in-memory
// profile at the other end. Sources passes the fixture's own members, so a store changes what the
// test then inspects. RoundTrip loads a new model, clears the settings and format, and stores; the
// board and profile keep their contents.
struct ModelFixture : ::testing::Test {
  BoardSettings settings;
  ImageFormatSettings format;
  test::RecordingBoard board;
  MemoryProfile profile;
  ModelSources Sources(bool hasBoard = true) { return {settings, format, board, hasBoard, profile}; }
  // Load, then store into fresh settings (as the sheet's commit does).
  ConfigurationModel RoundTrip() {
    ConfigurationModel m;
    LoadModelFromDocument(m, Sources());
    // Without this reset, a field that the store forgets would still hold its old value and the
    // test would pass.
    settings = {};
    format = {};
    StoreModelIntoDocument(m, Sources());
    return m;
  }
};

TEST_F(ModelFixture, WithoutABoardTheModelKeepsItsDefaults) {
  ConfigurationModel m;
  LoadModelFromDocument(m, Sources(false));
  EXPECT_EQ(m.imageWidth, 1024);
  EXPECT_EQ(m.imageHeight, 1024);
  EXPECT_EQ(m.internalBufferSize, 134217728u);
  // The index is one above the image type: 2 gives 3 here, and 0 gives 1 in the monochrome test.
  EXPECT_EQ(m.imageTypeIndex, 3);  // the image type read starts at 2
  EXPECT_EQ(m.bayerPatternIndex, -1);
  EXPECT_EQ(m.pulseMethods[1].params[2].label, "Delay 2(us)");
  EXPECT_EQ(m.pulseMethods[0].params[2].label, "Not Use");
  EXPECT_EQ(m.pulseMethods[0].params[2].used, 0);
  EXPECT_EQ(m.pulseMethods[2].polarity2Used, 1);
  EXPECT_EQ(m.strobeMethods[2].params[1].label, "Width(us)");
}

TEST_F(ModelFixture, MonochromeBayerRoundTrip) {
  board.values = {{VRN_IMAGE_TYPE, 0}};
  settings.general.imageType = 0, settings.general.bayerEnabled = true, settings.general.bayerPattern = 2;
  settings.general.pixelBits = 10, format.channels = 1;
  const ConfigurationModel m = RoundTrip();
  EXPECT_EQ(m.imageTypeIndex, 1);
  // Bayer pattern 2 is entry 1 of the list, and the store adds the one back.
  EXPECT_EQ(m.bayerPatternIndex, 1);
  EXPECT_EQ(settings.general.imageType, 0);
  EXPECT_TRUE(settings.general.bayerEnabled);
  EXPECT_EQ(settings.general.bayerPattern, 2);
  EXPECT_EQ(settings.general.pixelBits, 10);
  // RoundTrip cleared the format, so the store must have set this itself: 10-bit pixels need
  // 16-bit samples.
  EXPECT_EQ(format.bufferBits, 16);
}

TEST_F(ModelFixture, SourceTables) {
  struct Case {
    int boardValue, index, storedValue;
  };
  // Values without an index keep the model's index (here 0, so they store 0).
  for (const Case& c : {Case{5, 3, 5}, Case{9, 6, 9}, Case{3, 0, 0}, Case{4, 0, 0}, Case{6, 0, 0}, Case{10, 0, 0}}) {
    settings.triggerIo.integrationSource = c.boardValue;
    // Each pass gets a new model, so the index of the previous case cannot leak into one without a
    // match.
    const ConfigurationModel m = RoundTrip();
    EXPECT_EQ(m.integrationSourceIndex, c.index) << c.boardValue;
    EXPECT_EQ(settings.triggerIo.integrationSource, c.storedValue) << c.boardValue;
  }
  // Board values run ahead of the indexes: index 7 is value 10 and index 8 is value 11. Index 9 is
  // past the end and gives -1.
  EXPECT_EQ(StrobeSourceIndex(11), 8);
  EXPECT_EQ(StrobeSourceValue(7), 10);
  EXPECT_EQ(StrobeSourceValue(9), -1);
  // An index outside the table leaves the document's value.
  ConfigurationModel m;
  m.strobeSourceIndex = 12;
  settings.triggerIo.strobeSource = 8;
  StoreModelIntoDocument(m, Sources());
  EXPECT_EQ(settings.triggerIo.strobeSource, 8);
}

// The page lists board value 9 as its source 8, and stores 8 back as 9.
TEST_F(ModelFixture, BoardSyncSourceNineRoundTrips) {
  struct Case {
    int boardValue, shown, stored;
  };
  // Values 8 and 9 both show as 8, so a stored 8 comes back as 9.
  for (const Case& c : {Case{9, 8, 9}, Case{8, 8, 9}, Case{3, 3, 3}}) {
    settings.triggerIo.boardSync1Source = c.boardValue;
    const ConfigurationModel m = RoundTrip();
    EXPECT_EQ(m.boardSync1Source, c.shown) << c.boardValue;
    EXPECT_EQ(settings.triggerIo.boardSync1Source, c.stored) << c.boardValue;
  }
}

TEST_F(ModelFixture, SoftwareTriggerAndMethods) {
  // The reference stays valid through RoundTrip, which assigns to the settings in place, so the
  // checks below read the stored values.
  TriggerIoSettings& t = settings.triggerIo;
  t.softwareTriggerSyncMode = true, t.softwareTriggerPolarity = true;
  t.softwareTriggerDelay = 5, t.softwareTriggerWidth = 6, t.softwareTriggerPeriod = 7, t.softwareTriggerCount = 8;
  // Method 4 shares its parameters with the software trigger, so the 100 gives way to the delay of
  // 5, which is then stored as the integration parameter.
  t.integrationMethod = 4, t.integrationParam1 = 100;
  const ConfigurationModel m = RoundTrip();
  EXPECT_EQ(m.pulseMethods[4].polarity2, 0);
  EXPECT_EQ(m.pulseMethods[4].params[0].value, 5) << "software trigger values overwrite the method's";
  EXPECT_TRUE(t.softwareTriggerSyncMode);
  EXPECT_TRUE(t.softwareTriggerPolarity);
  EXPECT_EQ(t.integrationParam1, 5);
  EXPECT_EQ(t.softwareTriggerCount, 8);
}

TEST_F(ModelFixture, ProfileIndexesAndTimeOut) {
  profile.ints["IOControlSet/ShaftEncoderIndex"] = 1;
  board.values[VRN_TIME_OUT] = 700;
  ConfigurationModel m;
  LoadModelFromDocument(m, Sources());
  EXPECT_EQ(m.shaftEncoderIndex, 1);
  EXPECT_EQ(m.timeOutMs, 700);
  m.boardSyncIndex = 2, m.timeOutMs = 900;
  StoreModelIntoDocument(m, Sources());
  EXPECT_EQ(profile.ints["IOControlSet/BoardSyncIndex"], 2);
  EXPECT_EQ(board.values[VRN_TIME_OUT], 900);
  // Without a board nothing is sent.
  board.writes.clear();
  StoreModelIntoDocument(m, Sources(false));
  EXPECT_TRUE(board.writes.empty());
}

}  // namespace
}  // namespace grabstudio
