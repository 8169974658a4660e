// The program's tables: model recognition, tabs and pages per camera type,
// status line results, menus, parameter-file records and language sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>

#include "command_result.h"
#include "language.h"
#include "menu_table.h"
#include "model_table.h"
#include "page_table.h"
#include "param_file.h"
#include "protocol.h"
#include "remaining_time.h"

using namespace sensorpanel;

// Checks the lookup tables and text parsers of the core against literal expectations, with no
// window or camera involved. A table-driven test feeds the rows of a local array through one
// function and streams the input on failure, so the message names the row at fault. Results of one
// table are checked against another where they must agree: page names against the list of page
// objects, section headers against model recognition. The tests share no mutable state. The
// language tests also use files: one writes its own below the test framework's temporary folder,
// another reads the program's pair from the source tree.
TEST(ModelTable, EveryModelTextGivesItsType) {
  struct Case {
    const char* model;
    int type, mode;
  };
  // The suffix counts as much as the family: QJ5KCL-539KM is type 4, QJ5KCL-149KC type 5. Only
  // types 49 and 50 carry a sensor mode, 0 to 3 by family; the other rows expect -1. "8MCL" alone
  // gives 45 but "8MCL-211C" gives 44, so the more specific text has to win over the one it
  // contains. Text that matches nothing gives type 0.
  const Case cases[] = {
      {"QE9KCL-13KC", 1, -1}, {"QE9K5CL-13KF", 2, -1}, {"WQF5KCL-69KS2", 3, -1}, {"WQF3KCL-69KS", 3, -1},
      {"WQF3KCL-49KS", 3, -1}, {"WQF640CL-49KS2", 3, -1}, {"QJ5KCL-539KM", 4, -1}, {"QJ5KCL-131KT4", 4, -1},
      {"QJ5KCL-149KC", 5, -1}, {"QF6KCL-101KC", 6, -1}, {"QF6KCL-269KT", 7, -1}, {"QF6K5CL-101KC", 8, -1},
      {"QF6K5CL-269KT", 9, -1}, {"QD6KCL-269KT", 10, -1}, {"QD6KCL-269KU", 10, -1}, {"QJ6KCL-246KM", 11, -1},
      {"QE12KCL-123KM", 12, -1}, {"QE12KCLX-123KM", 12, -1}, {"QY12KCL-123KM", 12, -1}, {"QF12KCL-49KF", 13, -1},
      {"QF12KCL-49KC", 14, -1}, {"QF12KCL-59KC", 14, -1}, {"QF12KCL-49KX", 16, -1}, {"QF12KCL-81KX", 16, -1},
      {"QF12KCL-139KT", 15, -1}, {"QB12KCL-139KT", 17, -1}, {"QB12KCL-59KC", 18, -1}, {"QJ12KCL-123KT", 19, -1},
      {"QJ12KCL-81KT4", 19, -1}, {"QJ32KCL-81KT", 22, -1}, {"QJ12KCL-139KM", 20, -1}, {"QJ32KCL-83KM", 20, -1},
      {"QJ6KCL-66KT4", 20, -1}, {"QJ6KCL-89KT", 20, -1}, {"QJ6KCL-66KIR4", 20, -1}, {"QJ6KCL-89KIR", 20, -1},
      {"QJ6KCL-49KIR4", 20, -1}, {"QJ6KCL-49KN4", 20, -1}, {"QJ12KCL-59KC", 21, -1}, {"QJ12KCL-59KC2", 21, -1},
      {"QJ6KCL-79KC", 21, -1}, {"QV32KCL-83KT", 24, -1}, {"QV32KCL-83KT4", 24, -1}, {"QV32KCL-36KC", 23, -1},
      {"QV32KCL-36KC2", 23, -1}, {"QE20KCL-19KC", 25, -1}, {"QE20KCL-39KC", 28, -1}, {"QE20KCL-76KT", 27, -1},
      {"QE20KCL-99KT", 26, -1}, {"xQE20KCL-1KTx", 26, -1}, {"QE32KCL-69KM", 29, -1}, {"QE32KCL-83KM", 30, -1},
      {"XZ47MCL-6M", 33, -1}, {"XZ47M5CL-6M", 34, -1}, {"WXZ47MCL-6M", 36, -1}, {"WXZ47MCL-6C", 35, -1},
      {"WZ73MCL-21M", 37, -1}, {"WZ73MCL-33C", 38, -1}, {"WZ73M5CL-33C", 38, -1}, {"WZ73MCL-33M", 39, -1},
      {"WZ73M5CL-33M", 39, -1}, {"WZ3MCL-453C", 42, -1}, {"WZ7MCL-246C", 42, -1}, {"WZ3MCL-453M", 43, -1},
      {"WZ7MCL-246M", 43, -1}, {"WZ8MSCL-63M", 47, -1}, {"WZ8MSCL-63C", 46, -1}, {"WZ8MCL-211C", 44, -1},
      {"8MCL-211C", 44, -1}, {"WZ8MCL-211M", 45, -1}, {"8MCL", 45, -1}, {"WZ17MCL-96M", 32, -1},
      {"WZ17MCL-259M", 32, -1}, {"WZ17MCL-96C", 31, -1}, {"WZ17MCL-259C", 31, -1}, {"WWZ99MCL-6M", 53, -1},
      {"WWZ87MCL-23C", 49, 0}, {"WWZ87M5CL-23C", 49, 0}, {"WWZ87MCL-23M", 50, 0}, {"WWZ87M5CL-23M", 50, 0},
      {"WWZ960KCL-709C", 49, 1}, {"WWZ960K5CL-709C", 49, 1}, {"WWZ960KCL-709M", 50, 1}, {"WWZ960K5CL-709M", 50, 1},
      {"WWZ23MCL-66C", 49, 2}, {"WWZ23M5CL-66C", 49, 2}, {"WWZ23MCL-66M", 50, 2}, {"WWZ23M5CL-66M", 50, 2},
      {"WWZ39MCL-53C", 49, 3}, {"WWZ39MCL-53M", 50, 3}, {"WZ93MCL-21M", 52, -1}, {"WZ93MCL-21C", 51, -1},
      {"WWZ170MCL-11M", 55, -1}, {"WWZ170MCL-11C", 54, -1}, {"WWZ213MCL-9C", 56, -1}, {"WWZ213M5CL-9C", 56, -1},
      {"WOZ213MCL-9C", 56, -1}, {"WOZ213M5CL-9C", 56, -1}, {"WWZ213MCL-9M", 57, -1}, {"WWZ213M5CL-9M", 57, -1},
      {"WOZ213MCL-9M", 57, -1}, {"WOZ213M5CL-9M", 57, -1}, {"WWZ140MCL-13C", 58, -1}, {"WWZ140M5CL-13C", 58, -1},
      {"WWZ140MCL-13M", 59, -1}, {"WWZ140M5CL-13M", 59, -1}, {"WZ17MCXP-239C", 60, -1}, {"aWZ17MCXP-203Cb", 60, -1},
      {"WZ17MCXP-239M", 61, -1}, {"WZ17MCXP-203M-1", 61, -1}, {"WXZ63MCL-6M", 48, -1},
      // Exact comparison: case and surrounding text matter outside "contains" rows.
      {"qe9kcl-13kc", 0, -1}, {"QE9KCL-13KC ", 0, -1}, {"Unknown", 0, -1}, {"Port Occupied", 0, -1}, {"", 0, -1},
  };
  for (const Case& c : cases) {
    CameraModel m = RecognizeCameraModel(c.model);
    EXPECT_EQ(m.type, c.type) << c.model;
    // Checked on every row, because 0 is a real sensor mode: a type without modes has to report
    // -1, not 0.
    EXPECT_EQ(m.sensorMode, c.mode) << c.model;
  }
}

// A tab's page follows from three inputs. The type picks the list, the model text separates
// cameras of one type, and the sensor mode separates types 49 and 50 further.
TEST(PageTable, TabsFollowTypeModelAndSensorMode) {
  struct Case {
    int type;
    const char* model;
    int mode;
    int index;
    const char* title;
    const char* page;
  };
  // Tab 1 of type 3 leads to three different pages by model: CCam48 for WQF640CL, CCam46 for
  // WQF3KCL and CCam47 for WQF5KCL-69KS2. For type 49, mode 3 and mode 1 give different View
  // pages. The number after "#" is part of the name and tells objects of one class apart, as with
  // CCam04_FFCDlg#0 and #1.
  const Case cases[] = {
      {2, "", -1, 0, "General", "CCam24_GeneralDlg"},
      {3, "WQF640CL-49KS2", -1, 1, "Advanced", "CCam48_AdvancedDlg"},
      {3, "WQF3KCL-49KS", -1, 1, "Advanced", "CCam46_AdvancedDlg"},
      {3, "WQF5KCL-69KS2", -1, 1, "Advanced", "CCam47_AdvancedDlg"},
      {49, "", 3, 0, "View", "CCam11_ViewDlg"},
      {49, "", 1, 0, "View", "CCam21_ViewDlg"},
      {49, "", 1, 4, "DIP", "CCam04_FFCDlg#0"},
      {56, "", -1, 4, "DIP", "CCam04_FFCDlg#1"},
      {34, "", -1, 2, "Gain && Offset", "CCam12_GainOffsetDlg"},
      {23, "QV32KCL-36KC2", -1, 0, "General", "CCam40_GeneralDlg"},
      {23, "QV32KCL-36KC", -1, 0, "General", "CCam41_GeneralDlg"},
      {31, "", -1, 0, "View", "CCam02_GeneralDlg"},
      {60, "", -1, 2, "LUT", "CCamera_LutDlg#14"},
  };
  for (const Case& c : cases) {
    auto tabs = TabsOfType(c.type, c.model, c.mode);
    // Fatal, unlike the checks after it, because they index the list at this position.
    ASSERT_LT(c.index, static_cast<int>(tabs.size())) << c.type;
    EXPECT_EQ(tabs[static_cast<size_t>(c.index)].title, c.title) << c.type;
    EXPECT_EQ(tabs[static_cast<size_t>(c.index)].page, c.page) << c.type;
  }
  EXPECT_EQ(TabsOfType(48, "", -1).size(), 9u);
  // Types 60 and 61 have five tabs and a sixth page reachable by index only.
  auto tabs60 = TabsOfType(60, "", -1);
  ASSERT_EQ(tabs60.size(), 6u);
  // The sixth entry has an empty title but a page name, so code that creates visible tabs has to
  // tell the two kinds of entry apart.
  EXPECT_EQ(tabs60[5].title, "");
  EXPECT_EQ(PageAtSelection(60, 5, "", -1), "CCam04TecDlg");
  // A selection that leads to no page gives an empty string, which callers can test for.
  EXPECT_EQ(PageAtSelection(2, 6, "", -1), "");
  // Types 0 and 62 lie just outside the valid range of 1 to 61 and give an empty list. The loop
  // below proves the other side: each type within the range has at least one entry.
  EXPECT_TRUE(TabsOfType(0, "", -1).empty());
  EXPECT_TRUE(TabsOfType(62, "", -1).empty());
  for (int type = 1; type <= 61; ++type) EXPECT_FALSE(TabsOfType(type, "", 0).empty()) << type;
}

// A language switch works with three results per camera: pages whose texts are translated, pages
// whose own hook runs, and one page that corrects labels for certain models.
TEST(PageTable, LanguageSwitchPagesAndHooks) {
  const auto all = AllPageObjects();
  // A set, because the loop below looks up every name of both lists for all 61 types.
  const std::set<std::string> objects(all.begin(), all.end());
  for (int type = 1; type <= 61; ++type) {
    const LanguagePages pages = LanguagePagesOfType(type, "");
    // Only the translated list must be filled; the hook list may be empty, as type 7 shows below.
    EXPECT_FALSE(pages.translated.empty()) << type;
    // A name in either list that is missing from the page objects fails here, so a renamed page
    // has to be changed in both tables.
    for (const auto& list : {pages.translated, pages.hooks})
      for (const std::string& o : list) EXPECT_TRUE(objects.count(o)) << type << ": " << o << " is no page object";
  }
  // Types 6 to 9 translate their own family's pages only, none of type 10's.
  const LanguagePages seven = LanguagePagesOfType(7, "");
  // The size is asserted first because the next check reads element 7.
  ASSERT_EQ(seven.translated.size(), 14u);
  EXPECT_EQ(seven.translated[7], "CCam16_FfcDlg");
  EXPECT_TRUE(seven.hooks.empty());
  // Types 31 and 32 translate the family-02 pages and run the family-03 View page's hook.
  const LanguagePages thirtyOne = LanguagePagesOfType(31, "");
  EXPECT_EQ(thirtyOne.translated.front(), "CCam02_ViewDlg");
  // Compares order as well as content, so moving a hook within the list fails too.
  EXPECT_EQ(thirtyOne.hooks, (std::vector<std::string>{"CCameraBadPixelDlg#10", "CCam03_ViewDlg"}));
  EXPECT_EQ(LanguagePagesOfType(11, "").hooks, std::vector<std::string>{"CCam45_GeneralDlg"});
  // The line-mode labels of four models come from their page's routine.
  const struct {
    int type;
    const char* model;
    const char* page;
  } fixes[] = {{24, "QV32KCL-83KT", "CCam43_AdvancedDlg"}, {24, "QV32KCL-83KT4", "CCam43_AdvancedDlg"},
               {23, "QV32KCL-36KC2", "CCam40_AdvancedDlg"}, {23, "QV32KCL-36KC", "CCam41_AdvancedDlg"},
               {21, "QJ6KCL-79KC", ""}};
  // The last row is the counter-example: QJ6KCL-79KC needs no correction, so its page name is
  // empty. For type 23 the model decides, CCam40 for QV32KCL-36KC2 and CCam41 for QV32KCL-36KC.
  for (const auto& f : fixes) EXPECT_EQ(LanguagePagesOfType(f.type, f.model).modelFix, f.page) << f.model;
}

// Covers three lookups that depend on the page objects: which pages reload, which show timing
// pictures, and which page receives a block of data read from the camera.
TEST(PageTable, PageObjectsRefreshListsAndReceivers) {
  auto all = AllPageObjects();
  std::set<std::string> classes;
  for (const auto& o : all) classes.insert(PageClass(o));
  // Several objects can share a class, so 222 object names come down to 183 class names. Adding or
  // removing a page object changes the first number, and the second only if its class is new or no
  // longer used.
  EXPECT_EQ(all.size(), 222u);
  EXPECT_EQ(classes.size(), 183u);
  // Type 7 reloads the fourteen pages of its family group, colour pages it does not show included, and
  // no page of type 10.
  auto seven = RefreshPages(7);
  // Asserted because elements 12 and 13 are read next.
  ASSERT_EQ(seven.size(), 14u);
  EXPECT_EQ(seven[12], "CCam15_ColorClbDlg");
  EXPECT_EQ(seven[13], "CCam15_FfcBlackDlg");
  for (const std::string& page : RefreshPages(10))
    EXPECT_EQ(std::find(seven.begin(), seven.end(), page), seven.end()) << page;
  // The order of the pages is part of the expectation. A type without timing pictures, such as
  // type 2 below, gives an empty list.
  EXPECT_EQ(TimingPicturePages(46), (std::vector<std::string>{"CCam17_ModeDlg", "CCam13_ModeDlg", "CCam19_ModeDlg"}));
  EXPECT_TRUE(TimingPicturePages(2).empty());

  struct Route {
    const char* command;
    int type;
    unsigned message;
    const char* page;
  };
  // The command decides the message and the type decides the page. RFFP for type 12 still yields
  // kWmFfcData but no page, while GOTA=1 for the same type finds CCam29_FFCDlg. The argument
  // counts too: GOTA=2 yields neither message nor page.
  const Route routes[] = {
      {"RFFP", 44, kWmFfcData, "CCam20_FFCDlg"},
      {"RFFP", 50, kWmFfcData, "CCam04_FFCBlackDlg#0"},
      {"RFFP", 12, kWmFfcData, ""},
      {"BPLT", 3, kWmBadPixelData, "CCameraSaveBadPixelDlg#0"},
      {"RLUT", 2, kWmLutData, ""},
      {"GOTA=1", 12, kWmFfcData, "CCam29_FFCDlg"},
      {"GOTA=1", 30, kWmFfcData, "CCam10_FFCDlg"},
      {"GOTA=2", 30, 0, ""},
  };
  for (const Route& r : routes) {
    // Starts at 0 for every route, so the row that expects message 0 can't pass or fail on a value
    // left by the row before it.
    unsigned message = 0;
    EXPECT_EQ(DataReceiver(r.command, r.type, "", -1, &message), r.page) << r.command << " " << r.type;
    EXPECT_EQ(message, r.message) << r.command;
  }
}

// The temperature poll feeds only the cooler page of the open type; types
// 33 to 36 feed the cooler object of types 35 and 36 (the second).
TEST(PageTable, TemperaturePageOfTheType) {
  // An empty name means the type has no page for the temperature. Types 52 and 60 are such cases
  // although types 53 and 56 close to them have one, so a range test over the type numbers would
  // need care.
  const std::pair<int, const char*> pages[] = {
      {33, "CCamera_TecDlg#1"}, {34, "CCamera_TecDlg#1"}, {36, "CCamera_TecDlg#1"}, {48, "CCamera_TecDlg#2"},
      {49, "CCamera_TecDlg#3"}, {55, "CCamera_TecDlg#4"}, {53, "CCam23TecDlg"},     {56, "CCam04TecDlg"},
      {59, "CCam04TecDlg"},     {12, ""},                 {52, ""},                 {60, ""},
      {0, ""},
  };
  for (const auto& [type, expected] : pages) {
    const std::string object = TemperaturePage(type);
    // A name with "#" is compared whole, because its number tells which of several cooler objects
    // is fed. A name without one is reduced to its class first.
    EXPECT_EQ(object.rfind('#') == std::string::npos ? PageClass(object) : object, expected) << type;
    if (!object.empty()) {
      const auto all = AllPageObjects();
      // A page that is named must also exist among the page objects, otherwise the temperature
      // would have no receiver.
      EXPECT_NE(std::find(all.begin(), all.end(), object), all.end()) << object;
    }
  }
}

// The status text is the command's caption followed by a result text in the chosen language. State
// 1 stands for success and for a cancelled command, 2 for an error, and -1 for a language that has
// no texts. The conflict flag is set only by the reply code 130.
TEST(CommandResult, SixteenRows) {
  struct Case {
    const char* reply;
    int language;
    bool showSuccess;
    const char* text;
    int state;
    bool conflict;
  };
  // With showSuccess off, a success reads "Gain ......" but keeps state 1, so callers should test
  // the state and not the text. Text after "@" replaces both the caption and the code's own
  // message: "@Sensor hot" with 133 shows "Sensor hot", not "Gain Parse Error". Language 2 appends
  // the raw reply, and then even 130 sets no conflict.
  const Case cases[] = {
      {"\r>Ok\r", 1, true, "Gain Success", 1, false},
      {"\r>Ok\r", 1, false, "Gain ......", 1, false},
      {"\r>Ok\r", 0, true, "Gain成功", 1, false},
      {"@Sensor hot\r>133\r", 1, true, "Sensor hot", 2, false},
      {">128\r", 1, true, "Gain Command Not Exist", 2, false},
      {">130\r", 1, true, "Gain Parameter Conflict", 2, true},
      {">130\r", 0, true, "Gain参数冲突", 2, true},
      {">131\r", 1, true, "Gain Parameter Bounds", 2, false},
      {">132\r", 0, true, "Gain状态不允许", 2, false},
      {">133\r", 1, true, "Gain Parse Error", 2, false},
      {"OK\r", 1, true, "Gain Success", 1, false},
      {"CMD ERR\r", 1, true, "Gain Command is not Valid", 2, false},
      {"CMD OVR ERR\r", 1, true, "Gain Command too long", 2, false},
      {"VAL ERR\r", 1, true, "Gain Parameter Bounds", 2, false},
      {"MEM ERR\r", 0, true, "Gain内存错误", 2, false},
      {"CMD Fail\r", 1, true, "Gain Command Error", 2, false},
      {" Set TimeOut", 1, true, "Gain Set TimeOut", 2, false},
      {" Set TimeOut", 0, true, "Gain超时", 2, false},
      {" Cancel", 1, true, "Gain Cancel", 1, false},
      {"garbage", 1, true, "Gain Error", 2, false},
      {"garbage", 0, true, "Gain错误", 2, false},
      // Markers count where the channel ends a reply on them, not as text
      // inside a value.
      {"name=a>Ok b\r>130\r", 1, true, "Gain Parameter Conflict", 2, true},
      {"x>Ok\r", 1, true, "Gain Success", 1, false},
      {"x>130\r", 1, true, "Gain Parameter Conflict", 2, true},
      {" >Ok", 1, true, "Gain Success", 1, false},
      {"gain=2\r>Ok\r", 1, true, "Gain Success", 1, false},
      {">130\r", 2, true, "Gain>130\r", -1, false},
  };
  for (const Case& c : cases) {
    CommandResult r = ComposeCommandResult("Gain", c.reply, c.language, c.showSuccess);
    EXPECT_EQ(r.text, c.text) << c.reply;
    EXPECT_EQ(r.state, c.state) << c.reply;
    EXPECT_EQ(r.conflict, c.conflict) << c.reply;
  }
}

// The menu number depends on type and language, and for types 49 and 50 on the sensor mode as
// well.
TEST(MenuTable, MenuPerTypeLanguageAndMode) {
  struct Case {
    int type, mode, language;
    unsigned menu;
  };
  // Type 2 shows the language pair: 154 for language 0 and 155 for language 1. Type 49 in English
  // gets menu 159 in mode 0 but 135 in mode 2. Type 0, the result for an unrecognised model, still
  // gets a menu, the same one as type 61.
  const Case cases[] = {
      {2, -1, 0, 154}, {2, -1, 1, 155}, {4, -1, 1, 157}, {55, -1, 0, 156}, {12, -1, 1, 152}, {30, -1, 0, 149},
      {13, -1, 1, 159}, {57, -1, 0, 158}, {49, 0, 1, 159}, {50, 0, 0, 158}, {49, 2, 1, 135}, {50, 1, 0, 153},
      {0, -1, 1, 135}, {1, -1, 0, 153}, {61, -1, 1, 135},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuIdForType(c.type, c.mode, c.language), c.menu) << c.type;

  // Counts how often a command id occurs in a whole menu, submenus included. Comparing the count
  // with 1 catches an entry listed twice as well as a missing one.
  auto count = [](unsigned menu, unsigned id) {
    // Held in a std::function because the lambda calls itself, which a variable declared with auto
    // can't do inside its own initialiser.
    std::function<int(const std::vector<MenuNode>&)> walk = [&](const std::vector<MenuNode>& nodes) {
      int n = 0;
      // The comparison adds 1 for a match and 0 otherwise. An entry without subentries has an
      // empty list, for which the inner call returns 0, and that ends the recursion.
      for (const auto& node : nodes) n += (node.id == id) + walk(node.items);
      return n;
    };
    return walk(MenuLayout(menu));
  };
  // User sets per menu, the XML firmware entries and "Encrypted".
  EXPECT_EQ(count(135, SaveSetCommand(2)), 1);
  // Together with the line above this fixes where the user sets of menu 135 end: set 2 is offered,
  // set 3 is not.
  EXPECT_EQ(count(135, SaveSetCommand(3)), 0);
  EXPECT_EQ(count(155, LoadSetCommand(5)), 1);
  EXPECT_EQ(count(159, LoadSetCommand(7)), 1);
  EXPECT_EQ(count(159, ID_ENCRYPTED), 1);
  EXPECT_EQ(count(157, ID_ENCRYPTED), 0);
  EXPECT_EQ(count(157, SaveSetCommand(8)), 1);
  EXPECT_EQ(count(152, SaveSetCommand(15)), 1);
  EXPECT_EQ(count(153, 32895), 1);
  EXPECT_EQ(count(149, 32895), 0);
  EXPECT_EQ(MenuLayout(153)[0].text, "文件");
  EXPECT_EQ(MenuLayout(135)[0].items[0].text, "Load Settting");
}

// The enabled and the checked state are worked out separately from one context, so an entry can be
// greyed and still carry its tick.
TEST(MenuTable, EntryStates) {
  // The contexts below are copies of this one with a single field changed, so a different result
  // can be put down to that field. The fields must be filled in before the copies are made.
  MenuContext open;
  open.portOpen = true;
  open.cameraType = 13;
  open.currentUserSet = 4;
  MenuContext terminal = open;
  terminal.terminalOpen = true;
  MenuContext typeOne = open;
  typeOne.cameraType = 1;
  MenuContext fpgaDownloaded = open;
  fpgaDownloaded.firmwareReady[0] = true;
  struct Case {
    const MenuContext* context;
    unsigned id;
    bool enabled, checked;
  };
  // With user set 4 current, both its load and its save entry are ticked; with the terminal open
  // the load entry is disabled but stays ticked. Exit and Encrypted remain usable then. Type 1
  // offers sets 0 and 1 but not 2. No context sets a language, and the English entry is the ticked
  // one.
  const Case cases[] = {
      {&open, LoadSetCommand(4), true, true},      {&open, SaveSetCommand(4), true, true},
      {&open, LoadSetCommand(3), true, false},     {&typeOne, LoadSetCommand(2), false, false},
      {&typeOne, LoadSetCommand(1), true, false},  {&typeOne, LoadSetCommand(0), true, false},
      {&terminal, ID_CAMERA_SCAN, false, false},   {&terminal, ID_LOAD_FROM_FILE, false, false},
      {&terminal, ID_READ_CURRENT, false, false},  {&terminal, ID_CHINESE, false, false},
      {&terminal, ID_ENGLISH, false, true},        {&terminal, ID_EXIT, true, false},
      {&terminal, ID_ENCRYPTED, true, false},      {&terminal, LoadSetCommand(4), false, true},
      {&open, ID_ABOUT, true, false},              {&open, ID_CONTROL_TERMINAL, true, false},
      // A firmware upgrade only after a completed download of its kind.
      {&open, 32820, true, false},                 {&open, 32818, false, false},
      {&fpgaDownloaded, 32818, true, false},       {&fpgaDownloaded, 32817, false, false},
      {&typeOne, 32820, false, false},             {&terminal, 32836, false, false},
  };
  for (const Case& c : cases) {
    EntryState s = MenuEntryState(c.id, *c.context);
    EXPECT_EQ(s.enabled, c.enabled) << c.id;
    EXPECT_EQ(s.checked, c.checked) << c.id;
  }
  // A default context disables even About, which the context with an open port enables above.
  MenuContext none;
  EXPECT_FALSE(MenuEntryState(ID_ABOUT, none).enabled);
  EXPECT_FALSE(MenuEntryState(ID_SAVE_TO_FILE, none).enabled);
}

// Follows parameter records through their stages: one line split into command and wait, waits
// chosen by type, a camera listing turned into records, file text read back, and the match against
// the open camera.
TEST(ParameterFile, LinesWaitsAndRecords) {
  struct Line {
    const char* text;
    const char* command;
    int wait;
  };
  // The part after "#" is the wait in milliseconds. A line without "#", or with nothing before it,
  // gives an empty command and a wait of 2000, so its text is not kept as a command. A wait that
  // is no number becomes 0.
  const Line lines[] = {{"tprd=100#5000", "tprd=100", 5000}, {"tprd=100", "", 2000}, {"#5000", "", 2000},
                        {"gain=2#x", "gain=2", 0}};
  for (const Line& l : lines) EXPECT_EQ(ParseParameterLine(l.text), (ZunFileData{l.command, l.wait})) << l.text;

  struct Wait {
    int type;
    const char* command;
    int ms;
  };
  // A rate command keeps its 2000 ms whatever the type adds: "baud=1 dmod" for type 13 gives 2000,
  // not the 3000 of dmod. The match is on lower case, since "BAUD=9600" for type 15 gets 10000
  // like that type's dmod.
  const Wait waits[] = {{28, "pagn=1", 4000}, {28, "baud=9600", 2000}, {13, "dmod=1", 3000}, {14, "dmod=1", 3000},
                        {15, "dmod=1", 10000}, {15, "BAUD=9600", 10000}, {13, "baud=1 dmod", 2000}};
  for (const Wait& w : waits) EXPECT_EQ(CommandWaitTime(w.type, w.command), w.ms) << w.command;

  std::string listing = "Type=A1\rSerial=7\rVersion=1.0\rtprd=100\r>Ok\r";
  // The header lines get wait 0, the others the wait of their command and type, here 10000 for
  // type 5. The closing ">Ok" makes no record.
  EXPECT_EQ(BuildParameterRecords(listing, 5),
            (std::vector<ZunFileData>{{"Type=A1", 0}, {"Serial=7", 0}, {"Version=1.0", 0}, {"tprd=100", 10000}}));
  // Header lines are known by their key, not by their position: this listing has none, and its
  // first line still gets the 2000 of a rate command. The conf line is left out.
  EXPECT_EQ(BuildParameterRecords("\nbaud=9600\r\nconf=2\r\ndmod=1\r", 14),
            (std::vector<ZunFileData>{{"baud=9600", 2000}, {"dmod=1", 3000}}));

  std::vector<ZunFileData> records;
  // The type line becomes the first record with a wait of 2000 though it has no "#". Serial and
  // Version must be present but are not stored. The three lines with INIT, factur and init in them
  // are dropped, which leaves gain=2 as the only command.
  EXPECT_TRUE(ParseParameterText("Type=A1\r\nSerial=7\r\nVersion=1\r\n[INIT]#0\r\nfactur_a#0\r\nxinitx=1#5\r\ngain=2#10\r\n",
                                 &records));
  EXPECT_EQ(records, (std::vector<ZunFileData>{{"Type=A1", 2000}, {"gain=2", 10}}));
  records.clear();
  // SN in place of Serial makes the header invalid. As the type line is stored before the failure
  // shows, a caller has to look at the result and not at whether records arrived.
  EXPECT_FALSE(ParseParameterText("Type=A1\nSN=7\nVersion=1\ngain=2#10\n", &records));
  EXPECT_EQ(records.size(), 1u);  // the type line is already in
  records.clear();
  // Header lines that are missing make the file as invalid as wrong ones.
  for (const char* text : {"Type=A1\n", "Type=A1\r\nSerial=7\r\n", "Type=A1\nSerial=7"}) {
    records.clear();
    EXPECT_FALSE(ParseParameterText(text, &records)) << text;
  }
  records.clear();
  std::string longLine(300, 'a');
  // The overlong line is 302 characters with its "#1". The type line, gain=2 and expo=3 would make
  // three records, but only two are expected: the rest after such a line is lost, and the result
  // is still true.
  EXPECT_TRUE(ParseParameterText("Type=A1\nSerial=7\nVersion=1\ngain=2#10\n" + longLine + "#1\nexpo=3#4\n", &records));
  EXPECT_EQ(records.size(), 2u);
  // A line of 255 characters fits, also before the CR LF the writer ends it with.
  records.clear();
  // 250 characters of command and the five of "#1000" make exactly 255. The expo record expected
  // after it proves that reading carries on past a line of this length.
  const std::string line255 = std::string(250, 'b') + "#1000";
  EXPECT_TRUE(ParseParameterText("Type=A1\r\nSerial=7\r\nVersion=1\r\n" + line255 + "\r\nexpo=3#4\r\n", &records));
  EXPECT_EQ(records, (std::vector<ZunFileData>{{"Type=A1", 2000}, {std::string(250, 'b'), 1000}, {"expo=3", 4}}));

  // The type line holds the camera's Type value; an empty value matches every line.
  EXPECT_TRUE(MatchesOpenCamera("Type=QF6KCL-101KC", "QF6KCL-101KC"));
  EXPECT_FALSE(MatchesOpenCamera("Type=", "QF6KCL-101KC"));
  EXPECT_TRUE(MatchesOpenCamera("Type=QF6KCL-101KC", ""));
  // The file's value may be longer than the camera's but not shorter, as the next line shows.
  // Swapping the two arguments' roles would turn both results around.
  EXPECT_TRUE(MatchesOpenCamera("Type=QF6KCL-101KCX", "QF6KCL-101KC"));
  EXPECT_FALSE(MatchesOpenCamera("Type=QF6KCL-101KC", "QF6KCL-101KCX"));
}

TEST(ParameterFile, FailedWriteIsReported) {
  // The folder does not exist, so the file can't be created, and the caller must learn of it
  // through the result.
  EXPECT_FALSE(ParameterFile("/nonexistent/dir/file.ini").WriteParameterFile({{"Type=A", 0}}));
}

// Loading sends the records in a first pass as written and in a second pass in capitals, which
// makes it visible in the recorded commands which pass sent what. The second pass holds repeats
// only: failed commands and the records between EPID entries.
TEST(ParameterFile, TwoPassLoad) {
  struct Run {
    std::vector<std::string> sent;
    std::vector<int> bauds;
    int prompts = 0;
  };
  // Runs one load with recording hooks. The failing set must name a command in both spellings if
  // it is to fail in both passes; choice is the answer given to each prompt.
  auto load = [](const std::vector<ZunFileData>& records, int type, std::set<std::string> failing, int choice) {
    Run run;
    LoadHooks hooks;
    hooks.send = [&](const std::string& c, int) {
      // Recorded before the result is decided, so refused commands appear in the list too.
      run.sent.push_back(c);
      return failing.count(c) == 0;
    };
    hooks.storeBaud = [&](int b) { run.bauds.push_back(b); };
    hooks.progress = [](int) {};
    // The comma expression counts the prompt first and then returns the chosen answer.
    hooks.prompt = [&] { return ++run.prompts, choice; };
    hooks.cancelled = [] { return false; };
    LoadParameterRecords(records, type, hooks);
    return run;
  };
  // TEMP never goes out; MTDI not for type 16; a failed zmod returns only after TDIV=2.
  Run a = load({{"Type=X", 2000}, {"TEMP#500", 500}, {"mtdi=1", 10}, {"zmod=1", 10}, {"gain=2", 10}}, 16, {"zmod=1", "ZMOD=1"}, 0);
  EXPECT_EQ(a.sent, (std::vector<std::string>{"zmod=1", "gain=2"}));
  // Here tdiv=2 went out, so the failed zmod is repeated as ZMOD=1. It fails again, and only this
  // second failure leads to the single prompt; in the run above, without tdiv, zmod was sent once.
  Run b = load({{"Type=X", 2000}, {"tdiv=2", 10}, {"zmod=1", 10}}, 16, {"zmod=1", "ZMOD=1"}, 0);
  EXPECT_EQ(b.sent, (std::vector<std::string>{"tdiv=2", "zmod=1", "ZMOD=1"}));
  EXPECT_EQ(b.prompts, 1);
  // A rate record stores the rate first; every later success is followed by the listing.
  Run c = load({{"Type=X", 2000}, {"baud=115200", 2000}, {"gain=2", 10}}, 5, {}, 0);
  EXPECT_EQ(c.bauds, (std::vector<int>{115200}));
  EXPECT_EQ(c.sent, (std::vector<std::string>{"baud=115200", "list", "gain=2", "list"}));
  // Skip All: no prompt after the first failure.
  Run d = load({{"Type=X", 2000}, {"a=1", 10}, {"b=1", 10}}, 5, {"a=1", "b=1", "A=1", "B=1"}, 1);
  EXPECT_EQ(d.prompts, 1);
  // EPID: the records from the first to the third are sent twice.
  Run e = load({{"Type=X", 2000}, {"epid=1", 10}, {"x=1", 10}, {"epid=2", 10}, {"epid=3", 10}, {"y=1", 10}}, 5, {}, 0);
  EXPECT_EQ(e.sent, (std::vector<std::string>{"epid=1", "x=1", "epid=2", "epid=3", "y=1", "EPID=1", "X=1", "EPID=2",
                                              "EPID=3"}));
}

// Goes from built-in titles through section lookup and line splitting to the loading of a file.
TEST(Language, TitlesAndSections) {
  CLanguageTable table;
  // Language 0 translates to Chinese and 1 to English. A text already in the target language comes
  // back unchanged, so translating twice does no harm, and any text passes through unchanged in
  // language 2.
  table.m_nLanguage = 0;
  EXPECT_EQ(table.Translate("Bad Pixel"), "坏点");
  table.m_nLanguage = 1;
  EXPECT_EQ(table.Translate("坏点"), "Bad Pixel");
  EXPECT_EQ(table.Translate("Bad Pixel"), "Bad Pixel");
  table.m_nLanguage = 2;
  EXPECT_EQ(table.Translate("坏点"), "坏点");

  // A section starts at the first line that holds the model text anywhere (a
  // header of several names, or a longer name) and ends at the next header.
  const std::string text =
      "\xEF\xBB\xBF[QE9KCL-13KC]\r\nSet=设置\r\n[QF6KCL-101KC QF6KCL-269KT]\r\nGain=增益\r\nOffset=偏置\r\n"
      "[WZ17MCL-96C]\r\nGain=X\r\n  Gain = Y \r\nSet=\r\n";
  struct Case {
    const char* model;
    bool found;
    std::map<std::string, std::string> entries;
  };
  // A shortened name such as QF6KCL-26 still finds its section, and "KCL" takes the first header
  // that holds it. In the last section "  Gain = Y " is trimmed to "Gain = Y" and split at "=",
  // giving the key "Gain " beside the plain "Gain". An empty value, as for Set, is stored and not
  // skipped.
  const Case cases[] = {
      {"QF6KCL-269KT", true, {{"Gain", "增益"}, {"Offset", "偏置"}}},
      {"QF6KCL-101KC", true, {{"Gain", "增益"}, {"Offset", "偏置"}}},
      {"QE9KCL-13KC", true, {{"Set", "设置"}}},
      {"QF6KCL-26", true, {{"Gain", "增益"}, {"Offset", "偏置"}}},
      // The last section: a later entry of a text replaces the earlier one;
      // a line is trimmed, not its key or value.
      {"WZ17MCL-96", true, {{"Gain ", " Y"}, {"Gain", "X"}, {"Set", ""}}},
      {"KCL", true, {{"Set", "设置"}}},
      {"QE9KCL-13KCX", false, {}},
  };
  for (const Case& c : cases) {
    // A fresh map per row, so the exact comparison sees only the entries of this section.
    std::map<std::string, std::string> map;
    EXPECT_EQ(ReadLanguageSection(text, c.model, &map), c.found) << c.model;
    EXPECT_EQ(map, c.entries) << c.model;
  }
  std::string key = "k", value = "v";
  // A line without "=" fails and leaves the key as it was. The split is at the first "=", so a
  // value may contain more of them, as "b=c" below.
  EXPECT_FALSE(SplitLanguageLine("no equals", &key, &value));
  EXPECT_EQ(key, "k");
  EXPECT_TRUE(SplitLanguageLine("a=b=c", &key, &value));
  EXPECT_EQ(value, "b=c");
  // An empty model succeeds even though the folder does not exist, because there is no section to
  // look for. With a model, the missing file is an error, as the last check shows.
  EXPECT_TRUE(table.LoadLanguageFile("/nonexistent/", ""));
  table.m_nLanguage = 1;
  EXPECT_FALSE(table.LoadLanguageFile("/nonexistent/", "QE9KCL-13KC"));
}

// The caption map holds the model's own section only: a text that another
// section translates gives no translation, and the control keeps its text.
TEST(Language, TheModelsOwnSectionAloneTranslates) {
  // Ends with a slash because the file names are appended to it directly.
  const std::string folder = ::testing::TempDir() + "language_strict/";
  std::filesystem::create_directories(folder);
  // Both files get the same content, so the rows below differ by section and language number
  // alone, not by what the files hold.
  for (const char* name : {kChineseFile, kEnglishFile}) {
    std::ofstream out(folder + name, std::ios::binary);
    out << "\xEF\xBB\xBF[AA-1 BB-2]\r\nSet=设置\r\nGain=增益\r\n[CC-3]\r\nOffset=偏置\r\n";
  }
  CLanguageTable table;
  // One table serves all rows. After BB-2 has loaded Set and Gain, loading CC-3 must give no text
  // for Set: a load replaces the map and does not add to it. An unknown model and language 2 both
  // fail to load and find nothing.
  const struct {
    int language;
    const char* model;
    bool found;
    const char* text;
    const char* translated;
  } cases[] = {
      {0, "BB-2", true, "Gain", "增益"}, {0, "BB-2", true, "Offset", ""}, {0, "CC-3", true, "Set", ""},
      {1, "CC-3", true, "Offset", "偏置"}, {0, "DD-4", false, "Set", ""},  {2, "AA-1", false, "Set", ""},
  };
  for (const auto& c : cases) {
    table.m_nLanguage = c.language;
    EXPECT_EQ(table.LoadLanguageFile(folder, c.model), c.found) << c.model;
    EXPECT_EQ(table.Lookup(c.text), c.translated) << c.model << " " << c.text;
  }
  // No camera: success with an empty map, whatever the folder holds.
  table.m_nLanguage = 0;
  EXPECT_TRUE(table.LoadLanguageFile(folder, ""));
  EXPECT_TRUE(table.m_mapText.empty());
}

// The source texts of the Chinese file in the order of their first appearance.
constexpr const char* kSourceTexts = R"(Set
Gain
Odd Pixels
Even Pixels
Red:
Green:
Blue:
Offset
Parameter Setting
Exposure Mode:
Free Run
External Pulse
Data Output:
Camera Data
Test Pattern
Line Delay:
White Balance
Data Mode:
Original
Factory
User1
User2
Factory_R:
User1_R:
User2_R:
PRNU Calibration
PRNU Data Save
Factory Default
Load
Save
Exposure
Sync Mode:
Internal
External
Line Period(us):
PRNU Correction
Init
Exec
Parameter:
Data Mode
Corrected
Scan Direction
Horizontal:
Left to Right
Right to Left
Vertical:
Top to Bottom
Bottom to Top
Tap Balance
Odd_R:
Even_R:
Odd_G:
Even_G:
Odd_B:
Even_B:
Channel Balance
Gain_R:
Gain_G:
Gain_B:
Gain A:
Gain B:
Gain C:
Gain D:
Gain:
Analog Offset
All lines:
Line_R:
Line_G:
Line_B:
Line_W:
Offset_A:
Offset_B:
Offset_C:
Offset_D:
Digital Process
Gain All:
Gain R:
Gain G:
Gain W:
Offset All:
Offset R:
Offset G:
Offset B:
Offset W:
CameraLink
Mode:
CC3 Control:
CC3 High
CC3 Low
Baud Rate:
Gamma Correction Factor
All Channel:
Red Channel:
Green Channel:
Blue Channel:
Sharpening Intensity:
Binning Mode:
Multi Line Gain:
One Line
Two Line
Three Line
Four Line
PGA Gain:
Contrast:
Analog
Analog Gain
Analog Gain:
Pixel Gain:
Pre_ADC Gain:
Analog Offset:
Vertical Control:
ROI Count:
ROI Index:
ROI
Start:
Width:
Camera Link
Tap Number:
Data Format:
Pixel Clock:
Horizontal Binning:
Vertical Binning:
Image Output Control
External PWM
Max Line Rate:
Linerate(Hz):
Line Period:
Exposure Time:
Exposure Time
Maximum Exposure
Line Trigger
Source:
Debounce Period:
Polarity:
Rising
Falling
Positive
Negative
Input Line
Level:
Period:
Strobe Output
Pull-Up:
Internal 3.3V
External 5~24V
WB Correction:
Correction
Disable
Enable
Graph
Gamma:
Select LUT:
Red
Green
Blue
Import from File
Export to File
Read from Camera
Write to Camera
Calc
Output:
Input:
B-Spline
Correction:
Multi-line Gain:
Multi-line Mode:
FFC
Enable LP Filter
Offset:
DIP
Calibration Reference Mode:
Calibration Mode:
Auto Adjust
Adjust to DREF
DREF:
REF_R:
REF_G:
REF_B:
Correction Channel:
All
Mono Pattern
Color Pattern
Digital Gain:
Digital Offset:
BaudRate:
Vertical Factor:
Horizontal Correction:
Interleave
Protocol:
Standard
General
Parallax Correction Factor
Color Correction
Saturation Level:
Denoise:
Parity Column Correction
Color Correction:
User
Area
Area Exposure Time:
Area Frame Period:
Flat Field Correction
Flat Field Calibration:
Dark Correction:
Calibrate
Test Pattern1
Test Pattern2
Digital Gain && Offset
CCD Target Temperature
CCD Temperature
Get CCD Temperature
Target Temperature:
TEC Control
Range:
Off
On
Delay:
Time Division Strobe
Count:
Serial Number:
Sequence:
Reset
TDI Fine Adjust:
TDI Coarse:
Delay1Line
Delay2Line
Delay3Line
Delay4Line
Single Bad Pixel
Column:
Row:
Add
Remove
Bad Pixel Area
Bad Pixel Correction
Clear
DSNU Correction
Start
Parallax Correction
Sum
Line1
Line2
Line Selection:
Mode
Gain And Offset
ADC Gain:
Pulse External Rising
Pwm External High
Pwm External Low
Pulse External Falling
Exposure Time(us):
CamLink Mode
CamLink PixelClock
CamLink Serial Port
Scan Direction:
PRNU Correction:
DSNU Correction:
Vertical Binning Mode:
Manual FFC
Import Image
Noise Filter:
Read File from Camera
Write File to Camera
User Defined ID:
Black Comp:
Black Level
Black Level:
Line Rate:
Enhanced Mode:
High Speed
Low Noise
Double Exposure
Exposure Id:
Exposure1
Exposure2
External Pwm
REF_C:
Line Select:
Spatial Correction
Factor:
Time Delay Integration
2 Lines
1.75 Lines
1.5 Lines
1.25 Lines
1 Lines
0.75 Lines
RB Channel Mode:
Default
Reverse
Aspect Ratio:
Fine Adjust:
Import FFC Data
Export FFC Data
Selector:
Load FFC
Save FFC
Line Mode:
TDI Mode:
Average
Sum/2
Line
Line:
Line3
Line4
2Lines Sum
2Lines Average
4Lines/2
Trigger Source:
Line Trigger Source:
General Input1
General Input2
Working Mode:
Control Type:
BottomToTop
TopToBottom
Delay Mode:
Internal Control
External Control
Horizontal Binning Mode:
Horizontal Scan Direction:
Vertical Scan Direction
High Speed Mode:
Strobescopic Light
Time Delay Integration:
Line Output Mode:
Detached
Combined
TDIV Mode:
Line Period(t1,us):
Exposure Time(t2,us):
Exposure Delay(t3,us):
TDIV Mode Select:
Lamp Select:
FFC Lamp Mode:
Lighting
Flashing
Lamp Mode:
Seperated
1 Odd Gain:
2 Odd Gain:
3 Odd Gain:
4 Odd Gain:
1 Even Gain:
2 Even Gain:
3 Even Gain:
4 Even Gain:
CameraLink Mode
Auto
CameraLink Serial Port
Single
Dual
SUM Mode:
Gain && Offset
Reference
1 Line Calculation
2 Line Calculation
4 Line Calculation
Calculation Mode:
CameraLink Port
External Pulse High
External Pulse Low
External PWM High
External PWM Low
CC1 & CC2 Combined
Second Exposure Time(us):
External Trigger Source
Digital
Manual:
FPN Correction
Frame Mode:
Normal
Burst
Pulse External
PWM External
Trigger Source
Frame Source:
Burst Source:
Software
Burst Setting
Frame Count:
Sensor Format:
Frame Period(t1):
Exposure Time(t2):
Delay(t5):
Width(t6):
Frame Trigger
Delay(t4):
Burst Trigger
Delay(t3):
ROI Param
Flip Image
Flip-X
Flip-Y
Flip-XY
Subsampling Mode
High
Low
HDR
Sensor HDR Mode:
Knee Point1
Knee Point2
Exposure of kp1:
Exposure of kp2:
Voltage of kp1:
Voltage of kp2:
LUT
Gamma
Frame Period:
Frame Trigger And Strobe
Trigger Polarity:
Strobe:
Strobe Polarity:
Binning:
Subsampling:
Type:
HDR Factor:
HDR Count:
Black Level Correction
Auto Exposure:
Once
Continuous
Reference Value:
Exposure Min:
Exposure Max:
Auto Exposure ROI
X Start:
Y Start:
Height:
Binning Mode
Threshold:
IO1 Debounce:
CC1 Debounce:
Sensor Mode:
Sequential Trigger
Fast Trigger
IntegrationSignal
SameAsExposure
External3.3-5V
Internal3.3V
Exposure Delay:
Integration Delay:
Integration Width:
Auto Exposure
Auto Strategy:
Gain Min
Exposure Min
Auto Gain
Auto Gain:
Gain Min:
Gain Max:
Test Pattern3
Flip X:
Flip X
Flip Y
OB Subtraction:
Overlapped Mode:
CamLink Mode:
Analog Gain(dB):
Frame Period(us):
Strobe Type
Select Type:
Wide
Narrow
Debounce:
Output Mode:
Cover
Overlap
Flat Field Correction:
Flat Field List
Flat Field Table:
Flat Field List:
Value:
Target Value:
Fan Control
Fan Speed:
Camera
Write
Custom
Humidity
Get Humidity
VFPN Calibration
Vertical Scan Direction:
Binning
CamLink BaudRate
Analog Gain && Offset
Offset A:
Offset C:
Offset D:
Calibration:
TB_Gain A:
TB_Gain B:
TB_Gain C:
TB_Gain D:
Frame Period(t1,us):
Trigger Input
Offset(t3,us):
Offset(t4,us):
Duration(t5,us):
ID
Status
Invert Image
Invert Image:
Flip Image:
Gain Calibration:
Offset Calibration:
TB_Offset A:
TB_Offset B:
TB_Offset C:
TB_Offset D:
CamLink BaudRate:
Set Digital Gain:
Set Digital Offset:
Column
Row
Non-Overlapped
Overlapped
Burst Mode:
Exposure Time(t1):
Delay(us):
Delay(t1):
Delay(t2):
Width(t4):
Tap Balance Offset
Tap Balance Gain
Delay(t3,us):
Pixel Format:
Uniform)";

// The two language files the program carries: UTF-8 with a byte-order mark,
// CRLF lines, the same sections in the same order, each entry of one file the
// reverse of the entry at the same place in the other, the section of every
// camera model with its entries, and the 528 source texts in the order of
// their first appearance.
TEST(Language, ShippedFiles) {
  // Needs VORN_SOURCE_DIR in the environment. Binary mode keeps the line ends as stored, since
  // they are checked below. A file that can't be opened reads as empty text, which then fails the
  // check for the byte-order mark.
  auto read = [](const char* name) {
    std::ifstream in(std::string(std::getenv("VORN_SOURCE_DIR")) + "/sensorpanel/core/lang/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string chinese = read(kChineseFile), english = read(kEnglishFile);
  auto lines = [](const std::string& text) {
    EXPECT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
    std::vector<std::string> out;
    // Starts at 3 to step over the byte-order mark, which would otherwise become part of the first
    // header.
    for (size_t at = 3; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      // Leaving the loop here is necessary: with no line end found, end + 2 would wrap around to 1
      // and the loop would start over without end.
      if (end == std::string::npos) break;
      out.push_back(text.substr(at, end - at));
      EXPECT_FALSE(out.back().empty()) << "no blank lines";
      EXPECT_EQ(out.back().find('\n'), std::string::npos);
      at = end + 2;
    }
    return out;
  };
  const std::vector<std::string> c = lines(chinese), e = lines(english);
  // Fatal, since the loop pairs the lines of both files by index.
  ASSERT_EQ(c.size(), e.size());
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i][0] == '[') {
      EXPECT_EQ(c[i], e[i]);
      continue;
    }
    std::string ck, cv, ek, ev;
    ASSERT_TRUE(SplitLanguageLine(c[i], &ck, &cv)) << c[i];
    ASSERT_TRUE(SplitLanguageLine(e[i], &ek, &ev)) << e[i];
    // The English file gives these captions without their colon.
    static const std::set<std::string> colonless = {"Count", "Serial Number", "Sequence", "Flat Field Calibration"};
    const bool stripped = colonless.count(ev) != 0;
    // The Chinese file holds source text, then Chinese; the English file holds the same pair
    // reversed. For a colonless caption the colon is put back before comparing: "Count" in the
    // English file must stand opposite "Count:" in the Chinese one.
    EXPECT_EQ(ck, stripped ? ev + ":" : ev) << "line " << i + 1;
    // The other direction: "Count:" with its colon in the English file fails, while "Gain:" may
    // keep it.
    EXPECT_FALSE(!ev.empty() && ev.back() == ':' && colonless.count(ev.substr(0, ev.size() - 1)))
        << "line " << i + 1 << ": " << ev;
    EXPECT_EQ(cv, ek) << "line " << i + 1;
  }

  // Each section by the camera types of its models, and its entries.
  struct Section {
    // Both ends of a range belong to it. One section can serve types that are not adjacent, hence
    // a list of ranges.
    std::vector<std::pair<int, int>> types;  // ranges
    size_t entries;
  };
  // The rows stand in the order of the files' sections, so a section inserted in the files needs
  // its row at the same place. Types 40 and 41 occur in no row, and no model text of the
  // recognition test leads to them.
  const Section sections[] = {
      {{{1, 1}}, 30},           {{{2, 2}}, 72},   {{{3, 10}}, 179}, {{{12, 12}}, 72}, {{{11, 11}, {13, 15}, {17, 24}}, 156},
      {{{16, 16}}, 86},         {{{25, 25}}, 34}, {{{27, 28}}, 57}, {{{26, 26}}, 46}, {{{29, 30}}, 72},
      {{{42, 47}}, 150},        {{{31, 32}, {49, 59}}, 121},        {{{33, 33}}, 82}, {{{34, 36}}, 100},
      {{{37, 37}}, 60},         {{{38, 39}}, 79}, {{{48, 48}}, 117}, {{{60, 61}}, 66}};
  auto holds = [](const Section& section, int type) {
    return std::any_of(section.types.begin(), section.types.end(),
                       [&](const std::pair<int, int>& r) { return type >= r.first && type <= r.second; });
  };
  size_t index = 0;
  for (const std::string& line : c) {
    if (line[0] != '[') continue;
    // Stops before a surplus section would read past the array. Too few sections show up in the
    // count after the loop.
    ASSERT_LT(index, std::size(sections));
    // Cuts off the brackets; the model names inside are separated by spaces.
    std::istringstream models(line.substr(1, line.size() - 2));
    for (std::string model; models >> model;) {
      // A misspelt model is recognised as type 0, which lies in none of the ranges and so fails.
      const int type = RecognizeCameraModel(model).type;
      EXPECT_TRUE(holds(sections[index], type)) << model << " of type " << type;
      for (const std::string* file : {&chinese, &english}) {
        std::map<std::string, std::string> map;
        EXPECT_TRUE(ReadLanguageSection(*file, model, &map)) << model;
        // The map holds each key once, so a repeated text lowers the count. Several sections have
        // 72 entries, so an equal count alone does not prove that the right section was found; the
        // type check above covers the header.
        EXPECT_EQ(map.size(), sections[index].entries) << model;
      }
    }
    ++index;
  }
  EXPECT_EQ(index, std::size(sections));

  // The texts in the order of their first appearance; four come earlier, as
  // the pages of earlier sections show them too (type 3's TEC page, the
  // flat-field pages of types 42 to 47).
  std::vector<std::string> expected;
  std::istringstream listed(kSourceTexts);
  // Read by line, not by word, because the texts contain spaces.
  for (std::string text; std::getline(listed, text);) expected.push_back(text);
  ASSERT_EQ(expected.size(), 528u);
  std::vector<std::string> firstSeen;
  std::set<std::string> sources;
  for (const std::string& line : c) {
    std::string key, value;
    // The order of the conditions matters. A header is left out before it is split, and the
    // insertion comes last, so sources collects each key once and only a key's first appearance
    // goes on to firstSeen.
    if (line[0] == '[' || !SplitLanguageLine(line, &key, &value) || !sources.insert(key).second) continue;
    firstSeen.push_back(key);
  }
  const std::set<std::string> earlier = {"Humidity", "Get Humidity", "VFPN Calibration", "Invert Image"};
  // Takes its list by value, so removing texts leaves the caller's list whole.
  auto without = [&](std::vector<std::string> texts) {
    texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const std::string& t) { return earlier.count(t) != 0; }),
                texts.end());
    return texts;
  };
  // Compared in two steps: as sets, so that no text is missing or extra, the four early ones
  // included, and then in order with those four taken out of both lists.
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()), sources);
  EXPECT_EQ(without(firstSeen), without(expected));
}

// Three questions about one reply that can have different answers: whether it is a success,
// whether it holds the key Type, and which marker came last.
TEST(Protocol, MarkersAndKeysAreWholeTokens) {
  struct Case {
    const char* reply;
    bool accepted, listing;
    const char* last;
  };
  // A plain "OK" counts as success although it is no marker. "x>Ok" is accepted too, while
  // LastMarker finds nothing there because the marker does not begin its line. UserType does not
  // count as Type, and of two markers the later one is given.
  const Case cases[] = {
      {"\nType=A\r\nSerial=1\r>Ok\r", true, true, ">Ok"},
      {"gain=2\r>ok\r", true, false, ">ok"},
      {"OK\r", true, false, ""},
      // A refusal that names the type is no listing and no success.
      {"mode=2 not allowed for this Type\r>132\r", false, false, ">132"},
      {"UserType=X\r>Ok\r", true, false, ">Ok"},
      // The marker with its line end anywhere, as the channel ends a reply on it.
      {"x>Ok\r", true, false, ""},
      {"name=a>Ok b\r>130\r", false, false, ">130"},
      {">192\r>193\r", false, false, ">193"},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptedReply(c.reply), c.accepted) << c.reply;
    EXPECT_EQ(HasKey(c.reply, "Type"), c.listing) << c.reply;
    EXPECT_EQ(LastMarker(c.reply), c.last) << c.reply;
  }
  // A reply is complete at a marker with its carriage return, wherever it
  // stands, or at the echo of the text written.
  const struct {
    const char* received;
    const char* written;
    bool complete;
  } completions[] = {
      {"x=1\r>Ok\r", "", true},  {"x=1\r>Ok", "", false},      {"x=1\r>O", "", false},
      {">231\r", "", true},       {">232\r", "", false},        {"name=>Ok\r", "", true},
      {"noise>131\r", "", true},  {"gain=2\r", "gain=2\r", true}, {"gain=2", "gain=2\r", false},
  };
  // The carriage return decides: ">Ok" without it may still be cut off in transit. The echo counts
  // only once it has arrived whole, so "gain=2" does not yet complete "gain=2\r". Not every number
  // ends a reply: 231 does, 232 does not.
  for (const auto& c : completions) EXPECT_EQ(HoldsCompleteMarker(c.received, c.written), c.complete) << c.received;
  // An end marker anywhere ends a reply, before or after a progress marker.
  const std::pair<const char*, MarkerKind> kinds[] = {
      {">194\r", MarkerKind::kProgress}, {">Ok\r>194\r", MarkerKind::kEnd}, {">194\r>133\r", MarkerKind::kEnd},
      {">>Ok\r", MarkerKind::kEnd},       {">1940\r", MarkerKind::kNone},    {">191\r>19", MarkerKind::kNone},
  };
  // The whole number must match: 1940 is not taken for 194. An end marker outweighs a progress
  // marker in either order, so a reader that sees both stops waiting.
  for (const auto& [received, kind] : kinds) EXPECT_EQ(FindMarker(received), kind) << received;
  std::string value;
  // Type is found as a key of its own, past UserType, and the space inside the value is removed.
  // The last check shows that case matters: ">t1" is passed over and the 5 directly after ">T" is
  // the value.
  EXPECT_TRUE(KeyValue("\nUserType=U1\r\nType=T 2\r", "Type", &value));
  EXPECT_EQ(value, "T2");
  EXPECT_TRUE(KeyValue(">Temp=38\r>T5\r", ">T", &value));  // the first ">T" is ">Temp"'s: after its "="
  EXPECT_EQ(value, "38");
  EXPECT_TRUE(KeyValue(">t1\r>T5\r", ">T", &value));
  EXPECT_EQ(value, "5");
}

// The scan reads a probe reply by the key's first occurrence as plain text.
TEST(ScanReplies, AKeyIsFoundAtItsFirstOccurrence) {
  const struct {
    const char* reply;
    const char* key;
    const char* value;
  } cases[] = {
      {"\nType=QE12KCL-123KM\r\nSerial=A1\r>Ok\r", "Type", "QE12KCL-123KM"},
      // "Type" inside "UserType" is the first "Type", whichever key it belongs to.
      {"\nUserType=Mine 1\r\nType=WZ17MCXP-239C\r", "Type", "Mine1"},
      {"\nUserType=Mine\r\nType=WZ17MCXP-239C\r", "UserType", "Mine"},
      {"SN: 0042 \r", "SN", "0042"},
      {"Type=a:b\r", "Type", "a:b"},  // "=" before ":"
      {"Type=\r", "Type", ""},
      {"Type=QE9KCL-13KC", "Type", "Unknown"},  // no carriage return after it
      {"Type QE9KCL\r", "Type", "Unknown"},     // neither "=" nor ":"
      {"\nSerial=1\r", "Type", "Unknown"},
  };
  // Unlike KeyValue above, this finds Type inside UserType and returns that value. Both drop
  // spaces. A reply without a usable entry gives "Unknown", which model recognition maps to type
  // 0, whereas "Type=" with its line end gives an empty value.
  for (const auto& c : cases) EXPECT_EQ(FirstKeyValue(c.reply, c.key), c.value) << c.reply;
}

// One second is added to the milliseconds given, so the display never reaches 00:00: 59000 is 59 +
// 1 seconds, shown as 01:00. Minutes do not roll over into hours, as 3600000 gives 60:01.
TEST(FirmwareWindow, RemainingTime) {
  EXPECT_EQ(RemainingTimeText(0), "00:01");
  EXPECT_EQ(RemainingTimeText(59000), "01:00");
  EXPECT_EQ(RemainingTimeText(3599000), "60:00");
  EXPECT_EQ(RemainingTimeText(3600000), "60:01");
}

TEST(Protocol, TemperatureReplies) {
  struct Case {
    const char* reply;
    bool ok;
    const char* first;
    const char* second;
  };
  // A comma separates two readings, and each value follows "=" or ":". A single reading fills both
  // outputs. The last row fails because its first part has no separator before the number.
  const Case cases[] = {
      {"a=21.5,b=30.25\r>Ok\r", true, "21.5", "30.25"},
      {"t=21.5\r>Ok\r", true, "21.5", "21.5"},
      {"temp: 38.0\r", true, "38.0", "38.0"},
      {",x=1", true, "1", "1"},  // a comma first splits nothing
      {"21.5,b=2", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string first, second;
    EXPECT_EQ(TemperatureValues(c.reply, &first, &second), c.ok) << c.reply;
    // The outputs are compared only after a success; what they hold after a failure is left open.
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.reply;
      EXPECT_EQ(second, c.second) << c.reply;
    }
  }
}
