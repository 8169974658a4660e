// Netassign's main window: its menus, commands and keys, the DPI-dependent
// menu metrics, the about box and the help command.
#include "netassign_app.h"

#include "KitScale.h"
#include "MainWindow.h"
#include "MolbRoVadozo.h"
#include "NetassignDialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>

namespace {

::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new NetassignApp<>);

// Runs the event loop while it waits, so the page can take the worker's signals. Both conditions
// are needed, since the thread may end before the overlay is gone. Gives false after 20 seconds.
bool idle(MainWindow& w) {
  return QTest::qWaitFor([&] { return !w.page()->worker()->isRunning() && w.page()->loadingOverlay()->isHidden(); },
                         20000);
}

// Hidden actions are left out and a separator counts as "-", so the lists compared below are what
// a user sees.
QStringList visibleTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions())
    if (a->isVisible()) texts << (a->isSeparator() ? "-" : a->text());
  return texts;
}

TEST(MainWindow, MenusAndHiddenBars) {
  MainWindow w;
  ASSERT_TRUE(idle(w));
  QMainWindow* form = w.contentWidget();
  EXPECT_EQ(w.titleBar()->titleLabel()->text(), "Netassign");
  EXPECT_EQ(form->centralWidget(), w.page());
  QStringList menus;
  for (QAction* a : form->menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"File", "View", "Help"}));
  EXPECT_EQ(visibleTexts(form->findChild<QMenu*>("menuFile")), QStringList({"Exit"}));
  EXPECT_EQ(visibleTexts(form->findChild<QMenu*>("menuView")), QStringList({"Refresh(F5)"}));
  EXPECT_EQ(visibleTexts(form->findChild<QMenu*>("menuHelp")), QStringList({"-", "About Netassign"}));
  EXPECT_TRUE(form->findChild<QToolBar*>("mainToolBar")->isHidden());
  EXPECT_TRUE(form->statusBar()->isHidden());

  // The menu metrics follow the DPI scale of the process (see the test's DPI).
  const double s = getDpiScale();
  // The cast cuts off the fraction. At 144 DPI the scale is 1.5, which gives 48 here and, for the
  // 25 pixel padding below, 37 from 37.5.
  const int icon = static_cast<int>(32 * s);
  EXPECT_EQ(form->findChild<QToolBar*>("mainToolBar")->iconSize(), QSize(icon, icon));
  const QString sheet = s == 1.0 ? QString() : QString("QMenu::item{height: %1px;padding: 0px %2px 0px %3px;}")
                                                   .arg(int(30 * s)).arg(int(25 * s)).arg(int(20 * s));
  EXPECT_EQ(form->menuBar()->styleSheet(), sheet);
  // The literal sheet checks the formula above independently, in a run where the DPI is known.
  if (qgetenv("QT_FONT_DPI") == "144") {
    EXPECT_EQ(sheet, "QMenu::item{height: 45px;padding: 0px 37px 0px 30px;}");
  }
}

TEST(MainWindow, RefreshKeyListsAgainAndEscapeClosesAfterTheListing) {
  MainWindow w;
  w.show();
  ASSERT_TRUE(idle(w));
  // Set up after the first listing has ended, so it counts just the listing that F5 starts.
  QSignalSpy ends(w.page()->worker(), &IpContorlThread::signal_thread_exit);
  QTest::keyClick(&w, Qt::Key_F5);
  EXPECT_FALSE(w.page()->loadingOverlay()->isHidden()) << "a listing runs";
  QTest::keyClick(&w, Qt::Key_Escape);
  // keyClick delivers the key before it returns, so a stopped worker at this point means that
  // closing waited for the thread.
  EXPECT_FALSE(w.page()->worker()->isRunning()) << "the window waited for the listing";
  EXPECT_FALSE(w.isVisible());
  (void)QTest::qWaitFor([&] { return ends.count() > 0; }, 5000);
  EXPECT_EQ(ends.count(), 1);
}

TEST(MainWindow, AboutBoxAndMissingHelpFolder) {
  MainWindow w;
  ASSERT_TRUE(idle(w));
  whileModal<RoVadozoAboutDlg>([&] { w.action("actionAbout_Netassign")->trigger(); return 0; },
                               [](RoVadozoAboutDlg* d) {
                                 EXPECT_EQ(d->titleBar()->titleLabel()->text(), "About Netassign");
                                 EXPECT_EQ(d->contentWidget()->findChild<QLabel*>("label_2")->text(), "Netassign V1.10");
                                 // A pixmap loaded from a missing resource is null, so this also
                                 // proves that the pictures are registered.
                                 EXPECT_FALSE(d->contentWidget()->findChild<QLabel*>("labelImage")->pixmap(Qt::ReturnByValue).isNull());
                                 d->okButton()->click();
                               });
  // No installation folder is recorded in the test's registry.
  EXPECT_TRUE(helpFolder().isEmpty());
  // The slot is called directly because the Help menu shows no entry for it, as the first test
  // finds.
  whileModal<QMessageBox>([&] { w.slot_action_view_help(); return 0; }, [](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), "Waring");
    EXPECT_EQ(box->text(), "The path does not exist, make sure the software is installed correctly?");
    box->button(QMessageBox::Yes)->click();
  });
}

}  // namespace
