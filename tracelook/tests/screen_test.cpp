// Tracelook in an X server of its own (1600 x 1000) on the log a real grab
// wrote, started from the installation's "Bin" as a user starts it: loaded at
// start, tailed while a grab writes and when the library rotates its log,
// driven by the user's keys and clicks (the list's accelerators and arrows,
// the menus, the finder with text beyond ASCII, the settings dialog and the
// settings file after a restart), filtered and saved as a log that Python
// reads; the command mode only reports what the window holds. Screenshots of
// the windows go to screenshots/tracelook/.
#include <QColor>
#include <QDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "grab_run.h"
#include "log_view_model.h"
#include "screen_session.h"
#include "temp_dir.h"
#include "win32/registry.h"
#include "x_user.h"

extern char** environ;

namespace tracelook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

// The lines of the file that are records and have their line feed: what a
// reader that follows the file has taken (a line still being written waits);
// the last of them in *last.
int FinishedRecords(const fs::path& log, std::string* last = nullptr) {
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int n = 0;
  for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
    const std::string line = text.substr(at, lf - at);
    if (line.find('<') == std::string::npos || line.find('>') == std::string::npos) continue;
    ++n;
    if (last) *last = line;
  }
  return n;
}

// A record in the library's form, as another writer of the log adds it.
void AppendRecord(const fs::path& log, const std::string& level, const std::string& message) {
  std::string tag = "[" + level + "]";
  tag.resize(10, ' ');
  tag.back() = ']';
  std::ofstream(log, std::ios::binary | std::ios::app)
      << tag << "|1       |{26/12/16 12:00:00.000000}<TracelookScreen:1> " << message << "\n";
}

// The grab ended by itself, with all its frames (0) or with some lost (1):
// its log is whole either way, and a loaded machine may lose a frame.
bool RanToItsEnd(int status) { return WIFEXITED(status) && WEXITSTATUS(status) <= 1; }

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
  for (auto until = Clock::now() + limit; !done();) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class TracelookScreen : public ::testing::Test {
 protected:
  TempDir root{"tracelook_screen"};
  fs::path bin = root.path / "install" / "Bin";
  fs::path log = GrabLogFolder(root.path) / "Logs0.txt";
  std::string shots = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/tracelook";
  screen::Session session;
  std::unique_ptr<XUser> user;

  // The installation as the installation step lays it out: "Bin" holds the
  // program and "Logs0.txt" ... "Logs9.txt" as links, the logs' links into
  // the library's log folder.
  void SetUp() override {
    QDir().mkpath(QString::fromStdString(shots));
    ASSERT_TRUE(RanToItsEnd(RunGrab(root.path)));
    fs::create_directories(bin);
    for (int i = 0; i < 10; ++i) {
      const std::string name = "Logs" + std::to_string(i) + ".txt";
      fs::create_symlink(GrabLogFolder(root.path) / name, bin / name);
    }
    fs::create_symlink(TRACELOOK_PROGRAM, bin / "Tracelook");
    std::string install = (root.path / "install").string();
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory",
                                     win32::REG_SZ, install.c_str(), static_cast<win32::DWORD>(install.size() + 1)),
              win32::ERROR_SUCCESS);
  }
  // Started, and shown with the keys going to its list.
  void Start() {
    session.Start("tracelook_screen_test", {(bin / "Tracelook").string(), "--script"}, {}, "1600x1000x24");
    user = std::make_unique<XUser>(session.Display());
    ASSERT_TRUE(ListHasTheKeys());
  }
  bool ListHasTheKeys() {
    return WaitFor([&] {
      std::map<std::string, std::string> text;
      session.Ask("keyfocus", &text);
      return text["keyfocus"] == "list";
    });
  }
  // Rows shown, records held, lines skipped; -1 each without an answer.
  std::vector<int> Count() {
    std::vector<int> count = session.Ask("count")["count"];
    return count.size() == 3 ? count : std::vector<int>{-1, -1, -1};
  }
  bool RowsBecome(int rows) {
    return WaitFor([&] { return Count()[0] == rows; }, 60s);
  }
  std::string Row(int row) {
    std::map<std::string, std::string> text;
    session.Ask("row " + std::to_string(row), &text);
    return text["row"];
  }
  std::vector<int> Selected() {
    std::vector<int> rows = session.Ask("selected")["selected"];
    return rows;
  }
  int Focused() {
    std::vector<int> focus = session.Ask("focus")["focus"];
    return focus.empty() ? -2 : focus[0];
  }
  // A control's place in the dialog that has the keyboard focus, once it
  // has it; its caption in *caption, the dialog's place in *dialog.
  std::vector<int> Control(int id, std::string* caption = nullptr, std::vector<int>* dialog = nullptr) {
    std::map<std::string, std::string> text;
    std::map<std::string, std::vector<int>> rects;
    WaitFor([&] { return (rects = session.Ask("control " + std::to_string(id), &text))["control"].size() == 4; });
    if (caption) *caption = text["caption"];
    if (dialog) *dialog = rects["dialog"];
    return rects["control"];
  }
  void ClickAt(const std::vector<int>& r) {
    ASSERT_EQ(r.size(), 4u);
    session.Click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  }
  // A menu item counted from the bottom of its menu, chosen with the keys
  // (the menu bar's mnemonic, Right for the menus after it, Up from the end).
  void Menu(const std::string& mnemonic, int rights, int fromBottom) {
    user->Key("alt+" + mnemonic);
    for (int i = 0; i < rights; ++i) user->Key("Right");
    for (int i = 0; i < fromBottom; ++i) user->Key("Up");
    user->Key("Return");
  }
  // A screenshot of the screen once it shows what `shown` looks for (the
  // window system draws asynchronously), kept among the screenshots.
  QImage ShotWhen(const std::string& name, const std::function<bool(const QImage&)>& shown) {
    QImage img;
    WaitFor([&] { return !(img = session.Shot(name)).isNull() && shown(img); }, 30s);
    EXPECT_TRUE(img.save(QString::fromStdString(shots + "/" + name)));
    return img;
  }
};

TEST_F(TracelookScreen, LoadsTailsSearchesFiltersAndSavesTheGrabLog) {
  // The one warning of the case, whatever the grab logged.
  AppendRecord(log, "warning", "Frame buffers run low, the screen test's warning");
  std::size_t first = RecordsIn(log).first;
  ASSERT_GT(first, 10u);
  Start();
  std::vector<int> count = Count();
  EXPECT_EQ(count[0], static_cast<int>(first));
  EXPECT_EQ(count[2], 0);  // no line skipped

  // A second grab appends to the same log while the viewer tails it.
  ASSERT_TRUE(RanToItsEnd(RunGrab(root.path)));
  auto [whole, lastMessage] = RecordsIn(log);
  ASSERT_GT(whole, first + first / 2);
  EXPECT_TRUE(RowsBecome(static_cast<int>(whole))) << Count()[0] << " of " << whole;
  EXPECT_EQ(Row(static_cast<int>(whole) - 1).substr(0, 5), "Info\t");
  EXPECT_NE(Row(static_cast<int>(whole) - 1).find("\t" + lastMessage + "\t"), std::string::npos);

  auto where = session.Ask("where");
  ASSERT_EQ(where["list"].size(), 4u);
  ShotWhen("main.png", [&](const QImage& img) { return DarkPixels(img, where["list"]) > 2000; });  // rows of text

  // The finder: the first row after the top whose message holds the text.
  session.Ask("find FIRMWARE TYPE: 1");
  int focus = Focused();
  EXPECT_NE(Row(focus).find("firmware type: 1"), std::string::npos) << Row(focus);
  where = session.Ask("where");
  ASSERT_EQ(where["finder"].size(), 4u);
  ShotWhen("finder.png", [&](const QImage& img) { return DarkPixels(img, where["finder"]) > 100; });

  // Settings: informational records hidden, one text excluded.
  session.Ask("settings");
  session.Ask("uncheck 1010");
  session.Ask("exclude Get board");
  where = session.Ask("where");
  ASSERT_EQ(where["settings"].size(), 4u);
  ShotWhen("settings.png", [&](const QImage& img) { return DarkPixels(img, where["settings"]) > 500; });
  session.Ask("settings-ok");
  count = Count();
  ASSERT_GT(count[0], 0);
  EXPECT_LT(count[0], static_cast<int>(whole) / 10);
  int warnings = 0;
  for (int r = 0; r < count[0]; ++r) {
    const std::string row = Row(r);
    EXPECT_NE(row.substr(0, 5), "Info\t") << row;
    warnings += row.substr(0, 5) == "Warn\t" && row.find("the screen test's warning") != std::string::npos;
  }
  EXPECT_EQ(warnings, 1);
  where = session.Ask("where");
  ShotWhen("filtered.png", [&](const QImage& img) { return DarkPixels(img, where["list"]) > 100; });

  // Every record is saved, the hidden ones too; Python reads the file.
  fs::path saved = root.path / "grab.qzlog";
  std::map<std::string, std::string> text;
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

// A grab writes the log while the window is open: its rows come while it
// runs. The grab is held still once it has written some, so the rows of a
// running grab are awaited without a race against its end.
TEST_F(TracelookScreen, ShowsTheRowsOfAGrabWhileItRuns) {
  const int first = FinishedRecords(log);
  Start();
  ASSERT_EQ(Count()[0], first);
  const std::uintmax_t size = fs::file_size(log);
  std::string registry = "VORN_REGISTRY_FILE=" + (root.path / "registry.dat").string();
  std::string runtime = "VORN_RUNTIME_DIR=" + (root.path / "run").string();
  std::string data = "VORN_DATA_DIR=" + (root.path / "data").string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VORN_", 5) != 0) env.push_back(*e);
  for (std::string* e : {&registry, &runtime, &data}) env.push_back(e->data());
  env.push_back(nullptr);
  std::string program = std::getenv("TRACELOOK_GRAB"), frames = "-n", many = "1000000", out = "-o",
              png = (root.path / "last.png").string();
  char* argv[] = {program.data(), frames.data(), many.data(), out.data(), png.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t grab = -1;
  ASSERT_EQ(posix_spawn(&grab, argv[0], &quiet, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&quiet);
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{grab};

  // The grab's frames are logged as they come: once the log holds some of
  // them, the grab is stopped where it is.
  ASSERT_TRUE(WaitFor([&] { return fs::file_size(log) > size + 64 * 1024; }, 60s));
  ASSERT_EQ(kill(grab, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(grab, &status, WUNTRACED), grab);
  ASSERT_TRUE(WIFSTOPPED(status));
  std::string line;
  const int now = FinishedRecords(log, &line);
  ASSERT_GT(now, first);
  EXPECT_TRUE(RowsBecome(now)) << Count()[0] << " of " << now;
  ASSERT_EQ(waitpid(grab, &status, WNOHANG), 0) << "the grab ended";
  // The last row is the grab's last line, message and source file.
  const std::string message = line.substr(line.find('>') + 2);
  const std::string source = line.substr(line.find('<') + 1, line.find(':', line.find('<')) - line.find('<') - 1);
  EXPECT_NE(Row(now - 1).find("\t" + message + "\t" + source + "\t"), std::string::npos) << Row(now - 1) << " / " << line;
  session.Ask("quit");
}

// The library renames its full log and starts a new one: the viewer reads the
// rest of the renamed file, then starts its list over with the new one.
TEST_F(TracelookScreen, FollowsTheLogWhenTheLibraryRotatesIt) {
  const std::size_t first = RecordsIn(log).first;
  ASSERT_GT(first, 10u);
  Start();
  ASSERT_EQ(Count()[0], static_cast<int>(first));
  // The next grab fills the log past this size once.
  const std::string registry = std::getenv("VORN_REGISTRY_FILE");
  const win32::DWORD size = static_cast<win32::DWORD>(fs::file_size(log) * 3 / 2), count = 3;
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "LogSize", win32::REG_DWORD, &size,
                         sizeof size);
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "LogCount", win32::REG_DWORD, &count,
                         sizeof count);
  ASSERT_TRUE(RanToItsEnd(RunGrab(root.path, registry)));
  const fs::path renamed = GrabLogFolder(root.path) / "Logs0.1.txt";
  ASSERT_TRUE(fs::exists(renamed)) << "the log did not rotate";
  ASSERT_FALSE(fs::exists(GrabLogFolder(root.path) / "Logs0.2.txt"));
  const auto [now, lastMessage] = RecordsIn(log);
  ASSERT_GT(now, 0u);
  LogViewModel current(nullptr, nullptr);
  ASSERT_TRUE(current.LoadLogFile(log.wstring()));
  EXPECT_TRUE(RowsBecome(static_cast<int>(now))) << Count()[0] << " of " << now;
  EXPECT_NE(Row(0).find("\t1\t" + current.Records().front().timeText + "\t" + current.Records().front().message + "\t"),
            std::string::npos)
      << Row(0);
  EXPECT_NE(Row(static_cast<int>(now) - 1).find("\t" + lastMessage + "\t"), std::string::npos);
  session.Ask("quit");
}

// The list's keys as a user presses them: Ctrl+A and Ctrl+Insert from the
// start, a click on a row, the arrows, Shift with an arrow, Ctrl+C; the
// clipboard is read as another program reads it.
TEST_F(TracelookScreen, ListKeysSelectMoveAndCopyToTheClipboard) {
  Start();
  const int rows = Count()[0];
  ASSERT_GT(rows, 10);
  user->Key("ctrl+a");
  EXPECT_TRUE(WaitFor([&] { return static_cast<int>(Selected().size()) == rows; }));
  user->Key("ctrl+Insert");
  std::string all;
  for (int r = 0; r < rows; ++r) all += Row(r) + "\r\n";
  EXPECT_TRUE(WaitFor([&] { return user->Clipboard() == all; })) << user->Clipboard().substr(0, 200);

  std::vector<int> third = session.Ask("rowrect 3")["rowrect"];
  ASSERT_EQ(third.size(), 4u);
  session.Click(third[0] + 20, third[1] + third[3] / 2);
  EXPECT_TRUE(WaitFor([&] { return Selected() == std::vector<int>{3}; }));
  user->Key("Down");
  EXPECT_TRUE(WaitFor([&] { return Selected() == std::vector<int>{4}; }));
  user->Key("shift+Down");
  EXPECT_TRUE(WaitFor([&] { return Selected() == (std::vector<int>{4, 5}); }));
  user->Key("ctrl+c");
  const std::string two = Row(4) + "\r\n" + Row(5) + "\r\n";
  EXPECT_TRUE(WaitFor([&] { return user->Clipboard() == two; })) << user->Clipboard().substr(0, 200);
  user->Key("Up");
  EXPECT_TRUE(WaitFor([&] { return Selected() == std::vector<int>{4}; }));
  EXPECT_EQ(Focused(), 4);
  session.Ask("quit");
}

// Text beyond ASCII typed into the finder (Edit, Find...) and searched with
// Enter and with its Previous button finds the rows that hold it.
TEST_F(TracelookScreen, FinderFindsChineseAndAccentedTextTypedIntoIt) {
  AppendRecord(log, "info", "固件版本已更新");
  AppendRecord(log, "info", "Paramètre réglé à 5");
  AppendRecord(log, "info", "the last line");
  const int rows = FinishedRecords(log);
  Start();
  ASSERT_EQ(Count()[0], rows);
  Menu("e", 0, 1);  // Edit, Find...
  std::string caption;
  const std::vector<int> next = Control(1015, &caption);
  EXPECT_EQ(caption, "Finder");
  user->Type("固件");
  user->Key("Return");
  EXPECT_TRUE(WaitFor([&] { return Focused() == rows - 3; })) << Focused();
  EXPECT_NE(Row(Focused()).find("固件版本已更新"), std::string::npos) << Row(Focused());
  QImage found = ShotWhen("finder_chinese.png", [&](const QImage& img) { return DarkPixels(img, next) > 20; });

  // The search text replaced; Previous searches backwards from the row found,
  // around the top, and finds the accented text below it.
  user->Key("ctrl+a");
  user->Type("réglé");
  ClickAt(Control(1016));
  EXPECT_TRUE(WaitFor([&] { return Focused() == rows - 2; })) << Focused();
  EXPECT_NE(Row(Focused()).find("Paramètre réglé"), std::string::npos) << Row(Focused());
  session.Ask("quit");
}

// Settings changed in the settings dialog and saved with File, Save
// Configuration land in "default.ini" of the folder the program was started
// from (the installation's "Bin", not the build's), and apply after a restart.
TEST_F(TracelookScreen, SavedSettingsLieInBinAndApplyAfterARestart) {
  Start();
  const std::vector<int> before = Count();
  ASSERT_GT(before[0], 10);
  Menu("e", 1, 1);  // Options, Viewer GUI Settings ...
  std::string caption;
  ClickAt(Control(1010, &caption));  // Informational
  EXPECT_EQ(caption, "Viewer GUI Settings");
  ClickAt(Control(1));  // OK
  EXPECT_TRUE(WaitFor([&] { return Count()[0] < before[0] / 2; }));
  // Back in the main window, whose list has the keys again.
  ASSERT_TRUE(ListHasTheKeys());
  Menu("f", 0, 3);  // File, Save Configuration
  const fs::path ini = bin / "default.ini";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(ini) && fs::file_size(ini) > 0; }));
  session.AskLast("quit");
  std::ifstream in(ini, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "ShowErrors =true\r\nShowFatals =true\r\nShowWarning =true\r\nShowInfos =false\r\nAlwaysOnTop =false\r\n");
  EXPECT_FALSE(fs::exists(fs::path(TRACELOOK_PROGRAM).parent_path() / "default.ini"));

  session.Restart({(bin / "Tracelook").string(), "--script"});
  ASSERT_TRUE(ListHasTheKeys());
  const std::vector<int> after = Count();
  EXPECT_EQ(after[1], before[1]);       // the records are held
  EXPECT_LT(after[0], before[0] / 2);  // but the informational ones are not shown
  for (int r = 0; r < after[0]; ++r) EXPECT_NE(Row(r).substr(0, 5), "Info\t");
  session.Ask("quit");
}

// The frame is sized as a user sizes it: a double click on its caption
// fills the screen, so that every column, Line the last, is in view; the
// About box (Help, About Tracelook...) shows the program's icon.
TEST_F(TracelookScreen, FrameMaximisesToShowEveryColumnAndAboutShowsTheIcon) {
  Start();
  std::vector<int> frame = session.Ask("where")["frame"];
  ASSERT_EQ(frame.size(), 4u);
  user->DoubleClick(frame[0] + frame[2] / 3, frame[1] + 8);
  EXPECT_TRUE(WaitFor([&] { return session.Ask("where")["frame"] == (std::vector<int>{0, 0, 1600, 1000}); }));
  const std::vector<int> list = session.Ask("where")["list"];
  ASSERT_EQ(list.size(), 4u);
  EXPECT_GE(list[2], 40 + 60 + 200 + 600 + 400 + 200);  // the widths of the six columns
  // The header's last column, "Line", is drawn at the list's right.
  std::vector<int> header{list[0] + 1500, list[1], 100, 16};
  ShotWhen("maximised.png", [&](const QImage& img) { return DarkPixels(img, header) > 20; });

  ASSERT_TRUE(ListHasTheKeys());
  Menu("h", 0, 1);  // Help, About Tracelook...
  std::string caption;
  std::vector<int> about;
  Control(1, &caption, &about);
  EXPECT_EQ(caption, "About Tracelook");
  ASSERT_EQ(about.size(), 4u);
  // The icon's red line, where the icon stands (not a number in its place).
  ShotWhen("about.png", [&](const QImage& img) {
    int red = 0;
    for (int y = about[1]; y < about[1] + about[3]; ++y)
      for (int x = about[0]; x < about[0] + about[2] / 4; ++x) red += screen::At(img, x, y) == screen::Rgb(255, 0, 0);
    return red >= 10;
  });
  session.Ask("quit");
}

// The frame starts within the screen, wide enough for every column (Line
// the last, drawn in the header); About, the settings dialog and the finder,
// opened from the menus with the keys, open centred over it.
TEST_F(TracelookScreen, StartsShowingEveryColumnAndOpensItsDialogsOverTheFrame) {
  Start();
  const std::vector<int> frame = session.Ask("where")["frame"], list = session.Ask("where")["list"];
  ASSERT_EQ(frame.size(), 4u);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_GE(frame[0], 0);
  EXPECT_GE(frame[1], 0);
  EXPECT_LE(frame[0] + frame[2], 1600);
  EXPECT_LE(frame[1] + frame[3], 1000);
  EXPECT_GE(list[2], 40 + 60 + 200 + 600 + 400 + 200 + 17);  // the six columns and a scroll bar
  const std::vector<int> header{list[0] + 1500, list[1], 100, 16};
  ShotWhen("started.png", [&](const QImage& img) { return DarkPixels(img, header) > 20; });

  const struct {
    const char* menu;
    int rights, fromBottom;
    int control;  // a control of the dialog
    const char* caption;
    int close;  // the button that closes it, 0 for none
  } dialogs[] = {
      {"h", 0, 1, 1, "About Tracelook", 1},
      {"e", 1, 1, 1010, "Viewer GUI Settings", 2},
      {"e", 0, 1, 1015, "Finder", 0},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.caption);
    ASSERT_TRUE(ListHasTheKeys());
    Menu(d.menu, d.rights, d.fromBottom);
    std::string caption;
    std::vector<int> dialog;
    Control(d.control, &caption, &dialog);
    EXPECT_EQ(caption, d.caption);
    ASSERT_EQ(dialog.size(), 4u);
    EXPECT_NEAR(dialog[0] + dialog[2] / 2, frame[0] + frame[2] / 2, 4);
    EXPECT_NEAR(dialog[1] + dialog[3] / 2, frame[1] + frame[3] / 2, 4);
    ShotWhen(std::string("over_frame_") + d.menu + std::to_string(d.rights) + ".png",
             [&](const QImage& img) { return DarkPixels(img, dialog) > 50; });
    if (d.close) ClickAt(Control(d.close));
  }
  session.Ask("quit");
}

TEST(TracelookStart, WithoutTheInstallationFolderTheProgramEnds) {
  win32::RegDeleteTreeA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio");
  screen::Child program;
  screen::Spawn(program, {TRACELOOK_PROGRAM, "--script"}, {"QT_QPA_PLATFORM=offscreen"});
  int status = -1;
  EXPECT_EQ(program.LinesToEnd("the start without its folder", &status),
            std::vector<std::string>{"msgbox Tracelook | Can not open log file!"});
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tracelook
