// Tracelook in an X server of its own on the log a real grab wrote: loaded at
// start, tailed while a second grab appends, searched, filtered in the
// settings dialog and saved as a log that Python reads; screenshots of the
// windows go to screenshots/tracelook/.
#include <QColor>
#include <QDir>

#include <fstream>

#include "grab_run.h"
#include "log_view_model.h"
#include "screen_session.h"
#include "temp_dir.h"
#include "win32/registry.h"

namespace tracelook {
namespace {

namespace fs = std::filesystem;

int DarkPixels(const QImage& img, const std::vector<int>& r) {
  int n = 0;
  for (int j = std::max(r[1], 0); j < std::min(r[1] + r[3], img.height()); ++j)
    for (int i = std::max(r[0], 0); i < std::min(r[0] + r[2], img.width()); ++i) n += qGray(img.pixel(i, j)) < 128;
  return n;
}

// The records of the whole file and the message of its last one.
std::pair<std::size_t, std::string> RecordsIn(const fs::path& log) {
  LogViewModel whole(nullptr, nullptr);
  if (!whole.LoadLogFile(log.wstring()) || whole.Records().empty()) return {0, ""};
  return {whole.Records().size(), whole.Records().back().message};
}

class TracelookScreen : public ::testing::Test {
 protected:
  TempDir root{"tracelook_screen"};
  std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/tracelook";
  screen::Session session;

  void SetUp() override {
    QDir().mkpath(QString::fromStdString(shots));
    ASSERT_EQ(RunGrab(root.path), 0);
    // The installation's "Bin/Logs<n>.txt" are links to the library's logs.
    fs::create_directories(root.path / "install" / "Bin");
    for (int i = 0; i < 2; ++i) {
      const std::string name = "Logs" + std::to_string(i) + ".txt";
      fs::create_symlink(GrabLogFolder(root.path) / name, root.path / "install" / "Bin" / name);
    }
    std::string install = (root.path / "install").string();
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory",
                                     win32::REG_SZ, install.c_str(), static_cast<win32::DWORD>(install.size() + 1)),
              win32::ERROR_SUCCESS);
  }
  // Rows shown, records held, lines skipped; -1 each without an answer.
  std::vector<int> Count() {
    std::vector<int> count = session.Ask("count")["count"];
    return count.size() == 3 ? count : std::vector<int>{-1, -1, -1};
  }
  QImage Shot(const std::string& name) {
    QImage img = session.Shot(name);
    EXPECT_TRUE(img.save(QString::fromStdString(shots + "/" + name)));
    return img;
  }
};

TEST_F(TracelookScreen, LoadsTailsSearchesFiltersAndSavesTheGrabLog) {
  fs::path log = GrabLogFolder(root.path) / "Logs0.txt";
  std::size_t first = RecordsIn(log).first;
  ASSERT_GT(first, 10u);
  session.Start("tracelook_screen_test", {TRACELOOK_PROGRAM, "--script"});
  std::vector<int> count = Count();
  EXPECT_EQ(count[0], static_cast<int>(first));
  EXPECT_EQ(count[2], 0);  // no line skipped

  // A second grab appends to the same log while the viewer tails it.
  ASSERT_EQ(RunGrab(root.path), 0);
  auto [whole, lastMessage] = RecordsIn(log);
  ASSERT_GT(whole, first + first / 2);
  for (int i = 0; i < 200 && Count()[0] != static_cast<int>(whole); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Count()[0], static_cast<int>(whole));
  std::map<std::string, std::string> text;
  session.Ask("row " + std::to_string(whole - 1), &text);
  EXPECT_EQ(text["row"].substr(0, 5), "Info\t");
  EXPECT_NE(text["row"].find("\t" + lastMessage + "\t"), std::string::npos) << text["row"];

  auto where = session.Ask("where");
  ASSERT_EQ(where["list"].size(), 4u);
  QImage main = Shot("main.png");
  ASSERT_FALSE(main.isNull());
  EXPECT_GT(DarkPixels(main, where["list"]), 2000);  // rows of text

  // The finder: the first row after the top whose message holds the text.
  session.Ask("find FIRMWARE TYPE: 1");
  std::vector<int> focus = session.Ask("focus")["focus"];
  ASSERT_EQ(focus.size(), 2u);
  session.Ask("row " + std::to_string(focus[0]), &text);
  EXPECT_NE(text["row"].find("firmware type: 1"), std::string::npos) << text["row"];
  where = session.Ask("where");
  ASSERT_EQ(where["finder"].size(), 4u);
  QImage found = Shot("finder.png");
  EXPECT_GT(DarkPixels(found, where["finder"]), 100);

  // Settings: informational records hidden, one text excluded.
  session.Ask("settings");
  session.Ask("uncheck 1010");
  session.Ask("exclude Get board");
  where = session.Ask("where");
  ASSERT_EQ(where["settings"].size(), 4u);
  QImage settings = Shot("settings.png");
  EXPECT_GT(DarkPixels(settings, where["settings"]), 500);
  session.Ask("settings-ok");
  count = Count();
  EXPECT_GT(count[0], 0);
  EXPECT_LT(count[0], static_cast<int>(whole) / 10);
  session.Ask("row 0", &text);
  EXPECT_EQ(text["row"].substr(0, 5), "Warn\t");
  Shot("filtered.png");

  // Every record is saved, the hidden ones too; Python reads the file.
  fs::path saved = root.path / "grab.qzlog";
  session.Ask("save " + saved.string(), &text);
  EXPECT_EQ(text["save"], "1");
  std::string command = "python3 '" + std::string(std::getenv("VORN_SOURCE_DIR")) + "/tracelook/tests/qzlog_check.py' '" +
                        saved.string() + "'";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  EXPECT_EQ(out.substr(0, out.find('\n')), "rows " + std::to_string(whole));
  session.Ask("quit");
}

// The library renames its full log and starts a new one: the viewer reads the
// rest of the renamed file and follows the new one.
TEST_F(TracelookScreen, FollowsTheLogWhenTheLibraryRotatesIt) {
  fs::path log = GrabLogFolder(root.path) / "Logs0.txt";
  const std::size_t first = RecordsIn(log).first;
  ASSERT_GT(first, 10u);
  session.Start("tracelook_screen_test", {TRACELOOK_PROGRAM, "--script"});
  ASSERT_EQ(Count()[0], static_cast<int>(first));
  // The next grab fills the log past this size once.
  const std::string registry = std::getenv("VORN_REGISTRY_FILE");
  const win32::DWORD size = static_cast<win32::DWORD>(fs::file_size(log) * 3 / 2), count = 3;
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "LogSize", win32::REG_DWORD, &size,
                         sizeof size);
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "LogCount", win32::REG_DWORD, &count,
                         sizeof count);
  ASSERT_EQ(RunGrab(root.path, registry), 0);
  const fs::path renamed = GrabLogFolder(root.path) / "Logs0.1.txt";
  ASSERT_TRUE(fs::exists(renamed)) << "the log did not rotate";
  ASSERT_FALSE(fs::exists(GrabLogFolder(root.path) / "Logs0.2.txt"));
  const auto [old, oldLast] = RecordsIn(renamed);
  const auto [now, lastMessage] = RecordsIn(log);
  ASSERT_GT(now, 0u);
  const int whole = static_cast<int>(old + now);
  for (int i = 0; i < 400 && Count()[0] != whole; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Count()[0], whole);
  std::map<std::string, std::string> text;
  session.Ask("row " + std::to_string(whole - 1), &text);
  EXPECT_NE(text["row"].find("\t" + lastMessage + "\t"), std::string::npos) << text["row"];
  session.Ask("quit");
}

// Started through the installation's link, the program's folder is "Bin":
// its "default.ini" there applies (informational records hidden).
TEST_F(TracelookScreen, ReadsItsSettingsFileFromTheFolderItWasStartedFrom) {
  const fs::path bin = root.path / "install" / "Bin";
  fs::create_symlink(TRACELOOK_PROGRAM, bin / "Tracelook");
  std::ofstream(bin / "default.ini") << "ShowInfos =false\r\n";
  session.Start("tracelook_screen_test", {(bin / "Tracelook").string(), "--script"});
  std::vector<int> count = Count();
  EXPECT_GT(count[1], 10);            // the records are held
  EXPECT_LT(count[0], count[1] / 2);  // but the informational ones are not shown
  session.Ask("quit");
  EXPECT_FALSE(fs::exists(fs::path(TRACELOOK_PROGRAM).parent_path() / "default.ini"));
}

TEST(TracelookStart, WithoutTheInstallationFolderTheProgramEnds) {
  win32::RegDeleteTreeA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio");
  screen::Child program;
  screen::Spawn(program, {TRACELOOK_PROGRAM, "--script"}, {"QT_QPA_PLATFORM=offscreen"});
  std::vector<std::string> lines;
  char buf[512];
  while (fgets(buf, sizeof buf, program.out)) lines.emplace_back(buf);
  EXPECT_EQ(lines, std::vector<std::string>{"msgbox Tracelook | Can not open log file!\n"});
  int status = -1;
  ASSERT_EQ(waitpid(program.pid, &status, 0), program.pid);
  program.pid = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tracelook
