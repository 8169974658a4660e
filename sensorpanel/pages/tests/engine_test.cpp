// The page engine's field kinds and rules on a camera that has one key per
// kind: combo boxes (mapped, text, baud rate), decimal and aligned edits,
// text edits, check boxes read from the listing, conflict reports, the
// listing refresh, and long transfers with their failures.
#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

// Names without a value count on from the one before, so IDC_GAIN_SPIN is 9021 and IDC_GAIN_SET
// 9022. A name put in the middle of a run shifts the rest of that run, and a run must end before
// the next explicit number. No number is shared between the two pages.
enum : UINT {
  IDD_ENGINE = 9000,
  IDC_MODE = 9001, IDC_LUT, IDC_COLOUR, IDC_BAUD, IDC_ENABLE, IDC_SYNC0, IDC_SYNC1, IDC_SYNC2,
  IDC_GAIN = 9020, IDC_GAIN_SPIN, IDC_GAIN_SET,
  IDC_WIDTH = 9030, IDC_WIDTH_SPIN, IDC_WIDTH_SET,
  IDC_ID = 9040, IDC_ID_SET,
  IDC_PERIOD = 9050, IDC_PERIOD_SET,
  IDC_UNLISTED = 9060, IDC_FREE_LIST, IDC_LOCAL = 9070, IDC_LOCAL_SET,
  // The page whose rows take the other value of each rule.
  IDD_OTHER = 9100,
  IDC_O_GAIN = 9101, IDC_O_GAIN_SPIN, IDC_O_GAIN_SET, IDC_O_BAUD, IDC_O_UNLISTED, IDC_O_SYNC0, IDC_O_SYNC1,
  IDC_O_LOCAL = 9110, IDC_O_LOCAL_SET, IDC_O_FREE_LIST, IDC_O_PERIOD, IDC_O_PERIOD_SET,
  IDC_O_FINE = 9120, IDC_O_FINE_SPIN, IDC_O_FINE_SET,
};

// The table is built once, on the first call, and handed out by reference afterwards, so the
// registration and the page's constructor work with the same object. Its rows carry the plain form
// of each rule that OtherTable turns round.
const PageTable& EngineTable() {
  static const PageTable table = [] {
    Field mode = ComboRow("Mode:", {"Off", "Line", "Area"}, IDC_MODE, "mode");
    // Item index and sent value differ here: item 1 stands for 2 and item 2 for 3, so choosing
    // "Area" sends "mode=3". The list needs one value per item, in the order of the texts.
    mode.values = {0, 2, 3};
    Field colour = ComboRow("Colour:", {"Cold", "Warm"}, IDC_COLOUR, "clrn");
    // This row sends the item's text and not a number: choosing item 0 gives "clrn=Cold".
    colour.send = ComboSend::Text;
    // The limits are 0.5 and 8, the step 0.25. The format applies to the command only, as the edit
    // shows the value without trailing zeros: two steps up from 1.5 show "2" and send
    // "dign=2.000".
    Field gain = DecimalRow("Digital Gain:", {IDC_GAIN, IDC_GAIN_SPIN, IDC_GAIN_SET}, "dign", 0.5, 8.0, 0.25, "%.3f");
    Field period = EditRow("Line Period:", {IDC_PERIOD, 0, IDC_PERIOD_SET}, "tprd", {10, 1000});
    // The report comes in two languages, each with its own list of setting names. A refusal of
    // "tprd" shows it after Sync has been set to 1; a refusal forced on its own shows none.
    period = WithConflict(period, {"Please check: Sync Mode settings.\n\t\tNote: Sync Mode limits Line Period.",
                                   "请检查:同步模式设置。\n\t\t注意:同步模式限制行周期。",
                                   {"Sync Mode", "Line Period"},
                                   {"同步模式", "行周期"}});
    // An accepted click is followed by a refresh: the log shows "sync=1" and then "list" on a type
    // 2 camera, but "sta" on a type 1.
    Field sync = RadioRow("Sync:", {"Free", "Ext", "PWM"}, {IDC_SYNC0, IDC_SYNC1, IDC_SYNC2}, "sync", OnSuccess::List);
    // The second list holds the keys the page reads. It leaves out "locl" although the Local row
    // has that key, and the row with the empty key sends nothing at all. Aligned rounds a width
    // down to a multiple of 16 but keeps the lower bound: 100 becomes 96, while 5 becomes 16 and
    // not 0.
    return PageTable{IDD_ENGINE,
                     {mode, ComboRow("LUT:", {"Off", "A", "B"}, IDC_LUT, "lutn"), colour, BaudRow(IDC_BAUD),
                      CheckRow("Enable", IDC_ENABLE, "enab"), gain,
                      Aligned(EditRow("Width:", {IDC_WIDTH, IDC_WIDTH_SPIN, IDC_WIDTH_SET}, "ffcw", {16, 4096}), 16),
                      TextRow("User ID:", {IDC_ID, IDC_ID_SET}, "urid",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-", 16),
                      period, sync, ComboRow("Lines:", {"1", "2", "3"}, IDC_UNLISTED, "lutx"),
                      ComboRow("Shown:", {"All", "Some"}, IDC_FREE_LIST, ""),
                      EditRow("Local:", {IDC_LOCAL, 0, IDC_LOCAL_SET}, "locl", {0, 1000})},
                     {"mode", "lutn", "clrn", "baud", "enab", "dign", "ffcw", "urid", "tprd", "sync", "lutx"}};
  }();
  return table;
}

// Every rule of a row set the other way: the spin takes the focus and clamps
// its step, a spin steps from the page's value, the baud list stores a rate the camera took and lists after a
// refusal too, an unlisted value keeps the entry, the listing wins over a
// click, a list that sends nothing puts no edit back, and a read takes the
// controls first (the "locl" edit is in no listing).
const PageTable& OtherTable() {
  static const PageTable table = [] {
    // With stepClamps the result of a step is held to the limit: 7.9 plus 0.25 shows 8, where the
    // same step on the other page shows 8.15.
    Field gain = With(SpinFocuses(DecimalRow("Gain:", {IDC_O_GAIN, IDC_O_GAIN_SPIN, IDC_O_GAIN_SET}, "dig2", 0.5, 8.0,
                                             0.25, "%.3f")),
                      &Field::stepClamps, true);
    // After a refused rate this row asks for a listing, and once the controls are written again
    // the combo is back at the old rate, item 0. The plain baud row keeps the refused item chosen.
    Field baud = With(BaudStoredOnAccept(BaudRow(IDC_O_BAUD)), &Field::baudListsOnFailure, true);
    // The row writes under "syn2" but takes its state from "synr", which is why the key list below
    // names "synr". A click on Ext therefore sends "syn2=1", and the listing that follows sets the
    // buttons back to Free.
    Field sync = ReadFrom(With(RadioRow("Sync:", {"Free", "Ext"}, {IDC_O_SYNC0, IDC_O_SYNC1}, "syn2", OnSuccess::List),
                               &Field::listingWins, true),
                          "synr");
    // With this flag set, the first step starts from the page's own value and ignores text that
    // was only typed: with "5" in the edit, two steps of 0.25 from 1.5 end at 2.
    Field fine = With(DecimalRow("Fine:", {IDC_O_FINE, IDC_O_FINE_SPIN, IDC_O_FINE_SET}, "dig3", 0.5, 8.0, 0.25, "%.3f"),
                      &Field::stepFromShown, true);
    // ReadsControlsFirst applies to the whole page, unlike the flags set on single rows. It makes
    // a read keep what was typed into the Local edit.
    return ReadsControlsFirst(PageTable{
        IDD_OTHER,
        {gain, baud, With(ComboRow("Lines:", {"1", "2", "3"}, IDC_O_UNLISTED, "lutx"), &Field::unlistedClears, false),
         sync, EditRow("Local:", {IDC_O_LOCAL, 0, IDC_O_LOCAL_SET}, "locl", {0, 1000}),
         With(ComboRow("Shown:", {"All", "Some"}, IDC_O_FREE_LIST, ""), &Field::restoreFirst, false),
         EditRow("Line Period:", {IDC_O_PERIOD, 0, IDC_O_PERIOD_SET}, "tprd", {10, 1000}), fine},
        {"dig2", "baud", "lutx", "synr", "locl", "tprd", "dig3"}});
  }();
  return table;
}

// This page has a class of its own that passes its table to the base, while the second page is a
// plain CTablePage given its table at registration, so both ways of making a page are run.
class CEngineTestPage : public CTablePage {
 public:
  CEngineTestPage() : CTablePage(EngineTable(), "CEngineTestPage") {}
};

// Called by the parameterised suite and again by the rule test that opens pages, so either can run
// alone. In a full run it is called twice in one process, and registering the same names again
// must stay harmless. The names have to match the pageClass strings in the cases.
void PrepareEnginePages() {
  PreparePages();
  RegisterTablePage("CEngineTestPage", EngineTable(), [] { return std::make_unique<CEngineTestPage>(); });
  RegisterTablePage("CEngineOtherPage", OtherTable(),
                    [] { return std::make_unique<CTablePage>(OtherTable(), "CEngineOtherPage"); });
}

class Engine : public PageTest {
 protected:
  static void SetUpTestSuite() { PrepareEnginePages(); }
};
// One test runs all the cases of one page, so a failure is reported under the page's name.
TEST_P(Engine, Cases) { RunPageCases(GetParam()); }

const char kFile[] = "sensorpanel/pages/tests/engine_camera.ini";
// Must stay equal, character for character, to the English report in EngineTable.
const char kConflict[] = "Please check: Sync Mode settings.\n\t\tNote: Sync Mode limits Line Period.";

// A case gives its name, the camera type, the user's actions in order and the full command log,
// which starts with the "list" sent on opening. After that come the expected edit texts, the
// buttons that are checked, those that are not, and the combo selections. Selections are item
// indexes, not sent values, and -1 means that none is selected. The last text is the expected
// report. Expectations left out at the end take their defaults.
const PageCases kEngine[] = {
    {"CEngineTestPage",
     kFile,
     {
         {"listing shown through maps, texts and formats", 2, 0, {}, {"list"},
          {{IDC_GAIN, "1.5"}, {IDC_WIDTH, "64"}, {IDC_ID, "CAM1"}, {IDC_PERIOD, "100"}}, {IDC_ENABLE, IDC_SYNC0}, {},
          {}, {{IDC_MODE, 1}, {IDC_LUT, 1}, {IDC_COLOUR, 1}, {IDC_BAUD, 0}}},
         {"a combo sends its mapped value", 2, 0, {Select(IDC_MODE, 2)}, {"list", "mode=3"}, {}, {}, {}, {},
          {{IDC_MODE, 2}}},
         {"a refused combo shows the previous item", 2, 0, {Refuse("lutn"), Select(IDC_LUT, 2)}, {"list", "lutn=2"},
          {}, {}, {}, {}, {{IDC_LUT, 1}}},
         {"a text combo sends its text", 2, 0, {Select(IDC_COLOUR, 0)}, {"list", "clrn=Cold"}, {}, {}, {}, {},
          {{IDC_COLOUR, 0}}},
         {"the baud rate reopens and checks with a listing", 2, 0, {Select(IDC_BAUD, 1)},
          {"list", "BAUD=19200", "list"}, {}, {}, {}, {}, {{IDC_BAUD, 1}}},
         {"a spin steps the decimal without sending, Set sends it formatted", 2, 0,
          {Spin(IDC_GAIN_SPIN, 1), Spin(IDC_GAIN_SPIN, 1), Click(IDC_GAIN_SET)}, {"list", "dign=2.000"},
          {{IDC_GAIN, "2"}}},
         {"a spin at the limit stays at it", 2, 0, {Type(IDC_GAIN, "0.6"), Spin(IDC_GAIN_SPIN, -1), Spin(IDC_GAIN_SPIN, -1)},
          {"list"}, {{IDC_GAIN, "0.5"}}},
         {"a spin below the limit steps past it unclamped", 2, 0, {Type(IDC_GAIN, "7.9"), Spin(IDC_GAIN_SPIN, 1)},
          {"list"}, {{IDC_GAIN, "8.15"}}},
         {"a spin beyond the limit goes to it", 2, 0, {Type(IDC_GAIN, "9"), Spin(IDC_GAIN_SPIN, 1)}, {"list"},
          {{IDC_GAIN, "8"}}},
         {"a refused rate stays chosen after the controls are written", 2, 0,
          {Refuse("baud"), Select(IDC_BAUD, 2), Select(IDC_MODE, 0)}, {"list", "BAUD=38400", "mode=0"}, {}, {}, {},
          {}, {{IDC_BAUD, 2}}},
         {"a listed value no item names selects none", 2, 0, {}, {"list"}, {}, {}, {}, {}, {{IDC_UNLISTED, -1}}},
         {"a list that sends nothing still puts back a typed edit", 2, 0,
          {Type(IDC_PERIOD, "500"), Select(IDC_FREE_LIST, 1)}, {"list"}, {{IDC_PERIOD, "100"}}},
         {"a decimal beyond its limit is clamped on leaving", 2, 0, {Type(IDC_GAIN, "9.25"), Leave(IDC_GAIN)}, {"list"},
          {{IDC_GAIN, "8"}}},
         {"Enter clamps, aligns and sends", 2, 0, {Type(IDC_WIDTH, "100"), Enter(IDC_WIDTH)}, {"list", "ffcw=96"},
          {{IDC_WIDTH, "96"}}},
         {"a width below the lower bound is raised to it, never 0", 2, 0, {Type(IDC_WIDTH, "5"), Leave(IDC_WIDTH)},
          {"list"}, {{IDC_WIDTH, "16"}}},
         {"an edit without spin clamps to its fixed range", 2, 0, {Type(IDC_PERIOD, "5000"), Enter(IDC_PERIOD)},
          {"list", "tprd=1000"}, {{IDC_PERIOD, "1000"}}},
         {"a text that could end the command is never sent", 2, 0, {Type(IDC_ID, "A\rsync=2"), Click(IDC_ID_SET)},
          {"list"}, {{IDC_ID, "CAM1"}}},
         {"a text of accepted characters is sent", 2, 0, {Type(IDC_ID, "Line_7"), Click(IDC_ID_SET)},
          {"list", "urid=Line_7"}, {{IDC_ID, "Line_7"}}},
         {"a refused check box is set back", 2, 0, {Refuse("enab"), Check(IDC_ENABLE, false)}, {"list", "enab=0"}, {},
          {IDC_ENABLE}},
         {"a conflict shows the page's report", 2, 0, {Click(IDC_SYNC1), Type(IDC_PERIOD, "500"), Click(IDC_PERIOD_SET)},
          {"list", "sync=1", "list", "tprd=500"}, {{IDC_PERIOD, "500"}}, {IDC_SYNC1}, {}, {}, {}, "", kConflict},
         {"a refusal that is no conflict shows no report", 2, 0, {Refuse("tprd"), Type(IDC_PERIOD, "500"),
                                                                   Click(IDC_PERIOD_SET)},
          {"list", "tprd=500"}},
         {"type 1 refreshes with sta", 1, 0, {Click(IDC_SYNC2)}, {"list", "sync=2", "sta"}},
     }},
    {"CEngineOtherPage",
     kFile,
     {
         {"a clamped spin stays within the limit", 2, 0, {Type(IDC_O_GAIN, "7.9"), Spin(IDC_O_GAIN_SPIN, 1)}, {"list"},
          {{IDC_O_GAIN, "8"}}},
         {"a refused rate springs back once the controls are written", 2, 0,
          {Refuse("baud"), Select(IDC_O_BAUD, 2), Click(IDC_O_SYNC1)},
          {"list", "BAUD=38400", "list", "syn2=1", "list"}, {}, {}, {}, {}, {{IDC_O_BAUD, 0}}},
         {"a listed value no item names keeps the entry", 2, 0, {}, {"list"}, {}, {}, {}, {}, {{IDC_O_UNLISTED, 0}}},
         {"the listing's value wins over the click", 2, 0, {Click(IDC_O_SYNC1)}, {"list", "syn2=1", "list"}, {},
          {IDC_O_SYNC0}, {IDC_O_SYNC1}},
         {"a list that sends nothing leaves a typed edit", 2, 0, {Type(IDC_O_PERIOD, "500"), Select(IDC_O_FREE_LIST, 1)},
          {"list"}, {{IDC_O_PERIOD, "500"}}},
         {"a spin steps the page's value, not a typed one, and then its own step", 2, 0,
          {Type(IDC_O_FINE, "5"), Spin(IDC_O_FINE_SPIN, 1), Spin(IDC_O_FINE_SPIN, 1)}, {"list"}, {{IDC_O_FINE, "2"}}},
     }},
};

// The page class becomes the last part of the test's name, so each entry of kEngine needs a
// different one, made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Kinds, Engine, ::testing::ValuesIn(kEngine),
                         [](const auto& info) { return info.param.pageClass; });

// A listing read with text typed, unapplied, in an edit whose key the
// listing lacks and in one it holds: a page that takes the controls first
// keeps the typed text of the first; the other shows the member's value.
TEST(EngineRules, AReadTakesTheControlsWhereTheTableSays) {
  PrepareEnginePages();
  // "locl" shows the difference: the page that takes its controls first keeps "77", the other
  // falls back to its member's "0". "tprd" is in the listing, so its 100 replaces the typed 500 on
  // both pages.
  const struct {
    const char* pageClass;
    unsigned unlisted, listed;
    const char *unlistedShown, *listedShown;
  } cases[] = {{"CEngineOtherPage", IDC_O_LOCAL, IDC_O_PERIOD, "77", "100"},
               {"CEngineTestPage", IDC_LOCAL, IDC_PERIOD, "0", "100"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    OpenPage open(c.pageClass, kFile, 2);
    ASSERT_NE(open.page, nullptr);
    // The text is set without Enter, Set or leaving the edit, so it is still unapplied when the
    // listing is read.
    open.page->SetDlgItemText(static_cast<int>(c.unlisted), "77");
    open.page->SetDlgItemText(static_cast<int>(c.listed), "500");
    open.host.ReadListing();
    EXPECT_EQ(Text(open.page, c.unlisted), c.unlistedShown);
    EXPECT_EQ(Text(open.page, c.listed), c.listedShown);
  }
}

TEST(EngineRules, TrimDecimalZeros) {
  // Zeros go only after a decimal point, so "100" and "120" stay whole. Points left at the end go
  // too, both of them in "5..00", and the zero of an exponent is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"0.0", "0"}, {"-3.250", "-3.25"},
      {"12.500", "12.5"}, {"12.000", "12"}, {"0.000", "0"}, {"5..00", "5"}, {"120", "120"},
      {"1.5e+20", "1.5e+20"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimDecimalZeros(in), out) << in;
}

// Step 2 of every transfer is refused (out of range); the choice says what follows.
struct TransferCase {
  const char* name;
  std::vector<StepChoice> choices;  // answers to the failures, in order (empty: no callback)
  // Copied to the host; 0 means that nothing cancels. With 1, steps 0 and 1 are still sent, as the
  // cancel takes effect after the step in progress.
  int cancelAfter;
  std::string save;
  TransferResult end;
  std::vector<std::string> log;
};

TEST(EngineRules, LongTransfers) {
  mfc::EnsureApplication();
  // A save command is set in every row but appears in no expected log: a transfer that skipped a
  // step, stopped or was cancelled is not saved.
  const TransferCase cases[] = {
      {"skip makes it partial and unsaved", {StepChoice::Skip}, 0, "tsav=1", TransferResult::Partial,
       {"tabl=0", "tabl=1", "tabl=999", "tabl=3"}},
      {"retries, then skip all", {StepChoice::Retry, StepChoice::Retry, StepChoice::SkipAll}, 0, "tsav=1",
       TransferResult::Partial, {"tabl=0", "tabl=1", "tabl=999", "tabl=999", "tabl=999", "tabl=3"}},
      {"stop after written steps is partial", {StepChoice::Stop}, 0, "tsav=1", TransferResult::Partial,
       {"tabl=0", "tabl=1", "tabl=999"}},
      {"no callback stops", {}, 0, "tsav=1", TransferResult::Partial, {"tabl=0", "tabl=1", "tabl=999"}},
      {"cancel stops after the step in progress", {}, 1, "tsav=1", TransferResult::Cancelled, {"tabl=0", "tabl=1"}},
  };
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTestHost host(TypeFile("sensorpanel/pages/tests/engine_camera.ini"));
    host.cancelAfter = c.cancelAfter;
    size_t next = 0;
    Transfer t;
    t.steps = 4;
    // Step 2 sends 999, the value the camera refuses; the other steps send their own number.
    t.command = [](int step) { return "tabl=" + std::to_string(step == 2 ? 999 : step); };
    t.save = c.save;
    // With no choices the callback stays unset, which is the "no callback" case and also keeps
    // size() - 1 from wrapping. Otherwise the last answer repeats once the list is used up: Retry,
    // Retry, SkipAll sends "tabl=999" three times.
    if (!c.choices.empty())
      t.onFailure = [&](int) { return c.choices[std::min(next++, c.choices.size() - 1)]; };
    // Clears what was logged before, so the comparison covers the transfer's commands alone.
    host.ForgetLog();
    EXPECT_EQ(RunTransfer(&host, t), c.end);
    EXPECT_EQ(host.Log(), c.log);
    EXPECT_FALSE(host.inTransfer) << "the progress dialog is closed in every case";
  }
  // Every refused step gets its own handling: after Skip All without a
  // question, and when a Cancel ended its wait.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "skip all");
    CTestHost host(TypeFile("sensorpanel/pages/tests/engine_camera.ini"));
    std::vector<int> refused;
    int asked = 0;
    Transfer t;
    t.steps = 4;
    // Only step 0 is accepted. In the cancelled run the flag goes up while the command of step 1
    // is being made, so that step is still sent and refused.
    t.command = [&](int step) {
      if (cancel && step == 1) host.cancelled = true;  // pressed while this step waits
      return "tabl=" + std::to_string(step == 0 ? 0 : 999);
    };
    t.onRefused = [&](int step) { refused.push_back(step); };
    // Counts the questions as well as answering them. Skip All is asked for at step 1 and covers
    // steps 2 and 3, so the count stays at 1; after a cancel it stays at 0.
    t.onFailure = [&](int) { return ++asked, StepChoice::SkipAll; };
    EXPECT_EQ(RunTransfer(&host, t), cancel ? TransferResult::Cancelled : TransferResult::Partial);
    EXPECT_EQ(refused, cancel ? std::vector<int>{1} : (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(asked, cancel ? 0 : 1);
  }
  // A flat-field point write looks at the flag before every step: a Cancel
  // seen while the bar moved sends no step more.
  {
    CTestHost host(TypeFile("sensorpanel/pages/tests/engine_camera.ini"));
    // The same setting lets "tabl=1" out in the table above; with cancelBeforeStep the log ends at
    // "tabl=0".
    host.cancelAfter = 1;
    Transfer t;
    t.steps = 4;
    t.command = [](int step) { return "tabl=" + std::to_string(step); };
    t.cancelBeforeStep = true;
    host.ForgetLog();
    EXPECT_EQ(RunTransfer(&host, t), TransferResult::Cancelled);
    EXPECT_EQ(host.Log(), std::vector<std::string>{"tabl=0"});
  }
  // A whole transfer is saved; a refused save is its own end.
  for (const auto& [save, end] : {std::pair<std::string, TransferResult>{"tsav=1", TransferResult::Complete},
                                  {"tsav=9", TransferResult::SaveFailed}}) {
    CTestHost host(TypeFile("sensorpanel/pages/tests/engine_camera.ini"));
    Transfer t;
    t.steps = 3;
    t.command = [](int step) { return "tabl=" + std::to_string(step); };
    t.save = save;
    host.ForgetLog();
    EXPECT_EQ(RunTransfer(&host, t), end);
    // The save goes out last, after every step was accepted, and is logged even when it is
    // refused.
    EXPECT_EQ(host.Log(), (std::vector<std::string>{"tabl=0", "tabl=1", "tabl=2", save}));
    // The progress counts steps only, so it reaches 3 whether or not the save succeeds.
    EXPECT_EQ(host.transferDone, 3);
  }
}

}  // namespace
}  // namespace sensorpanel::test
