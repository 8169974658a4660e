// The viewer in debug mode on a 1600 x 1000 screen. While a Camera Link
// board sends frames 4096 pixels wide the main window and its tool windows
// stay on the screen, and the tool windows open beside or over the middle of
// the main window, never over its menu and tool bars; the save dialog offers
// the channels of a Bayer mosaic.
// Aravis' headers first (through the fixture): Qt's "signals" keyword would break them.
#include "viewer_fixture.h"

#include <QComboBox>
#include <QToolBar>

#include "MolbHistogram.h"
#include "ZunFrameGrabber.h"
#include "QtZunProperty.h"
#include "MolbRoiHistogram.h"
#include "ZunBadPixelDlg.h"
#include "ZunLutDialog.h"

void setViewerDebugValue(const char* value);

namespace {

QRect screenArea() { return QGuiApplication::primaryScreen()->geometry(); }

TEST_F(Viewer, WindowsStayOnTheScreenWithWideBoardFrames) {
  openCameraLinkBoard();
  if (HasFatalFailure()) return;
  // The board's image width as its user types it in the board tree.
  QtZunProperty* width = window->cameraPanel()->boardEditor("Image Width");
  ASSERT_NE(width, nullptr);
  auto* spin = dynamic_cast<QSpinBox*>(width->widget());
  ASSERT_NE(spin, nullptr);
  spin->setValue(4096);
  emit spin->editingFinished();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle(); }, 10000));
  startGrab();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(QTest::qWaitFor([] { return acquisitionThread()->width == 4096; }, 10000)) << acquisitionThread()->width;
  QTest::qWait(500);  // the status bar and the view follow the frames
  EXPECT_TRUE(screenArea().contains(window->frameGeometry()))
      << window->frameGeometry().width() << " x " << window->frameGeometry().height();
  shoot("wide_board_main_window.png");

  // The bars a tool window must leave free: the menu and tool bars.
  QToolBar* bar = window->toolBar();
  const int barsBottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
  struct Case {
    const char* action;
    const QMetaObject* type;
    const char* shot;
  };
  const Case cases[] = {
      {"actionImage_Analytics", &MolbHistogram::staticMetaObject, "wide_board_image_analytics.png"},
      {"actionROi_Analytics", &MolbRoiHistogram::staticMetaObject, "wide_board_roi_analytics.png"},
      {"actionLut", &ZunLutDialog::staticMetaObject, "wide_board_pre_processing.png"},
      {"actionBad_Pixel", &ZunBadPixelDlg::staticMetaObject, "wide_board_bad_pixel.png"},
  };
  for (const Case& c : cases) {
    QAction* command = window->action(c.action);
    // Clicked on its tool-bar button where it has one.
    QWidget* button = bar->widgetForAction(command);
    if (button && button->isVisible())
      QTest::mouseClick(button, Qt::LeftButton);
    else
      command->trigger();
    QWidget* tool = shownToolWindow(c.type);
    ASSERT_NE(tool, nullptr) << c.action;
    (void)QTest::qWaitFor([&] { return screenArea().contains(tool->frameGeometry()) && tool->frameGeometry().top() >= barsBottom; }, 5000);
    const QRect place = tool->frameGeometry();
    EXPECT_TRUE(screenArea().contains(place)) << c.action;
    EXPECT_GE(place.top(), barsBottom) << c.action << " covers the menu or the tool bar";
    shoot(c.shot);
    if (c.type == &ZunBadPixelDlg::staticMetaObject) {
      // Nothing found yet: "Export to File" says so in a box.
      QString said;
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QBaseMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        said = box->textLabel()->text();
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
      });
      answer.start(50);
      QTest::mouseClick(tool->findChild<QPushButton*>("pushButton_export"), Qt::LeftButton);
      EXPECT_EQ(said, "No Bad Pixel Data!");
    }
    tool->close();
    EXPECT_TRUE(screenArea().contains(window->frameGeometry())) << c.action;
  }
  // The sequence dialog: its folder button shows the style's folder icon,
  // its folder is one that exists.
  ASSERT_TRUE(answerModal([] { window->action("actionSave_Image_Sequence")->trigger(); },
                          [](QBaseDialog* dialog) {
                            auto* folder = dialog->findChild<QLineEdit*>("lineEditPath");
                            ASSERT_NE(folder, nullptr);
                            EXPECT_TRUE(screenArea().contains(dialog->frameGeometry()));
                            auto* button = folder->findChild<QPushButton*>();
                            ASSERT_NE(button, nullptr);
                            EXPECT_FALSE(button->icon().isNull());
                            EXPECT_TRUE(QFileInfo(folder->text()).isDir()) << folder->text().toStdString();
                            shoot("wide_board_save_sequence.png", dialog);
                            dialog->reject();
                          }));
  stopGrab();
  window->action("actionClose_device")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return idle() && !currentFrameGrabber->isOpen(); }, 10000));
}

// In debug mode the save dialog offers the channels of a Bayer mosaic, and
// "Channel 1" writes the pixels of the even rows and odd columns, a quarter
// of the frame, in grey.
TEST_F(Viewer, DebugModeSavesOneChannelOfABayerFrame) {
  openCamera();
  if (HasFatalFailure()) return;
  ZUN_FEATURE format = nullptr;
  ASSERT_EQ(ZunDevAllocFeature(g_deviceHandle, "PixelFormat", &format), 0);
  EXPECT_EQ(ZunFeatureFromString(format, "BayerRG8"), 0);
  ZunDevFreeFeature(format);
  startGrab();
  if (HasFatalFailure()) return;
  stopGrab();
  QImage mosaic;
  {
    FrameLocker lock(FrameLocker::kRead);
    ASSERT_EQ(currentFrame->channels, 1);
    mosaic = QImage(currentFrame->data, currentFrame->width, currentFrame->height, currentFrame->step,
                    QImage::Format_Grayscale8).copy();
  }
  const QString dir = QString(qgetenv("VORN_DATA_DIR")) + "/debug_save";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  QStringList offered;
  window->outputPane()->slot_item_clear();
  ASSERT_TRUE(answerModal([] { window->action("actionSave_Image")->trigger(); },
                          [&](QBaseDialog* dialog) {
                            auto* chooser = dialog->findChild<QFileDialog*>("fileChooser");
                            auto* type = dialog->findChild<QComboBox*>("comboBoxImageType");
                            ASSERT_TRUE(chooser && type);
                            for (int i = 0; i < type->count(); ++i) offered << type->itemText(i);
                            type->setCurrentIndex(2);
                            chooser->setDirectory(dir);
                            chooser->selectNameFilter("Png(*.png)");
                            chooser->findChild<QLineEdit*>("fileNameEdit")->setText("channel.png");
                            shoot("debug_save_dialog.png", dialog);
                            QTest::keyClick(chooser->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
                          }));
  EXPECT_EQ(offered, (QStringList{"Gray", "Channel 0", "Channel 1", "Channel 2", "Channel 3"}));
  ASSERT_TRUE(QTest::qWaitFor([] { return outputTexts().join('\n').contains("Image saved successfully"); }, 10000))
      << outputTexts().join('\n').toStdString();
  const QImage saved(dir + "/channel.png");
  ASSERT_FALSE(saved.isNull());
  ASSERT_EQ(saved.size(), mosaic.size() / 2);
  EXPECT_TRUE(saved.isGrayscale());
  for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(saved.width() - 1, saved.height() - 1)})
    EXPECT_EQ(qGray(saved.pixel(p)), qGray(mosaic.pixel(2 * p.x() + 1, 2 * p.y()))) << p.x() << "," << p.y();
}

}  // namespace

// Debug mode (the registry's "Debug" value) shows the debug-only tools.
int main(int argc, char** argv) {
  setViewerDebugValue("On");
  return runViewerTests(argc, argv);
}
