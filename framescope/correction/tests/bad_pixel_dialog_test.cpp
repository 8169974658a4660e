// The bad-pixel statistics window over a fake view and acquisition: a run on
// the latest frame, the refusals of "Set" and "Calc", the sample range of
// the image format, header sorting and the two exports.
#include <QFile>
#include <QHeaderView>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include "ImageBuffer.h"
#include "PointFile.h"
#include "ZunBadPixelDlg.h"
#include "ZunBadPixelThread.h"
#include "ZunRangeSlider.h"
#include "dialog_support.h"

namespace {

constexpr int kWidth = 16, kHeight = 8;

// Gives every test a 16 x 8 gray frame of value 10 with five samples of 250, published through the
// global currentFrame. d_ is the last member, so it is destroyed before the frame and the point
// that its callbacks use.
class BadPixelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.tryCreate(kWidth, kHeight, 8, 1));
    std::fill(frame_.data, frame_.data + frame_.byteSize, uint8_t{10});
    // Index 3 * 16 + 5 = 53 is column 5 of row 3.
    frame_.data[3 * kWidth + 5] = 250;                                  // one pixel
    for (int x = 8; x < 12; ++x) frame_.data[6 * kWidth + x] = 250;     // a row of four
    currentFrame = &frame_;
    d_.show();
    d_.slot_set_dataformat_imagechannel(8, 1);
  }
  // The global must not keep pointing at frame_ once the fixture is gone.
  void TearDown() override { currentFrame = nullptr; }

  // Runs while d_ is being constructed, so the lambdas may only capture this; they touch d_ later,
  // when the window calls them.
  BadPixelSource source() {
    BadPixelSource s;
    s.acquiring = [] { return false; };
    s.outputImage = [](int* w, int* h, int* depth, int* channels) {
      *w = kWidth, *h = kHeight, *depth = 8, *channels = 1;
    };
    // Turns a position and size into the inclusive corners that the window takes: the whole image
    // becomes {0, 0, 15, 7}. A size below 1 or an area past the right or bottom edge returns false
    // and leaves the rectangle as it was.
    s.setRoi = [this](int x, int y, int w, int h, bool whole) {
      if (whole) x = 0, y = 0, w = kWidth, h = kHeight;
      if (w < 1 || h < 1 || x + w > kWidth || y + h > kHeight) return false;
      d_.setDetectionRect({x, y, x + w - 1, y + h - 1});
      return true;
    };
    s.gotoPixel = [this](int x, int y) { visited_ = QPoint(x, y); };
    return s;
  }
  QSpinBox* spin(const char* name) { return child<QSpinBox>(&d_, name); }

  ImageBuffer frame_;
  QPoint visited_{-1, -1};
  ZunBadPixelDlg d_{source()};
};

TEST_F(BadPixelWindow, CalcOnTheLatestFrame) {
  // On a one-channel image the R spin box sets the gray bound; the red bound keeps its 255.
  spin("spinBox_RMax")->setValue(200);  // out of 0..200: the 250s
  EXPECT_EQ(d_.bounds().grayUpper, 200);
  EXPECT_EQ(d_.bounds().redUpper, 255);
  QTest::mouseClick(child<QPushButton>(&d_, "pushButton_calc"), Qt::LeftButton);
  EXPECT_EQ(d_.detectionRect().x2, kWidth - 1);  // the null rectangle took the whole image
  // The window is disabled while the worker runs. qWaitFor keeps the event loop turning, so the
  // worker's signals can arrive and enable it again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return d_.isEnabled(); }, 5000));
  ASSERT_EQ(d_.model(0).entries.size(), 5u);  // every bad pixel, the row's four too
  EXPECT_EQ(d_.model(0).entries[0].column, 5);
  // Only the run on row 6, columns 8 to 11, is long enough for the horizontal list.
  ASSERT_EQ(d_.model(1).entries.size(), 1u);
  EXPECT_EQ(d_.model(1).entries[0].size, 4);
  EXPECT_EQ(child<QLabel>(&d_, "label_Remaining")->text(), "0");
  auto* single = child<QTableView>(&d_, "tableView_single");
  EXPECT_EQ(single->model()->index(0, 3).data().toString(), "250");
  // A click on the first row must send the view to that entry's pixel, column 5 and row 3.
  QTest::mouseClick(single->viewport(), Qt::LeftButton, {}, single->visualRect(single->model()->index(0, 1)).center());
  EXPECT_EQ(visited_, QPoint(5, 3));
  EXPECT_TRUE(d_.grab().save(screenshotDir() + "/bad_pixel_statistics.png"));
}

// Each refusal has its own message, and the steps change one input at a time to get from one to
// the next.
TEST_F(BadPixelWindow, RefusalsLeaveItUsable) {
  auto* set = child<QPushButton>(&d_, "pushButton_set");
  auto* calc = child<QPushButton>(&d_, "pushButton_calc");
  spin("spinBox_startX")->setValue(4);
  spin("spinBox_stopX")->setValue(4);
  spin("spinBox_stopY")->setValue(5);
  EXPECT_EQ(messageOfClick(set), "Setting out of range, please reset !");
  // A stop of 3 lies before the start of 4 and gives another message than the equal values above.
  spin("spinBox_stopX")->setValue(3);
  EXPECT_EQ(messageOfClick(set), "Please check if the Settings are correct !");
  // Two frames need a running acquisition, and the fixture reports none. One frame is taken from
  // the latest image, so the later check of the rectangle is reached.
  spin("spinBox_frames")->setValue(2);
  EXPECT_EQ(messageOfClick(calc), "Please conduct the collection operation first!");
  spin("spinBox_frames")->setValue(1);
  // Corners are inclusive, so x2 = 16 is one column past the last one, 15.
  d_.setDetectionRect({0, 0, kWidth, kHeight - 1});
  EXPECT_EQ(messageOfClick(calc), "Set value is out of roi range!");
  EXPECT_TRUE(d_.isEnabled());
  EXPECT_FALSE(d_.worker()->isRunning());
}

TEST_F(BadPixelWindow, FormatSetsTheSampleRange) {
  // With three channels the same R spin box sets the red bound and leaves gray alone.
  d_.slot_set_dataformat_imagechannel(8, 3);
  spin("spinBox_RMax")->setValue(250);
  EXPECT_EQ(d_.bounds().redUpper, 250);
  EXPECT_EQ(d_.bounds().grayUpper, 255);
  d_.slot_set_dataformat_imagechannel(10, 3);
  // Ten bits reach 2^10 - 1 = 1023. Widening the range keeps the 250 entered before.
  EXPECT_EQ(child<ZunRangeSlider>(&d_, "widgetRange_G")->maximum(), 1023);
  EXPECT_EQ(spin("spinBox_GMax")->maximum(), 1023);
  EXPECT_EQ(d_.bounds().redUpper, 250);
  EXPECT_TRUE(child<QSpinBox>(&d_, "spinBox_CMax")->isHidden());
  EXPECT_TRUE(child<QLabel>(&d_, "label_gray")->isHidden());
  spin("spinBox_BMax")->setValue(1000);
  d_.slot_set_dataformat_imagechannel(8, 4);
  EXPECT_EQ(d_.bounds().blueUpper, 255);  // pulled down to the new maximum
  EXPECT_FALSE(child<QSpinBox>(&d_, "spinBox_CMax")->isHidden());
}

TEST_F(BadPixelWindow, SortingAndExports) {
  QTemporaryDir dir;
  EXPECT_EQ(messageOfClick(child<QPushButton>(&d_, "pushButton_export")), "No Bad Pixel Data!");
  ZunBadPixelModel& hor = d_.model(1);
  // Entries are column, row, size; the sizes 3, 9 and 2 are neither ascending nor descending, so
  // both sorts have to move something.
  hor.entries = {{1, 2, 3}, {4, 5, 9}, {6, 7, 2}};
  hor.refresh(1);
  child<QTabWidget>(&d_, "tabWidget")->setCurrentIndex(1);
  auto* view = child<QTableView>(&d_, "tableView_hor");
  QHeaderView* header = view->horizontalHeader();
  // A point 5 pixels inside header section 4, the size column. The first click sorts the largest
  // first, the second the smallest first.
  const QPoint size(header->sectionViewportPosition(4) + 5, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
  EXPECT_EQ(hor.entries.front().size, 9);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, size);
  EXPECT_EQ(hor.entries.front().size, 2);

  ZunBadPixelModel& ver = d_.model(2);
  ver.entries = {{3, 10, 4, 65535, 65535, 65535, 65535}};
  ver.refresh(1);
  child<QTabWidget>(&d_, "tabWidget")->setCurrentIndex(2);
  // exportPositions takes no list, so the tab is switched first. The path has no extension and the
  // file is read back as ver.csv.
  ASSERT_TRUE(d_.exportPositions(dir.filePath("ver")));
  EXPECT_EQ(readPointFile(dir.filePath("ver.csv").toStdString()), (PointList{{3, 10}}));

  ZunBadPixelModel& single = d_.model(0);
  single.entries = {{1, 1, 0, 7}, {2, 2, 0, 300}};
  single.refresh(1);
  child<QTabWidget>(&d_, "tabWidget")->setCurrentIndex(0);
  // An extension in capitals is accepted as it is, with no second one added.
  ASSERT_TRUE(d_.exportValues(dir.filePath("values.CSV")));
  QFile f(dir.filePath("values.CSV"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Lines are parted by CR LF with none after the last, and 300 is written in full although it
  // exceeds eight bits.
  EXPECT_EQ(f.readAll(), "7\r\n300");
}

}  // namespace
