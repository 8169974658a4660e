// The main window at a screen scale of 1.5 and in the viewer's debug mode
// (the registry's "Debug" value): menu metrics, tool-bar icons and the
// debug-only commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "AcquisitionPort.h"
#include "KitScale.h"
#include "MainWindow.h"
#include "ViewerSettings.h"

// Builds real main windows and checks them through their named labels, menus and actions. One test
// feeds the status bar from a stub port whose figures never change, so the expected texts can be
// written out in full. The other prepares the global language and debug settings before it builds
// its window, because it checks what the window makes of them at its start. Both tests share those
// globals and the busy flag.
void setViewerDebugValue(const char* value);

namespace {

// An acquisition side of fixed figures.
class FixedAcquisition : public AcquisitionPort {
 public:
  void startAcquisition(int) override {}
  void stopAll() override {}
  void restartAcquisition() override {}
  bool loadImageFile(const QByteArray&) override { return false; }
  float streamFrameRate() const override { return 10; }
  float refreshRate() const override { return 60; }
  uint64_t frameCount() const override { return 1234; }
  bool markerPosition(int& x, int& y) const override {
    x = 5;
    y = 7;
    return true;
  }
  // The fractional 30.7 and the three distinct values show both the order and the rounding of the
  // marker text.
  int pixelValue(int, int, double v[4]) const override {
    v[0] = 10;
    v[1] = 20;
    v[2] = 30.7;
    v[3] = 0;
    return 3;
  }
};

TEST(MainWindowScale, StatusBarFollowsTheAcquisitionSide) {
  LanguageType = 1;
  loadOrSaveViewerSettings(false, false);  // the window starts in English
  MainWindow window;
  auto* port = new FixedAcquisition;
  window.setAcquisition(port);
  // No event loop runs between the signal and the checks, so the labels must change within the
  // emit itself.
  emit port->signal_update_status_bar();
  EXPECT_EQ(window.statusLabel("frameRate")->text(), "Frame Rate:10.00 fps");
  // The port reports a refresh rate of 60, yet the label is to show the stream's 10.
  EXPECT_EQ(window.statusLabel("refreshRate")->text(), "Refresh Rate:10.00 fps");
  EXPECT_EQ(window.statusLabel("frameCount")->text(), "Frame Count:1234");
  emit port->signalUpdateMarker(false);
  // Samples 10, 20, 30.7 appear last to first, and 30.7 is cut to 30, not rounded to 31.
  EXPECT_EQ(window.statusLabel("marker")->text(), "Marker(5,7) Value(30,20,10)");
  // The flag is global and outlives this window, so it is cleared for the next test.
  g_viewerBusy = false;
}

TEST(MainWindowScale, MenusIconsAndDebugMode) {
  // The pixel sizes below hold only at this scale, such as 48 = 32 x 1.5, so another scale ends
  // the test here.
  ASSERT_DOUBLE_EQ(getDpiScale(), 1.5);
  setViewerDebugValue("non");  // upper-cased it contains "ON"
  // A store that says Chinese starts the window in Chinese.
  LanguageType = 0;
  loadOrSaveViewerSettings(false, false);
  // Differs from the stored 0, so a 0 after construction can only have come from the store.
  LanguageType = 1;
  MainWindow window;
  EXPECT_EQ(LanguageType, 0);
  EXPECT_EQ(window.menu("menuFile_F")->title(), QString::fromUtf8("文件(F)"));
  EXPECT_TRUE(window.action("actionChinese")->isChecked());
  EXPECT_FALSE(window.action("actionEnglish")->isChecked());
  EXPECT_EQ(window.toolBar()->iconSize(), QSize(48, 48));
  EXPECT_EQ(window.contentWidget()->menuBar()->styleSheet(), "QMenu::item{height: 45px;padding: 0px 37px 0px 30px;}");
  EXPECT_FALSE(hideDebugFeatures);
  EXPECT_TRUE(window.action("actionCommand")->isVisible());
  EXPECT_TRUE(window.menu("menuDebug")->menuAction()->isVisible());
  EXPECT_FALSE(window.action("actionDocument")->isVisible()) << "hidden in every mode";
  window.setTitleInfo("image01.bmp", 1);
  EXPECT_EQ(window.titleText(), "Framescope - image01.bmp");
  window.setTitleInfo("", 2);
  EXPECT_EQ(window.titleText(), "Framescope - image01.bmp") << "another source leaves the text";
  window.setTitleInfo("", 1);
  EXPECT_EQ(window.titleText(), "Framescope");
  // The overlay tools keep one check mark between them.
  window.action("actionMeasure")->trigger();
  EXPECT_TRUE(window.action("actionMeasure")->isChecked());
  EXPECT_FALSE(window.action("actionMarker")->isChecked());
  window.action("actionMarker")->trigger();
  EXPECT_TRUE(window.action("actionMarker")->isChecked());
  EXPECT_FALSE(window.action("actionMeasure")->isChecked());
  // Triggering the checked tool again unchecks it, leaving none of the four checked.
  window.action("actionMarker")->trigger();
  for (const char* a : {"actionMarker", "actionROi_Analytics", "actionMeasure", "actionBad_Pixel"})
    EXPECT_FALSE(window.action(a)->isChecked()) << a;
  g_viewerBusy = false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.installTranslator(applicationTranslator());
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered test output
  // is written first.
  std::fflush(nullptr);
  std::_Exit(result);
}
