// Icon lookup over small theme folders made by the test, and the strips drawn from them.
#include "icons/theme_icons.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <filesystem>
#include <fstream>

namespace icons {
namespace {

namespace fs = std::filesystem;

class ThemeFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per case: the cases of this binary run at once.
    root = fs::path(std::getenv("VORN_DATA_DIR")) / "icons" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    // Theme "first": "open" as a bitmap of 32 and a design of 22, "grid" only
    // as a small bitmap, "zoom" only in a double-scale folder; theme "second":
    // "stop" as a symbolic bitmap and "open" again.
    Bitmap("first/32x32/actions/open.png", 32, Qt::red);
    Svg("first/actions/22/open.svg", "#0000ff");
    Bitmap("first/16x16/actions/grid.png", 16, Qt::green);
    Bitmap("first/actions/22@2x/zoom.png", 44, Qt::yellow);
    Bitmap("second/32x32/actions/stop-symbolic.symbolic.png", 32, Qt::black);
    Bitmap("second/32x32/actions/open.png", 32, Qt::cyan);
  }
  void Bitmap(const std::string& file, int size, Qt::GlobalColor colour) {
    fs::create_directories((root / file).parent_path());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((root / file).string())));
  }
  void Svg(const std::string& file, const char* colour) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "<svg xmlns='http://www.w3.org/2000/svg' width='22' height='22'>"
                               << "<rect width='22' height='22' fill='" << colour << "'/></svg>";
  }
  std::string Path(const std::string& file) { return (root / file).string(); }
  IconThemes Themes() { return IconThemes({"first", "second"}, {root.string()}); }
  fs::path root;
};

TEST_F(ThemeFolders, FindsTheNearestDesignInThemeOrder) {
  const IconThemes themes = Themes();
  const struct {
    const char* name;
    int size;
    std::string want;
  } cases[] = {
      {"open", 32, Path("first/32x32/actions/open.png")},  // the exact size
      {"open", 22, Path("first/actions/22/open.svg")},
      {"open", 24, Path("first/actions/22/open.svg")},  // scalable before shrinking a bitmap
      {"grid", 32, Path("first/16x16/actions/grid.png")},  // grown when nothing else is there
      {"stop", 24, Path("second/32x32/actions/stop-symbolic.symbolic.png")},
      {"zoom", 22, ""},  // other scales are not sizes
      {"missing", 32, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(themes.PathOf(c.name, c.size), c.want) << c.name << " " << c.size;
}

TEST_F(ThemeFolders, DrawsIconsAtTheSizeAndLabelsWhereNoneIsFound) {
  const IconThemes themes = Themes();
  const QImage open = themes.Icon({"missing", "open"}, 24);  // the first name found
  ASSERT_EQ(open.size(), QSize(24, 24));
  EXPECT_EQ(open.pixelColor(12, 12), QColor(0, 0, 255));  // the scalable design, drawn at 24
  EXPECT_TRUE(themes.Icon({"missing"}, 24).isNull());

  const QImage strip = ToolbarStrip(themes, {{{"grid"}, "Grid"}, {{"missing"}, "Measure"}}, QSize(40, 32), 24);
  ASSERT_EQ(strip.size(), QSize(80, 32));
  EXPECT_EQ(strip.pixelColor(20, 16), QColor(Qt::green));  // the icon centred on its tile
  EXPECT_EQ(strip.pixelColor(2, 2).alpha(), 0);            // around it the tile stays clear
  EXPECT_NE(strip.pixelColor(45, 8).alpha(), 0);           // the label's plate on the second tile
}

}  // namespace
}  // namespace icons

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // image readers and fonts
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
