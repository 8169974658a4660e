// Netassign on a real X server over the simulated GigE Vision camera on a
// network of the test's own (a namespace with the camera's interface, the
// veth peer of the host's adapter, as the installation step makes it): the
// adapter and the camera are listed with their addresses and MACs, and Save
// gives the camera the proposed address, which its interface then has.
#include "sim_network.h"
#include "x_server.h"

#include "MainWindow.h"
#include "MolbIpAdder.h"
#include "MolbRoVadozo.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

class NetassignScreen : public XServerApplication {
 public:
  void SetUp() override {
    XServerApplication::SetUp();
    registerNetassignResources();
  }
};
::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new NetassignScreen);

bool idle(MainWindow& w) {
  return QTest::qWaitFor([&] { return !w.page()->worker()->isRunning() && w.page()->loadingOverlay()->isHidden(); },
                         30000);
}

QTreeWidgetItem* simCamera(QTreeWidget* tree) {
  for (int t = 0; t < tree->topLevelItemCount(); ++t)
    for (int c = 0; c < tree->topLevelItem(t)->childCount(); ++c)
      if (tree->topLevelItem(t)->child(c)->text(1).startsWith(QLatin1String("169.254.209.")))
        return tree->topLevelItem(t)->child(c);
  return nullptr;
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

TEST(NetassignSimNetwork, SaveGivesTheCameraTheProposedAddress) {
  simnet::Network network;
  if (!network.ok()) GTEST_SKIP() << simnet::Network::why();
  simnet::Network::UseSimulationFile(std::string(getenv("VORN_DATA_DIR")) + "/sim_network.sim");
  MainWindow w;
  w.move(10, 10);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTreeWidget* tree = w.page()->deviceTree();
  // The first listing may run before the camera's network answers: refresh until it is there.
  for (int i = 0; i < 5 && !simCamera(tree); ++i) {
    ASSERT_TRUE(idle(w));
    if (simCamera(tree)) break;
    click(w.page()->refreshButton());
  }
  ASSERT_TRUE(idle(w));
  QTreeWidgetItem* camera = simCamera(tree);
  QStringList listed;
  for (int t = 0; t < tree->topLevelItemCount(); ++t) listed << tree->topLevelItem(t)->text(0);
  ASSERT_NE(camera, nullptr) << "the simulated camera is not listed: " << listed.join(" | ").toStdString();
  const QString host = camera->parent()->text(0);
  EXPECT_TRUE(host.startsWith(QStringLiteral("%1(%2[").arg(simnet::kHostInterface, simnet::kHostAddress)))
      << host.toStdString();
  EXPECT_FALSE(host.contains(QLatin1String("[]"))) << "the adapter has a MAC";
  EXPECT_FALSE(camera->text(0).contains(QLatin1String("00:00:00:00:00:00"))) << camera->text(0).toStdString();
  EXPECT_EQ(camera->text(2), "0");

  // Selecting the camera proposes a free address of the adapter's subnet.
  tree->scrollToItem(camera);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(camera).center());
  ASSERT_EQ(tree->currentItem(), camera);
  const QString proposal = w.page()->addressEditor()->text();
  ASSERT_TRUE(proposal.startsWith(QLatin1String("169.254.209."))) << proposal.toStdString();
  ASSERT_NE(proposal.toStdString(), simnet::kCameraAddress);
  EXPECT_EQ(w.page()->maskEditor()->text(), "255.255.255.0");
  // The camera's own subnet mask, as its interface has it.
  const QTableWidget* details = w.page()->propertyTable();
  QString cameraMask;
  for (int r = 0; r < details->rowCount(); ++r)
    if (details->item(r, 0) && details->item(r, 0)->text() == QLatin1String("Subnet Mask"))
      cameraMask = details->item(r, 1)->text();
  EXPECT_EQ(cameraMask, "255.255.255.0");

  // Save: no box, and the camera's interface has the address.
  QStringList boxes;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->text();
      box->accept();
    }
  });
  answer.start(50);
  click(w.page()->saveButton());
  ASSERT_TRUE(idle(w));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
  EXPECT_EQ(simnet::Network::CameraAddress(), proposal.toStdString()) << "the camera interface's address";
  EXPECT_EQ(camera->text(1), proposal);
  shootScreen(&w, "netassign", "sim_network_saved.png");

  // Listed again, the camera is at its new address.
  click(w.page()->refreshButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return idle(w) && simCamera(tree) && simCamera(tree)->text(1) == proposal; }, 30000))
      << (simCamera(tree) ? simCamera(tree)->text(1).toStdString() : std::string("not listed"));
}

}  // namespace
