// The fixture of the whole viewer under Xvfb: one MainWindow per test
// process over Aravis' fake GigE Vision camera and the simulated boards, with
// the helpers the cases share (screenshots, modal answers, dialogs filled and
// accepted, grabs, opening the camera or the Camera Link board, the camera's
// integer features, the output pane).
// Aravis' headers first: Qt's "signals" keyword would break them.
#pragma once

#include "fake_camera.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MainWindow.h"
#include "PipelineAcquisition.h"
#include "QUIThread.h"
#include "QBaseDialog.h"
#include "QBaseFileDialog.h"
#include "QBaseMessageBox.h"
#include "QOutputWidget.h"
#include "QZunTreePropertyBrowser.h"
#include "QtCameraProperty.h"
#include "ViewerGlobals.h"
#include "ViewerSettings.h"
#include "screen_session.h"
#include "viewer_main.h"

// Where the viewer seeks the board library (in viewer_registry.cpp: the
// registry layer's header does not mix with Aravis').
void setBoardLibraryDirectory(const char* dir);

class Viewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(vornctest::FakeCamera(), nullptr);
    setBoardLibraryDirectory(FRAMESCOPE_BUILD_DIR);
    window = new MainWindow;
    if (!startFile.isEmpty()) window->setStartFile(startFile.constData());
    attachPipeline(*window);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A loaded machine may lose frames in any grab: the user answers the
    // notice that says so, which would otherwise hold the case in its box.
    lossNotice = new QTimer;
    QObject::connect(lossNotice, &QTimer::timeout, [] {
      auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget());
      if (box && box->textLabel()->text().startsWith(QLatin1String("A large number of frames are lost"))) box->slotBtnYes();
    });
    lossNotice->start(20);
  }
  static void TearDownTestSuite() {
    delete lossNotice;
    lossNotice = nullptr;
    // A close during a scan is refused with a notice: let the scan end first.
    EXPECT_TRUE(QTest::qWaitFor([] { return idle(); }, 30000));
    window->close();
    delete window;
    window = nullptr;
  }

  static QImage shoot(const char* name, QWidget* w = nullptr) {
    QTest::qWait(300);
    QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (w) shot = shot.copy(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    // `name` may hold a sub-folder of screenshots/framescope/.
    const QString path = QString(qgetenv("VORN_BINARY_DIR")) + "/screenshots/framescope/" + name;
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
    return shot;
  }

  // The shown top-level window of `type` once it is there, else null.
  static QWidget* shownToolWindow(const QMetaObject* type) {
    QWidget* tool = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->metaObject() == type) tool = w;
          return tool != nullptr;
        },
        5000);
    return shown ? tool : nullptr;
  }

  // Clicks the menu bar's `top`, then each entry of `path` in the menus it opens.
  static void clickMenu(const char* top, std::initializer_list<QAction*> path) {
    QMenuBar* bar = window->contentWidget()->menuBar();
    QMenu* menu = window->menu(top);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) << top;
    for (QAction* entry : path) {
      const QPoint at = menu->actionGeometry(entry).center();
      QTest::mouseMove(menu, at);
      QTest::mouseClick(menu, Qt::LeftButton, {}, at);
      if (!entry->menu()) break;
      menu = entry->menu();
      ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000)) << entry->text().toStdString();
    }
  }

  // Chooses the entry `index` of a combo box: a click opens its list, the
  // arrow keys go to the entry and Return takes it.
  static void chooseEntry(QComboBox* box, int index) {
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 5000));
    for (int i = box->currentIndex(); i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    for (int i = box->currentIndex(); i > index; --i) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 5000));
    ASSERT_EQ(box->currentIndex(), index);
  }

  // Triggers a command and photographs and cancels the modal dialog it runs;
  // false when none came.
  static bool answerModal(const char* command, const char* shot) {
    return answerModal([command] { window->action(command)->trigger(); },
                       [shot](QBaseDialog* dialog) {
                         shoot(shot, dialog);
                         dialog->reject();
                       });
  }

  // Runs `command` and, when it shows a modal dialog, gives it to `answer`;
  // false when none came. A modal dialog still open kModalLimit after the
  // answer (the answer failed, or the dialog refused it) is a failure and is
  // rejected, so that `command` returns instead of waiting for ever.
  static bool answerModal(const std::function<void()>& command, const std::function<void(QBaseDialog*)>& answer) {
    constexpr int kModalLimit = 30000;
    bool shown = false;
    QElapsedTimer sinceAnswer;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (shown && modal && sinceAnswer.hasExpired(kModalLimit)) {
        ADD_FAILURE() << "a modal window (" << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\") was still open "
                      << kModalLimit / 1000 << " s after its answer";
        if (auto* open = qobject_cast<QDialog*>(modal)) open->reject();
        else modal->close();
        sinceAnswer.start();
        return;
      }
      auto* dialog = qobject_cast<QBaseDialog*>(modal);
      if (!dialog || shown) return;
      shown = true;
      sinceAnswer.start();
      answer(dialog);
    });
    poll.start(100);
    command();
    return shown;
  }

  // Triggers `command`, types `name` into the file dialog it runs, in `dir`,
  // and ends the dialog with `button`; false when no dialog came.
  static bool chooseFile(const char* command, const QString& dir, const QString& name,
                         QDialogButtonBox::StandardButton button) {
    return answerModal([command] { window->action(command)->trigger(); },
                       [&](QBaseDialog* dialog) {
                         auto* chooser = qobject_cast<QBaseFileDialog*>(dialog);
                         ASSERT_NE(chooser, nullptr);
                         chooser->chooser()->setDirectory(dir);
                         auto* edit = chooser->chooser()->findChild<QLineEdit*>("fileNameEdit");
                         ASSERT_NE(edit, nullptr);
                         edit->setText(name);
                         auto* buttons = chooser->chooser()->findChild<QDialogButtonBox*>("buttonBox");
                         ASSERT_NE(buttons, nullptr);
                         buttons->button(button)->click();
                       });
  }

  // Opens a grey picture of one value, written under the test's folder.
  static void loadFilledImage(const char* name, int width, int height, int value) {
    const QString path = QString(qgetenv("VORN_BINARY_DIR")) + "/testroot/framescope_viewer_test/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(value);
    ASSERT_TRUE(picture.save(path));
    ASSERT_TRUE(window->acquisition()->loadImageFile(path.toLocal8Bit()));
  }

  // The device list's row of the fake camera, after the scan.
  static QTreeWidgetItem* cameraRow() {
    QTreeWidget* list = window->cameraPanel()->deviceList();
    for (int t = 0; t < list->topLevelItemCount(); ++t)
      for (int c = 0; c < list->topLevelItem(t)->childCount(); ++c)
        if (list->topLevelItem(t)->child(c)->text(0).contains(QLatin1String(vornctest::kSerial)))
          return list->topLevelItem(t)->child(c);
    return nullptr;
  }
  static bool idle() { return window->cameraPanel()->busyOverlay()->isHidden(); }
  static int64_t cameraInt(const char* name) {
    ZUN_FEATURE f = nullptr;
    int64_t v = -1;
    if (ZunDevAllocFeature(g_deviceHandle, name, &f) == 0) {
      ZunFeatureGetInt64(f, &v);
      ZunDevFreeFeature(f);
    }
    return v;
  }
  static QStringList outputTexts() {
    OutputModel* m = window->outputPane()->outputModel();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, 2), Qt::DisplayRole).toString();
    return out;
  }
  static QUIThread* acquisitionThread() {
    auto* port = qobject_cast<PipelineAcquisition*>(window->acquisition());
    return port ? port->thread() : nullptr;
  }
  static void startGrab() {
    window->action("actionGrab_Continuous")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_grabbing && window->acquisition()->frameCount() >= 2; }, 15000))
        << outputTexts().join(" | ").toStdString();
  }
  static void stopGrab() {
    window->action("actionGrab_Stop")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_grabbing; }, 10000));
  }
  // Runs a Tools command whose dialog `fill` edits; the dialog's Ok button ends it.
  static void acceptDialog(const char* command, const char* okButton, const char* shot,
                           const std::function<void(QBaseDialog*)>& fill) {
    ASSERT_TRUE(answerModal([command] { window->action(command)->trigger(); },
                            [&](QBaseDialog* dialog) {
                              fill(dialog);
                              shoot(shot, dialog);
                              dialog->findChild<QPushButton*>(QLatin1String(okButton))->click();
                            }))
        << command;
  }
  static void check(QBaseDialog* dialog, const char* name, bool on) {
    auto* box = dialog->findChild<QCheckBox*>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    if (box->isChecked() != on) box->click();  // click: the dialog enables its spin boxes on it
  }
  static void number(QBaseDialog* dialog, const char* name, int value) {
    auto* spin = dialog->findChild<QSpinBox*>(QLatin1String(name));
    ASSERT_NE(spin, nullptr) << name;
    spin->setValue(value);
  }
  void openCamera() {
    if (g_deviceOpen) return;
    ASSERT_TRUE(QTest::qWaitFor([] { return cameraRow() != nullptr && idle(); }, 30000)) << "the scan did not list the camera";
    // On the loopback the fake camera has the host's own address, which the
    // panel would have forced first: the tests open it as it stands.
    cameraRow()->setText(2, "0");
    window->cameraPanel()->deviceList()->setCurrentItem(cameraRow());
    window->action("actionOPen_device")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_deviceOpen && idle() && window->cameraPanel()->cameraTree()->topLevelItemCount() > 0; },
                                30000));
  }

  // Opens the simulated Camera Link board from the device list.
  void openCameraLinkBoard() { openBoardRow("CameraLink"); }
  // Opens the first row of the device list, at any level, whose text starts with `head`.
  void openBoardRow(const QString& head) {
    ASSERT_TRUE(QTest::qWaitFor([] { return cameraRow() != nullptr && idle(); }, 30000));
    QtCameraProperty* panel = window->cameraPanel();
    QTreeWidget* list = panel->deviceList();
    const QList<QTreeWidgetItem*> rows = list->findItems(head, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(rows.isEmpty()) << head.toStdString();
    list->setCurrentItem(rows.front());
    // An insufficient PCIe link is announced in a box: answer it when it comes.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
      if (auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget())) box->slotBtnYes();
    });
    answer.start(50);
    window->action("actionOPen_device")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([panel] { return idle() && panel->boardTree()->topLevelItemCount() > 0; }, 30000));
    QTest::qWait(200);
    panel->tabs()->setCurrentIndex(0);
  }

  static inline MainWindow* window = nullptr;
  // The file the program is started with (its first argument), if any.
  static inline QByteArray startFile;
  static inline QTimer* lossNotice = nullptr;
};
