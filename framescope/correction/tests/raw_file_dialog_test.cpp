// The raw-file layout rules (estimate and the size check) and the dialog
// that asks for them, driven by its buttons.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "MolbRawFileWidget.h"
#include "QBaseMessageBox.h"
#include "RawFileGeometry.h"
#include "dialog_support.h"

namespace {

::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new QtApplication);

// The size is worked out from the bytes left after the start position. 6000000 bytes at 16 bits
// are 3000000 pixels, split as 1875 x 1600, while the prime 1000003 splits no other way than
// 1000003 x 1. With packing 2 at 16 bits, 3000000 bytes give 1600 x 1250 pixels, three bytes for
// two pixels.
TEST(RawFileGeometry, Estimates) {
  struct Case {
    // Sizes need 64 bits: the 6 GiB case is 6442450944 bytes, past the 32-bit range.
    uint64_t size, start;
    int channels, bits, packed;
    RawLayoutError error;
    int width, height;
  } cases[] = {
      {1048576, 0, 1, 8, 0, RawLayoutError::kNone, 1024, 1024},
      {2073600, 0, 1, 8, 0, RawLayoutError::kNone, 1440, 1440},
      {6000000, 0, 1, 16, 0, RawLayoutError::kNone, 1875, 1600},
      {3000000, 0, 1, 16, 2, RawLayoutError::kNone, 1600, 1250},
      {3000000, 0, 1, 8, 2, RawLayoutError::kNone, 2000, 2000},
      {3000001, 0, 1, 8, 1, RawLayoutError::kBadPacking, 0, 0},
      {10, 0, 3, 8, 0, RawLayoutError::kBadTypeAndDepth, 0, 0},
      {1000003, 0, 1, 8, 0, RawLayoutError::kNone, 1000003, 1},
      {1000, 1000, 1, 8, 0, RawLayoutError::kBadTypeAndDepth, 0, 0},
      {1000, 1001, 1, 8, 0, RawLayoutError::kStartPastEnd, 0, 0},
      {uint64_t{6} << 30, 0, 1, 16, 0, RawLayoutError::kNone, 65536, 49152},  // a 6 GiB file
  };
  for (const Case& c : cases) {
    // Width and height go in as 0 because the estimate writes them into the layout; the failing
    // cases expect 0 afterwards. A start equal to the size leaves no bytes and reports
    // kBadTypeAndDepth, while one byte further is kStartPastEnd.
    RawDataLayout l{c.size, c.start, 0, 0, c.channels, c.bits, c.packed};
    EXPECT_EQ(estimateRawGeometry(l), c.error) << c.size;
    EXPECT_EQ(l.width, c.width) << c.size;
    EXPECT_EQ(l.height, c.height) << c.size;
  }
}

// Packed data has to match the file size: 1600 x 1250 at 1.5 bytes a pixel is 3000000 bytes, and
// one more row of 2400 bytes is a mismatch.
TEST(RawFileGeometry, SizeCheck) {
  struct Case {
    RawDataLayout layout;
    RawLayoutError error;
  } cases[] = {
      {{3000001, 0, 10, 10, 1, 8, 1}, RawLayoutError::kSizeMismatch},
      {{3000000, 0, 1600, 1250, 1, 16, 2}, RawLayoutError::kNone},
      {{3000000, 0, 1600, 1251, 1, 16, 2}, RawLayoutError::kSizeMismatch},
      {{100, 0, 4000, 4000, 1, 8, 0},
       RawLayoutError::kNone},  // unpacked: read as far as the file holds it
      {{100, 101, 1, 1, 1, 8, 0}, RawLayoutError::kStartPastEnd},
  };
  for (const Case& c : cases) EXPECT_EQ(checkRawLayout(c.layout), c.error);
}

TEST(RawFileDialog, EstimateOkAndRefusals) {
  MolbRawFileWidget dialog;
  // Width and height are passed as 0, so the width box shows 1024 until the estimate finds 1440 x
  // 1440 = 2073600.
  dialog.setFileInfo("frame.raw", 2073600, 0, 0, 8, 1, 0, 0);
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox_width")->value(), 1024);
  EXPECT_EQ(child<QLabel>(&dialog, "label_fileSize")->text(), "2073600 byte");
  QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_estimate"), Qt::LeftButton);
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox_width")->value(), 1440);
  EXPECT_EQ(child<QSpinBox>(&dialog, "spinBox_height")->value(), 1440);
  const QString dir = screenshotDir();
  dialog.show();
  EXPECT_TRUE(dialog.grab().save(dir + "/raw_file_dialog.png"));

  // RGB chosen, then Ok: three channels and colour order 3.
  child<QAbstractButton>(&dialog, "radioButton_type3")->setChecked(true);
  // The dialog is shown rather than run with exec(), so the click is handled before mouseClick
  // returns and result() can be read at once.
  QTest::mouseClick(child<QPushButton>(&dialog, "pushButton_ok"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.channels, 3);
  EXPECT_EQ(dialog.colorOrder, 3);

  // A start past the end is refused with a message; the dialog stays open.
  MolbRawFileWidget past;
  // The start position 200 lies outside a file of 100 bytes, which is checked when Ok is clicked.
  past.setFileInfo("frame.raw", 100, 10, 10, 8, 1, 200, 0);
  past.show();
  const QString text = messageOfClick(child<QPushButton>(&past, "pushButton_ok"));
  EXPECT_EQ(text, "The data start position lies beyond the end of the file!");
  EXPECT_TRUE(past.isVisible());
}

}  // namespace
