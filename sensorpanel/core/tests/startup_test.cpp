// Sensorpanel's start-up in a real X server: the installation's branding
// file ("Bin\Resource\ToolConfig.ini" below the folder the frame-grabber
// tool's registry key names) gives the title, the logo picture and the icon;
// the key's "Version" above 0x0FFFFFFF marks a high install version; the
// table file's missing "SyncMode" means synchronous probing; the dialog font
// has size 11. Screenshots: screenshots/sensorpanel/start-up/.
#include <QColor>
#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "screen_keys.h"
#include "screen_session.h"
#include "win32/registry.h"

namespace {

using namespace win32;

constexpr char kInstallKey[] = "SOFTWARE\\MOLB\\Grabstudio";

struct Install {
  bool key = false;            // the registry key with "Directory"
  bool brandingFile = false;   // ToolConfig.ini in the folder
  bool version = false;        // a "Version" value
  DWORD versionValue = 0;
  const char* syncMode = nullptr;  // the table file's "SyncMode" (null: no table file)
  const char* relationTable = "";  // the lines of its "RelationTable" section
};

struct StartUp {
  std::string title;
  int brandedIcon, highInstall, syncProbe;
  std::string relatedPorts = "";  // the ports the scan checks, in the file's order
};

class SensorpanelStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = std::getenv("VORN_DATA_DIR");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/start-up";
    std::filesystem::create_directories(shots_);
    std::filesystem::create_directories(data_ + "/Temp");
    // The branding: a green picture, a red icon.
    const std::string resource = data_ + "/install/Bin/Resource";
    std::filesystem::create_directories(resource);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(20, 180, 60));
    ASSERT_TRUE(picture.save(QString::fromStdString(data_ + "/install/background.bmp"), "BMP"));
    QImage icon(48, 48, QImage::Format_ARGB32);
    icon.fill(QColor(220, 30, 30));
    ASSERT_TRUE(icon.save(QString::fromStdString(data_ + "/install/brand.png"), "PNG"));
  }
  void Prepare(const Install& in) {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kInstallKey);
    std::filesystem::remove(data_ + "/install/Bin/Resource/ToolConfig.ini");
    std::filesystem::remove(data_ + "/Temp/SensorpanelTable.ini");
    if (in.brandingFile) {
      std::ofstream ini(data_ + "/install/Bin/Resource/ToolConfig.ini");
      ini << "[Config]\r\nSoftwareName=Brightline Studio\r\nSoftwareBackground=" << data_
          << "/install/background.bmp\r\nSoftwareIcon=" << data_ << "/install/brand.png\r\n";
    }
    if (in.syncMode) {
      std::ofstream table(data_ + "/Temp/SensorpanelTable.ini");
      table << "[SyncMode]\r\nSyncMode=" << in.syncMode << "\r\n";
      if (*in.relationTable) table << "[RelationTable]\r\n" << in.relationTable;
    }
    if (!in.key) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::string folder = data_ + "/install";
    RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>(folder.size() + 1));
    if (in.version)
      RegSetValueExA(key, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&in.versionValue), sizeof(DWORD));
    RegCloseKey(key);
  }

  std::string data_, shots_;
};

TEST_F(SensorpanelStartUp, BrandingInstallVersionAndTableFileDefaults) {
  struct Case {
    const char* name;
    Install install;
    StartUp expected;
  };
  const Case cases[] = {
      {"no installation", {}, {"Sensorpanel V2.5.8", 0, 0, 1}},
      {"branded, version 0x10000000",
       {true, true, true, 0x10000000u, "1", "COM7=x\r\nCOM3=y\r\n"},
       {"Brightline Studio V2.5.8", 1, 1, 1, "COM7,COM3"}},
      {"no branding file, version 0x0FFFFFFF", {true, false, true, 0x0FFFFFFFu, "0"}, {"Sensorpanel V2.5.8", 0, 0, 0}},
      {"branded without a version", {true, true, false, 0, nullptr}, {"Brightline Studio V2.5.8", 1, 0, 1}},
  };
  screen::Session session;
  bool started = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.install);
    if (!started) session.Start("sensorpanel_startup_test", {SENSORPANEL_PROGRAM, "--script"});
    else session.Restart({SENSORPANEL_PROGRAM, "--script"});
    started = true;
    std::map<std::string, std::string> lines;
    auto numbers = session.Ask("start-up", &lines);
    EXPECT_EQ(lines["title"], c.expected.title);
    EXPECT_EQ(numbers["branded-icon"], std::vector<int>{c.expected.brandedIcon});
    EXPECT_EQ(numbers["high-install"], std::vector<int>{c.expected.highInstall});
    EXPECT_EQ(numbers["sync-probe"], std::vector<int>{c.expected.syncProbe});
    EXPECT_EQ(numbers["font-size"], std::vector<int>{11});
    EXPECT_EQ(lines["related-ports"], c.expected.relatedPorts);
    // The start rewrites every entry of the section with the value "true".
    if (*c.install.relationTable) {
      std::ifstream in(data_ + "/Temp/SensorpanelTable.ini");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("COM7=true"), std::string::npos) << text;
      EXPECT_NE(text.find("COM3=true"), std::string::npos) << text;
      EXPECT_EQ(text.find("=x"), std::string::npos) << text;
      EXPECT_EQ(text.find("=y"), std::string::npos) << text;
    }
    // The logo shows the branding's picture (green), else the program's own face.
    const std::vector<int>& logo = numbers["logo"];
    ASSERT_EQ(logo.size(), 4u);
    const std::string shot = std::string(c.install.brandingFile ? "branded" : "plain") + ".png";
    const int x = logo[0] + logo[2] / 2, y = logo[1] + logo[3] / 2;
    // The program's logo: its icon's blue lens above its name.
    auto lensPixels = [&](const QImage& image) {
      int blue = 0;
      for (int j = logo[1]; j < logo[1] + logo[3]; ++j)
        for (int i = logo[0]; i < logo[0] + logo[2]; ++i) blue += image.pixelColor(i, j) == QColor(51, 153, 255);
      return blue;
    };
    QImage screen;
    if (c.install.brandingFile) {
      screen = session.ShotUntil(shot, x, y, qRgb(20, 180, 60));
    } else {
      // The window may be shown before its logo is drawn: shot again until the lens is there.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      do screen = session.Shot(shot);
      while (lensPixels(screen) <= 20 && std::chrono::steady_clock::now() < deadline);
    }
    std::filesystem::copy_file(session.Dir() + "/" + shot, shots_ + "/" + shot,
                               std::filesystem::copy_options::overwrite_existing);
    const QColor centre = screen.pixelColor(x, y);
    EXPECT_EQ(centre == QColor(20, 180, 60), c.install.brandingFile) << centre.name().toStdString();
    if (!c.install.brandingFile) { EXPECT_GT(lensPixels(screen), 20); }
    // The system menu offers the about box, which carries the program's icon.
    std::map<std::string, std::string> menu;
    session.Ask("sysmenu", &menu);
    bool about = false;
    for (const auto& [name, text] : menu) about = about || text == "16 &About Sensorpanel...";
    EXPECT_TRUE(about);
    std::map<std::string, std::string> box;
    const std::string aboutShot = shots_ + "/about_" + shot;
    EXPECT_EQ(session.Ask("about " + aboutShot, &box)["icon"], std::vector<int>{1});
    EXPECT_EQ(box["caption"], "About " + std::string(c.expected.title));
    EXPECT_FALSE(box["notice"].empty()) << "the about box has no notice line";
    session.AskLast("quit");
  }
}

// The profile lies in the user's registry under the wizard's key and the
// program's name: the lock is read from there, and the language chosen in the
// menu is written there at the end and read again at the next start.
TEST_F(SensorpanelStartUp, TheProfileLiesUnderItsRegistryKey) {
  const std::string profile = "Software\\应用程序向导生成的本地应用程序\\Sensorpanel";
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\应用程序向导生成的本地应用程序");
  std::filesystem::remove(data_ + "/Sensorpanel.ini");
  Prepare({});
  const DWORD locked = 1;
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, (profile + "\\Encyption").c_str(), "Encyption", REG_DWORD, &locked,
                            sizeof locked),
            ERROR_SUCCESS);
  auto value = [&](const char* section) {
    DWORD v = 99, size = sizeof v;
    RegGetValueA(HKEY_CURRENT_USER, (profile + "\\" + section).c_str(), section, RRF_RT_REG_DWORD, nullptr, &v, &size);
    return v;
  };
  screen::Session session;
  auto chooseLanguage = [&](bool english) { sensorpanel::test::ChooseLanguage(session, english); };
  // The language the program shows, once the keys have reached it.
  auto languageBecomes = [&](int language) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (session.Ask("start-up")["language"] != std::vector<int>{language} &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return session.Ask("start-up")["language"] == std::vector<int>{language};
  };
  session.Start("sensorpanel_startup_profile", {SENSORPANEL_PROGRAM, "--script"}, {}, "1600x1000x24");
  auto numbers = session.Ask("start-up");
  EXPECT_EQ(numbers["language"], std::vector<int>{1});
  EXPECT_EQ(numbers["settings-locked"], std::vector<int>{1});
  chooseLanguage(false);
  EXPECT_TRUE(languageBecomes(0));
  session.Shot("chinese.png");
  std::filesystem::copy_file(session.Dir() + "/chinese.png", shots_ + "/profile_chinese.png",
                             std::filesystem::copy_options::overwrite_existing);
  session.AskLast("quit");
  EXPECT_EQ(value("Language"), 0u);
  EXPECT_EQ(value("Encyption"), 1u);
  session.Restart({SENSORPANEL_PROGRAM, "--script"});
  numbers = session.Ask("start-up");
  EXPECT_EQ(numbers["language"], std::vector<int>{0});
  chooseLanguage(true);
  EXPECT_TRUE(languageBecomes(1));
  session.AskLast("quit");
  EXPECT_EQ(value("Language"), 1u);
  EXPECT_FALSE(std::filesystem::exists(data_ + "/Sensorpanel.ini"));
}

}  // namespace
