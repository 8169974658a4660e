// The demonstration program in a real X server: screenshots of the dialog with
// its menu open and of the message box, checked at the pixels the kit draws.
#include "screen_session.h"

namespace {

using screen::At;
using screen::Rgb;

class Screen : public ::testing::Test {
 protected:
  void SetUp() override { session_.Start("mfckit_screenshot_test", {DEMO_PROGRAM, "--script"}); }
  std::map<std::string, std::vector<int>> Ask(const std::string& cmd) { return session_.Ask(cmd); }
  QImage ShotUntil(const std::string& name, int x, int y, QRgb want) { return session_.ShotUntil(name, x, y, want); }
  screen::Session session_;
};

TEST_F(Screen, DialogWithMenuOpenAndMessageBox) {
  auto where = Ask("where");
  ASSERT_EQ(where["dialog"].size(), 4u);
  int x = where["dialog"][0], y = where["dialog"][1], w = where["dialog"][2], h = where["dialog"][3];
  int ch = where["metrics"][0], fw = where["metrics"][1], mb = where["metrics"][2];
  ASSERT_EQ(ch, 28);
  auto& close = where["close"];
  auto& file = where["file"];

  Ask("menu");
  QImage menu = ShotUntil("dialog_menu.png", x + file[0], y + file[3], Rgb(151, 151, 151));
  ASSERT_FALSE(menu.isNull());
  const QRgb caption = Rgb(100, 100, 100);
  // Caption bar: its colour on every row of its height, then the menu bar.
  for (int row = 0; row < ch; ++row) EXPECT_EQ(At(menu, x + w / 2, y + row), caption) << "row " << row;
  EXPECT_EQ(At(menu, x + w / 2, y + ch), Rgb(240, 240, 240));
  EXPECT_EQ(At(menu, x + w / 2, y + ch + mb - 1), Rgb(240, 240, 240));
  // Frame line left, right and bottom.
  for (int i = 0; i < fw; ++i) {
    EXPECT_EQ(At(menu, x + i, y + h / 2), caption);
    EXPECT_EQ(At(menu, x + w - 1 - i, y + h / 2), caption);
    EXPECT_EQ(At(menu, x + w / 2, y + h - 1 - i), caption);
  }
  // Close button: caption-coloured background, white cross through its centre.
  EXPECT_EQ(At(menu, x + close[0] + 1, y + close[1] + 1), caption);
  EXPECT_EQ(At(menu, x + (close[0] + close[2]) / 2, y + (close[1] + close[3]) / 2), Rgb(255, 255, 255));
  EXPECT_EQ(close[2], w - fw);
  // The open entry is highlighted; its popup hangs below it, divider behind the check column.
  EXPECT_EQ(At(menu, x + file[0] + 1, y + file[1] + 1), Rgb(194, 226, 255));
  EXPECT_EQ(At(menu, x + file[0], y + file[3]), Rgb(151, 151, 151));
  EXPECT_EQ(At(menu, x + file[0] + 1 + 25, y + file[3] + 1 + 5), Rgb(197, 197, 197));
  EXPECT_EQ(At(menu, x + file[0] + 1 + 24, y + file[3] + 1 + 5), Rgb(240, 240, 240));

  Ask("escape");
  Ask("msgbox");
  std::map<std::string, std::vector<int>> box;
  for (int i = 0; i < 50 && box["box"].empty(); ++i) {
    box = Ask("box");
    if (box["box"].empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(box["box"].size(), 4u);
  int bx = box["box"][0], by = box["box"][1];
  EXPECT_EQ(box["box"][2], 356);
  EXPECT_EQ(box["box"][3], 167);
  // Centred over the dialog.
  EXPECT_EQ(bx, x + (w - 356) / 2);
  EXPECT_EQ(by, y + (h - 167) / 2);
  EXPECT_EQ(box["yes"], (std::vector<int>{bx + fw + 152, by + ch + 92, 80, 25}));
  EXPECT_EQ(box["no"], (std::vector<int>{bx + fw + 252, by + ch + 92, 80, 25}));
  QImage shot = ShotUntil("message_box.png", bx + fw + 30 + 6, by + ch + 30 + 16, Rgb(30, 110, 210));
  ASSERT_FALSE(shot.isNull());
  for (int row = 0; row < ch; ++row) EXPECT_EQ(At(shot, bx + 100, by + row), caption) << "row " << row;
  EXPECT_NE(At(shot, bx + 100, by + ch), caption);
  // The information picture at its place: a blue disc with a white letter.
  EXPECT_EQ(At(shot, bx + fw + 30 + 6, by + ch + 30 + 16), Rgb(30, 110, 210));
  EXPECT_EQ(At(shot, bx + fw + 30 + 16, by + ch + 30 + 20), Rgb(255, 255, 255));
  EXPECT_NE(At(shot, bx + fw + 30 - 1, by + ch + 30 + 16), Rgb(30, 110, 210));
  const QRgb background = At(shot, bx + fw + 5, by + ch + 5);
  // Each button shows its outline on its top edge and client background above it.
  for (const char* b : {"yes", "no"}) {
    int bxl = box[b][0], byt = box[b][1];
    EXPECT_EQ(At(shot, bxl + 40, byt - 3), background) << b;
    bool edge = false;
    for (int dy = -1; dy <= 1; ++dy) edge |= qGray(shot.pixel(bxl + 40, byt + dy)) < 200;
    EXPECT_TRUE(edge) << b;
  }
  Ask("answer");
  Ask("quit");
}

}  // namespace
