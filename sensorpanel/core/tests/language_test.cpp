// Sensorpanel on a 1600 x 1000 X screen: the language chosen in the menu by
// the mouse and keys relabels the General page of cameras whose models stand
// in different sections of the language files, each from its own section,
// and choosing English again gives the English captions back.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "camera_fixture.h"
#include "screen_keys.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;
using sensorpanel::test::WaitFor;

constexpr uint32_t kBaud = 115200;

struct Camera {
  const char* file;
  const char* model;
  int type;
  const char* page;  // the General page
  // Captions of the page in English and, from the Part's pairs, in Chinese.
  std::vector<std::pair<std::string, std::string>> captions;
};

class LanguageSession {
 public:
  LanguageSession() {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/language";
    std::filesystem::create_directories(shots_);
    session.Start("sensorpanel_language_test", {SENSORPANEL_PROGRAM, "--script"}, {}, "1600x1000x24");
  }
  ~LanguageSession() {
    if (session.Pid() > 0) session.Ask("quit");
  }
  std::string Line(const std::string& verb, const std::string& name) {
    std::map<std::string, std::string> lines;
    session.Ask(verb, &lines);
    return lines[name];
  }
  // The language chosen in the menu, once the program reports the switch.
  void Choose(bool english) {
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    sensorpanel::test::ChooseLanguage(session, english);
    const char* done = english ? "Switch completed in Chinese and English" : "中英文切换完成";
    ASSERT_TRUE(WaitFor([&] { return Line("status", "status") == done; })) << Line("status", "status");
  }
  // The tabs clicked in turn until one shows the page.
  void ClickTab(const std::string& page) {
    ASSERT_TRUE(sensorpanel::test::Idle(session));
    const std::vector<int> count = session.Ask("tabs")["tabcount"];
    ASSERT_EQ(count.size(), 1u);
    for (int tab = 0; tab < count[0]; ++tab) {
      const std::vector<int> r = session.Ask("tabrect " + std::to_string(tab))["rect"];
      ASSERT_EQ(r.size(), 4u);
      session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
      if (WaitFor([&] { return Line("tabs", "tabsel") == std::to_string(tab); }) && Line("tabs", "page") == page)
        return;
    }
    FAIL() << "no tab showed " << page;
  }
  std::vector<std::string> Texts() { return sensorpanel::test::PageTexts(session); }
  void Shot(const std::string& name) {
    session.Ask("grab " + shots_ + "/" + name);
  }

  screen::Session session;
  std::string shots_;
};

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Types 11, 27 and 49: sections 5, 8 and 12 of the files, whose pages show
// "Set" and "Free Run", texts that the files name first in section 1.
TEST(SensorpanelLanguage, EachModelsSectionTranslatesItsPages) {
  const Camera cameras[] = {
      {"alltypes/type11", "QJ6KCL-246KM", 11, "CCam36_GeneralDlg",
       {{"Set", "设置"}, {"Free Run", "自由运行"}, {"External Pulse", "外部脉冲"}}},
      {"alltypes/type27", "QE20KCL-76KT", 27, "CCam06_GenenralDlg",
       {{"Set", "设置"}, {"Gain", "增益"}, {"Free Run", "自由运行"}}},
      {"alltypes/type49", "WWZ87MCL-23C", 49, "CCam21_GeneralDlg",
       {{"Set", "设置"}, {"Free Run", "自由运行"}, {"External Pulse", "外部脉冲"}}},
  };
  LanguageSession s;
  int com = 47;
  for (const Camera& c : cameras) {
    SCOPED_TRACE(c.model);
    sim::CameraType type = PtyCamera::Load(TypeFile(c.file), kBaud);
    type.type = c.model;
    PtyCamera camera(type, ++com);
    ASSERT_EQ(s.session.Ask("open COM" + std::to_string(com) + " " + std::to_string(kBaud))["opened"],
              std::vector<int>{c.type});
    s.ClickTab(c.page);
    std::vector<std::string> texts = s.Texts();
    for (const auto& [english, chinese] : c.captions) ASSERT_TRUE(Holds(texts, english)) << english;

    s.Choose(false);
    s.ClickTab(c.page);
    s.Shot(std::to_string(c.type) + "_" + c.page + "_chinese.png");
    texts = s.Texts();
    for (const auto& [english, chinese] : c.captions) {
      EXPECT_TRUE(Holds(texts, chinese)) << english << " did not become " << chinese;
      EXPECT_FALSE(Holds(texts, english)) << english << " stayed English";
    }

    s.Choose(true);
    texts = s.Texts();
    for (const auto& [english, chinese] : c.captions) {
      EXPECT_TRUE(Holds(texts, english)) << chinese << " did not become " << english;
      EXPECT_FALSE(Holds(texts, chinese)) << chinese << " stayed Chinese";
    }
  }
}

}  // namespace
namespace {

// A combo box's items, its selected index first.
std::vector<std::string> Combo(LanguageSession& s, int id) {
  std::map<std::string, std::string> lines;
  s.session.Ask("combos", &lines);
  std::vector<std::string> items;
  std::stringstream line(lines["combo" + std::to_string(id)]);
  for (std::string item; std::getline(line, item, '|');) items.push_back(item);
  return items;
}

// A type 60 camera's combo boxes in Chinese keep their items in order, the
// ones the model's section lacks as they were, and the index the camera's
// listing chose; English gives every item back.
TEST(SensorpanelLanguage, CombosKeepTheirItemsAndChoice) {
  struct Case {
    const char* page;
    int id;
    const char* key;  // the camera's value of it, the index chosen
    int value;
    std::vector<std::string> english;
    // In Chinese: the item's text, or empty where only a change is asked for.
    std::vector<std::string> chinese;
  };
  const Case cases[] = {
      // Partly in the section: "Original" is, the flips are not.
      {"CCam03_ViewDlg", 1031, "flip", 2, {"Original", "Flip_X", "Flip_Y", "Flip_XY"}, {"", "Flip_X", "Flip_Y", "Flip_XY"}},
      {"CCam03_GeneralDlg", 2172, "sync", 2, {"Free Run", "External Pulse", "External Pwm"}, {"自由运行", "外部脉冲", ""}},
      {"CCam03_GeneralDlg", 2170, "ftsc", 1, {"CXP", "IO0"}, {"CXP", "IO0"}},
  };
  sim::CameraType type = PtyCamera::Load(TypeFile("alltypes/type60"), kBaud);
  for (const Case& c : cases)
    for (sim::CameraType::Param& p : type.params)
      if (p.key == c.key) p.value = std::to_string(c.value);
  LanguageSession s;
  PtyCamera camera(type, 62);
  ASSERT_EQ(s.session.Ask("open COM62 " + std::to_string(kBaud))["opened"], std::vector<int>{60});
  // The page stays shown across the switches, which read no listing.
  for (const char* page : {"CCam03_ViewDlg", "CCam03_GeneralDlg"}) {
    SCOPED_TRACE(page);
    s.ClickTab(page);
    std::map<int, std::string> chosen;
    for (const Case& c : cases) {
      if (std::string(c.page) != page) continue;
      const std::vector<std::string> items = Combo(s, c.id);
      ASSERT_EQ(items.size(), c.english.size() + 1) << c.id;
      EXPECT_EQ(std::vector<std::string>(items.begin() + 1, items.end()), c.english) << c.id;
      EXPECT_EQ(items[0], std::to_string(c.value)) << c.id << ": not the camera's choice";
      chosen[c.id] = items[0];
    }

    s.Choose(false);
    for (const Case& c : cases) {
      if (std::string(c.page) != page) continue;
      const std::vector<std::string> items = Combo(s, c.id);
      ASSERT_EQ(items.size(), c.chinese.size() + 1) << c.id;
      EXPECT_EQ(items[0], chosen[c.id]) << c.id << ": the choice moved";
      for (size_t i = 0; i < c.chinese.size(); ++i) {
        if (c.chinese[i].empty()) {
          EXPECT_NE(items[i + 1], c.english[i]) << c.id << ": not translated";
        } else {
          EXPECT_EQ(items[i + 1], c.chinese[i]) << c.id;
        }
      }
    }
    s.Shot(std::string("60_") + page + "_combos_chinese.png");

    s.Choose(true);
    for (const Case& c : cases) {
      if (std::string(c.page) != page) continue;
      const std::vector<std::string> items = Combo(s, c.id);
      ASSERT_EQ(items.size(), c.english.size() + 1) << c.id;
      EXPECT_EQ(items[0], chosen[c.id]) << c.id;
      EXPECT_EQ(std::vector<std::string>(items.begin() + 1, items.end()), c.english) << c.id;
    }
  }
}

}  // namespace
