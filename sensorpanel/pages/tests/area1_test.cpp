// The cooler, flat-field, View, LUT and bad-pixel pages of the first
// area-scan group on simulated cameras: the listing is read, the user acts,
// the camera answers; the commands the camera got, the values shown and the
// controls put back are compared with each case. Every page is also
// screenshotted after its listing.
#include <mfc/filedialog.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "ToolControls.h"
#include "bad_pixel_pages.h"
#include "ffc_pages.h"
#include "lut_pages.h"
#include "page_fixture.h"

namespace sensorpanel::test {
namespace {

class AreaScanIPages : public PageTest {};
TEST_P(AreaScanIPages, Cases) { RunPageCases(GetParam()); }

// A page of a class on a simulated camera after its listing, for the cases
// the tables do not cover (layout, pictures).
struct Shown {
  static void Prepare() {
    static const bool done = [] {
      mfc::EnsureApplication();
      UseKitResources(kSensorpanelKit);
      LoadDialogTemplates(
          "400 DIALOGEX 0, 0, 420, 260\nSTYLE DS_SETFONT | WS_POPUP\nFONT 8, \"MS Shell "
          "Dlg\"\nBEGIN\nEND\n");
      RegisterCameraPages();
      return true;
    }();
    (void)done;
  }
  Shown(const std::string& typeFile, const std::string& pageClass, int type, int mode = 0, bool listed = true)
      : host((Prepare(), TypeFile(typeFile))) {
    host.cameraType = type;
    host.sensorMode = mode;
    EXPECT_TRUE(host.Create(400, nullptr));
    EXPECT_TRUE(
        tab.Create(nullptr, "tab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), &host, 1000));
    made = CreatePage(pageClass);
    page = dynamic_cast<CTablePage*>(made.get());
    EXPECT_NE(page, nullptr);
    if (!page) return;
    EXPECT_TRUE(page->Create(page->m_nIDTemplate, &tab));
    host.ShowWindow(SW_SHOW);
    page->ShowWindow(SW_SHOW);
    host.page = page;
    if (listed) host.ReadListing();
  }
  ~Shown() {
    // An edit that loses the focus while its page is destroyed would clamp
    // into a window that is going: the focus leaves it first.
    if (page) page->SetFocus();
    host.page = nullptr;
    if (page) page->DestroyWindow();
    host.DestroyWindow();
  }
  bool Visible(UINT id) const { return page->GetDlgItem(static_cast<int>(id))->IsWindowVisible(); }
  int Top(UINT id) const {
    CRect r;
    page->GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
    page->ScreenToClient(&r);
    return r.top;
  }
  CTestHost host;
  CWnd tab;
  std::unique_ptr<CCameraPage> made;
  CTablePage* page = nullptr;
};

TEST(AreaScanILayout, TheTecGroupTakesTheHumidityGroupsPlaceWhenItIsHidden) {
  Shown humid("family01", "CCamera_TecDlg", 54), dry("family21", "CCamera_TecDlg", 49);
  for (UINT id : {2479u, 1078u, 1042u}) {
    EXPECT_TRUE(humid.Visible(id)) << id;
    EXPECT_FALSE(dry.Visible(id)) << id;
  }
  EXPECT_EQ(dry.Top(2480), humid.Top(2479));
  EXPECT_EQ(dry.Top(1003) - dry.Top(2480), humid.Top(1003) - humid.Top(2480));
  // Read again on a humid type: back to the template place.
  dry.host.cameraType = 54;
  dry.host.ReadListing();
  EXPECT_EQ(dry.Top(2480), humid.Top(2480));
}

// Flat-field points between the camera, the page and a CSV file.
struct FfcTransfer {
  std::string name;
  const char* pageClass;
  const char* typeFile;
  int type;
  std::vector<Step> before;  // camera switches before the write
  std::vector<int> choices;  // answers to the failure prompts
  std::vector<std::string> log;
  size_t prompts;
  std::vector<std::string> information;
};

// The waits of the shared look-up-table, bad-pixel and cooler pages.
TEST(SharedPageWaits, EachControlWaitsAsLongAsItsCommandTakes) {
  PreparePages();
  RunWaitCases({
      {"CCamera_LutDlg", "family01", 54, "Disable", {Click(1004)}, {{"SLUT=0", 2000}}},
      {"CCamera_LutDlg", "family01", 54, "Read from Camera", {Click(1006)}, {{"rlut", 180000}}},
      {"CCamera_SelectLutDlg", "family23", 53, "Mode:, Select LUT:", {Select(1984, 0), Select(1985, 0)},
       {{"enlt=0", 5000}, {"slut=0", 5000}}},
      {"CCamera_SelectGammaLutDlg", "family22", 51, "Gamma Set", {Type(1009, "2.5"), Click(1068)},
       {{"gama=2.50", 2000}}},
      {"CCameraSaveBadPixelDlg", "family01", 54, "Correction", {Check(1054, false)}, {{"bpcr=0", 5000}}},
      {"CCameraSaveBadPixelDlg", "family01", 54, "Read from Camera", {Click(1004)}, {{"bplt", 300000}}},
      {"CCameraSaveBadPixelDlg", "family01", 54, "Add", {Type(1005, "5"), Type(1006, "6"), Click(1002)},
       {{"adbp=5,6", 5000}}},
      {"CCameraSaveBadPixelDlg", "family01", 54, "Save, Clear", {Click(1138), Click(1011)},
       {{"BPSV", 5000}, {"BPCL", 5000}}},
      {"CCamera_TecDlg", "family01", 55, "Set", {Type(1005, "-3"), Click(1430)}, {{"TSET=-3", 2000}}},
      {"CCamera_TecDlg", "family01", 54, "TEC On", {Click(1004)}, {{"envt=1", 2000}}},
  });
}

TEST(AreaScanITiming, PicturesFollowTheOptionsAndLimitsFollowTheCamera) {
  Shown shown("family03", "CCam03_GeneralDlg", 60);
  auto* page = dynamic_cast<CCam03_GeneralDlg*>(shown.page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TimingPicture(), 313u);  // external pulse, strobe low, trigger falling
  Perform(shown.host, *page, Select(2172, 0));
  EXPECT_EQ(page->TimingPicture(), 309u);  // free run, strobe low
  Perform(shown.host, *page, Busy);
  Perform(shown.host, *page, Select(2172, 2));
  EXPECT_EQ(page->TimingPicture(), 309u);  // refused: the previous options' picture
  Perform(shown.host, *page, Free);
  Perform(shown.host, *page, Select(2174, 0));
  EXPECT_EQ(page->TimingPicture(), 308u);
  // The extra reply time follows the frame period: 30000 us listed gives
  // 40 ms; 3000000 accepted gives 4000 ms, which the next combo change adds.
  EXPECT_EQ(shown.host.extraTimeoutMs, 40);
  for (const Step& s : {Type(2164, "3000000"), Click(2166), Select(2154, 1)}) Perform(shown.host, *page, s);
  EXPECT_EQ(shown.host.extraTimeoutMs, 4000);
  ASSERT_GE(shown.host.waits.size(), 2u);
  EXPECT_EQ(shown.host.waits[shown.host.waits.size() - 2], 2040);
  EXPECT_EQ(shown.host.waits.back(), 9000);
  // After an image-format change the minimums come from the camera, asked
  // as commands of one second each, off the status line.
  shown.host.ForgetLog();
  shown.host.sent.clear();
  page->SendMessage(WM_REFRESH_TIMING_LIMITS, 0, 0);
  EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"MPRD", "MEXP"}));
  EXPECT_EQ(shown.host.sent, (std::vector<Sent>{{"MPRD", 1000}, {"MEXP", 1000}}));
  EXPECT_EQ(shown.host.quietCommands, (std::vector<std::string>{"MPRD", "MEXP"}));
  EXPECT_TRUE(shown.host.statusShown);
  EXPECT_EQ(Text(page, 2164), "3000000");
  Perform(shown.host, *page, Type(2164, "100"));
  Perform(shown.host, *page, Leave(2164));
  EXPECT_EQ(Text(page, 2164), "1500");
  EXPECT_EQ(page->SpinRange("texp").lower, 15);
}

// Before the first listing the digital gain of these pages shows 0.01, the
// lowest gain; Enter sends that value.
TEST(AreaScanIFfc, TheGainStartsAtItsLowestValue) {
  PreparePages();
  const struct {
    const char* pageClass;
    const char* family;
    int type;
    unsigned gain;
  } cases[] = {{"CCam02_FFCDlg", "family02", 31, 2112},
               {"CCam03_FFCDlg", "family03", 60, 2112},
               {"CCam03_FFCBlackDlg", "family03", 61, 2129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageClass);
    OpenPage open(c.pageClass, c.family, c.type, 0, "", false);
    ASSERT_NE(open.page, nullptr);
    EXPECT_EQ(Text(open.page, c.gain), "0.01");
    Perform(open.host, *open.page, Enter(c.gain));
    const std::vector<std::string> log = open.host.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "DIGN=0.010");
  }
}

// A listed flat-field table that names no item ("sfft=0") leaves the table
// list without a selection; 1 to 8 select "1" to "8".
TEST(AreaScanIFfc, AListedTableThatNamesNoItemSelectsNone) {
  PreparePages();
  const struct {
    const char* value;
    int selected;
  } cases[] = {{"0", -1}, {"8", 7}, {"1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    OpenPage open("CCam02_FFCDlg", "family02", 31);
    ASSERT_NE(open.page, nullptr);
    ASSERT_TRUE(open.host.SendCommand((std::string("sfft=") + c.value).c_str(), 2000, 1));  // the terminal's way
    open.host.ReadListing();
    EXPECT_EQ(static_cast<CComboBox*>(open.page->GetDlgItem(2744))->GetCurSel(), c.selected);
  }
}

// A tap number or data format that the camera lists and no item of the
// Cam01 lists names leaves the items chosen before.
TEST(AreaScanIView, Cam01KeepsItsChoiceForAnUnlistedFormat) {
  PreparePages();
  OpenPage open("CCam01_ViewDlg", "family01", 55);
  ASSERT_NE(open.page, nullptr);
  auto selected = [&](int id) { return static_cast<CComboBox*>(open.page->GetDlgItem(id))->GetCurSel(); };
  EXPECT_EQ(selected(1030), 2);  // 8 taps
  EXPECT_EQ(selected(1031), 1);  // 10 bits
  // The terminal's way.
  for (const char* command : {"clnk=5", "bits=9"}) ASSERT_TRUE(open.host.SendCommand(command, 2000, 1));
  open.host.ReadListing();
  EXPECT_EQ(selected(1030), 2);
  EXPECT_EQ(selected(1031), 1);
}

// With the ROI off the ROI edits go with their spins.
TEST(AreaScanIView, RoiEditsHideWhenTheRoiIsOff) {
  PreparePages();
  OpenPage open("CCam02_ViewDlg", "family02", 31);
  ASSERT_NE(open.page, nullptr);
  Perform(open.host, *open.page, Check(1010, false));
  ASSERT_FALSE(open.page->IsDlgButtonChecked(1010));
  for (unsigned id : {1011u, 1012u, 1013u, 1014u, 1015u, 1016u, 1017u, 1018u})
    EXPECT_FALSE(open.page->GetDlgItem(static_cast<int>(id))->IsWindowVisible()) << id;
}

// Family 03's View page gives its baud rate change and the check listing
// after it the extra reply time too.
TEST(AreaScanIView, TheBaudRateWaitsTheExtraTime) {
  Shown shown("family03", "CCam03_ViewDlg", 60);
  ASSERT_NE(shown.page, nullptr);
  shown.host.extraTimeoutMs = 300;
  auto* page = dynamic_cast<CTablePage*>(shown.page);
  ASSERT_NE(page, nullptr);
  shown.host.waits.clear();
  Perform(shown.host, *page, Select(1032, 2));
  ASSERT_FALSE(shown.host.waits.empty());
  EXPECT_EQ(shown.host.waits.front(), 1300);
  for (size_t i = 1; i < shown.host.waits.size(); ++i) EXPECT_EQ(shown.host.waits[i], 5300);  // the check listing
}

// Cam22's View page keeps the ranges of its own start until the camera's
// listing brings the camera's; its sensor picture, stretched over the
// control, is none until then and the full sensor after (ROI off).
TEST(AreaScanIView, Cam22TakesTheCamerasRangesAtItsListing) {
  Shown shown("family22", "CCam22_ViewDlg", 51, 0, false);
  ASSERT_NE(shown.page, nullptr);
  auto* picture = dynamic_cast<MolbImageDisplay*>(shown.page->GetDlgItem(1020));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->m_nPictureId, -1);
  struct Case {
    const char* key;
    Range before, after;
  };
  const Case cases[] = {{"rirs", {0, 6998}, {0, 6980}},
                        {"rirc", {2, 7000}, {20, 7000}},
                        {"rics", {0, 9328}, {0, 9280}},
                        {"ricc", {16, 9344}, {64, 9344}}};
  for (const Case& c : cases) {
    EXPECT_EQ(shown.page->SpinRange(c.key).lower, c.before.lower) << c.key;
    EXPECT_EQ(shown.page->SpinRange(c.key).upper, c.before.upper) << c.key;
  }
  shown.host.ReadListing();
  for (const Case& c : cases) {
    EXPECT_EQ(shown.page->SpinRange(c.key).lower, c.after.lower) << c.key;
    EXPECT_EQ(shown.page->SpinRange(c.key).upper, c.after.upper) << c.key;
  }
  EXPECT_EQ(picture->m_nPictureId, shown.page->IsDlgButtonChecked(1010) ? 194 : 193);
}

// A refused sensor mode is told in the status line and in the page's own
// plain box (the text and OK), in the language chosen.
TEST(AreaScanIView, ARefusedSensorModeIsToldInThePlainBox) {
  for (int language : {1, 0}) {
    Shown shown("family21", "CCam21_ViewDlg", 49, 1);
    ASSERT_NE(shown.page, nullptr);
    shown.host.language = language;
    Perform(shown.host, *shown.page, Busy);
    Perform(shown.host, *shown.page, Select(1033, 0));
    const std::string text = language == 1 ? "The camera type has changed. Please open the camera again!"
                                           : "相机类型已发生改变，请重新打开相机！";
    EXPECT_EQ(shown.host.status, text);
    EXPECT_EQ(shown.host.plainMessages, std::vector<std::string>{text});
    EXPECT_TRUE(shown.host.information.empty());
  }
}

TEST(AreaScanILut, TablesAreBuiltReadAndWritten) {
  {
    SCOPED_TRACE("editor, type 54: gamma table written with the LUT off, then on");
    Shown shown("family01", "CCamera_LutDlg", 54);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    ASSERT_NE(page, nullptr);
    Perform(shown.host, *page, Type(1009, "1"));
    Perform(shown.host, *page, Click(1068));
    ASSERT_EQ(page->m_curve.m_table.size(), 1024u);
    EXPECT_EQ(page->m_curve.m_table[1023], QPoint(1023, 1023));
    EXPECT_FALSE(page->IsDlgButtonChecked(1230));
    // Gamma 0: all 1024 entries are output N itself.
    Perform(shown.host, *page, Type(1009, "0"));
    Perform(shown.host, *page, Click(1068));
    ASSERT_EQ(page->m_curve.m_table.size(), 1024u);
    EXPECT_EQ(page->m_curve.m_table[0], QPoint(0, 1024));
    EXPECT_EQ(page->m_curve.m_table[1023], QPoint(1023, 1024));
    // A negative gamma: 0 to a negative power is infinite and stays at the top.
    Perform(shown.host, *page, Type(1009, "-1"));
    Perform(shown.host, *page, Click(1068));
    ASSERT_EQ(page->m_curve.m_table.size(), 1024u);
    EXPECT_EQ(page->m_curve.m_table[0], QPoint(0, 1024));
    EXPECT_EQ(page->m_curve.m_table[512], QPoint(512, 1024));
    // No number: the table shown stays, the user is told.
    for (const char* text : {"abc", "nan", "1e999"}) {
      shown.host.information.clear();
      Perform(shown.host, *page, Type(1009, text));
      Perform(shown.host, *page, Click(1068));
      EXPECT_EQ(shown.host.information, std::vector<std::string>{"Please enter a number."}) << text;
      EXPECT_EQ(page->m_curve.m_table[0], QPoint(0, 1024)) << text;
    }
    shown.host.information.clear();
    Perform(shown.host, *page, Type(1009, "1"));
    Perform(shown.host, *page, Click(1068));
    shown.host.ForgetLog();
    shown.host.sentInTransfer.clear();
    Perform(shown.host, *page, Click(1007));
    const std::vector<std::string> log = shown.host.Log();
    ASSERT_EQ(log.size(), 1026u);
    EXPECT_EQ(log.front(), "SLUT=0");
    EXPECT_EQ(log[1], "wlut=0,0");
    EXPECT_EQ(log[1024], "wlut=1023,1023");
    EXPECT_EQ(log.back(), "SLUT=1");
    // One progress window from the switch before the table to the one after
    // it; the bar at the last entry's index of 1024.
    EXPECT_EQ(shown.host.sentInTransfer, log);
    EXPECT_EQ(shown.host.transferRuns, 1);
    EXPECT_EQ(shown.host.transferTotal, 1024);
    EXPECT_EQ(shown.host.transferDone, 1023);
    EXPECT_FALSE(shown.host.inTransfer);
    // Stopped after a refused entry: the LUT stays off, and nothing more is said.
    shown.host.ForgetLog();
    Perform(shown.host, *page, Refuse("wlut"));
    shown.host.failureAnswers = {2};
    Perform(shown.host, *page, Click(1007));
    EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"SLUT=0", "wlut=0,0"}));
    EXPECT_EQ(shown.host.prompts, (std::vector<std::string>{"Write LUT Data (0,0) Error!"}));
    EXPECT_TRUE(shown.host.information.empty());
    // The camera's table (what it was written) replaces the curve.
    Perform(shown.host, *page, Free);
    page->m_curve.m_table.clear();
    Perform(shown.host, *page, Click(1006));
    ASSERT_EQ(page->m_curve.m_table.size(), 1024u);
    EXPECT_EQ(page->m_curve.m_table[1023], QPoint(1023, 1023));
  }
  {
    SCOPED_TRACE("type 3: 16384 entries");
    Shown shown("family01", "CCamera_LutDlg", 3);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    Perform(shown.host, *page, Type(1009, "1"));
    Perform(shown.host, *page, Click(1068));
    EXPECT_EQ(page->m_curve.m_table.size(), 16384u);
    // An output beyond the table is brought back with the range message.
    Perform(shown.host, *page, Type(1986, "20000"));
    Perform(shown.host, *page, Leave(1986));
    EXPECT_EQ(Text(page, 1986), "16383");
    EXPECT_EQ(shown.host.information,
              (std::vector<std::string>{"Range: 0 ~ 16383。The most recent value has been inserted。"}));
  }
  {
    SCOPED_TRACE("block write, type 56: 256 blocks of the identity");
    Shown shown("family04", "CCamera_SelectGammaLutDlg", 56);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    ASSERT_EQ(page->m_curve.m_table.size(), 4096u);
    shown.host.ForgetLog();
    Perform(shown.host, *page, Click(1007));
    const std::vector<std::string> log = shown.host.Log();
    ASSERT_EQ(log.size(), 256u);
    EXPECT_EQ(log[26], "WRLT=1a,1a0,1a1,1a2,1a3,1a4,1a5,1a6,1a7,1a8,1a9,1aa,1ab,1ac,1ad,1ae,1af");
    // A short table still goes as 256 blocks: an entry beyond it is -1.
    page->m_curve.m_table.resize(4000);
    shown.host.ForgetLog();
    Perform(shown.host, *page, Click(1007));
    const std::vector<std::string> shortLog = shown.host.Log();
    ASSERT_EQ(shortLog.size(), 256u);
    EXPECT_EQ(shortLog[249].substr(shortLog[249].rfind(',') + 1), "f9f");  // entry 3999, the table's last
    std::string beyond = "WRLT=fa";
    for (int i = 0; i < 16; ++i) beyond += ",ffffffff";
    EXPECT_EQ(shortLog[250], beyond);
    EXPECT_TRUE(shown.host.information.empty());
  }
  {
    SCOPED_TRACE("type 57: gamma limits");
    Shown shown("family04", "CCamera_SelectGammaLutDlg", 57);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    Perform(shown.host, *page, Type(1009, "400.01"));
    Perform(shown.host, *page, Leave(1009));
    EXPECT_EQ(Text(page, 1009), "400");
    Perform(shown.host, *page, Type(1009, "0.01"));
    Perform(shown.host, *page, Spin(1008, -1));
    EXPECT_EQ(Text(page, 1009), "0.01");
  }
  {
    SCOPED_TRACE("type 46: the mode is slut, no table choice, its own gamma switch");
    Shown shown("family04", "CCamera_SelectGammaLutDlg", 46);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    shown.host.ForgetLog();
    Perform(shown.host, *page, Select(1984, 1));
    Perform(shown.host, *page, Check(1231, true));
    EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"slut=1", "sgam=1"}));
    EXPECT_FALSE(shown.Visible(1985));
    Perform(shown.host, *page, Type(1009, "9"));
    Perform(shown.host, *page, Leave(1009));
    EXPECT_EQ(Text(page, 1009), "4");
  }
  {
    SCOPED_TRACE("type 4: nine tables chosen by lutc");
    Shown shown("family04", "CCamera_SelectLutDlg", 4);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    EXPECT_EQ(static_cast<CComboBox*>(page->GetDlgItem(1985))->GetCount(), 9);
    shown.host.ForgetLog();
    Perform(shown.host, *page, Select(1985, 8));
    Perform(shown.host, *page, Select(1984, 1));
    EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"lutc=8", "slut=1"}));
  }
}

// A LUT file of the program's own form: the pairs (i, output(i)) for i < count.
std::string WriteLutCsv(const std::string& path, int count, const std::function<int(int)>& output) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("comment line,\ninput,output\n", f);
  for (int i = 0; i < count; ++i) std::fprintf(f, "%d,%d\n", i, output(i));
  std::fclose(f);
  return path;
}

TEST(AreaScanILut, ImportTakesATableAtMostItsLengthLong) {
  Shown shown("family01", "CCamera_LutDlg", 54);
  auto* page = dynamic_cast<CLutPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  const std::string dir = std::getenv("VORN_BINARY_DIR") + std::string("/area1_lut");
  shown.host.chosenFile = WriteLutCsv(dir + "/long.csv", 1100, [](int i) { return i == 5 ? 1024 : i; });
  Perform(shown.host, *page, Click(1002));
  // The pairs 0 .. 1024 are taken (1025); an output of 1024 is the limit
  // itself and stays.
  ASSERT_EQ(page->m_curve.m_table.size(), 1025u);
  EXPECT_EQ(page->m_curve.m_table[5], QPoint(5, 1024));
  EXPECT_EQ(page->m_curve.m_table.back(), QPoint(1024, 1024));
  // A file without pairs shows an empty curve and no message.
  shown.host.chosenFile = WriteLutCsv(dir + "/empty.csv", 0, [](int i) { return i; });
  Perform(shown.host, *page, Click(1002));
  EXPECT_TRUE(page->m_curve.m_table.empty());
  EXPECT_TRUE(shown.host.information.empty());
}

// Type 23 has a table of 1024 entries but takes values up to 4096: the
// file's pairs 0 .. 1024 come in, inputs of 1024 and more included, and only a
// value above 4096 is dropped.
TEST(AreaScanILut, ImportOfType23KeepsValuesUpTo4096) {
  Shown shown("family01", "CCamera_LutDlg", 23);
  auto* page = dynamic_cast<CLutPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  shown.host.chosenFile = WriteLutCsv(std::getenv("VORN_BINARY_DIR") + std::string("/area1_lut23/wide.csv"), 1100,
                                      [](int i) { return i == 7 ? 4097 : i == 8 ? 4096 : 3 * i; });
  Perform(shown.host, *page, Click(1002));
  ASSERT_EQ(page->m_curve.m_table.size(), 1024u);  // 1025 pairs, one of them above the limit
  EXPECT_EQ(page->m_curve.m_table[6], QPoint(6, 18));
  EXPECT_EQ(page->m_curve.m_table[7], QPoint(8, 4096));
  EXPECT_EQ(page->m_curve.m_table.back(), QPoint(1024, 3072));
}

// The gamma arrows of the gamma LUT page take the type's range once the
// listing is read (the hidden second gamma keeps 0-400).
TEST(AreaScanILut, TheGammaArrowsTakeTheTypesRange) {
  struct Case {
    int type;
    int upper;
  };
  for (const Case& c : {Case{57, 400}, Case{59, 400}, Case{51, 127}, Case{56, 127}, Case{46, 4}, Case{47, 4}}) {
    SCOPED_TRACE(c.type);
    Shown shown("family04", "CCamera_SelectGammaLutDlg", c.type);
    auto* page = dynamic_cast<CLutPage*>(shown.page);
    ASSERT_NE(page, nullptr);
    int lower = -1, upper = -1;
    static_cast<CSpinButtonCtrl*>(page->GetDlgItem(1008))->GetRange32(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, c.upper);
    static_cast<CSpinButtonCtrl*>(page->GetDlgItem(1011))->GetRange32(lower, upper);
    EXPECT_EQ(upper, 400);
    EXPECT_EQ(static_cast<CSpinButtonCtrl*>(page->GetDlgItem(1008))->GetBuddy(), page->GetDlgItem(1009));
  }
}

std::vector<std::pair<int, int>> Pixels(const CBadPixelPage& page) {
  std::vector<std::pair<int, int>> out;
  for (const BadPixel& p : page.Entries()) out.emplace_back(p.nColumn, p.nRow);
  return out;
}
void SelectRows(CBadPixelPage& page, std::initializer_list<int> rows) {
  auto* list = static_cast<CListCtrl*>(page.GetDlgItem(CBadPixelPage::kList));
  for (int r : rows) list->SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
}

// The load window counts the entries by messages from a worker while the
// page keeps its windows going: a message posted to the page at the first
// entry is handled before the load ends. An index past the entries moves nothing.
TEST(AreaScanIBadPixels, TheLoadWindowCountsWhileTheWindowsRun) {
  Shown shown("family01", "CCameraSaveBadPixelDlg", 54);
  auto* page = dynamic_cast<CBadPixelPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  shown.host.whileLoading = [&](int index) {
    if (index == 0) page->PostMessage(WM_LOAD_PROGRESS, 0, 1);
  };
  Perform(shown.host, *page, Click(1004));
  EXPECT_EQ(shown.host.loadCount, 2);
  std::vector<int> indexes = shown.host.loadIndexes;
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 1}));
  EXPECT_FALSE(shown.host.inLoad);
  shown.host.whileLoading = nullptr;
  page->SendMessage(WM_LOAD_PROGRESS, 0, 2);
  EXPECT_EQ(shown.host.loadIndexes.size(), 3u);
}

TEST(AreaScanIBadPixels, TheListFollowsTheCamera) {
  Shown shown("family01", "CCameraSaveBadPixelDlg", 54);
  auto* page = dynamic_cast<CBadPixelPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  using Pairs = std::vector<std::pair<int, int>>;
  Perform(shown.host, *page, Click(1004));
  EXPECT_EQ(Pixels(*page), (Pairs{{5, 6}, {12, 34}}));  // column ascending
  // The list is taken under the load window, entry by entry.
  EXPECT_EQ(shown.host.loadCount, 2);
  EXPECT_EQ(shown.host.loadIndexes, (std::vector<int>{0, 1}));
  EXPECT_FALSE(shown.host.inLoad);
  auto* list = static_cast<CListCtrl*>(page->GetDlgItem(CBadPixelPage::kList));
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(std::string(list->GetItemText(1, 1)), "12");  // texts come from the page
  EXPECT_EQ(std::string(list->GetItemText(0, 0)), "1");
  SelectRows(*page, {1});  // the first selected pixel shows in the edits
  EXPECT_EQ(Text(page, 1005), "12");
  EXPECT_EQ(Text(page, 1006), "34");
  list->SetItemState(1, 0, LVIS_SELECTED);
  // A refused add is listed as failed, at the end.
  Perform(shown.host, *page, Refuse("adbp"));
  Perform(shown.host, *page, Type(1005, "3"));
  Perform(shown.host, *page, Type(1006, "4"));
  Perform(shown.host, *page, Click(1002));
  EXPECT_EQ(Pixels(*page), (Pairs{{5, 6}, {12, 34}, {3, 4}}));
  EXPECT_EQ(page->Entries().back().nStatus, -1);
  EXPECT_EQ(shown.host.information, (std::vector<std::string>{"Write Bad Pixel Failure"}));
  // Header clicks: descending first, then ascending.
  NMLISTVIEW click{};
  click.hdr.idFrom = CBadPixelPage::kList;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iSubItem = 1;
  page->SendMessage(WM_NOTIFY, CBadPixelPage::kList, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(Pixels(*page), (Pairs{{12, 34}, {5, 6}, {3, 4}}));
  page->SendMessage(WM_NOTIFY, CBadPixelPage::kList, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ(Pixels(*page), (Pairs{{3, 4}, {5, 6}, {12, 34}}));
  // Removing all three, highest first: the one the camera refuses leaves the list too.
  Perform(shown.host, *page, Free);
  shown.host.ForgetLog();
  shown.host.failureAnswers = {0};
  SelectRows(*page, {0, 1, 2});
  Perform(shown.host, *page, Click(1003));
  EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"rmbp=12,34", "rmbp=5,6", "rmbp=3,4"}));
  EXPECT_TRUE(Pixels(*page).empty());
  EXPECT_EQ(shown.host.transferRuns, 1);
  EXPECT_FALSE(shown.host.inTransfer);
  EXPECT_EQ(shown.host.prompts, (std::vector<std::string>{"Remove Bad Pixel (3,4) Error!"}));
  EXPECT_TRUE(shown.host.Camera().TableRows("adbp").empty());
}

TEST(AreaScanIBadPixels, WritesSwitchTheCorrectionOffAndBack) {
  Shown shown("family01", "CCameraSaveBadPixelDlg", 54);
  auto* page = dynamic_cast<CBadPixelPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  Perform(shown.host, *page, Click(1004));
  shown.host.ForgetLog();
  Perform(shown.host, *page, Click(1009));
  EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"bpcr=0", "adbp=5,6", "adbp=12,34", "bpcr=1"}));
  // One progress window over the whole write, the correction's switches included.
  EXPECT_EQ(shown.host.sentInTransfer, (std::vector<std::string>{"bpcr=0", "adbp=5,6", "adbp=12,34", "bpcr=1"}));
  EXPECT_EQ(shown.host.transferRuns, 1);
  EXPECT_EQ(shown.host.transferDone, 1);  // the bar at the last entry's index
  EXPECT_FALSE(shown.host.inTransfer);
  for (const BadPixel& p : page->Entries()) EXPECT_EQ(p.nStatus, 1);
  EXPECT_TRUE(page->IsDlgButtonChecked(CBadPixelPage::kCorrection));
  // Stopped: the correction stays off, and nothing more is said.
  shown.host.ForgetLog();
  Perform(shown.host, *page, Refuse("adbp"));
  shown.host.failureAnswers = {2};
  Perform(shown.host, *page, Click(1009));
  EXPECT_EQ(shown.host.Log(), (std::vector<std::string>{"bpcr=0", "adbp=5,6"}));
  EXPECT_FALSE(page->IsDlgButtonChecked(CBadPixelPage::kCorrection));
  EXPECT_TRUE(shown.host.information.empty());
  // A refused clear keeps the list; an accepted one empties it.
  Perform(shown.host, *page, Refuse("bpcl"));
  Perform(shown.host, *page, Click(1011));
  EXPECT_EQ(page->Entries().size(), 2u);
  Perform(shown.host, *page, Free);
  Perform(shown.host, *page, Click(1011));
  EXPECT_TRUE(page->Entries().empty());
  shown.host.information.clear();
  for (UINT id : {1008u, 1009u, 1003u}) Perform(shown.host, *page, Click(id));
  EXPECT_EQ(shown.host.information, (std::vector<std::string>{"No Bad Pixel Data", "No Bad Pixel Data",
                                                              "Please select the bad pixel you want to remove!"}));
}

// Import puts the file's pixels in place of the list, sorted by column; a
// file without pixels leaves an empty list and says nothing, one that cannot
// be read an empty list and the format message. An export reads back the same.
TEST(AreaScanIBadPixels, ImportReplacesTheListWithTheFile) {
  Shown shown("family01", "CCameraSaveBadPixelDlg", 54);
  auto* page = dynamic_cast<CBadPixelPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  using Pairs = std::vector<std::pair<int, int>>;
  const std::string dir = std::getenv("VORN_BINARY_DIR");
  auto write = [&](const std::string& name, const char* text) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f) std::fputs(text, f), std::fclose(f);
    return path;
  };
  const struct {
    const char* name;
    std::string path;
    Pairs pixels;
    std::vector<std::string> information;
  } cases[] = {
      {"pixels", write("bad_pixels_three.csv", "input,output\n9,1\n2,8\n2,3\n"), {{2, 3}, {2, 8}, {9, 1}}, {}},
      {"no pixels", write("bad_pixels_none.csv", "input,output\n"), {}, {}},
      {"unreadable", dir + "/no such folder/bad_pixels.csv", {}, {"File format error, please select"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Perform(shown.host, *page, Click(1004));  // the camera's two pixels first
    shown.host.information.clear();
    shown.host.chosenFile = c.path;
    Perform(shown.host, *page, Click(1007));
    EXPECT_EQ(Pixels(*page), c.pixels);
    EXPECT_EQ(shown.host.information, c.information);
  }
  Perform(shown.host, *page, Click(1004));
  shown.host.chosenFile = dir + "/bad_pixels_export.csv";
  Perform(shown.host, *page, Click(1008));
  Perform(shown.host, *page, Click(1007));
  EXPECT_EQ(Pixels(*page), (Pairs{{5, 6}, {12, 34}}));
  for (const BadPixel& p : page->Entries()) EXPECT_EQ(p.nStatus, 0);
}

TEST(AreaScanIView, ConflictReportsInBothLanguages) {
  struct Report {
    int language;
    std::string text;
    std::vector<std::string> names;
  };
  const Report reports[] = {
      {1, "Please check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: ROI limits Frame Period value minimum.",
       {"Frame Period", "ROI"}},
      {0, "请检查:帧周期设置。\n\t\t\t\t\t\t\t\t 注意:感兴趣区域限制帧周期最小值。", {"帧周期", "感兴趣区域"}},
      {2, "", {}},  // any other language: no report
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.language);
    Shown shown("family02", "CCam02_ViewDlg", 31);
    shown.host.language = r.language;
    for (const Step& s : {ConflictOn("ricc"), Type(1017, "1000"), Enter(1017)}) Perform(shown.host, *shown.page, s);
    EXPECT_EQ(shown.host.conflict, r.text);
    EXPECT_EQ(shown.host.conflictNames, r.names);
  }
}

// Rows go down the page; a check box or button on the same row stands to
// the right of the one before it; the page's own controls go below.
TEST(AreaScanILayout, RowsAndJoinedRows) {
  Field joined = OnSameRow(ButtonRow("Exec", 3, "x=1", 2000, 0));
  const PageTable table{900,
                        {EditRow("A:", {1, 11, 21}, "a", {0, 9}), CheckRow("C", 2, "c"), joined,
                         Hidden(EditRow("H:", {4, 14, 24}, "h", {0, 9})), EditRow("B:", {5, 15, 25}, "b", {0, 9})},
                        {}};
  const std::string text = PageTemplateText(table);
  for (const char* line : {"EDITTEXT 1, 104, 8,", "\"C\", 2, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 24,",
                           "PUSHBUTTON \"Exec\", 3, 134, 24,", "EDITTEXT 5, 104, 40,"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(RowsBottom(table), 56);
}

// Edits without Set on the same row stand one after the other, each right of
// the spin before it, with no label of their own; a labelled check box starts
// a row of boxes as wide as their texts.
TEST(AreaScanILayout, RowsOfEditsAndOfCheckBoxes) {
  const PageTable table{902,
                        {SentOnLeave(EditRow("Red:", {1, 11, 0}, "a", {0, 9})),
                         OnSameRow(SentOnLeave(EditRow("", {2, 12, 0}, "b", {0, 9}))),
                         OnSameRow(EditRow("", {3, 13, 23}, "c", {0, 9})),  // has a Set: a row of its own
                         Labelled(CheckRow("RGB", 4, ""), "Line Select:"), OnSameRow(CheckRow("R", 5, ""))},
                        {}};
  const std::string text = PageTemplateText(table);
  for (const char* line : {"EDITTEXT 1, 104, 8,", "EDITTEXT 2, 190, 8,", "EDITTEXT 3, 104, 24,",
                           "LTEXT \"Line Select:\", 53251, 8, 42,", "\"RGB\", 4, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 104, 40,",
                           "\"R\", 5, \"Button\", BS_AUTOCHECKBOX | WS_TABSTOP, 141, 40,"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("LTEXT \"\", 53249,"), std::string::npos) << "a joined edit has no label\n" << text;
  EXPECT_EQ(RowsBottom(table), 56);
}

// A page wrapped into compact columns: a radio row whose options do not fit
// its column goes on over the next line, the rows below it move down, and
// nothing of the first column reaches into the second.
TEST(AreaScanILayout, CompactColumnsKeepRadioRowsInside) {
  PageTable table{901, {}, {}};
  for (UINT i = 0; i < 13; ++i)
    table.fields.push_back(i == 2 ? RadioRow("Data Mode:", {"Original", "Corrected", "Pattern1", "Pattern2"},
                                             {100, 101, 102, 103}, "dmod")
                                  : EditRow("E:", {200 + i, 300 + i, 400 + i}, "e", {0, 9}));
  table.rowsPerColumn = 12;
  const std::string text = PageTemplateText(table);
  struct Control {
    int x, y, width;
  };
  // Id, left, top and width of every control line of the template.
  std::map<int, Control> controls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The numbers among the comma-separated items after the statement's name.
    for (const char* name : {"CONTROL", "EDITTEXT"}) {
      const size_t at = line.find(name);
      if (at == std::string::npos) continue;
      std::vector<int> numbers;
      std::istringstream items(line.substr(at + std::strlen(name)));
      for (std::string item; std::getline(items, item, ',');)
        if (item.find_first_not_of(" -0123456789") == std::string::npos && item.find_first_of("0123456789") != std::string::npos)
          numbers.push_back(std::stoi(item));
      if (numbers.size() >= 4) controls[numbers[0]] = {numbers[1], numbers[2], numbers[3]};
    }
  }
  ASSERT_TRUE(controls.count(100) && controls.count(103) && controls.count(203)) << text;
  EXPECT_EQ(controls[102].y, controls[100].y + 16) << "the options go on over a second line\n" << text;
  EXPECT_EQ(controls[102].x, controls[100].x);
  EXPECT_EQ(controls[203].y, controls[100].y + 32) << "the next row stands below both lines\n" << text;
  for (UINT id : {100u, 101u, 102u, 103u}) EXPECT_LE(controls[id].x + controls[id].width, 8 + 200) << id << "\n" << text;
  // Row 13 needs one line more than the first column has: it opens the second.
  EXPECT_GE(controls[211].x, 208) << text;
}

TEST(AreaScanIFfcData, ReadAndWriteThroughTheCamera) {
  const FfcTransfer cases[] = {
      {"plain write in list order",
       "CCam01_FFCBayerDlg",
       "family01",
       54,
       {},
       {},
       {"rffp", "wffp=10,20", "wffp=30,-40"},
       0,
       {}},
      {"correction off for the write and on again",
       "CCam02_FFCDlg",
       "family02",
       31,
       {},
       {},
       {"rffp", "ffcr=0", "wffp=10,20", "wffp=30,-40", "ffcr=1"},
       0,
       {}},
      {"no ffcr while the correction was off",
       "CCam03_FFCDlg",
       "family03",
       60,
       {},
       {},
       {"rffp", "wffp=10,20", "wffp=30,-40"},
       0,
       {}},
      {"Stop leaves the correction off, and nothing more is said",
       "CCam02_FFCDlg",
       "family02",
       31,
       {Refuse("wffp")},
       {2},
       {"rffp", "ffcr=0", "wffp=10,20"},
       1,
       {}},
      {"Skip asks again, and switches back on",
       "CCam02_FFCDlg",
       "family02",
       31,
       {Refuse("wffp")},
       {0, 0},
       {"rffp", "ffcr=0", "wffp=10,20", "wffp=30,-40", "ffcr=1"},
       2,
       {}},
      {"Skip All asks once",
       "CCam01_FFCBayerDlg",
       "family01",
       54,
       {Refuse("wffp")},
       {1},
       {"rffp", "wffp=10,20", "wffp=30,-40"},
       1,
       {}},
  };
  for (const FfcTransfer& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown(c.typeFile, c.pageClass, c.type);
    auto* page = dynamic_cast<CFfcPage*>(shown.page);
    ASSERT_NE(page, nullptr);
    const FfcDataIds ids =
        c.type == 54 ? FfcDataIds{2662, 2663, 2664, 2665} : FfcDataIds{2101, 2102, 2103, 2104};
    shown.host.ForgetLog();
    Command(page, ids.read, BN_CLICKED);
    EXPECT_EQ(page->m_ffcData, (std::vector<IntPair>{{10, 20}, {30, -40}}));
    for (const Step& s : c.before) Perform(shown.host, *page, s);
    shown.host.failureAnswers = c.choices;
    Command(page, ids.write, BN_CLICKED);
    EXPECT_EQ(shown.host.Log(), c.log);
    EXPECT_EQ(shown.host.prompts.size(), c.prompts);
    if (c.prompts) {
      EXPECT_EQ(shown.host.prompts[0], "Write FFC Data (10,20) Error!");
    }
    EXPECT_EQ(shown.host.information, c.information);
    EXPECT_FALSE(shown.host.inTransfer);
    // One progress window over the whole write, the correction's switches included.
    EXPECT_EQ(shown.host.transferRuns, 1);
    std::vector<std::string> written = c.log;
    written.erase(written.begin());  // "rffp"
    EXPECT_EQ(shown.host.sentInTransfer, written);
  }
}

TEST(AreaScanIFfcData, EmptyListsAndFilesOfNoPoints) {
  Shown shown("family01", "CCam01_FFCBayerDlg", 54);
  auto* page = dynamic_cast<CFfcPage*>(shown.page);
  ASSERT_NE(page, nullptr);
  const std::string dir = std::getenv("VORN_BINARY_DIR") + std::string("/area1_ffc");
  std::filesystem::create_directories(dir);
  std::string& chosen = shown.host.chosenFile;
  shown.host.ForgetLog();
  for (UINT id : {2663u, 2665u}) Command(page, id, BN_CLICKED);  // export and write with nothing
  EXPECT_TRUE(shown.host.Log().empty());
  EXPECT_EQ(shown.host.information, (std::vector<std::string>{"No FFC Data", "No FFC Data"}));
  // Negative points survive the file: written, read back equal.
  shown.host.information.clear();
  page->m_ffcData = {{-5, 7}, {3, -2147483647}, {0, 0}};
  chosen = dir + "/points.csv";
  Command(page, 2663, BN_CLICKED);
  const std::vector<IntPair> written = page->m_ffcData;
  page->m_ffcData.clear();
  Command(page, 2662, BN_CLICKED);
  EXPECT_EQ(page->m_ffcData, written);
  // A missing file empties the list with the format message; one without
  // points reads as a success and leaves the list empty.
  chosen = dir + "/missing.csv";
  Command(page, 2662, BN_CLICKED);
  EXPECT_TRUE(page->m_ffcData.empty());
  page->m_ffcData = written;
  std::FILE* empty = std::fopen((dir + "/empty.csv").c_str(), "w");
  std::fputs("comment line,\ninput,output\n", empty);
  std::fclose(empty);
  chosen = dir + "/empty.csv";
  Command(page, 2662, BN_CLICKED);
  EXPECT_TRUE(page->m_ffcData.empty());
  EXPECT_EQ(shown.host.information,
            (std::vector<std::string>{"Read FFC Data Success", "File format error, please select",
                                      "Read FFC Data Success"}));
  page->m_ffcData = written;
  chosen.clear();  // Cancel in the dialog: nothing happens
  Command(page, 2662, BN_CLICKED);
  EXPECT_EQ(shown.host.information.size(), 3u);
  EXPECT_EQ(page->m_ffcData, written);
  // An export the file system refuses says nothing.
  chosen = dir + "/no such folder/points.csv";
  Command(page, 2663, BN_CLICKED);
  EXPECT_EQ(shown.host.information.size(), 3u);
}

TEST(AreaScanIFfcData, Family04DisablesItsDataControlsInSensorMode1) {
  Shown mode1("family21", "CCam04_FFCDlg", 49, 1), other("family04", "CCam04_FFCDlg", 56, 1);
  for (int id = 1965; id <= 1972; ++id) {
    EXPECT_FALSE(mode1.page->GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(other.page->GetDlgItem(id)->IsWindowEnabled()) << id;
  }
  EXPECT_TRUE(mode1.page->GetDlgItem(1973)->IsWindowEnabled());  // data mode stays
}

const PageCases kPages[] = {
    {"CCameraSaveBadPixelDlg",
     "family01",
     {
         {"listing shown", 54, 0, {}, {"list"}, {}, {1054}},
         {"correction off", 54, 0, {Check(1054, false)}, {"list", "bpcr=0"}, {}, {}, {1054}},
         {"a refused correction change goes back", 54, 0, {Busy, Check(1054, false)}, {"list", "bpcr=0"}, {}, {1054}},
         {"the camera saves its list", 54, 0, {Click(1138)}, {"list", "BPSV"}},
     }},
    {"CCameraBadPixelDlg",
     "family23",
     {
         {"listing shown", 53, 0, {}, {"list"}, {}, {}, {1054}},
     }},
    {"CCamera_LutDlg",
     "family01",
     {
         {"listing shown: enabled, spline editing", 54, 0, {}, {"list"}, {}, {1005, 1230}, {1004}},
         {"Disable sends SLUT=0", 54, 0, {Click(1004)}, {"list", "SLUT=0"}, {}, {1004}, {1005}},
         {"a refused Enable keeps Disable", 54, 0, {Click(1004), Busy, Click(1005)}, {"list", "SLUT=0", "SLUT=1"}, {},
          {1004}, {1005}},
     }},
    {"CCamera_LutDlg",
     "family02",
     {
         {"family 02 switches with enlt", 31, 0, {Click(1005)}, {"list", "enlt=1"}, {}, {1005}},
     }},
    {"CCamera_SelectLutDlg",
     "family23",
     {
         {"type 53: mode and table by enlt and slut", 53, 0, {Select(1984, 0), Select(1985, 0)},
          {"list", "enlt=0", "slut=0"}, {}, {}, {}, {}, {{1984, 0}, {1985, 0}}},
         {"a refused table choice shows the previous one", 53, 0, {Busy, Select(1985, 0)}, {"list", "slut=0"}, {}, {},
          {}, {}, {{1985, 1}}},
     }},
    {"CCamera_SelectGammaLutDlg",
     "family22",
     {
         {"gamma set with two decimals", 51, 0, {Type(1009, "2.5"), Click(1068)}, {"list", "gama=2.50"},
          {{1009, "2.5"}}, {}, {}, {}, {{1984, 0}, {1985, 2}}},
     }},
    {"CCam03_GeneralDlg",
     "family03",
     {
         {"listing shown", 60, 0, {}, {"list"}, {{2164, "30000"}, {2167, "5000"}, {2158, "7"}}, {}, {}, {},
          {{2154, 2}, {2172, 1}, {2174, 1}, {2170, 1}, {2171, 1}}},
         {"sync sends its index", 60, 0, {Select(2172, 0)}, {"list", "sync=0"}, {}, {}, {}, {}, {{2172, 0}}},
         {"a refused sync shows the previous item", 60, 0, {Busy, Select(2172, 2)}, {"list", "sync=2"}, {}, {}, {}, {},
          {{2172, 1}}},
         {"period clamped, then set", 61, 0, {Type(2164, "60000000"), Leave(2164), Click(2166)},
          {"list", "tprd=50000000"}, {{2164, "50000000"}}},
     }},
    {"CCam01_ViewBayerDlg",
     "family01",
     {
         {"listing shown, the ROI always on", 54, 0, {}, {"list"},
          {{1013, "2000"}, {1017, "4000"}, {1019, "4000(H) X 2000(V)"}}, {1010}, {}, {},
          {{1030, 2}, {1031, 1}, {1032, 0}, {1033, 1}, {1034, 0}}},
         {"binning refreshes by listing", 54, 0, {Select(1032, 1)}, {"list", "binn=1", "list"}, {}, {}, {}, {},
          {{1032, 1}}},
         {"tap number sends its value", 54, 0, {Select(1030, 3)}, {"list", "clnk=10"}, {}, {}, {}, {}, {{1030, 3}}},
         {"a ROI value by Enter, aligned, sets the size", 54, 0, {Type(1017, "3001"), Enter(1017)},
          {"list", "ricc=3000"}, {{1017, "3000"}, {1019, "3000(H) X 2000(V)"}}},
         {"a conflicting ROI value is reported", 54, 0, {ConflictOn("ricc"), Type(1017, "3000"), Enter(1017)},
          {"list", "ricc=3000"}, {{1019, "4000(H) X 2000(V)"}}, {}, {}, {}, {}, {},
          "Please check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: ROI limits Frame Period value minimum."},
     }},
    {"CCam01_ViewDlg",
     "family01",
     {
         {"rates of its own list", 55, 0, {Select(1034, 4)}, {"list", "BAUD=115200", "list"}, {}, {}, {}, {},
          {{1034, 4}}},
     }},
    {"CCam02_ViewDlg",
     "family02",
     {
         {"1000 left with the mouse shows 960 and sends nothing", 31, 0, {Type(1017, "1000"), Leave(1017)}, {"list"},
          {{1017, "960"}}},
         {"1000 by Enter sends 960", 31, 0, {Type(1017, "1000"), Enter(1017)}, {"list", "ricc=960"},
          {{1019, "960(H) X 3072(V)"}}},
         {"5000 by Enter sends 4096", 31, 0, {Type(1017, "5000"), Enter(1017)}, {"list", "ricc=4096"}},
         {"arrows step by 64 and send nothing", 31, 0, {Spin(1014, 1)}, {"list"}, {{1013, "3072"}}},
         {"arrow down from 3072 gives 3008", 31, 0, {Spin(1014, -1)}, {"list"}, {{1013, "3008"}}},
         // The chosen rate stays the page's after a refusal: a later choice elsewhere keeps it shown.
         {"a refused rate stays the page's", 31, 0, {Refuse("BAUD"), Select(1036, 8), Select(1033, 1)},
          {"list", "BAUD=380400", "pclk=1"}, {}, {}, {}, {}, {{1036, 8}, {1033, 1}}},
         {"ROI off lists and shows the full frame", 31, 0, {Check(1010, false)}, {"list", "sroi=0", "list"},
          {{1019, "4096(H) X 3072(V)"}}, {}, {1010}},
         {"a conflicting ROI switch goes back and is reported", 31, 0, {ConflictOn("sroi"), Check(1010, false)},
          {"list", "sroi=0"}, {{1019, "4096(H) X 3072(V)"}}, {1010}, {}, {}, {}, {},
          "Please check: Frame Period settings.\n\t\t\t\t\t\t\t  Note: ROI limits Frame Period value minimum."},
         {"a refused CamLink mode shows the previous item", 31, 0, {Busy, Select(1032, 3)}, {"list", "clnk=3"}, {},
          {}, {}, {}, {{1032, 2}}},
         {"a typed ROI value is put back by another ROI edit", 31, 0, {Type(1017, "512"), Type(1013, "600")},
          {"list"}, {{1017, "4096"}}},
     }},
    {"CCam03_ViewDlg",
     "family03",
     {
         {"a column count below 64 rounds down to 0", 60, 0, {Type(1017, "40"), Enter(1017)}, {"list", "r1cc=0"},
          {{1017, "0"}}},
         {"flip sends its index", 60, 0, {Select(1031, 1)}, {"list", "flip=1"}, {}, {}, {}, {}, {{1031, 1}}},
         {"listing shown", 60, 0, {}, {"list"}, {{1019, "1024(H) X 2048(V)"}}, {1010}, {}, {},
          {{1030, 1}, {1031, 2}}},
     }},
    {"CCam04_ViewDlg",
     "family04",
     {
         {"types 58 and 59 step columns by 8", 58, 0, {Type(1017, "100"), Leave(1017)}, {"list"}, {{1017, "96"}}, {},
          {}, {{"ricc", {8, 11656}}}},
         {"types 56 and 57 start columns at 256", 56, 0, {Type(1017, "100"), Leave(1017)}, {"list"},
          {{1017, "256"}}, {}, {}, {{"ricc", {256, 14192}}}},
         {"ROI off shows the type's full frame", 58, 0, {Check(1010, false)}, {"list", "sroi=0", "list"},
          {{1019, "11656(H) X 8742(V)"}}},
     }},
    {"CCam22_ViewDlg",
     "family22",
     {
         {"row counts step by 20", 51, 0, {Type(1013, "105"), Leave(1013)}, {"list"}, {{1013, "100"}}},
         {"flip Y sends its state", 51, 0, {Check(1031, true)}, {"list", "flpy=1"}, {}, {1031}},
     }},
    {"CCam23_ViewDlg",
     "family23",
     {
         {"pixel clock", 53, 0, {Select(1031, 1)}, {"list", "pclk=1"}, {{1019, "9000(H) X 7000(V)"}}, {}, {}, {},
          {{1030, 1}, {1031, 1}}},
     }},
    {"CCam21_ViewDlg",
     "family21",
     {
         {"sensor mode 1 from the listing", 49, 0, {Check(1010, false)}, {"list", "sroi=0"},
          {{1019, "3184(H) X 234(V)"}}, {}, {}, {{"rirc", {2, 234}}}, {{1033, 1}}},
         {"choosing a mode sends it and lists", 49, 1, {Select(1033, 0)}, {"list", "mode=0", "list"}, {}, {}, {},
          {{"rirc", {2, 6380}}}, {{1033, 0}}},
         {"a refused mode keeps the mode", 49, 1, {Busy, Select(1033, 0)}, {"list", "mode=0"}, {}, {}, {}, {},
          {{1033, 1}}, "The camera type has changed. Please open the camera again!"},
     }},
    {"CCam11_ViewDlg",
     "family21",
     {
         {"ranges of sensor mode 2, the mode not read", 50, 2, {}, {"list"}, {}, {}, {},
          {{"rirc", {2, 3190}}, {"ricc", {128, 4768}}}, {{1033, 0}}},
         {"a refused mode shows the previous item again", 50, 2, {Busy, Select(1033, 1)}, {"list", "mode=1"}, {}, {},
          {}, {}, {{1033, 0}}, "The camera type has changed. Please open the camera again!"},
     }},
    {"CCam01_FFCBayerDlg",
     "family01",
     {
         {"listing shown",
          54,
          0,
          {},
          {"list"},
          {{2674, "1.5"}, {2677, "-12"}, {2723, "1000"}},
          {2671, 2667, 2734}},
         {"gain 9 by Enter sent as 8",
          54,
          0,
          {Type(2674, "9"), Enter(2674)},
          {"list", "dign=8.000"},
          {{2674, "8"}}},
         {"gain 0 sent as 0.01", 54, 0, {Type(2674, "0"), Enter(2674)}, {"list", "dign=0.010"}},
         {"gain steps stop at 8 and send nothing",
          54,
          0,
          {Type(2674, "8"), Spin(2675, 1)},
          {"list"},
          {{2674, "8"}}},
         {"white-balance Exec lists", 54, 0, {Click(2733)}, {"list", "WBCL=1", "list"}},
         {"a refused Exec sends no listing",
          54,
          0,
          {Refuse("WBCL"), Click(2733)},
          {"list", "WBCL=1"}},
         {"Init calibrates without a listing", 54, 0, {Click(2672)}, {"list", "ffcl=0"}},
         {"refused data mode shows the previous one",
          54,
          0,
          {Busy, Click(2668)},
          {"list", "dmod=2"},
          {},
          {2667},
          {2668}},
     }},
    {"CCam01_FFCDlg",
     "family01",
     {
         {"VFPN calibration", 55, 0, {Click(2681)}, {"list", "vclb=1"}},
         {"offset clamped to its range",
          55,
          0,
          {Type(2677, "-2000"), Leave(2677), Click(2679)},
          {"list", "dios=-1023"}},
     }},
    {"CCam02_FFCDlg",
     "family02",
     {
         {"listing shown",
          31,
          0,
          {},
          {"list"},
          {{2112, "2.25"}, {2118, "1027"}, {2137, "5000"}},
          {2105, 2136},
          {2100},
          {},
          {{2744, 2}}},
         {"gain Set lists",
          31,
          0,
          {Type(2112, "2.5"), Click(2114)},
          {"list", "DIGN=2.500", "list"}},
         {"table item 3 sends 3",
          31,
          0,
          {Select(2744, 2)},
          {"list", "sfft=3"},
          {},
          {},
          {},
          {},
          {{2744, 2}}},
         {"the fourth white-balance field sends wpbl",
          31,
          0,
          {Type(2118, "1500"), Click(2120)},
          {"list", "wpbl=1500"}},
         {"a typed list field is put back by another Set",
          31,
          0,
          {Type(2137, "77"), Click(2091)},
          {"list", "wbpr=1024"},
          {{2137, "5000"}}},
         {"white balance clamped to 512..2048",
          31,
          0,
          {Type(2089, "3000"), Leave(2089)},
          {"list"},
          {{2089, "2048"}}},
         {"refused list check box goes back",
          31,
          0,
          {Busy, Check(2136, false)},
          {"list", "ffle=0"},
          {},
          {2136}},
     }},
    {"CCam03_FFCBlackDlg",
     "family03",
     {
         {"type 61 clamps the offset to 1023",
          61,
          0,
          {Type(2131, "2000"), Leave(2131)},
          {"list"},
          {{2131, "1023"}}},
         {"Reset sends its command", 61, 0, {Click(2140)}, {"list", "FFLR"}},
     }},
    {"CCam03_FFCBlackDlg",
     "family02",
     {
         {"type 32 keeps an offset of 2000",
          32,
          0,
          {Type(2131, "2000"), Leave(2131)},
          {"list"},
          {{2131, "2000"}}},
     }},
    {"CCam03_FFCDlg",
     "family03",
     {
         {"offset 5000 becomes 1023",
          60,
          0,
          {Type(2115, "5000"), Leave(2115)},
          {"list"},
          {{2115, "1023"}}},
         {"gain 9 by Enter sent as 8 and listed",
          60,
          0,
          {Type(2112, "9"), Enter(2112)},
          {"list", "DIGN=8.000", "list"}},
         {"listing shown",
          60,
          0,
          {},
          {"list"},
          {{2089, "600"}, {2118, "900"}},
          {2100, 2109},
          {2105}},
     }},
    {"CCam04_FFCDlg",
     "family04",
     {
         {"white balance from 1024",
          56,
          0,
          {Type(2170, "5"), Leave(2170), Click(2172)},
          {"list", "WBPR=1024"}},
         {"Exec waits for the camera, no listing", 58, 0, {Click(1972)}, {"list", "ffcl=1"}},
     }},
    {"CCam04_FFCBlackDlg",
     "family21",
     {
         {"listing shown", 50, 1, {}, {"list"}, {{1977, "1.25"}, {1980, "7"}}, {1970, 1973}},
     }},
    {"CCam22_FFCDlg",
     "family22",
     {
         {"white-balance Init lists", 51, 0, {Click(2611)}, {"list", "WBCL=0", "list"}},
         {"refused correction box goes back",
          51,
          0,
          {Busy, Check(2613, true)},
          {"list", "wbcr=1"},
          {},
          {},
          {2613}},
     }},
    {"CCam22_FFCBlackDlg",
     "family22",
     {
         {"test pattern 3", 52, 0, {Click(2587)}, {"list", "dmod=4"}, {}, {2587}},
     }},
    {"CCam23_FFCDlg",
     "family23",
     {
         {"any offset is sent as typed",
          53,
          0,
          {Type(1586, "-3000000"), Click(1588)},
          {"list", "dios=-3000000"}},
     }},
    {"CCamera_TecDlg",
     "family01",
     {
         {"listing shown, types 54 and 55 clamp to 30",
          54,
          0,
          {Type(1005, "35"), Leave(1005)},
          {"list"},
          {{1005, "30"}, {2722, "-10 ~ 30 C"}},
          {1004},
          {1003},
          {{"TSET", {-10, 30}}}},
         {"type 3 accepts 0 to 40",
          3,
          0,
          {Type(1005, "-5"), Leave(1005)},
          {"list"},
          {{1005, "0"}, {2722, "0 ~ 40 C"}},
          {},
          {},
          {{"TSET", {0, 40}}}},
         {"temperature and humidity read from the channel",
          54,
          0,
          {Click(1077), Click(1078)},
          {"list", "TEMP", "HMDT"},
          {{1041, "31.25 C"}, {1042, "45.50 "}}},
         {"listing shown", 55, 0, {}, {"list"}, {{1005, "12"}}, {1004}, {1003}},
         {"a typed target is put back by a temperature read",
          54,
          0,
          {Type(1005, "20"), Click(1077)},
          {"list", "TEMP"},
          {{1005, "12"}}},
         {"refused TEC on keeps Off",
          54,
          0,
          {Click(1003), Busy, Click(1004)},
          {"list", "envt=0", "envt=1"},
          {},
          {1003},
          {1004}},
         {"Set sends the target",
          55,
          0,
          {Type(1005, "-3"), Click(1430)},
          {"list", "TSET=-3"},
          {{1005, "-3"}}},
     }},
    {"CCam04TecDlg",
     "family04",
     {
         {"target 60 sent as 55 by Enter",
          56,
          0,
          {Type(1005, "60"), Enter(1005)},
          {"list", "TSET=55"},
          {{1005, "55"}},
          {1003, 1007}},
         {"refused fan on leaves Off",
          56,
          0,
          {Click(1006), Busy, Click(1007)},
          {"list", "envf=0", "envf=1"},
          {},
          {1006},
          {1007}},
         {"typed fan speed put back by TEC On",
          56,
          0,
          {Type(1009, "100"), Click(1004)},
          {"list", "envt=1"},
          {{1009, "64"}},
          {1004}},
         {"fan speed clamped and set",
          57,
          0,
          {Type(1009, "200"), Leave(1009), Click(1433)},
          {"list", "EFAN=127"},
          {{1009, "127"}}},
         {"temperature read", 58, 0, {Click(1077)}, {"list", "TEMP"}, {{1041, "35.25 C"}}},
     }},
    {"CCam23TecDlg",
     "family23",
     {
         {"target 45 becomes 40",
          53,
          0,
          {Type(1005, "45"), Leave(1005), Click(1430)},
          {"list", "TSET=40"},
          {{1005, "40"}},
          {1003, 1006}},
     }},
};

// The cooler pages of families 04 and 23 stand from top to bottom as the
// target, the sensor temperature read, TEC control and fan control, the read
// button and its value in the temperature box.
TEST(AreaScanICooler, BoxesFromTopToBottom) {
  PreparePages();
  for (const auto& [pageClass, family, type] :
       {std::tuple{"CCam04TecDlg", "family04", 56}, std::tuple{"CCam23TecDlg", "family23", 53}}) {
    SCOPED_TRACE(pageClass);
    OpenPage open(pageClass, family, type);
    ASSERT_NE(open.page, nullptr);
    int above = -1;
    for (const char* title : {"CCD Target Temperature", "CCD Temperature", "TEC Control", "Fan Control"}) {
      CWnd* box = GroupBox(open.page, title);
      ASSERT_NE(box, nullptr) << title;
      CRect r;
      box->GetWindowRect(&r);
      EXPECT_GT(r.top, above) << title;
      above = r.top;
      if (std::string(title) != "CCD Temperature") continue;
      for (UINT id : {1077u, 1041u}) {
        CRect c;
        open.page->GetDlgItem(static_cast<int>(id))->GetWindowRect(&c);
        EXPECT_TRUE(r.PtInRect(c.TopLeft()) && r.PtInRect(CPoint(c.right - 1, c.bottom - 1))) << id;
      }
    }
  }
}

// Every page of this group after the listing of its first case.
TEST(AreaScanIScreens, EveryPageAfterItsListing) {
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  const QString dir = QString(bin) + "/screenshots/sensorpanel";
  QDir().mkpath(dir);
  std::set<std::string> done;
  for (const PageCases& p : kPages) {
    if (!done.insert(p.pageClass).second || p.cases.empty()) continue;
    Shown shown(p.typeFile, p.pageClass, p.cases[0].cameraType, p.cases[0].sensorMode);
    ASSERT_NE(shown.page, nullptr) << p.pageClass;
    // The bad-pixel list shows the camera's list.
    if (dynamic_cast<CBadPixelPage*>(shown.page)) Perform(shown.host, *shown.page, Click(CBadPixelPage::kRead));
    PumpMessages();
    const QImage image = shown.page->GetClientWidget()->grab().toImage();
    EXPECT_TRUE(image.save(dir + "/" + QString::fromStdString(p.pageClass) + ".png")) << p.pageClass;
  }
}

INSTANTIATE_TEST_SUITE_P(Area1, AreaScanIPages, ::testing::ValuesIn(kPages), [](const auto& info) {
  return info.param.pageClass + "_" + info.param.typeFile;
});

}  // namespace
}  // namespace sensorpanel::test
