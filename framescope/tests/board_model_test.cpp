// The board models over the simulated boards, bound through the board
// library: their record tables, and the rule cascades as the sequence of
// VornSetInfo calls they make.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>

#include "ImageFormatSync.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberCxp.h"
#include "ZunFrameGrabberKwb.h"
#include "ZunFrameGrabberUsb.h"
#include "board_env.h"

using namespace boardtest;

// While set on a thread, every allocation made on it runs out of memory.
thread_local bool tFailAllocations = false;

void* operator new(std::size_t size) {
  if (tFailAllocations) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (tFailAllocations) return nullptr;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int kAnyValue = -9999;

struct RecordRow {
  const char* displayName;
  const char* category;
  int type;
  int access;
  int value;
  size_t items;
};

void ExpectTable(ZunFrameGrabber& m, const std::vector<RecordRow>& rows) {
  ASSERT_EQ(m.paramCount(), static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const ZunBoardParam* p = m.paramAt(static_cast<int>(i));
    SCOPED_TRACE(rows[i].displayName);
    EXPECT_STREQ(p->displayName(), rows[i].displayName);
    EXPECT_STREQ(p->category(), rows[i].category);
    EXPECT_EQ(p->type(), rows[i].type);
    EXPECT_EQ(p->accessMode(), rows[i].access);
    if (rows[i].value != kAnyValue) {
      EXPECT_EQ(p->value, rows[i].value);
    }
    EXPECT_EQ(p->itemCount(), rows[i].items);
  }
}

// Saves the board's configuration and loads it back: every record is
// reported last, in table order; a file that is not there loads nothing.
void ExpectLoadReportsEveryRecord(ZunFrameGrabber& m, const char* file) {
  const std::string path = std::string(getenv("VORN_RUNTIME_DIR")) + "/" + file;
  std::filesystem::create_directories(getenv("VORN_RUNTIME_DIR"));
  ASSERT_TRUE(m.saveConfiguration(path.c_str()));
  Reports reports;
  ASSERT_TRUE(m.setParamChangedCallback(&Reports::Callback, &reports));
  ASSERT_TRUE(m.loadConfiguration(path.c_str()));
  const size_t n = static_cast<size_t>(m.paramCount());
  ASSERT_GE(reports.names.size(), n);
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(reports.names[reports.names.size() - n + i], m.paramAt(static_cast<int>(i))->displayName());
  EXPECT_FALSE(m.loadConfiguration("/nonexistent/x.trcf"));
}

// A model opened on a simulated board, with helpers that return the writes
// one edit made.
template <typename Model>
class ModelTest : public ::testing::Test {
 protected:
  SetInfoLog Choose(const char* name, const char* item) {
    Log().clear();
    EXPECT_TRUE(model_.setParamByItemText(name, item)) << name << " " << item;
    return Log();
  }
  SetInfoLog Set(const char* name, int value) {
    Log().clear();
    EXPECT_TRUE(model_.setParamValue(name, value)) << name << " " << value;
    return Log();
  }
  ZunBoardParam& P(const char* name) { return *model_.findParamByName(name); }
  int index_ = -1;
  Model model_;
};

class KwbModel : public ModelTest<ZunFrameGrabberKwb> {
 protected:
  void SetUp() override {
    BindBoardLibrary();
    index_ = BoardIndex("GigEVision");
    ASSERT_GE(index_, 0);
    VORN_OPEN_INFO info{};
    info.words[0] = static_cast<uint32_t>(index_);
    Log().clear();
    ASSERT_TRUE(model_.open(99, &info)) << "the block's first word, not the argument, names the board";
  }
};

}  // namespace

TEST_F(KwbModel, OpenBuildsTheFourteenRecordsAndWritesTheBayerPattern) {
  // The simulated board reports RGB (image type 1), 8-bit, 1024 x 1024, one light.
  ExpectTable(model_, {
                          {"Version", "General", kParamText, 0, kAnyValue, 0},
                          {"Firmware Type", "General", kParamEnum, 0, kAnyValue, 2},
                          {"Serial Number", "General", kParamText, 0, kAnyValue, 0},
                          {"Scan Type", "General", kParamEnum, 1, kAnyValue, 2},
                          {"Data Format", "General", kParamEnum, 1, 0, 5},
                          {"Image Type", "General", kParamEnum, 1, 2, 7},
                          {"Bayer Pattern", "General", kParamEnum, 0, -1, 0},
                          {"Image Width", "General", kParamInteger, 1, 1024, 0},
                          {"Image Height", "General", kParamInteger, 1, 1024, 0},
                          {"Packed Transfer", "General", kParamBool, 0, 0, 0},
                          {"Chunk Count Minimum", "General", kParamInteger, 1, kAnyValue, 0},
                          {"Time Out(ms)", "General", kParamInteger, 1, kAnyValue, 0},
                          {"Multiple Light Count", "General", kParamInteger, 1, 1, 0},
                          {"Temperature", "Power Status", kParamInteger, 0, kAnyValue, 0},
                      });
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_BAYER_PATTERN, 0}}));
  EXPECT_EQ(P("Temperature").readBack, 1);
  EXPECT_EQ(P("Image Width").minimum(), 64) << "a light count: width step 64";
  EXPECT_EQ(P("Image Width").increment(), 64);
  EXPECT_EQ(model_.kind(), 3);
}

TEST_F(KwbModel, ImageTypeRuleCascade) {
  struct Case {
    const char* item;
    SetInfoLog writes;
    int bayerAccess;
    size_t bayerItems;
    int bayerValue;
  };
  for (const Case& c : {Case{"Bayer", {{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 1}}, 1, 4, 0},
                        Case{"RGB", {{VRN_IMAGE_TYPE, 1}, {VRN_BAYER_PATTERN, 0}}, 0, 0, -1},
                        Case{"Monochrome", {{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 0}}, 0, 0, -1}}) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Choose("Image Type", c.item), c.writes);
    EXPECT_EQ(P("Bayer Pattern").accessMode(), c.bayerAccess);
    EXPECT_EQ(P("Bayer Pattern").itemCount(), c.bayerItems);
    EXPECT_EQ(P("Bayer Pattern").value, c.bayerValue);
  }
  Choose("Image Type", "RGB");
}

TEST_F(KwbModel, PackedTransferAndLightCountRules) {
  EXPECT_EQ(Choose("Data Format", "10-bit"), (SetInfoLog{{VRN_DATA_FORMAT, 10}}));
  EXPECT_EQ(P("Packed Transfer").accessMode(), 1) << "10-bit with one light may pack";
  EXPECT_EQ(Set("Packed Transfer", 1), (SetInfoLog{{VRN_CXP_DATA_PACKED_TRANSFER, 1}}));
  EXPECT_EQ(P("Multiple Light Count").accessMode(), 0);
  EXPECT_EQ(Choose("Data Format", "8-bit"), (SetInfoLog{{VRN_DATA_FORMAT, 8}, {VRN_CXP_DATA_PACKED_TRANSFER, 0}}));
  EXPECT_EQ(P("Packed Transfer").accessMode(), 0);
  EXPECT_EQ(P("Packed Transfer").value, 0);
  EXPECT_EQ(P("Multiple Light Count").accessMode(), 1);
}

TEST_F(KwbModel, AlignmentRuleFollowsTheLightCount) {
  EXPECT_EQ(Set("Image Height", 1001), (SetInfoLog{{VRN_IMAGE_HEIGHT, 1001}}));
  EXPECT_EQ(Set("Multiple Light Count", 4), (SetInfoLog{{VRN_MULTIPLE_LIGHT_COUNT, 4}, {VRN_IMAGE_HEIGHT, 1000}}));
  EXPECT_EQ(P("Image Width").minimum(), 64);
  EXPECT_EQ(P("Image Width").increment(), 64);
  EXPECT_EQ(P("Image Height").minimum(), 4);
  EXPECT_EQ(P("Image Height").increment(), 4);
  EXPECT_EQ(P("Image Height").value, 1000);
  EXPECT_EQ(Set("Image Height", 1000), SetInfoLog{}) << "the value a record holds is not written again";
  Set("Multiple Light Count", 1);
  Set("Image Height", 1024);
}

TEST_F(KwbModel, RefusedWriteKeepsTheRecordAndStillReports) {
  Reports reports;
  ASSERT_TRUE(model_.setParamChangedCallback(&Reports::Callback, &reports));
  Log().clear();
  EXPECT_FALSE(model_.setParamValue("Chunk Count Minimum", 100000));
  EXPECT_NE(P("Chunk Count Minimum").value, 100000);
  EXPECT_EQ(reports.names, std::vector<std::string>{"Chunk Count Minimum"});
  EXPECT_FALSE(model_.setParamValue("No Such Record", 1));
}

TEST_F(KwbModel, ConfigurationLoadReportsEveryRecord) { ExpectLoadReportsEveryRecord(model_, "kwb.trcf"); }

// The Camera Link model on the first simulated Camera Link board (firmware
// version 1.1.5: no extended board synchronisation, firmware code 1).
class CmlModel : public ModelTest<ZunFrameGrabberCml> {
 protected:
  void SetUp() override {
    BindBoardLibrary();
    index_ = BoardIndex("CL PCIe");
    ASSERT_GE(index_, 0);
    Log().clear();
    ASSERT_TRUE(model_.open(index_, nullptr));
  }
};

TEST_F(CmlModel, TableHasTheRowsOfItsBoard) {
  EXPECT_FALSE(model_.extendedSync());
  EXPECT_EQ(model_.firmwareCode(), 1);
  ASSERT_EQ(model_.paramCount(), 83);
  std::map<std::string, int> perCategory;
  for (int i = 0; i < model_.paramCount(); ++i) perCategory[model_.paramAt(i)->category()]++;
  EXPECT_EQ(perCategory, (std::map<std::string, int>{{"General", 30}, {"Tap Pattern", 2}, {"IO Control", 21},
                                                     {"Integration Method", 8}, {"Strobe Method", 5},
                                                     {"Software Trigger", 6}, {"Advanced Control", 6},
                                                     {"Watch Dog", 5}}));
  // Without extended synchronisation: four trigger sources, six CC1 items, CC2 keeps eleven.
  EXPECT_EQ(P("Trigger Source").itemCount(), 4u);
  EXPECT_EQ(P("CC1 Output").itemCount(), 6u);
  EXPECT_EQ(P("CC2 Output").itemCount(), 11u);
  EXPECT_EQ(model_.findParamByName("Board Synchronization1 Source"), nullptr);
  // The board reports RGB with one tap: the tap lists are rebuilt around the board's values.
  EXPECT_EQ(P("Image Type").value, 2);
  EXPECT_EQ(P("Tap Number").itemCount(), 3u);
  EXPECT_EQ(P("Tap Number").rawValue(), 1);
  EXPECT_EQ(P("Tap Arrangement").rawValue(), 1);
  EXPECT_EQ(P("Time Out(ms)").minimum(), -1);
  EXPECT_EQ(P("Line Timeout Factor").minimum(), -1);
  // The tap rule runs twice at open (itself and through the RGBD locks), writing the Bayer pattern each time.
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_BAYER_PATTERN, 0}, {VRN_BAYER_PATTERN, 0}}));
}

TEST_F(CmlModel, RuleCascadesAsVornSetInfoCalls) {
  // Area scan forces free run; delay mode and frame active mode already hold "In us" and "Off".
  EXPECT_EQ(Choose("Scan Type", "Area"), (SetInfoLog{{VRN_SCAN_TYPE, 1}, {VRN_BOARD_TRIGGER_MODE, 0}}));
  EXPECT_EQ(P("Working Mode").accessMode(), 0);
  EXPECT_EQ(P("Trigger Source").accessMode(), 0);
  // Bayer: the tap number and arrangement are applied again, then the pattern "BGGR" is written.
  EXPECT_EQ(Choose("Image Type", "Bayer"), (SetInfoLog{{VRN_IMAGE_TYPE, 0}, {VRN_TAP_NUMBER, 1},
                                                        {VRN_TAP_ARRANGEMENT, 1}, {VRN_BAYER_PATTERN, 1}}));
  EXPECT_EQ(P("Bayer Pattern").itemCount(), 4u);
  EXPECT_EQ(P("Tap Number").itemCount(), 6u);
  // Four taps: the arrangement list of four taps, its first item applied.
  EXPECT_EQ(Choose("Tap Number", "4"), (SetInfoLog{{VRN_TAP_NUMBER, 4}, {VRN_TAP_ARRANGEMENT, 1}}));
  EXPECT_EQ(P("Tap Arrangement").itemCount(), 7u);
  // With four taps a width of 1027 is stored and written as 1024 with step 4.
  EXPECT_EQ(Set("Image Width", 1027), (SetInfoLog{{VRN_IMAGE_WIDTH, 1024}}));
  EXPECT_EQ(P("Image Width").increment(), 4);
  // Monochrome leaves the Bayer pattern read-only and empty and writes 0.
  EXPECT_EQ(Choose("Image Type", "Monochrome"),
            (SetInfoLog{{VRN_IMAGE_TYPE, 0}, {VRN_TAP_NUMBER, 4}, {VRN_TAP_ARRANGEMENT, 1}, {VRN_BAYER_PATTERN, 0}}));
  EXPECT_EQ(P("Bayer Pattern").accessMode(), 0);
  EXPECT_EQ(P("Bayer Pattern").itemCount(), 0u);
  Choose("Scan Type", "Linear");
}

TEST_F(CmlModel, HeightStepAndSoftwareTriggerLimits) {
  // The simulated board takes a light count only when it divides the height.
  EXPECT_EQ(Set("Image Height", 1000), (SetInfoLog{{VRN_IMAGE_HEIGHT, 1000}}));
  EXPECT_EQ(Set("Multiple Light Count", 4), (SetInfoLog{{VRN_MULTIPLE_LIGHT_COUNT, 4}}));
  EXPECT_EQ(P("Image Height").minimum(), 4);
  EXPECT_EQ(P("Image Height").increment(), 4);
  Log().clear();
  EXPECT_FALSE(model_.setParamValue("Multiple Light Count", 3));
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_MULTIPLE_LIGHT_COUNT, 3}})) << "refused: no rule runs";
  EXPECT_EQ(P("Image Height").increment(), 4);
  EXPECT_EQ(Set("Multiple Light Count", 1), (SetInfoLog{{VRN_MULTIPLE_LIGHT_COUNT, 1}}));
  Set("Image Height", 1024);
  // Sync mode off makes the period writable and limits the width below it.
  EXPECT_EQ(Set("Software Trigger Sync Mode", 0), (SetInfoLog{{VRN_SOFTWARE_TRIGGER_SYNC_MODE, 0}}));
  EXPECT_EQ(P("Software Trigger Period(us)").accessMode(), 1);
  EXPECT_EQ(P("Software Trigger Width(us)").maximum(), 9);
  Set("Software Trigger Period(us)", 1000);
  Set("Software Trigger Width(us)", 150);
  EXPECT_EQ(Set("Software Trigger Period(us)", 200), (SetInfoLog{{VRN_SOFTWARE_TRIGGER_PERIOD, 200}}));
  EXPECT_EQ(P("Software Trigger Width(us)").maximum(), 199);
  // Sync mode on: the period is read-only and the width unbounded.
  EXPECT_EQ(Set("Software Trigger Sync Mode", 1), (SetInfoLog{{VRN_SOFTWARE_TRIGGER_SYNC_MODE, 1}}));
  EXPECT_EQ(P("Software Trigger Width(us)").maximum(), 2147483647);
}

TEST_F(CmlModel, RepeatedWritesAndRefusals) {
  EXPECT_EQ(Set("Time Out(ms)", 5000), (SetInfoLog{{VRN_TIME_OUT, 5000}}));
  EXPECT_EQ(Set("Time Out(ms)", 5000), SetInfoLog{}) << "an unchanged integer is written once";
  EXPECT_EQ(Choose("Valid Column", "Even"), (SetInfoLog{{VRN_CL_VALID_COLUMN, 1}}));
  EXPECT_EQ(Choose("Valid Column", "Even"), (SetInfoLog{{VRN_CL_VALID_COLUMN, 1}})) << "an enumeration is written again";
  Reports reports;
  ASSERT_TRUE(model_.setParamChangedCallback(&Reports::Callback, &reports));
  Log().clear();
  EXPECT_FALSE(model_.setParamValue("Shaft Encoder Channel", -1)) << "the board accepts channels 0 and 1 only";
  EXPECT_EQ(P("Shaft Encoder Channel").value, 0);
  EXPECT_EQ(reports.names, std::vector<std::string>{"Shaft Encoder Channel"}) << "reported so the editor is restored";
  // Multiply factor 4 with two channels: the only channel item is "A & B".
  EXPECT_EQ(Choose("Shaft Encoder Multiply Factor", "4"),
            (SetInfoLog{{VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 2}, {VRN_SHAFT_ENCODER1_CHANNEL, 0}}));
  EXPECT_EQ(P("Shaft Encoder Channel").items(), std::vector<std::string>{"A & B"});
}

TEST_F(CmlModel, ConfigurationLoadReportsEveryRecord) {
  ExpectLoadReportsEveryRecord(model_, "cml.trcf");
  EXPECT_EQ(model_.paramCount(), 83);
}

// The CoaXPress model on the simulated CoaXPress board.
class CxpModel : public ModelTest<ZunFrameGrabberCxp> {
 protected:
  void SetUp() override {
    BindBoardLibrary();
    index_ = BoardIndex("CXP");
    ASSERT_GE(index_, 0);
    VORN_OPEN_INFO info{};
    info.words[0] = static_cast<uint32_t>(index_);
    Log().clear();
    ASSERT_TRUE(model_.open(99, &info)) << "the block's first word, not the argument, names the board";
  }
};

std::map<std::string, int> PerCategory(ZunFrameGrabber& m) {
  std::map<std::string, int> counts;
  for (int i = 0; i < m.paramCount(); ++i) counts[m.paramAt(i)->category()]++;
  return counts;
}

TEST_F(CxpModel, TableOfTheSimulatedBoard) {
  // Board type 0x02 (CXP6, no thumbnails), version 5.1.3, firmware type 1.
  EXPECT_EQ(model_.kind(), 2);
  EXPECT_EQ(model_.boardClass, 0);
  EXPECT_FALSE(model_.nsTiming);
  EXPECT_FALSE(model_.triggerLevelMode);
  EXPECT_EQ(model_.paramCount(), 81);
  EXPECT_EQ(PerCategory(model_), (std::map<std::string, int>{{"General", 17}, {"Tap Pattern", 2}, {"IO Control", 23},
                                                             {"Integration Method", 10}, {"Strobe Method", 5},
                                                             {"Software Trigger", 3}, {"Advanced Control", 12},
                                                             {"Power Status", 9}}));
  EXPECT_EQ(P("Firmware Type").items()[P("Firmware Type").value], "1 Board with 2 Camera(CXP6)");
  EXPECT_EQ(P("General Input1 Type").items(), (std::vector<std::string>{"Differential", "Single End"}));
  EXPECT_EQ(P("General Output1 Source Channel").itemCount(), 4u);
  EXPECT_EQ(P("Working Mode").itemCount(), 2u);
  EXPECT_NE(model_.findParamByName("Integration Delay1(us)"), nullptr);
  EXPECT_EQ(model_.findParamByName("Integration Delay1(ns)"), nullptr);
  EXPECT_EQ(P("Shaft Encoder Tick Count").readBack, 1);
  // The board reports RGB: one tap item, applied, and no Bayer pattern.
  EXPECT_EQ(P("Image Type").value, 2);
  EXPECT_EQ(P("Tap Number").items(), std::vector<std::string>{"1"});
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_TAP_NUMBER, 1}, {VRN_BAYER_PATTERN, 0}}));
  // Free run: the trigger source, frame count and both delays are read-only.
  for (const char* name : {"Trigger Source", "Hardware Trigger Frame Count", "Hardware Trigger Delay1(us)",
                           "Hardware Trigger Delay2(us)"})
    EXPECT_EQ(P(name).accessMode(), 0) << name;
}

// Boards of other identities: the simulated board answers with another
// board-type word, version and firmware type.
TEST_F(CxpModel, BoardIdentitiesChooseTheRows) {
  struct Case {
    const char* what;
    int typeWord, version, firmwareType;
    int boardClass, count;
    bool ns, twoChannels;
    size_t outputChannels, powerChannels, inputTypes;
    std::vector<std::string> ioTail;
  };
  const std::vector<std::string> cxpTail = {"Internal Trigger Frequency", "CXP Trigger Selector",
                                            "CXP Trigger Edge Mode"};
  for (const Case& c : {
           Case{"SFP", static_cast<int>(0xC1000000), 0x10000, 0, 2, 74, true, false, 4, 0, 1,
                {"Trigger Selector", "Trigger Edge Mode", "Trigger Level Mode"}},
           Case{"CXP6 with 2-8 cameras", 0x02000000, 0x10200, 7, 0, 85, true, false, 8, 8, 1, cxpTail},
           Case{"CXP12 two-channel", static_cast<int>(0x82000000), 0x30206, 7, 1, 81, true, true, 2, 8, 1, cxpTail},
           Case{"SFP two-channel", static_cast<int>(0xC0000000), 0x10000, 2, 2, 78, true, true, 2, 0, 1,
                {"Trigger Selector", "Trigger Edge Mode", "Trigger Level Mode"}},
       }) {
    SCOPED_TRACE(c.what);
    GetInfoOverrides() = {{0x10000045u, c.typeWord}, {VRN_FPGA_VERSION, c.version},
                          {VRN_CXP_FIRMWARE_TYPE, c.firmwareType}};
    ASSERT_TRUE(model_.open(0, nullptr)) << "an absent block names board 0";
    GetInfoOverrides().clear();
    EXPECT_EQ(model_.boardClass, c.boardClass);
    EXPECT_EQ(model_.nsTiming, c.ns);
    EXPECT_EQ(model_.twoChannelOutputs, c.twoChannels);
    EXPECT_EQ(model_.paramCount(), c.count);
    EXPECT_EQ(P("General Output2 Source Channel").itemCount(), c.outputChannels);
    ZunBoardParam* channel = model_.findParamByName("Channel");
    EXPECT_EQ(channel ? channel->itemCount() : 0u, c.powerChannels);
    EXPECT_EQ(P("General Input2 Type").itemCount(), c.inputTypes);
    std::vector<std::string> io;
    for (int i = 0; i < model_.paramCount(); ++i)
      if (std::string(model_.paramAt(i)->category()) == "IO Control") io.push_back(model_.paramAt(i)->displayName());
    EXPECT_EQ(std::vector<std::string>(io.end() - 3, io.end()), c.ioTail);
    EXPECT_NE(model_.findParamByName(c.ns ? "Strobe Delay(ns)" : "Strobe Delay(us)"), nullptr);
    if (c.ns) { EXPECT_EQ(P("Strobe Delay(ns)").increment(), 8); }
    if (c.boardClass == 2) {
      EXPECT_EQ(P("Internal Trigger Frequency").maximum(), P("Trigger Edge Mode").value == 0 ? 1000000 : 2000000);
    }
  }
  EXPECT_EQ(PerCategory(model_)["Power Status"], 1) << "an SFP board shows only its temperature";
  ASSERT_TRUE(model_.open(0, nullptr));
}

TEST(CxpCapabilities, VersionAndFirmwareType) {
  struct Case {
    int boardClass, version, firmwareType;
    bool ns, level, wide, cameraSync, debounce;
  };
  for (const Case& c : {
           Case{1, 0x40500, 0, false, true, true, false, false},
           Case{1, 0x40500, 2, true, true, true, true, true},
           Case{1, 0x40500, 3, true, true, true, true, true},
           Case{1, 0x40500, 1, false, true, false, true, false},
           Case{1, 0x30206, 0, true, true, false, false, false},
           Case{0, 0x10407, 0, false, false, false, false, false},
           Case{0, 0x10408, 0, false, true, false, false, false},
           Case{0, 0x50508, 0, false, true, true, true, true},
           Case{0, 0x10005, 7, true, true, false, false, false},
           Case{2, 0x10006, 0, true, true, false, false, false},
           Case{2, 0x10007, 2, true, true, true, true, true},
       }) {
    SCOPED_TRACE(testing::Message() << c.boardClass << " " << std::hex << c.version << " " << c.firmwareType);
    ZunFrameGrabberCxp m;
    m.boardClass = c.boardClass;
    m.deriveCapabilities(c.version, c.firmwareType);
    EXPECT_EQ(m.nsTiming, c.ns);
    EXPECT_EQ(m.triggerLevelMode, c.level);
    EXPECT_EQ(m.wideDivisionFactor, c.wide);
    EXPECT_EQ(m.cameraSyncTrigger, c.cameraSync);
    EXPECT_EQ(m.boardSyncDebounce, c.debounce);
    EXPECT_TRUE(!m.frameActiveMode || m.triggerLevelMode);
  }
}

TEST_F(CxpModel, FormatAndImageTypeCascades) {
  EXPECT_EQ(Choose("Image Type", "Bayer"), (SetInfoLog{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 1}}));
  EXPECT_EQ(P("Bayer Pattern").accessMode(), 1);
  EXPECT_EQ(P("Bayer Pattern").items()[P("Bayer Pattern").value], "BGGR");
  EXPECT_EQ(Choose("Image Type", "Monochrome"), (SetInfoLog{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 0}}));
  EXPECT_EQ(P("Bayer Pattern").accessMode(), 0);
  EXPECT_EQ(P("Bayer Pattern").itemCount(), 0u);
  EXPECT_EQ(Choose("Data Format", "16-bit"), (SetInfoLog{{VRN_DATA_FORMAT, 16}}));
  EXPECT_EQ(P("Packed Transfer").accessMode(), 0);
  EXPECT_EQ(Choose("Data Format", "8-bit"), (SetInfoLog{{VRN_DATA_FORMAT, 8}}));
  EXPECT_EQ(P("Packed Transfer").accessMode(), 1);
  EXPECT_EQ(Choose("Shaft Encoder Multiply Factor", "8"),
            (SetInfoLog{{VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 3}, {VRN_SHAFT_ENCODER1_CHANNEL, -1}}))
      << "the position is written; both channels";
  EXPECT_EQ(P("Shaft Encoder Channel").accessMode(), 0);
  EXPECT_EQ(P("Shaft Encoder Channel").itemCount(), 0u);
  EXPECT_EQ(Choose("Shaft Encoder Multiply Factor", "2"), (SetInfoLog{{VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 1}}));
  EXPECT_EQ(P("Shaft Encoder Channel").items(), (std::vector<std::string>{"A", "B"}));
  Choose("Image Type", "RGB");
}

TEST_F(CxpModel, TriggerAndBoardSyncCascades) {
  // The board opens with the area-scan configuration its flash holds, which
  // locks the working mode; line scan frees it.
  EXPECT_EQ(P("Scan Type").items()[P("Scan Type").value], "Area");
  EXPECT_EQ(P("Working Mode").accessMode(), 0);
  EXPECT_EQ(Choose("Scan Type", "Linear"), (SetInfoLog{{VRN_SCAN_TYPE, 0}}));
  EXPECT_EQ(P("Working Mode").accessMode(), 1);
  EXPECT_EQ(Choose("Working Mode", "Trigger Pulse"), (SetInfoLog{{VRN_BOARD_TRIGGER_MODE, 1}}));
  EXPECT_EQ(P("Trigger Source").accessMode(), 1);
  EXPECT_EQ(P("Hardware Trigger Delay1(us)").accessMode(), 1);
  EXPECT_EQ(P("Hardware Trigger Delay2(us)").accessMode(), 0);
  Choose("Board Synchronization1 Source", "Internal Trigger");
  // A sync line used as the trigger input is no output: set to "Not Use" and locked.
  EXPECT_EQ(Choose("Trigger Source", "Board Sync1"),
            (SetInfoLog{{VRN_BOARD_TRIGGER_SOURCE, 3}, {VRN_BOARD_SYNC_OUTPUT1_SOURCE, 0}}));
  EXPECT_EQ(P("Board Synchronization1 Source").accessMode(), 0);
  EXPECT_EQ(P("Board Synchronization2 Source").accessMode(), 1);
  EXPECT_EQ(P("Hardware Trigger Delay1(us)").accessMode(), 0);
  EXPECT_EQ(Choose("Trigger Source", "General Input2"), (SetInfoLog{{VRN_BOARD_TRIGGER_SOURCE, 1}}));
  EXPECT_EQ(P("Board Synchronization1 Source").accessMode(), 1);
  EXPECT_EQ(P("Hardware Trigger Delay2(us)").accessMode(), 1);
  // Free run forces the first trigger source and locks it.
  EXPECT_EQ(Choose("Working Mode", "Free Run"), (SetInfoLog{{VRN_BOARD_TRIGGER_MODE, 0}, {VRN_BOARD_TRIGGER_SOURCE, 0}}));
  EXPECT_EQ(P("Trigger Source").accessMode(), 0);
  EXPECT_EQ(P("Hardware Trigger Delay2(us)").accessMode(), 0);
  // Area scan locks the working mode again.
  EXPECT_EQ(Choose("Scan Type", "Area"), (SetInfoLog{{VRN_SCAN_TYPE, 1}}));
  EXPECT_EQ(P("Working Mode").accessMode(), 0);
}

TEST_F(CxpModel, BurstPeriodAndIntegrationDelayLimitEachOther) {
  // The board reports Method5 with delay 1 at 100 and a burst period of 50.
  GetInfoOverrides() = {{VRN_INTEGRATION_METHOD, 4}, {VRN_INTEGRATION_PARAM1, 100}, {VRN_CXP_FRAME_BURST_PERIOD, 50}};
  Log().clear();
  ASSERT_TRUE(model_.open(0, nullptr));
  GetInfoOverrides().clear();
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_TAP_NUMBER, 1}, {VRN_BAYER_PATTERN, 0}, {VRN_CXP_FRAME_BURST_PERIOD, 101}}));
  EXPECT_EQ(P("Frame Burst Period(us)").value, 101);
  EXPECT_EQ(P("Frame Burst Period(us)").minimum(), 101);
  EXPECT_EQ(P("Integration Delay1(us)").maximum(), 100);
  EXPECT_EQ(P("Frame Burst Count").accessMode(), 1);
  // The simulated board takes no burst period: the refused write runs no rule.
  Log().clear();
  EXPECT_FALSE(model_.setParamValue("Frame Burst Period(us)", 80));
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_CXP_FRAME_BURST_PERIOD, 80}}));
  EXPECT_EQ(P("Frame Burst Period(us)").value, 101);
  EXPECT_EQ(P("Integration Delay1(us)").maximum(), 100);
  // "Method4" follows the source and leaves only signal 1's polarity writable.
  EXPECT_EQ(Choose("Integration Trigger Method", "Method4"), (SetInfoLog{{VRN_INTEGRATION_METHOD, 3}}));
  EXPECT_EQ(P("Integration Signal1 Polarity").items(),
            (std::vector<std::string>{"Same to Source", "Opposite to Source"}));
  EXPECT_EQ(P("Integration Delay1(us)").maximum(), 2147483647);
  EXPECT_EQ(P("Frame Burst Period(us)").accessMode(), 0);
  Choose("Integration Trigger Method", "Method1");
}

TEST_F(CxpModel, ThumbnailFactorFollowsFormatAndGrab) {
  // A board that reports thumbnail support 1: the factor row exists; the
  // simulated board itself takes no factor, so it stays at 0.
  GetInfoOverrides() = {{0x10000045u, 0x02010000}};
  ASSERT_TRUE(model_.open(0, nullptr));
  GetInfoOverrides().clear();
  ASSERT_NE(model_.findParamByName("Thumbnail Size Factor"), nullptr);
  EXPECT_EQ(P("Thumbnail Size Factor").itemCount(), 5u);
  EXPECT_EQ(P("Thumbnail Size Factor").accessMode(), 1);
  Choose("Data Format", "10-bit");
  EXPECT_EQ(P("Thumbnail Size Factor").accessMode(), 0);
  Choose("Data Format", "8-bit");
  ASSERT_TRUE(model_.startGrab(0));
  EXPECT_EQ(P("Thumbnail Size Factor").accessMode(), 0) << "locked while grabbing";
  EXPECT_TRUE(model_.stopGrab(true));
  EXPECT_EQ(P("Thumbnail Size Factor").accessMode(), 1);
  P("Thumbnail Size Factor").access = 0;
  Log().clear();
  EXPECT_TRUE(model_.stopGrab(false));
  EXPECT_EQ(P("Thumbnail Size Factor").accessMode(), 1) << "restored without a board call";
  EXPECT_EQ(Log(), SetInfoLog{});
}

TEST_F(CxpModel, JpegAccessAlignsTheImageSize) {
  // Thumbnail support 2: the JPEG rows exist, writable only for 8-bit RGB or BGR.
  GetInfoOverrides() = {{0x10000045u, 0x02020000}};
  ASSERT_TRUE(model_.open(0, nullptr));
  GetInfoOverrides().clear();
  ASSERT_NE(model_.findParamByName("JPEG Compress"), nullptr);
  EXPECT_EQ(P("Thumbnail Size Factor").items(), (std::vector<std::string>{"0", "8", "16", "32"}));
  Choose("Image Type", "Monochrome");
  EXPECT_EQ(P("JPEG Compress").accessMode(), 0);
  EXPECT_EQ(P("Image Height").increment(), 1);
  EXPECT_EQ(Set("Image Height", 1001), (SetInfoLog{{VRN_IMAGE_HEIGHT, 1001}}));
  EXPECT_EQ(Choose("Image Type", "RGB"),
            (SetInfoLog{{VRN_IMAGE_TYPE, 1}, {VRN_BAYER_PATTERN, 0}, {VRN_IMAGE_HEIGHT, 1000}}));
  EXPECT_EQ(P("JPEG Compress").accessMode(), 1);
  EXPECT_EQ(P("JPEG Compress Quality").accessMode(), 1);
  EXPECT_EQ(P("Image Height").minimum(), 16);
  EXPECT_EQ(P("Image Height").increment(), 8);
  EXPECT_EQ(P("Image Width").minimum(), 16);
  EXPECT_EQ(P("Image Width").increment(), 8);
  Choose("Data Format", "10-bit");
  EXPECT_EQ(P("JPEG Compress").accessMode(), 0) << "JPEG needs 8-bit data";
  Choose("Data Format", "8-bit");
  Set("Image Height", 1024);
}

TEST_F(CxpModel, OpenFailureAndConfigurationLoad) {
  ExpectLoadReportsEveryRecord(model_, "cxp.trcf");
  VORN_OPEN_INFO none{};
  none.words[0] = 77;
  EXPECT_FALSE(model_.open(index_, &none));
  EXPECT_EQ(model_.paramCount(), 0);
  EXPECT_FALSE(model_.isOpen());
}

// The USB model opens its board as a Camera Link board: here the first
// simulated Camera Link board.
class UsbModel : public ModelTest<ZunFrameGrabberUsb> {
 protected:
  void SetUp() override {
    BindBoardLibrary();
    index_ = BoardIndex("CL PCIe");
    ASSERT_GE(index_, 0);
    Log().clear();
    ASSERT_TRUE(model_.open(index_, nullptr));
  }
  std::string Shown(const char* name) {
    ZunBoardParam& p = P(name);
    return p.value >= 0 && static_cast<size_t>(p.value) < p.itemCount() ? p.items()[p.value] : "";
  }
};

TEST_F(UsbModel, TableOfItsRows) {
  EXPECT_EQ(model_.kind(), 1) << "reported as a Camera Link board";
  ASSERT_EQ(model_.paramCount(), 58);
  EXPECT_EQ(PerCategory(model_), (std::map<std::string, int>{{"General", 15}, {"Tap Pattern", 2}, {"IO Control", 14},
                                                             {"Integration Method", 14}, {"Strobe Method", 5},
                                                             {"Advanced Control", 8}}));
  for (const char* name : {"Tap Number", "Tap Arrangement", "Bayer Pattern"}) EXPECT_EQ(P(name).deferMapping, 1) << name;
  EXPECT_EQ(P("Image Type").deferMapping, 0);
  EXPECT_EQ(P("Image Height").increment(), 2);
  EXPECT_EQ(P("Time Out(ms)").minimum(), -1);
  EXPECT_EQ(std::string(P("Board Synchronization2 Trigger").name()), "VRN_BOARD_SYNC2_TRIGGER_MODE");
  EXPECT_EQ(std::string(P("Board Synchronization2 Source").name()), "VRN_BOARD_SYNC_OUTPUT2_SOURCE");
  // RGB with one tap: the raw tap values are placed in the rebuilt lists without a write.
  EXPECT_EQ(Shown("Image Type"), "RGB");
  EXPECT_EQ(Shown("Tap Number"), "1");
  EXPECT_EQ(Shown("Tap Arrangement"), "1X");
  EXPECT_EQ(Log(), SetInfoLog{});
  EXPECT_TRUE(std::unique_ptr<ZunFrameGrabber>(createFrameGrabber(4))->kind() == 1);
}

// Values read back at open, mapped when the lists are rebuilt.
TEST_F(UsbModel, ReadBackValuesMappedBySettling) {
  struct Case {
    std::map<unsigned, int> board;
    const char* row;
    std::string shown;
    SetInfoLog writes;
  };
  for (const Case& c : {
           Case{{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 0}}, "Image Type", "Monochrome", {}},
           Case{{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 2}}, "Bayer Pattern", "RGGB", {}},
           Case{{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 2}}, "Image Type", "Bayer", {}},
           Case{{{VRN_IMAGE_TYPE, 0}, {VRN_TAP_NUMBER, 5}, {VRN_TAP_ARRANGEMENT, 1}}, "Tap Number", "1", {}},
           Case{{{VRN_IMAGE_TYPE, 0}, {VRN_TAP_NUMBER, 2}, {VRN_TAP_ARRANGEMENT, 4}}, "Tap Arrangement", "2XE", {}},
           Case{{{VRN_IMAGE_TYPE, 0}, {VRN_TAP_NUMBER, 2}, {VRN_TAP_ARRANGEMENT, 9}}, "Tap Arrangement", "1X2",
                {{VRN_TAP_ARRANGEMENT, 1}}},
           Case{{{VRN_DATA_FORMAT, 12}}, "Data Format", "12-bit", {}},
           Case{{{VRN_DATA_FORMAT, 9}}, "Data Format", "8-bit", {}},
           Case{{{VRN_INTEGRATION_TRIGGER_SOURCE, 9}}, "Integration Trigger Source", "Software Trigger", {}},
       }) {
    SCOPED_TRACE(c.row + (" " + c.shown));
    GetInfoOverrides() = c.board;
    Log().clear();
    ASSERT_TRUE(model_.open(index_, nullptr));
    GetInfoOverrides().clear();
    EXPECT_EQ(Shown(c.row), c.shown);
    EXPECT_EQ(Log(), c.writes);
  }
  // The last board chose the software trigger: its rows are the writable ones.
  EXPECT_EQ(P("Software Trigger Width(us)").accessMode(), 1);
  EXPECT_EQ(P("Integration Trigger Method").accessMode(), 0);
  ASSERT_TRUE(model_.open(index_, nullptr));
}

TEST_F(UsbModel, ImageTypeCascades) {
  EXPECT_EQ(Choose("Image Type", "Monochrome"), (SetInfoLog{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 0}}));
  EXPECT_EQ(P("Tap Number").itemCount(), 6u);
  EXPECT_EQ(Choose("Tap Number", "4"), (SetInfoLog{{VRN_TAP_NUMBER, 4}}));
  EXPECT_EQ(P("Tap Arrangement").itemCount(), 7u);
  // RGBC offers two tap numbers: the first is applied, which rebuilds the arrangements.
  EXPECT_EQ(Choose("Image Type", "RGBC"), (SetInfoLog{{VRN_IMAGE_TYPE, 2}, {VRN_TAP_NUMBER, 1}, {VRN_BAYER_PATTERN, 0}}));
  EXPECT_EQ(P("Tap Number").items(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(P("Tap Arrangement").items(), std::vector<std::string>{"1X"});
  EXPECT_EQ(P("Bayer Pattern").accessMode(), 0);
  EXPECT_EQ(P("Bayer Pattern").value, -1);
  EXPECT_EQ(Choose("Image Type", "Bayer"), (SetInfoLog{{VRN_IMAGE_TYPE, 0}, {VRN_BAYER_PATTERN, 1}}));
  EXPECT_EQ(P("Bayer Pattern").accessMode(), 1);
  EXPECT_EQ(Shown("Bayer Pattern"), "BGGR");
  Choose("Image Type", "RGB");
}

TEST_F(UsbModel, TriggerEncoderAndSoftwareTriggerRules) {
  EXPECT_EQ(Choose("Working Mode", "Hardware Trigger"), (SetInfoLog{{VRN_BOARD_TRIGGER_MODE, 1}}));
  EXPECT_EQ(P("Trigger Source").accessMode(), 1);
  EXPECT_EQ(P("Hardware Trigger Delay1(us)").accessMode(), 1);
  EXPECT_EQ(Choose("Trigger Source", "Board Sync2"), (SetInfoLog{{VRN_BOARD_TRIGGER_SOURCE, 4}}));
  EXPECT_EQ(P("Board Synchronization1 Trigger").accessMode(), 1);
  EXPECT_EQ(P("Hardware Trigger Delay1(us)").accessMode(), 0);
  Choose("Trigger Source", "General Input1");
  // Area scan forces free run, which locks the trigger source and its dependents.
  EXPECT_EQ(Choose("Scan Type", "Area"), (SetInfoLog{{VRN_SCAN_TYPE, 1}, {VRN_BOARD_TRIGGER_MODE, 0}}));
  for (const char* name : {"Working Mode", "Trigger Source", "Hardware Trigger Delay1(us)",
                           "Hardware Trigger Delay2(us)", "Board Synchronization1 Trigger",
                           "Board Synchronization2 Trigger"})
    EXPECT_EQ(P(name).accessMode(), 0) << name;
  Choose("Scan Type", "Linear");
  EXPECT_EQ(Choose("Shaft Encoder Multiply Factor", "4"),
            (SetInfoLog{{VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 2}, {VRN_SHAFT_ENCODER1_CHANNEL, -1}}));
  EXPECT_EQ(P("Shaft Encoder Channel").accessMode(), 0);
  EXPECT_EQ(P("Shaft Encoder Channel").itemCount(), 0u);
  // The software trigger: its period bounds its width.
  EXPECT_EQ(Choose("Integration Trigger Source", "Software Trigger"), (SetInfoLog{{VRN_INTEGRATION_TRIGGER_SOURCE, 9}}));
  EXPECT_EQ(P("Integration Delay1(us)").accessMode(), 0);
  // A board whose software trigger period (100) is below its width (150):
  // the width is bounded and lowered at open.
  GetInfoOverrides() = {{VRN_INTEGRATION_TRIGGER_SOURCE, 9}, {VRN_SOFTWARE_TRIGGER_SYNC_MODE, 0},
                        {VRN_SOFTWARE_TRIGGER_PERIOD, 100}, {VRN_SOFTWARE_TRIGGER_WIDTH, 150}};
  Log().clear();
  ASSERT_TRUE(model_.open(index_, nullptr));
  GetInfoOverrides().clear();
  EXPECT_EQ(Log(), (SetInfoLog{{VRN_SOFTWARE_TRIGGER_WIDTH, 99}}));
  EXPECT_EQ(P("Software Trigger Width(us)").minimum(), 1);
  EXPECT_EQ(P("Software Trigger Width(us)").maximum(), 99);
  EXPECT_EQ(P("Software Trigger Width(us)").value, 99);
  EXPECT_EQ(Set("Software Trigger Sync Mode", 1), (SetInfoLog{{VRN_SOFTWARE_TRIGGER_SYNC_MODE, 1}}));
  EXPECT_EQ(P("Software Trigger Period(us)").accessMode(), 0);
  EXPECT_EQ(P("Software Trigger Width(us)").maximum(), 2147483647);
  EXPECT_EQ(Set("Software Trigger Sync Mode", 1), SetInfoLog{}) << "an unchanged value writes nothing";
  Choose("Integration Trigger Source", "Internal Trigger");
}

TEST_F(UsbModel, ConfigurationLoadAndFailedOpen) {
  ExpectLoadReportsEveryRecord(model_, "usb.trcf");
  EXPECT_FALSE(model_.open(99, nullptr));
  EXPECT_EQ(model_.paramCount(), 0);
  EXPECT_FALSE(model_.isOpen());
}

// The camera's image format followed on the board, with the Camera Link
// model current.
class FormatSync : public ModelTest<ZunFrameGrabberCml> {
 protected:
  void SetUp() override {
    BindBoardLibrary();
    ASSERT_TRUE(model_.open(BoardIndex("CL PCIe"), nullptr));
    previous_ = currentFrameGrabber;
    currentFrameGrabber = &model_;
    QObject::connect(&sync_, &ImageFormatSync::signal_command_status,
                     [this](const QString& text, int) { messages_ << text; });
    QObject::connect(&sync_, &ImageFormatSync::signal_Image_Switch_sizeAndType, [this] { ++switches_; });
    ASSERT_TRUE(model_.setParamChangedCallback(&ImageFormatSync::onBoardParamChanged, &sync_));
  }
  void TearDown() override { currentFrameGrabber = previous_; }
  ZunFrameGrabber* previous_ = nullptr;
  ImageFormatSync sync_{nullptr};
  QStringList messages_;
  int switches_ = 0;
};

TEST_F(FormatSync, PixelFormatsWriteDataFormatImageTypeAndBayer) {
  struct Case {
    const char* format;
    int dataFormat, imageType, bayer;
  };
  for (const Case& c : {Case{"BayerGR12", 2, 1, 3}, Case{"Mono8", 0, 0, -1}, Case{"Mono10Packed", 1, 0, -1}}) {
    SCOPED_TRACE(c.format);
    EXPECT_TRUE(sync_.syncBoardImageFormat("PixelFormat", QString(c.format)));
    EXPECT_EQ(P("Data Format").value, c.dataFormat);
    EXPECT_EQ(P("Image Type").value, c.imageType);
    EXPECT_EQ(P("Bayer Pattern").value, c.bayer);
  }
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join("; ").toStdString();
  EXPECT_GT(switches_, 0) << "image-format changes ask the acquisition to follow";
  EXPECT_TRUE(g_imageSwitchPending);
  g_imageSwitchPending = false;
  Log().clear();
  EXPECT_TRUE(sync_.syncBoardImageFormat("PixelFormat", QString("Unknown")));
  EXPECT_EQ(Log(), SetInfoLog{});
}

TEST_F(FormatSync, TapGeometryWidthAndHeight) {
  sync_.syncBoardImageFormat("PixelFormat", QString("Mono8"));
  EXPECT_TRUE(sync_.syncBoardImageFormat("DeviceTapGeometry", QString("Geometry_2X_1Y")));
  EXPECT_EQ(P("Tap Number").rawValue(), 2);
  EXPECT_EQ(P("Tap Arrangement").rawValue(), 2) << "2X";
  Log().clear();
  sync_.syncBoardImageFormat("Width", 1);
  sync_.syncBoardImageFormat("Height", 1);  // no camera: not an area-scan camera
  EXPECT_EQ(Log(), SetInfoLog{});
  sync_.syncBoardImageFormat("Width", 512);
  EXPECT_EQ(P("Image Width").value, 512);
  g_sizeEventsEnabled = false;
  Log().clear();
  sync_.syncBoardImageFormat("Width", 256);
  EXPECT_EQ(Log(), SetInfoLog{}) << "not followed while size events are off";
  g_sizeEventsEnabled = true;
  EXPECT_TRUE(ImageFormatSync::matchesTapGeometry("Geometry_1X10_1Y", "1X10"));
  EXPECT_TRUE(ImageFormatSync::matchesTapGeometry("Geometry_1X10", "1X10"));
  EXPECT_FALSE(ImageFormatSync::matchesTapGeometry("Geometry_1X10_2Y", "1X10"));
}

TEST(BaseModel, FactoryKindsTextsAndClosedState) {
  struct Case {
    int kind;
    int reported;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 1}, Case{9, 0}}) {
    std::unique_ptr<ZunFrameGrabber> m(createFrameGrabber(c.kind));
    EXPECT_EQ(m->kind(), c.reported) << c.kind;
    EXPECT_EQ(m->close(), -1);
    EXPECT_FALSE(m->setParamChangedCallback(&Reports::Callback, nullptr));
    EXPECT_EQ(m->paramAt(-1), nullptr);
    EXPECT_EQ(m->paramAt(0), nullptr);
    EXPECT_TRUE(m->stopGrab(false));
  }
  EXPECT_FALSE(std::unique_ptr<ZunFrameGrabber>(createFrameGrabber(9))->open(0, nullptr));
  LanguageType = 1;
  std::unique_ptr<ZunFrameGrabber> english(createFrameGrabber(0));
  LanguageType = 0;
  std::unique_ptr<ZunFrameGrabber> chinese(createFrameGrabber(0));
  EXPECT_STREQ(english->errorText(8), "Board Not Open");
  EXPECT_STREQ(english->errorText(7), "Win Error\t");
  EXPECT_STREQ(english->errorText(46), "Unknown Error");
  EXPECT_STREQ(english->errorText(static_cast<unsigned>(-1)), "Unknown Error");
  EXPECT_STREQ(chinese->errorText(8), "未打开采集卡");
  EXPECT_STREQ(chinese->errorText(100), "未知错误");
}

// Out of memory the factory answers null for every kind; nothing is thrown.
TEST(BaseModel, TheFactoryAnswersNullWhenMemoryRunsOut) {
  for (int kind : {0, 1, 2, 3, 4, 9}) {
    ZunFrameGrabber* m = reinterpret_cast<ZunFrameGrabber*>(1);
    tFailAllocations = true;
    try {
      m = createFrameGrabber(kind);
    } catch (...) {
      tFailAllocations = false;
      ADD_FAILURE() << "kind " << kind << ": an exception left the factory";
      continue;
    }
    tFailAllocations = false;
    EXPECT_EQ(m, nullptr) << kind;
  }
}

TEST(BoardParam, RawValuesAndItemPositions) {
  ZunBoardParam bayer(kParamEnum, "Bayer Pattern", "VRN_BAYER_PATTERN", "General");
  bayer.paramId = VRN_BAYER_PATTERN;
  bayer.setFromRaw(0);
  EXPECT_EQ(bayer.itemCount(), 0u);
  EXPECT_EQ(bayer.value, -1);
  bayer.setFromRaw(3);
  EXPECT_EQ(bayer.itemCount(), 4u);
  EXPECT_EQ(bayer.value, 2);
  EXPECT_EQ(bayer.rawValue(), 3);

  ZunBoardParam withValues(kParamEnum, "E", "E", "G");
  for (int v : {1, 2, 4}) withValues.addItem(std::to_string(v), true, v);
  withValues.setFromRaw(7);
  EXPECT_EQ(withValues.value, 0);
  withValues.value = -1;
  EXPECT_EQ(withValues.rawValue(), -1);
  ZunBoardParam positions(kParamEnum, "P", "P", "G");
  positions.addItem("a", false, 0);
  positions.setFromRaw(7);
  EXPECT_EQ(positions.value, 7);
  ZunBoardParam widths(kParamEnumButton, "W", "W", "G");
  for (int v : {8, 10, 12}) widths.addItem(std::to_string(v), true, v);
  widths.value = 1;
  EXPECT_EQ(widths.rawValue(), 10);
}
