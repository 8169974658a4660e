// Netassign's windows on a real X server of the test's own, listing Aravis'
// fake camera: screenshots into screenshots/netassign/.
#include "fake_camera.h"  // GLib before Qt's keyword macros

#include "x_server.h"
#include "netassign_app.h"

#include "MainWindow.h"
#include "MolbIpAdder.h"
#include "MolbRoVadozo.h"
#include "NetassignDialogs.h"
#include "records.h"

#include <QLabel>
#include <QTreeWidget>

namespace {

::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new NetassignApp<XServerApplication>);

QImage shoot(QWidget* w, const char* name) { return shootScreen(w, "netassign", name); }

// The colours of the shot's pixels: a window that drew nothing has one or two.
int colourCount(const QImage& shot) {
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 3)
    for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
  return colours.size();
}

bool idle(MainWindow& w) {
  return QTest::qWaitFor([&] { return !w.page()->worker()->isRunning() && w.page()->loadingOverlay()->isHidden(); },
                         20000);
}

TEST(NetassignScreens, MainWindowWithTheFakeCamera) {
  ASSERT_NE(vornctest::FakeCamera(), nullptr);
  MainWindow w;
  w.move(10, 10);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  shoot(&w, "main_window_listing.png");  // the loading overlay while the listing runs
  ASSERT_TRUE(idle(w));
  QTreeWidget* tree = w.page()->deviceTree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  EXPECT_GT(colourCount(shoot(&w, "main_window.png")), 20);

  // Every camera status at once, one camera selected.
  showRecords(*w.page(), {record(0, "192.168.1.20", "eth0", "192.168.1.5"), record(1, "192.168.1.5", "eth0", "192.168.1.5"),
                          record(2, "192.168.1.30", "eth0", "192.168.1.5"), record(3, "192.168.1.30", "eth0", "192.168.1.5"),
                          record(4, "10.0.0.5", "eth1", "110.0.0.1")});
  tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  EXPECT_GT(colourCount(shoot(&w, "main_window_statuses.png")), 20);
  tree->setCurrentItem(tree->topLevelItem(1));
  shoot(&w, "main_window_adapter.png");
}

TEST(NetassignScreens, Dialogs) {
  ZunForceIpDlg force;
  force.setInfo("Camera IP and Host NIC IP in not subnet !", "192.168.1.77");
  force.move(40, 40);
  force.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&force));
  EXPECT_GT(colourCount(shoot(&force, "force_ip_dialog.png")), 10);

  RoVadozoAboutDlg about;
  about.move(420, 40);
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  EXPECT_GT(colourCount(shoot(&about, "about.png")), 10);
}

}  // namespace
