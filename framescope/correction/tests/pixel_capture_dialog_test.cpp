// The pixel capture window: start refuses without acquisition, start stores
// the rows into the capture record and locks the controls, the mode and
// type buttons show the controls they use.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "PixelCapture.h"
#include "QBaseMessageBox.h"
#include "ViewerGlobals.h"
#include "ZunPixelCapture.h"
#include "dialog_support.h"

namespace {

TEST(PixelCaptureDialog, StartStoresAndLocks) {
  // The settings record is a global that outlives each dialog, so the fields this test depends on
  // are set before the dialog is constructed.
  pixelCaptureSettings.channelCount = 3;
  pixelCaptureSettings.running = false;
  ZunPixelCapture dialog;
  dialog.show();
  dialog.setCapturePoint(12, 34);
  // The point goes to two places, the labels and the record; x is checked in the one and y in the
  // other.
  EXPECT_EQ(child<QLabel>(&dialog, "label_xAxis")->text(), "12");
  EXPECT_EQ(pixelCaptureSettings.captureY, 34);

  g_grabbing = false;
  const QString text = messageOfClick(child<QPushButton>(&dialog, "pushButton_start"));
  EXPECT_EQ(text, "Please conduct the collection operation first!");
  EXPECT_FALSE(pixelCaptureSettings.running);

  g_grabbing = true;
  QTest::mouseClick(child<QAbstractButton>(&dialog, "radioButton_Column"), Qt::LeftButton);
  child<QCheckBox>(&dialog, "checkBox_green")->setChecked(false);
  child<QComboBox>(&dialog, "comboBox_B")->setCurrentIndex(1);
  child<QSpinBox>(&dialog, "spinBox_valueB")->setValue(200);
  QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_start"), Qt::LeftButton);
  EXPECT_TRUE(pixelCaptureSettings.running);
  EXPECT_EQ(pixelCaptureSettings.mode, CaptureColumn);
  // The arrays run in the order R, G, B: the unticked green box clears slot 1, while the B row's
  // second combo entry and its 200 land in slot 2 as compare 1 and value 200.
  EXPECT_FALSE(pixelCaptureSettings.channelEnabled[1]);
  EXPECT_EQ(pixelCaptureSettings.channelCompare[2], 1);
  EXPECT_EQ(pixelCaptureSettings.channelValue[2], 200);
  EXPECT_FALSE(child<QPushButton>(&dialog, "pushButton_start")->isEnabled());
  EXPECT_TRUE(child<QPushButton>(&dialog, "pushButton_stop")->isEnabled());
  dialog.setCapturePoint(1, 1);  // locked while running
  EXPECT_EQ(pixelCaptureSettings.captureX, 12);
  // The picture is taken before the stop click so that it shows the locked controls.
  const QString dir = screenshotDir();
  EXPECT_TRUE(dialog.grab().save(dir + "/pixel_capture_running.png"));
  // Stopping also leaves the shared record idle for the next test, which does not reset the
  // running flag itself.
  QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_stop"), Qt::LeftButton);
  EXPECT_FALSE(pixelCaptureSettings.running);
  g_grabbing = false;
}

TEST(PixelCaptureDialog, ControlsFollowModeTypeAndChannels) {
  pixelCaptureSettings.channelCount = 1;
  pixelCaptureSettings.monoValue = 77;
  ZunPixelCapture dialog;
  // isVisible() is true only once the window itself is shown, so the visibility checks need this
  // call first.
  dialog.show();
  EXPECT_FALSE(child<QCheckBox>(&dialog, "checkBox_red")->isVisible());
  EXPECT_TRUE(child<QSpinBox>(&dialog, "spinBox_valueR")->isVisible());
  // With one channel the R spin box shows monoValue, without a check box beside it.
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox_valueR")->value(), 77);
  EXPECT_FALSE(child<QComboBox>(&dialog, "comboBox_G")->isVisible());

  pixelCaptureSettings.channelCount = 4;
  pixelCaptureSettings.channelValue[0] = 55;
  // The dialog is already open, so this call brings the changed record to the controls. With four
  // channels the R spin box takes channelValue[0], going from 77 to 55.
  dialog.updateModeControls();
  EXPECT_TRUE(child<QCheckBox>(&dialog, "checkBox_clear")->isVisible());
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox_valueR")->value(), 55);

  QTest::mouseClick(child<QAbstractButton>(&dialog, "radioButton_TestImage"), Qt::LeftButton);
  EXPECT_FALSE(child<QComboBox>(&dialog, "comboBox_R")->isVisible());
  // Each row names a type button and the expected visibility of spinBoxEqualPixel, spinBoxHorAdd
  // and spinBoxVerAdd, in that order.
  struct Case {
    const char* type;
    bool equal, horizontal, vertical;
  } cases[] = {{"radioButtonHorEqual", false, false, true},
               {"radioButtonVerEqual", true, true, false},
               {"radioButtonSlant", false, true, true}};
  // The clicks share one dialog, so the order tests hiding and showing again: spinBoxVerAdd is
  // visible, then hidden, then visible.
  for (const Case& c : cases) {
    QTest::mouseClick(child<QAbstractButton>(&dialog, c.type), Qt::LeftButton);
    EXPECT_EQ(child<QSpinBox>(&dialog, "spinBoxEqualPixel")->isVisible(), c.equal) << c.type;
    EXPECT_EQ(child<QSpinBox>(&dialog, "spinBoxHorAdd")->isVisible(), c.horizontal) << c.type;
    EXPECT_EQ(child<QSpinBox>(&dialog, "spinBoxVerAdd")->isVisible(), c.vertical) << c.type;
  }
  const QString dir = screenshotDir();
  EXPECT_TRUE(dialog.grab().save(dir + "/pixel_capture_test_image.png"));
  pixelCaptureSettings.channelCount = 3;
}

}  // namespace
