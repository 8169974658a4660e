// The whole viewer under Xvfb over the simulated GigE Vision camera on a
// network of the test's own (a namespace with the camera's interface, the
// veth peer of the host's adapter, as the installation step makes it): the
// camera is listed under its adapter with its own address and MAC, a double
// click opens it without an address prompt, and it streams.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <optional>

#include "MainWindow.h"
#include "PipelineAcquisition.h"
#include "QBaseDialog.h"
#include "QOutputWidget.h"
#include "QtCameraProperty.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"
#include "sim_network.h"
#include "viewer_main.h"

void setBoardLibraryDirectory(const char* dir);

namespace {

QTreeWidgetItem* simCamera(QTreeWidget* list) {
  for (int t = 0; t < list->topLevelItemCount(); ++t)
    for (int c = 0; c < list->topLevelItem(t)->childCount(); ++c)
      if (list->topLevelItem(t)->child(c)->text(0).contains(QLatin1String(simnet::kSerial)))
        return list->topLevelItem(t)->child(c);
  return nullptr;
}

std::string outputTexts(MainWindow& window) {
  OutputModel* m = window.outputPane()->outputModel();
  QStringList out;
  for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, 2), Qt::DisplayRole).toString();
  return out.join(" | ").toStdString();
}

void shoot(const char* name) {
  QTest::qWait(300);
  const QString dir = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name));
}

}  // namespace

TEST(GigeNetwork, TheSimulatedCameraOpensFromTheDeviceListAndStreams) {
  simnet::Network network;
  if (!network.ok()) GTEST_SKIP() << simnet::Network::why();
  simnet::Network::UseSimulationFile(std::string(getenv("VORN_DATA_DIR")) + "/gige_network.sim");
  setBoardLibraryDirectory(FRAMESCOPE_BUILD_DIR);
  MainWindow window;
  attachPipeline(window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QtCameraProperty* panel = window.cameraPanel();
  QTreeWidget* list = panel->deviceList();
  ASSERT_TRUE(QTest::qWaitFor([&] { return simCamera(list) && panel->busyOverlay()->isHidden(); }, 30000))
      << "the simulated camera is not listed";

  // Under its adapter, at its own address, with its interface's MAC.
  QTreeWidgetItem* camera = simCamera(list);
  EXPECT_TRUE(camera->parent()->text(0).contains(QLatin1String(simnet::kHostInterface)))
      << camera->parent()->text(0).toStdString();
  EXPECT_EQ(camera->parent()->text(1).toStdString(), simnet::kHostAddress);
  EXPECT_EQ(camera->text(1).toStdString(), simnet::kCameraAddress);
  EXPECT_EQ(camera->text(2), "0") << "an address the host reaches";

  // A double click opens it; no address prompt comes.
  bool prompted = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QBaseDialog*>(QApplication::activeModalWidget())) {
      prompted = true;
      dialog->reject();
    }
  });
  watch.start(50);
  list->scrollToItem(camera);
  QApplication::processEvents();
  const QPoint at = list->visualItemRect(camera).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  const bool opened = QTest::qWaitFor([&] { return g_deviceOpen && panel->busyOverlay()->isHidden(); }, 30000);
  if (!opened) shoot("gige_network_not_opened.png");
  ASSERT_TRUE(opened)
      << "prompted: " << prompted << "; " << outputTexts(window);
  EXPECT_FALSE(prompted);

  window.action("actionGrab_Continuous")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return g_grabbing && window.acquisition()->frameCount() >= 3; }, 20000))
      << "no frames from the camera";
  shoot("gige_network_streaming.png");
  window.action("actionGrab_Stop")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));
  window.action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_deviceOpen && panel->busyOverlay()->isHidden(); }, 10000));
  window.close();
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
