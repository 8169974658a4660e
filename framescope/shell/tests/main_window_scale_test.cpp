// The main window at a screen scale of 1.5 and in the viewer's debug mode
// (the registry's "Debug" value): menu metrics, tool-bar icons and the
// debug-only commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "KitScale.h"
#include "MainWindow.h"
#include "ViewerSettings.h"

void setViewerDebugValue(const char* value);

namespace {

TEST(MainWindowScale, MenusIconsAndDebugMode) {
  ASSERT_DOUBLE_EQ(getDpiScale(), 1.5);
  setViewerDebugValue("non");  // upper-cased it contains "ON"
  // A store that says Chinese starts the window in Chinese.
  LanguageType = 0;
  loadOrSaveViewerSettings(false, false);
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
  std::fflush(nullptr);
  std::_Exit(result);
}
