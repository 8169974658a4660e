// The board models over the simulated boards, bound through the board
// library: their record tables, and the rule cascades as the sequence of
// VornSetInfo calls they make.
#include <cstdio>
#include <filesystem>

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

class KwbModel : public ::testing::Test {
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
  // Sets a record by item text or value and returns the writes it made.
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
  ZunFrameGrabberKwb model_;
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

TEST(BaseModel, FactoryKindsTextsAndClosedState) {
  struct Case {
    int kind;
    int reported;
  };
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{9, 0}}) {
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
