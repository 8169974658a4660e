// Every page on a simulated camera of its family: the listing is read, the
// user acts, the camera answers, and the commands the camera got, the values
// shown and the controls put back are compared with the case.
#include <cstdlib>
#include <filesystem>

#include <set>

#include "page_fixture.h"
#include "page_table.h"

namespace sensorpanel::test {
namespace {

// Takes its own suite name from this class but inherits SetUpTestSuite, so PreparePages registers
// the page classes and loads the host's dialog template once, before the first page is opened.
class Pages : public PageTest {};
// One test runs all cases of one page class, each on its own OpenPage, so edits, camera switches
// and logs do not carry over. A page that cannot be created ends the run for that class, while a
// failed comparison lets the later cases go on.
TEST_P(Pages, Cases) { RunPageCases(GetParam()); }

// The expected log is compared whole and in order, so an extra command fails a case just as a
// missing one does. It begins with "list" because OpenPage forgets the log just before it reads
// the listing. Texts, check states and ranges are compared only where given, but status and
// conflict are compared in every case: left out, they must be empty. For example, typing 1 into
// 2686 and leaving it shows 2, and clicking 2688 then sends "texp=2" and a second "list". Busy
// holds until a later step sets the switches again.
const PageCases kPages[] = {
    {"CCam01_GeneralDlg",
     "family01",
     {
         {"listing shown", 55, 0, {}, {"list"}, {{2690, "33333"}, {2686, "10000"}, {2738, "64"}, {2707, "10"}},
          {2680, 2684, 2692, 2701}, {2681, 2683}},
         {"radio stored", 55, 0, {Click(2681)}, {"list", "fsyn=1"}, {}, {2681}, {2680}},
         {"refused radio shows the previous button", 55, 0, {Busy, Click(2693)}, {"list", "ftsc=1"}, {}, {2692},
          {2693}},
         {"typed edit put back by a radio", 55, 0, {Type(2686, "777"), Click(2711)}, {"list", "somd=1"},
          {{2686, "10000"}}, {2711}, {}},
         {"clamped on leaving, Set lists", 55, 0, {Type(2686, "1"), Leave(2686), Click(2688)},
          {"list", "texp=2", "list"}, {{2686, "2"}}},
         {"conflict keeps the typed text until another control", 55, 0,
          {Click(2681), Type(2690, "5000"), Click(2691)}, {"list", "fsyn=1", "tprd=5000"}, {{2690, "5000"}}},
         {"then a radio puts the applied value back", 55, 0,
          {Click(2681), Type(2690, "5000"), Click(2691), Click(2700)}, {"list", "fsyn=1", "tprd=5000", "sopr=0"},
          {{2690, "33333"}}, {2700}},
         {"text that is no number is not sent", 55, 0, {Type(2738, "12ab"), Click(2740)}, {"list"},
          {{2738, "64"}}},
         {.name = "x8, the threshold and the pull-up are not offered",
          .cameraType = 55,
          .log = {"list"},
          .hidden = {2704, 2705, 2706, 2702, 2703}},
     }},
    {"CCam02_GeneralDlg",
     "family02",
     {
         {"trigger source comes from the listing", 31, 0, {Click(2565)}, {"list", "ftsc=1", "list"}, {}, {2565},
          {2564}},
         {"refused hidden check box set back", 31, 0, {Busy, Check(1230, true)}, {"list", "dofr=1"}, {}, {},
          {1230}},
         {"Init sends its command and lists", 31, 0, {Click(2600)}, {"list", "dfcl=0", "list"}},
         {"exposure clamped to its bound, then listed", 31, 0, {Type(2561, "2000000"), Leave(2561), Click(2563)},
          {"list", "texp=1000000", "list"}, {{2561, "1000000"}}},
     }},
    {"CCam04_GeneralDlg",
     "family04",
     {
         {.name = "CC3 is not offered", .cameraType = 56, .log = {"list", "enjc"}, .hidden = {1955}},
         {"enjc 0 gives gain 4029", 56, 0, {Type(1944, "5000"), Leave(1944)}, {"list", "enjc"}, {{1944, "4029"}},
          {1953}, {}, {{"angn", {0, 4029}}, {"texp", {88, 300000000}}}},
         {"type 58 needs no query", 58, 0, {Type(1947, "5"), Leave(1947), Click(1949)},
          {"list", "texp=73", "list"}, {{1947, "73"}}, {}, {}, {{"angn", {0, 96}}, {"texp", {73, 300000000}}}},
     }},
    {"CCam21_GeneralDlg",
     "family21",
     {
         {"sensor mode 2 allows 59", 49, 2, {Type(2361, "10"), Leave(2361)}, {"list"}, {{2361, "59"}}, {2365}, {},
          {{"texp", {59, 300000000}}, {"angn", {0, 96}}}},
         {"sensor mode 0 allows 120 to 60000000", 49, 0, {Type(2361, "999999999"), Leave(2361)}, {"list"},
          {{2361, "60000000"}}, {}, {}, {{"texp", {120, 60000000}}}},
         {"offset kept after Set", 49, 0, {Type(2351, "300"), Click(2353)}, {"list", "anos=300"},
          {{2351, "300"}}},
         {"enjc 1 gives gain 96", 51, 0, {Type(2357, "5000"), Leave(2357)}, {"list", "enjc"}, {{2357, "96"}}, {},
          {}, {{"angn", {0, 96}}, {"texp", {95, 60000000}}}},
     }},
    {"CCam22_GeneralDlg",
     "family22",
     {
         {"negative black level clamped and sent", 51, 0, {Type(2594, "-9000"), Leave(2594), Click(2596)},
          {"list", "doff=-8191"}, {{2594, "-8191"}}},
         {"listing shown", 51, 0, {}, {"list"}, {{2594, "-20"}, {2558, "8"}}, {2564, 2567}, {2565}},
         {"Exec lists", 51, 0, {Click(2601)}, {"list", "dfcl=1", "list"}},
     }},
    {"CCam23_GeneralDlg",
     "family23",
     {
         {"trigger source 0 is IO0", 53, 0, {}, {"list"}, {{1570, "12000"}, {1057, "5"}}, {1563, 1562, 1011},
          {1564}},
         {"delay kept after Set", 53, 0, {Type(1057, "40"), Click(1030), Click(1006)},
          {"list", "tftd=40", "ftpr=0"}, {{1057, "40"}}},
     }},
};

// The page class becomes the last part of the test's name, which must be unique within the suite,
// so new cases for a class belong in its existing entry.
INSTANTIATE_TEST_SUITE_P(Area, Pages, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return info.param.pageClass; });

// Pages whose camera starts from values of its own show them before the
// first listing; an applied value that differs from the shown one comes back
// when another control restores the unapplied edit.
TEST(PageStart, ValuesBeforeTheFirstListing) {
  // A plain TEST does not run the set-up of PageTest, so the registration has to be done here
  // before OpenPage creates a page.
  PreparePages();
  // `shown` is compared before the steps and `after` once they are done; a case without steps
  // checks the starting texts alone.
  struct StartCase {
    std::string pageClass, typeFile;
    int cameraType;
    std::vector<std::pair<unsigned, std::string>> shown;
    std::vector<Step> steps = {};
    std::vector<std::pair<unsigned, std::string>> after = {};
  };
  // In the last case 1014 starts as "0" and is typed over with "5" without being left; selecting
  // index 1 in 1013 then brings back "0.01", not the "0" shown at first.
  const StartCase cases[] = {
      {"CCam08_GeneralDlg", "family08", 25, {{4010, "40"}, {4040, "0"}, {4050, "10"}, {4060, "10"}}},
      {"CCam08_AdvancedDlg",
       "family08",
       25,
       {{4100, "512"}, {4110, "512"}, {4120, "512"}, {4150, "0.01"}, {4160, "0"}}},
      // The line rate shows 0, its applied value is 0.01.
      {"CCam29_GeneralDlg",
       "family29",
       12,
       {{1017, "10"}, {1020, "10"}, {1014, "0"}, {1008, "0"}},
       {Type(1014, "5"), Select(1013, 1)},
       {{1014, "0.01"}}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.pageClass);
    // With `list` false the host never hands the page a listing, so the texts compared next are
    // the ones the page set itself.
    OpenPage open(c.pageClass, c.typeFile, c.cameraType, 0, "", false);
    // Text and Perform use the page without a null check, so the test has to stop here.
    ASSERT_NE(open.page, nullptr);
    for (const auto& [id, text] : c.shown) EXPECT_EQ(Text(open.page, id), text) << "control " << id;
    for (const Step& s : c.steps) Perform(open.host, *open.page, s);
    for (const auto& [id, text] : c.after) EXPECT_EQ(Text(open.page, id), text) << "control " << id;
  }
}

// A command or a state read goes to the first control of an id: two controls
// of one page sharing an id make one of them act for the other.
TEST(PageControls, NoTwoControlsOfAPageShareAnId) {
  PreparePages();
  std::set<std::string> classes;
  // The set opens a class once even when several objects map to it.
  for (const std::string& object : AllPageObjects()) classes.insert(PageClass(object));
  for (const std::string& pageClass : classes) {
    SCOPED_TRACE(pageClass);
    // One type file and camera type 0 serve every class, since no listing is read and only control
    // ids are examined.
    OpenPage open(pageClass, "family09", 0, 0, "", false);
    if (!open.page) continue;  // a stand-in page has no controls of its own
    std::map<int, int> count;
    // Walks the page's direct children, hidden ones included, because a lookup by id finds those
    // too.
    for (CWnd* w = open.page->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) {
      const int id = w->GetDlgCtrlID();
      // Labels and other static controls commonly share the id -1, or 0xFFFF as a 16-bit value, so
      // these are not counted as duplicates.
      if (id > 0 && id != 0xFFFF) ++count[id];
    }
    // Two children with id 1017 would give a count of 2 and be reported as "id 1017"; the loop
    // goes on, so one run names every shared id of the page.
    for (const auto& [id, n] : count) EXPECT_EQ(n, 1) << "id " << id;
  }
}

}  // namespace
}  // namespace sensorpanel::test
