// Sensorpanel in a real X server on simulated cameras: edits whose spin range
// the page sets from the listing (or from another page's listing) show the
// camera's value after the listing, and their Set sends that value unchanged.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "camera_fixture.h"
#include "page_tab.h"
#include "screen_keys.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::TypeFile;

constexpr int kCom = 41;
constexpr uint32_t kBaud = 115200;

struct Press {
  int id;              // the Set button of the edit, or the edit that Enter applies
  const char* sent;    // what reaches the camera
  bool enter = false;  // a click into edit `id` and the Enter key, as the user gives them
};

struct Case {
  int type;
  const char* file;
  const char* model;
  bool forceType;  // the model table names no model of the type
  const char* page;
  std::vector<std::pair<std::string, std::string>> values;  // the camera's listing
  std::vector<const char*> shown;                           // edit texts after the listing
  std::vector<Press> presses;
};

const Case kCases[] = {
    {49, "alltypes/type49", "WWZ87MCL-23C", false, "CCam21_GeneralDlg", {{"texp", "5000"}, {"angn", "40"}},
     {"5000", "40"}, {{2363, "texp=5000"}, {2359, "angn=40"}}},
    {50, "alltypes/type50", "WWZ87MCL-23M", false, "CCam21_GeneralDlg", {{"texp", "7000"}, {"angn", "33"}},
     {"7000", "33"}, {{2363, "texp=7000"}, {2359, "angn=33"}}},
    {40, "alltypes/type40", "WZ40MCL-1C", true, "CCam17_AdvancedDlg",
     {{"texp", "8000"}, {"hdmd", "2"}, {"tex1", "1500"}, {"tex2", "3000"}}, {"1500", "3000"},
     {{1144, "tex1=1500"}, {1147, "tex2=3000"}}},
    {41, "alltypes/type41", "WZ41MCL-1M", true, "CCam17_AdvancedDlg",
     {{"texp", "9000"}, {"hdmd", "2"}, {"tex1", "1200"}, {"tex2", "4100"}}, {"1200", "4100"},
     {{1144, "tex1=1200"}, {1147, "tex2=4100"}}},
    {42, "alltypes/type42", "WZ3MCL-453C", false, "CCam17_AdvancedDlg",
     {{"texp", "8000"}, {"hdmd", "2"}, {"tex1", "1700"}, {"tex2", "2900"}}, {"1700", "2900"},
     {{1144, "tex1=1700"}, {1147, "tex2=2900"}}},
    {43, "alltypes/type43", "WZ3MCL-453M", false, "CCam17_AdvancedDlg",
     {{"texp", "7000"}, {"hdmd", "2"}, {"tex1", "1100"}, {"tex2", "2600"}}, {"1100", "2600"},
     {{1144, "tex1=1100"}, {1147, "tex2=2600"}}},
    {44, "alltypes/type44", "WZ8MCL-211C", false, "CCam20_HdrDlg", {{"hdra", "2800"}, {"hdrb", "2500"}}, {"2500"},
     {{2314, "HDRB=2500"}}},
    {45, "alltypes/type45", "WZ8MCL-211M", false, "CCam20_HdrDlg", {{"hdra", "3000"}, {"hdrb", "2200"}}, {"2200"},
     {{2314, "HDRB=2200"}}},
    {55, "alltypes/type55", "WWZ170MCL-11M", false, "CCamera_TecDlg", {{"tset", "-7"}}, {"-7"}, {{1430, "TSET=-7"}}},
    // Offset, gain, exposure, region and line-period ranges that follow the type or model.
    {32, "alltypes/type32", "WZ17MCL-96M", false, "CCam03_FFCBlackDlg", {{"dios", "-3000"}}, {"-3000"},
     {{2133, "dios=-3000"}}},
    {61, "alltypes/type61", "WZ17MCXP-239M", false, "CCam03_FFCBlackDlg", {{"dios", "-900"}}, {"-900"},
     {{2133, "dios=-900"}}},
    {56, "alltypes/type56", "WWZ213MCL-9C", false, "CCam04_GeneralDlg", {{"texp", "5000"}, {"angn", "40"}},
     {"5000", "40"}, {{1949, "texp=5000"}, {1946, "angn=40"}}},
    {58, "alltypes/type58", "WWZ140MCL-13C", false, "CCam04_GeneralDlg", {{"texp", "6000"}, {"angn", "90"}},
     {"6000", "90"}, {{1949, "texp=6000"}, {1946, "angn=90"}}},
    {24, "alltypes/type24", "QV32KCL-83KT", false, "CCam43_AdvancedDlg", {{"rics", "1024"}, {"ricc", "4096"}},
     {"1024", "4096"}, {{1720, "rics=1024"}, {1716, "ricc=4096"}}},
    {3, "alltypes/type03", "WQF3KCL-69KS", false, "CCam46_AdvancedDlg", {{"tprd", "40.5"}, {"texp", "12.25"}},
     {"40.5", "12.25"}, {{2772, "tprd=40.50"}, {2769, "texp=12.25"}}},
    // The View page of types 56 to 59 sets its ranges and column step by type
    // after the listing; a ROI value goes by Enter. Type 58's columns step by 8.
    {56, "alltypes/type56", "WWZ213MCL-9C", false, "CCam04_ViewDlg",
     {{"sroi", "1"}, {"rirs", "100"}, {"rirc", "2000"}, {"rics", "320"}, {"ricc", "4096"}},
     {"100", "2000", "320", "4096"},
     {{1011, "rirs=100", true}, {1013, "rirc=2000", true}, {1015, "rics=320", true}, {1017, "ricc=4096", true}}},
    {58, "alltypes/type58", "WWZ140MCL-13C", false, "CCam04_ViewDlg",
     {{"sroi", "1"}, {"rirs", "60"}, {"rirc", "3002"}, {"rics", "1000"}, {"ricc", "3000"}},
     {"60", "3002", "1000", "3000"},
     {{1011, "rirs=60", true}, {1013, "rirc=3002", true}, {1015, "rics=1000", true}, {1017, "ricc=3000", true}}},
    // The pages of family 33: ranges from the page's set-up, limits by model
    // before the keys.
    {4, "alltypes/type04", "QJ5KCL-539KM", false, "CCam33_GeneralBlackDlg", {{"rics", "512"}, {"ricc", "1024"}},
     {"512", "1024"}, {{2400, "rics=512"}, {2403, "ricc=1024"}}},
    {4, "alltypes/type04", "QJ5KCL-539KM", false, "CCam33_AdvancedDlg",
     {{"tprd", "20.5"}, {"texp", "12.25"}, {"ftdp", "700"}}, {"20.5", "12.25", "700"},
     {{2412, "tprd=20.500"}, {2415, "texp=12.250"}, {1771, "ftdp=700"}}},
    {4, "alltypes/type04", "QJ5KCL-539KM", false, "CCam33_FfcBlackDlg",
     {{"dios", "-900"}, {"lpfw", "17"}, {"dref", "3000"}, {"ffcs", "100"}, {"ffcw", "1500"}},
     {"-900", "17", "3000", "100", "1500"},
     {{2441, "dios=-900"}, {2427, "lpfw=17"}, {2432, "dref=3000"}, {2483, "ffcs=100"}, {2486, "ffcw=1500"}}},
    {5, "alltypes/type05", "QJ5KCL-149KC", false, "CCam33_GeneralDlg",
     {{"rics", "256"}, {"ricc", "2048"}, {"rift", "3072"}}, {"256", "2048", "1.5"},
     {{2400, "rics=256"}, {2403, "ricc=2048"}, {2419, "rift=3072"}}},
    {5, "alltypes/type05", "QJ5KCL-149KC", false, "CCam33_AdvancedDlg",
     {{"lrps", "50000"}, {"tprd", "20"}, {"texp", "9.5"}}, {"50000", "20", "9.5"},
     {{2850, "lrps=50000.0"}, {2412, "tprd=20.000"}, {2415, "texp=9.500"}}},
    {5, "alltypes/type05", "QJ5KCL-149KC", false, "CCam33_WhiteBalanceDlg",
     {{"wbrd", "5000"}, {"wbcs", "512"}, {"wbcc", "1024"}}, {"5000", "512", "1024"},
     {{2450, "wbrd=5000"}, {2462, "wbcs=512"}, {2468, "wbcc=1024"}}},
    {5, "alltypes/type05", "QJ5KCL-149KC", false, "CCam33_ColorClbDlg", {{"pxcr", "12"}, {"pxcg", "30"}},
     {"12", "30"}, {{2444, "pxcr=12"}, {2447, "pxcg=30"}}},
    {5, "alltypes/type05", "QJ5KCL-149KC", false, "CCam33_FfcDlg",
     {{"ffcm", "1"}, {"refr", "2000"}, {"dios", "-100"}, {"ffcw", "1000"}}, {"2000", "-100", "1000"},
     {{2854, "refr=2000"}, {2441, "dios=-100"}, {2486, "ffcw=1000"}}},
};

sim::CameraType Listing(const Case& c) {
  std::string error;
  std::optional<sim::CameraType> type = sim::CameraType::Load(TypeFile(c.file), &error);
  EXPECT_TRUE(type) << error;
  if (!type) return {};
  type->type = c.model;
  type->baud = kBaud;
  for (const auto& [key, value] : c.values)
    for (auto& p : type->params)
      if (p.key == key) p.value = value;
  return *type;
}

// The texts of the shown page's edits, read from the listing again.
std::vector<std::string> EditTexts(screen::Session& session) {
  std::map<std::string, std::string> lines;
  session.Ask("fill", &lines);
  std::vector<std::string> texts;
  for (const auto& [name, text] : lines) {
    if (name.rfind("ctl", 0) != 0) continue;
    const size_t at = text.find(" Edit ");
    if (at != std::string::npos) texts.push_back(text.substr(at + 6));
  }
  return texts;
}

TEST(SensorpanelListedValues, RangedEditsShowAndSendTheCamerasValue) {
  std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
  const std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/listed_values";
  std::filesystem::create_directories(shots);
  screen::Session session;
  session.Start("sensorpanel_listed_values_test", {SENSORPANEL_PROGRAM, "--script"}, {}, "1600x1000x24");
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.page);
    sensorpanel::test::PtyCamera camera(Listing(c), kCom);
    auto opened = session.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud) +
                              (c.forceType ? " " + std::to_string(c.type) : ""));
    ASSERT_EQ(opened["opened"], std::vector<int>{c.type});
    // The tab of the page, as the user picks it: its listing and the other pages' follow.
    std::map<std::string, std::string> lines;
    const int tabs = session.Ask("tabs", &lines)["tabcount"].at(0);
    ASSERT_LT(sensorpanel::test::SelectPageTab(session, c.page), tabs) << "no tab shows " << c.page;
    // After the opening's listing, and after File -> Read Current.
    for (const char* step : {"opened", "read current"}) {
      SCOPED_TRACE(step);
      if (step[0] == 'r') session.Ask("menu 32792");
      for (const Press& p : c.presses) {
        const size_t before = camera.camera.CommandLog().size();
        auto sentSince = [&] {
          const std::vector<std::string> log = camera.camera.CommandLog();
          return std::find(log.begin() + static_cast<long>(std::min(before, log.size())), log.end(), p.sent) !=
                 log.end();
        };
        if (p.enter) {
          const std::vector<int> r = session.Ask("ctlrect " + std::to_string(p.id))["rect"];
          ASSERT_EQ(r.size(), 4u) << "no edit " << p.id;
          ASSERT_TRUE(sensorpanel::test::Idle(session)) << "a command did not end before the click";
          session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the click is taken before the key
          session.Keys({"Return"});
          for (int i = 0; i < 100 && !sentSince(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
          session.Ask("click " + std::to_string(p.id));
        }
        EXPECT_TRUE(sentSince()) << (p.enter ? "Enter in " : "Set ") << p.id << " did not send " << p.sent;
      }
    }
    // The page read from the listing again shows the camera's values.
    session.Shot("listed.png");
    std::filesystem::copy_file(session.Dir() + "/listed.png",
                               shots + "/" + std::to_string(c.type) + "_" + c.page + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    const std::vector<std::string> texts = EditTexts(session);
    for (const char* want : c.shown)
      EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << "no edit shows " << want;
  }
  session.Ask("quit");
}

}  // namespace
