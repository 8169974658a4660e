// The control terminal in a real X server on a simulated camera: the
// output's context menu (Select All, Copy only with a selection, Clear), the
// history under Up and Down with the caret at the text's end, the output's
// selection dropped when it gets the focus, and the layout of a larger
// window. Screenshots: screenshots/sensorpanel/terminal/.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "camera_fixture.h"
#include "screen_session.h"

namespace {

using sensorpanel::test::PtyCamera;
using sensorpanel::test::TypeFile;

constexpr int kCom = 46;
constexpr uint32_t kBaud = 115200;

class SensorpanelTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(std::string(std::getenv("VORN_DATA_DIR")) + "/Temp");
    shots_ = std::string(std::getenv("VORN_BINARY_DIR")) + "/screenshots/sensorpanel/terminal";
    std::filesystem::create_directories(shots_);
    session_.Start("sensorpanel_terminal_test", {SENSORPANEL_PROGRAM, "--script"});
    camera_ = std::make_unique<PtyCamera>(TypeFile("alltypes/type02"), kCom, kBaud);
    // A camera of type 2 on the port.
    ASSERT_EQ(session_.Ask("open COM" + std::to_string(kCom) + " " + std::to_string(kBaud))["opened"],
              std::vector<int>{2});
    session_.Ask("terminal");
  }
  void TearDown() override {
    session_.Ask("term-close");
    session_.Ask("quit");
  }
  std::string Output() {
    std::map<std::string, std::string> lines;
    session_.Ask("term-output", &lines);
    return lines["output"];
  }
  // Sends a line and waits for the camera's answer to end its output.
  void Send(const std::string& line) {
    session_.Ask("term " + line);
    for (int i = 0; i < 50; ++i) {
      const std::string out = Output();
      if (out.size() > 4 && out.compare(out.size() - 4, 4, "\\r\\n") == 0 && out.rfind('>') != std::string::npos &&
          out.rfind('>') > out.rfind(line))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "no answer to " << line;
  }
  std::string Menu(int command) {
    std::map<std::string, std::string> lines;
    session_.Ask("term-rclick " + std::to_string(command), &lines);
    return lines["menu"];
  }
  std::vector<int> Selection() { return session_.Ask("term-selection")["selection"]; }
  void Shot(const std::string& name) {
    session_.Shot(name);
    std::filesystem::copy_file(session_.Dir() + "/" + name, shots_ + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  std::string shots_;
  screen::Session session_;
  std::unique_ptr<PtyCamera> camera_;
};

// The command line has the keyboard at start: keys typed there and Enter
// send the command; a reply the camera ends with CR LF keeps one LF.
TEST_F(SensorpanelTerminal, TheCommandLineTakesTheKeysAtStart) {
  const size_t before = camera_->camera.CommandLog().size();
  // The pointer over the terminal's caption, where the window system gives
  // the window the keys without a click.
  std::map<std::string, std::vector<int>> where = session_.Ask("where");
  ASSERT_EQ(where["terminal"].size(), 4u);
  session_.Move(where["terminal"][0] + where["terminal"][2] / 2, where["terminal"][1] + 6);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  session_.Keys({"i", "n", "f", "o", "Return"});
  bool sent = false;
  for (int i = 0; i < 50 && !sent; ++i) {
    const std::vector<std::string> log = camera_->camera.CommandLog();
    sent = std::find(log.begin() + static_cast<long>(std::min(before, log.size())), log.end(), "info") != log.end();
    if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(sent) << "the typed command did not reach the camera";
  // The output shows a camera's CR LF as one line end.
  session_.Ask("term-text abc\\r\\n");
  session_.Ask("term-text de\\r");
  session_.Ask("term-text \\nf");
  const std::string out = Output();
  EXPECT_NE(out.find("abc\\r\\nde\\r\\nf"), std::string::npos) << out;
}

// A right click on the output, by the mouse, opens the terminal's menu
// only: once Escape closed it, no menu of the edit's own is left open.
TEST_F(SensorpanelTerminal, ARightClickLeavesNoMenuOfTheEdit) {
  std::map<std::string, std::vector<int>> where = session_.Ask("where");
  ASSERT_EQ(where["terminal"].size(), 4u);
  const std::vector<int>& t = where["terminal"];
  session_.Click(t[0] + t[2] / 2, t[1] + t[3] / 3, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the menus open
  session_.Keys({"Escape"});
  std::map<std::string, std::string> lines;
  bool closed = false;
  for (int i = 0; i < 30 && !closed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lines.clear();
    closed = session_.Ask("popups", &lines)["popups"] == std::vector<int>{0};
  }
  EXPECT_TRUE(closed) << "a menu stayed after Escape: " << lines["popup0"];
}

TEST_F(SensorpanelTerminal, ContextMenuSelectsCopiesAndClears) {
  Send("abc");
  const std::string shown = Output();
  // Nothing selected: Copy is greyed.
  EXPECT_EQ(Menu(0), "Select All|-Copy|Clear");
  Menu(32833);  // Select All
  const std::vector<int> all = Selection();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], 0);
  EXPECT_GT(all[1], 0);
  EXPECT_EQ(Menu(0), "Select All|Copy|Clear");
  Shot("selected.png");
  Menu(32832);  // Copy: the clipboard holds the output (a line break as one character)
  std::map<std::string, std::string> clip;
  session_.Ask("clipboard", &clip);
  std::string expected = shown;
  for (size_t at; (at = expected.find("\\r\\n")) != std::string::npos;) expected.replace(at, 4, "\\n");
  EXPECT_EQ(clip["clipboard"], expected);
  // The output getting the focus drops the selection.
  session_.Ask("term-focus-output");
  const std::vector<int> none = Selection();
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0], none[1]);
  Menu(32796);  // Clear
  EXPECT_EQ(Output(), "");
  // The menu speaks the language of the program.
  session_.Ask("menu 32829");  // Chinese
  EXPECT_EQ(Menu(0), "全选|-拷贝|清除");
  session_.Ask("menu 32830");
}

TEST_F(SensorpanelTerminal, UpAndDownBrowseTheHistoryWithTheCaretAtTheEnd) {
  for (const char* line : {"first", "second", "third"}) Send(line);
  struct Key {
    const char* key;
    const char* command;  // the newest entry is the first
  };
  const Key keys[] = {{"down", "third"}, {"down", "second"}, {"down", "first"}, {"down", "first"},
                      {"up", "second"},  {"up", "third"},    {"up", "third"}};
  for (const Key& k : keys) {
    SCOPED_TRACE(std::string(k.key) + " to " + k.command);
    std::map<std::string, std::string> lines;
    auto numbers = session_.Ask(std::string("term-key ") + k.key, &lines);
    EXPECT_EQ(lines["command"], k.command);
    const int end = static_cast<int>(std::string(k.command).size());
    EXPECT_EQ(numbers["caret"], (std::vector<int>{end, end}));
  }
}

TEST_F(SensorpanelTerminal, ALargerWindowGrowsTheOutputAndKeepsTheRestAtItsEdges) {
  enum { kOutput = 1007, kCommand = 1984, kSend = 1074, kByEnter = 1075, kAddCr = 1076, kSave = 1138 };
  auto layout = [&](int dw, int dh) { return session_.Ask("term-resize " + std::to_string(dw) + " " + std::to_string(dh)); };
  auto before = layout(0, 0);
  auto after = layout(120, 80);
  Shot("larger.png");
  const int dx = after["client"][0] - before["client"][0], dy = after["client"][1] - before["client"][1];
  ASSERT_GT(dx, 0);
  ASSERT_GT(dy, 0);
  auto moved = [&](int id, int left, int top, int right, int bottom) {
    const std::string name = "control" + std::to_string(id);
    const std::vector<int>& b = before[name];
    ASSERT_EQ(b.size(), 4u) << name;
    EXPECT_EQ(after[name], (std::vector<int>{b[0] + left, b[1] + top, b[2] + right, b[3] + bottom})) << name;
  };
  moved(kOutput, 0, 0, dx, dy);      // grows on every side
  moved(kCommand, 0, dy, dx, dy);    // wider, stays at the bottom
  moved(kSend, dx, dy, dx, dy);      // at the bottom right
  moved(kSave, dx, dy, dx, dy);
  moved(kByEnter, 0, dy, 0, dy);     // at the bottom left
  moved(kAddCr, 0, dy, 0, dy);
}

}  // namespace
