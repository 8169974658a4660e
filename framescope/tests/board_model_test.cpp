// The board models over the simulated boards, bound through the board
// library: their record tables, and the rule cascades as the sequence of
// VornSetInfo calls they make.
#include <cstdio>
#include <filesystem>
#include <map>

#include "ImageFormatSync.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabberCml.h"
#include "ZunFrameGrabberKwb.h"
#include "board_env.h"

using namespace boardtest;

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
    index_ = BoardIndex("10GigE Vision");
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

TEST_F(KwbModel, ConfigurationLoadReportsEveryRecord) {
  const std::string path = std::string(getenv("VORN_RUNTIME_DIR")) + "/kwb.trcf";
  std::filesystem::create_directories(getenv("VORN_RUNTIME_DIR"));
  ASSERT_TRUE(model_.saveConfiguration(path.c_str()));
  Reports reports;
  ASSERT_TRUE(model_.setParamChangedCallback(&Reports::Callback, &reports));
  ASSERT_TRUE(model_.loadConfiguration(path.c_str()));
  ASSERT_GE(reports.names.size(), 14u);
  const std::vector<std::string> tail(reports.names.end() - 14, reports.names.end());
  for (int i = 0; i < 14; ++i) EXPECT_EQ(tail[i], model_.paramAt(i)->displayName());
  EXPECT_FALSE(model_.loadConfiguration("/nonexistent/x.trcf"));
}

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
  const std::string path = std::string(getenv("VORN_RUNTIME_DIR")) + "/cml.trcf";
  ASSERT_TRUE(model_.saveConfiguration(path.c_str()));
  Reports reports;
  ASSERT_TRUE(model_.setParamChangedCallback(&Reports::Callback, &reports));
  ASSERT_TRUE(model_.loadConfiguration(path.c_str()));
  ASSERT_GE(reports.names.size(), 83u);
  for (int i = 0; i < 83; ++i) EXPECT_EQ(reports.names[reports.names.size() - 83 + i], model_.paramAt(i)->displayName());
  EXPECT_FALSE(model_.loadConfiguration("/nonexistent/x.trcf"));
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
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 3}, Case{9, 0}}) {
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
