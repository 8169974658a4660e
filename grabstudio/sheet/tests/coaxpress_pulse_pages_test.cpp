// The Integration and Strobe pages on a CoaXPress board: the software trigger
// as "Method 5" with its sync mode, width and period refusals, the shorter
// source lists and the indexes a Camera Link list left beyond them; the
// strobe edits' lower limit.
#include "sheet_fixture.h"

namespace grabstudio {
namespace {

using namespace test;

constexpr char kWidthRefused[] =
    "The pulse width must be greater than 1 and less than the pulse period !";
constexpr char kPeriodRefused[] = "The pulse period must be greater than the pulse width !";

class CoaXPressPulsePages : public SheetFixture {
 protected:
  // The sheet with the pages made for a CoaXPress board whose model holds
  // the Camera Link indexes of the software trigger and of "Software Trigger"
  // as the strobe source.
  std::unique_ptr<CSheetConfigurationContainer> OpenForCoaXPress() {
    auto sheet = Open();
    ConfigurationModel& m = sheet->model;
    m.boardFamily = 2;
    m.integrationSourceIndex = 6;
    m.strobeSourceIndex = 7;
    sheet->integration.DestroyWindow();
    sheet->strobe.DestroyWindow();
    return sheet;
  }
  static std::string Item(mfc::CWnd* page, unsigned id, int index) {
    mfc::CString text;
    static_cast<mfc::CComboBox*>(page->GetDlgItem(static_cast<int>(id)))->GetLBText(index, text);
    return std::string(text);
  }
};

TEST_F(CoaXPressPulsePages, IntegrationOffersTheSoftwareTriggerAsMethodFive) {
  auto sheet = OpenForCoaXPress();
  ConfigurationModel& m = sheet->model;
  ASSERT_TRUE(sheet->SetActivePage(3));
  CWnd* in = &sheet->integration;
  // Source: the software trigger moves to its place in the shorter list.
  ASSERT_EQ(Count(in, 1013), 5);
  EXPECT_EQ(Item(in, 1013, 4), "Software Trigger");
  EXPECT_EQ(Current(in, 1013), 4);
  EXPECT_EQ(m.integrationSourceIndex, 4);

  ASSERT_EQ(Count(in, 1246), 5);
  EXPECT_EQ(Item(in, 1246, 4), "Method 5");
  PulseMethod& t = m.pulseMethods[4];
  t.polarity2 = 0;
  t.params[1].value = 10, t.params[2].value = 10;
  Choose(in, 1246, 4);
  EXPECT_EQ(m.integrationMethod, 4);
  EXPECT_EQ(Text(in, 1271), "Signal 1 Polarity");
  EXPECT_EQ(Text(in, 1272), "Sync Mode");
  EXPECT_EQ(Item(in, 1256, 0), "Enable");
  EXPECT_EQ(Item(in, 1256, 1), "Disable");
  EXPECT_FALSE(Enabled(in, 1253));  // the period only with a sync mode

  // Width 10, period 10: "Disable" is refused and "Enable" kept.
  Choose(in, 1256, 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), kWidthRefused);
  EXPECT_EQ(t.polarity2, 0);
  EXPECT_EQ(Current(in, 1256), 0);
  EXPECT_FALSE(Enabled(in, 1253));

  // While the sync mode is 0 the width is stored freely.
  Type(in, 1252, "20");
  EXPECT_EQ(t.params[1].value, 20);
  Type(in, 1252, "5");
  t.params[2].value = 12;
  Choose(in, 1256, 1);
  EXPECT_EQ(t.polarity2, 1);
  EXPECT_TRUE(Enabled(in, 1253));

  const size_t before = messages.size();
  struct Case {
    unsigned id;
    const char* typed;
    int width, period;
    const char* message;
  } cases[] = {
      {1252, "12", 5, 12, kWidthRefused},   // not below the period
      {1252, "0", 5, 12, kWidthRefused},    // not above 0
      {1252, "11", 11, 12, nullptr},
      {1253, "11", 11, 12, kPeriodRefused},  // not above the width
      {1253, "12", 11, 12, nullptr},
      {1253, "30", 11, 30, nullptr},
  };
  size_t expected = before;
  for (const Case& c : cases) {
    Type(in, c.id, c.typed);
    EXPECT_EQ(t.params[1].value, c.width) << c.id << " " << c.typed;
    EXPECT_EQ(t.params[2].value, c.period) << c.id << " " << c.typed;
    EXPECT_EQ(Text(in, c.id), std::to_string(c.id == 1252 ? c.width : c.period)) << c.typed;
    if (c.message) {
      ++expected;
      ASSERT_EQ(messages.size(), expected) << c.typed;
      EXPECT_EQ(messages.back(), c.message);
    }
    EXPECT_EQ(messages.size(), expected) << c.typed;
  }
  // The Software Trigger page edits the same record.
  ASSERT_TRUE(sheet->SetActivePage(5));
  EXPECT_EQ(Text(&sheet->softwareTrigger, 1441), "30");
  EXPECT_EQ(Current(&sheet->softwareTrigger, 1438), 1);
}

TEST_F(CoaXPressPulsePages, StrobeSourceAndLimits) {
  auto sheet = OpenForCoaXPress();
  ConfigurationModel& m = sheet->model;
  ASSERT_TRUE(sheet->SetActivePage(4));
  CWnd* st = &sheet->strobe;
  ASSERT_EQ(Count(st, 1014), 4);
  EXPECT_EQ(Current(st, 1014), 3);  // "Shaft Encoder 1"
  EXPECT_EQ(m.strobeSourceIndex, 3);

  m.strobeMethod = 0;
  struct Case {
    unsigned id;
    const char* typed;
    double stored;
  } cases[] = {
      {1264, "-1", 0}, {1265, "-0.5", 0}, {1264, "12000000", 10737418.23}, {1264, "2.345", 2.35},
  };
  for (const Case& c : cases) {
    Type(st, c.id, c.typed);
    EXPECT_DOUBLE_EQ(m.strobeMethods[0].params[c.id - 1264].value, c.stored) << c.typed;
  }
  EXPECT_EQ(Text(st, 1264), "2.35");
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace grabstudio
