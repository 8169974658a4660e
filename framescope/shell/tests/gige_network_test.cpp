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
#include <QToolBar>
#include <QTreeWidget>

#include <memory>
#include <optional>

#include "MainWindow.h"
#include "PipelineAcquisition.h"
#include "QBaseDialog.h"
#include "QOutputWidget.h"
#include "QtCameraProperty.h"
#include "QtZunProperty.h"
#include "editor_keys.h"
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

// Lists the simulated camera, double-clicks it and waits until it is open;
// false when a step failed (said by a test failure).
bool openFromTheList(MainWindow& window, bool* prompted) {
  QtCameraProperty* panel = window.cameraPanel();
  QTreeWidget* list = panel->deviceList();
  if (!QTest::qWaitFor([&] { return simCamera(list) && panel->busyOverlay()->isHidden(); }, 30000)) {
    ADD_FAILURE() << "the simulated camera is not listed";
    return false;
  }
  QTreeWidgetItem* camera = simCamera(list);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QBaseDialog*>(QApplication::activeModalWidget())) {
      *prompted = true;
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
  if (!opened) {
    shoot("gige_network_not_opened.png");
    ADD_FAILURE() << "not opened; prompted: " << *prompted << "; " << outputTexts(window);
  }
  return opened;
}

// Each case on a network of its own; skipped where no namespace can be made.
class GigeNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!network_.ok()) GTEST_SKIP() << simnet::Network::why();
  }

  // The viewer shown at 1600 x 1000 over the camera of `simFile` (in the data
  // folder); null, said by a test failure, when it is not exposed.
  static std::unique_ptr<MainWindow> showViewer(const char* simFile) {
    simnet::Network::UseSimulationFile(std::string(getenv("VORN_DATA_DIR")) + "/" + simFile);
    setBoardLibraryDirectory(FRAMESCOPE_BUILD_DIR);
    auto window = std::make_unique<MainWindow>();
    attachPipeline(*window);
    window->resize(1600, 1000);
    window->show();
    if (QTest::qWaitForWindowExposed(window.get())) return window;
    ADD_FAILURE() << "the viewer is not shown";
    return nullptr;
  }

 private:
  simnet::Network network_;
};

}  // namespace

TEST_F(GigeNetwork, TheSimulatedCameraOpensFromTheDeviceListAndStreams) {
  const std::unique_ptr<MainWindow> shown = showViewer("gige_network.sim");
  ASSERT_TRUE(shown);
  MainWindow& window = *shown;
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
  ASSERT_TRUE(openFromTheList(window, &prompted));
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

// Width and pixel format changed in the feature tree, between grabs and
// during one (which restarts it): every frame of the grabs that follow is
// whole or told with the block id and reason it came with, never as a frame
// of no block with an unknown reason.
TEST_F(GigeNetwork, GrabsAfterAFormatOrSizeChangeTellNoFrameOfNoBlock) {
  const std::unique_ptr<MainWindow> shown = showViewer("gige_format_change.sim");
  ASSERT_TRUE(shown);
  MainWindow& window = *shown;
  bool prompted = false;
  ASSERT_TRUE(openFromTheList(window, &prompted));
  QtCameraProperty* panel = window.cameraPanel();
  auto idle = [&] { return panel->busyOverlay()->isHidden(); };
  auto cameraText = [](const char* name) {
    char text[32] = {};
    uint32_t size = sizeof text;
    return ZunDevToString(g_deviceHandle, name, text, &size) == 0 ? QString(text) : QString();
  };
  auto click = [&](const char* command) {
    QTest::mouseClick(window.toolBar()->widgetForAction(window.action(command)), Qt::LeftButton);
  };
  auto frames = [&](uint64_t more) {
    const uint64_t until = window.acquisition()->frameCount() + more;
    return QTest::qWaitFor([&] { return g_grabbing && window.acquisition()->frameCount() >= until; }, 20000);
  };
  auto typeWidth = [&](int value) {
    auto* spin = qobject_cast<QAbstractSpinBox*>(panel->cameraEditor("Width")->widget());
    ASSERT_NE(spin, nullptr);
    typeByKeys(spin, value);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && cameraText("Width") == QString::number(value); }, 10000));
  };
  auto chooseFormat = [&](const QString& name) {
    ASSERT_TRUE(chooseByKeys(dynamic_cast<QtZunPropertyComboBox*>(panel->cameraEditor("PixelFormat")), name))
        << name.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && cameraText("PixelFormat") == name; }, 10000));
  };

  // Between grabs: a wider frame, then a deeper one.
  typeWidth(640);
  click("actionGrab_Continuous");
  ASSERT_TRUE(frames(10)) << outputTexts(window);
  click("actionGrab_Stop");
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));
  chooseFormat("Mono16");
  click("actionGrab_Continuous");
  ASSERT_TRUE(frames(10)) << outputTexts(window);
  // During the grab, back to a smaller and shallower frame.
  typeWidth(320);
  ASSERT_TRUE(frames(10)) << outputTexts(window);
  chooseFormat("Mono8");
  ASSERT_TRUE(frames(10)) << outputTexts(window);
  shoot("gige_format_change.png");
  click("actionGrab_Stop");
  ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));

  const std::string said = outputTexts(window);
  EXPECT_EQ(said.find("Block_Id:0 "), std::string::npos) << said;
  EXPECT_EQ(said.find("Unknown error"), std::string::npos) << said;
  EXPECT_EQ(window.acquisition()->frameWidth(), 320);
  window.action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !g_deviceOpen && idle(); }, 10000));
  window.close();
}

int main(int argc, char** argv) { return runViewerTests(argc, argv); }
