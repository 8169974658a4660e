// The bit-window selector, the display settings dialog (also from the central
// view's menu) and the pixel viewer, offscreen; pictures in screenshots/framescope/.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>

#include "qt_app.h"
#include "ImageProcessing.h"
#include "MolbDisplaySetting.h"
#include "MolbMainWidget.h"
#include "MolbScrollRangeWidget.h"
#include "MolbTableWidget.h"
#include "QZunColorBar.h"

namespace {

::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new QtApplication);

// grab() runs the widget's paint event even if it was never shown, so Save() also settles whatever
// a widget computes while painting. A picture that cannot be written fails the test without ending
// it.
void Save(QWidget* w, const char* name) {
  const QString dir = QString::fromLocal8Bit(getenv("VORN_BINARY_DIR")) + "/screenshots/framescope";
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + "/" + name));
}

std::pair<int, int> Window(const MolbScrollRangeWidget& s) {
  int low = 0, high = 0;
  s.values(&low, &high);
  return {low, high};
}

// A move with the left button held (the test library's moves carry no buttons).
void DragTo(QWidget* w, QPoint at) {
  // A move is caused by no button, so the held one goes only into the button state. sendEvent()
  // delivers at once, so the window can be read right after the call.
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

}  // namespace

TEST(BitWindowSelector, LabelsAndDraggingWithinTheScale) {
  MolbScrollRangeWidget selector;
  selector.setLayoutStyle(1);
  selector.resize(320, 70);
  selector.setRange(0, 15);
  selector.setWindow(0, 7);
  selector.setScaleDivisions(15);
  EXPECT_EQ(selector.labels(), (QStringList{"15", "14", "13", "12", "11", "10", "9", "8", "MSB",
                                            "6", "5", "4", "3", "2", "1", "LSB"}));
  Save(&selector, "bit_window_selector.png");  // paints: the handle is placed
  const QPoint start = selector.handleRect().center();
  // Rounded up, so that 4 * unit pixels cover at least four whole units and overshoot them by less
  // than four pixels.
  const int unit = static_cast<int>(std::ceil(selector.pixelsPerUnit()));
  QTest::mousePress(&selector, Qt::LeftButton, {}, start);
  DragTo(&selector, start - QPoint(4 * unit, 0));
  EXPECT_EQ(Window(selector), std::make_pair(4, 11)) << "left raises the bits";
  // The window stops with its high end at bit 15 and keeps its width of eight bits, giving 8..15.
  DragTo(&selector, start - QPoint(20 * unit, 0));
  EXPECT_EQ(Window(selector), std::make_pair(8, 15)) << "stops at the top of the scale";
  QTest::mouseRelease(&selector, Qt::LeftButton, {}, start - QPoint(20 * unit, 0));
  // DragTo() still reports the left button as held, so the selector must end the drag on the
  // release itself and not go by the move's button state.
  DragTo(&selector, start);
  EXPECT_EQ(Window(selector), std::make_pair(8, 15)) << "no drag after the release";

  // The low end 8 lies within 0..11 and the high end is not pulled back, so the window stays 8..15
  // when the range shrinks. 3..12 is then refused because 12 is above 11.
  selector.setRange(0, 11);
  selector.setWindow(3, 12);
  EXPECT_EQ(Window(selector), std::make_pair(8, 15)) << "a window beyond the range is ignored";
  selector.setRange(0, 15);
  selector.setWindow(9, 15);
  selector.setRange(0, 7);
  EXPECT_EQ(Window(selector), std::make_pair(0, 15)) << "low moves to the minimum, high stays";
  // The range stays 0..7, which is why the window 1..6 is accepted next.
  selector.setRange(9, 3);
  selector.setWindow(1, 6);
  EXPECT_EQ(Window(selector), std::make_pair(1, 6)) << "an inverted range is ignored";
}

TEST(DisplaySetting, ValuesRoundTrip) {
  {
    MolbDisplaySetting d;
    // A shift of 4 shows the eight bits 4 to 11, so among the twelve labels MSB stands at 11 and
    // LSB at 4.
    d.setValues(4, false, 12);
    EXPECT_TRUE(d.bit8Button()->isChecked());
    EXPECT_EQ(Window(*d.selector()), std::make_pair(4, 11));
    EXPECT_EQ(d.selector()->labels(),
              (QStringList{"MSB", "10", "9", "8", "7", "6", "5", "LSB", "3", "2", "1", "0"}));
    const auto v = d.values();
    EXPECT_EQ(std::make_tuple(v.bitShift, v.adaptive, v.significantBits),
              std::make_tuple(4, false, 12));
    Save(&d, "display_setting_12bits.png");
  }
  {
    MolbDisplaySetting d;
    // A shift of -1 means that no eight-bit window is chosen; with 16 significant bits and no
    // adaptive mode the whole scale is selected.
    d.setValues(-1, false, 16);
    EXPECT_TRUE(d.bit16Button()->isChecked());
    EXPECT_EQ(Window(*d.selector()), std::make_pair(0, 15));
    d.bit8Button()->click();
    EXPECT_EQ(Window(*d.selector()), std::make_pair(0, 7));
    EXPECT_FALSE(d.bit16Button()->isChecked());
    // Adaptive mode replaces the eight-bit choice made just before: the shift comes back as -1,
    // not as the 0 of the window 0..7.
    d.adaptiveButton()->click();
    const auto v = d.values();
    EXPECT_EQ(std::make_tuple(v.bitShift, v.adaptive, v.significantBits),
              std::make_tuple(-1, true, 16));
  }
  {
    MolbDisplaySetting d;
    d.setValues(-1, false, 8);
    EXPECT_FALSE(d.bit16Button()->isEnabled());
    EXPECT_FALSE(d.adaptiveButton()->isEnabled());
    // Eight significant bits need no shift, so even a click on the eight-bit button leaves -1
    // here.
    d.bit8Button()->click();
    const auto v = d.values();
    EXPECT_EQ(std::make_tuple(v.bitShift, v.adaptive, v.significantBits),
              std::make_tuple(-1, false, 8));
  }
}

TEST(DisplaySetting, FromTheCentralViewMenuToTheView) {
  MolbMainWidget central;
  central.view()->setBitWindow(4, false, 12);
  QAction* entry = nullptr;
  for (QAction* a : central.contextMenu()->actions())
    if (a->text() == "Display Setting") entry = a;
  // Without the entry the test must end here, since trigger() below would go through a null
  // pointer.
  ASSERT_NE(entry, nullptr);
  whileModal<MolbDisplaySetting>(
      [&] {
        entry->trigger();
        return 0;
      },
      [](MolbDisplaySetting* d) {
        EXPECT_TRUE(d->bit8Button()->isChecked());
        d->adaptiveButton()->click();
        d->slot_button_ok();
      });
  const auto w = central.view()->bitWindow();
  EXPECT_EQ(std::make_tuple(w.bitShift, w.adaptive, w.significantBits),
            std::make_tuple(-1, true, 12));
}

TEST(PixelViewer, ValuesInDecimalOrHexadecimal) {
  {
    // The inner block ends the write lock before the viewer is built and refreshed.
    FrameLocker lock(FrameLocker::kWrite);
    ASSERT_TRUE(createImageBuffer(currentFrame, 3, 2, 16, 1, true));
    const uint16_t v = 4095;
    std::memcpy(currentFrame->data + currentFrame->step + 2, &v, 2);  // row 1, column 1
  }
  MolbTableWidget viewer;
  viewer.refresh();
  // Asks the model anew on each call, so the same cell can be compared before and after the format
  // changes. Indices count from 0 while the headers count from 1.
  auto cell = [&] { return viewer.table()->model()->index(1, 1).data().toString(); };
  EXPECT_EQ(cell(), "4095");
  viewer.formatGroup()->button(1)->click();
  EXPECT_EQ(cell(), "fff");
  EXPECT_EQ(viewer.table()->model()->headerData(0, Qt::Horizontal).toString(), "Column 1");
  viewer.resize(420, 260);
  Save(&viewer, "pixel_viewer_hex.png");
  int closed = 0;
  QObject::connect(&viewer, &MolbTableWidget::signal_close_widget, [&] { ++closed; });
  viewer.show();
  viewer.close();
  EXPECT_EQ(closed, 1);
  // currentFrame outlives this test, so the picture is released under the write lock rather than
  // left for later tests.
  FrameLocker lock(FrameLocker::kWrite);
  releaseImageBuffer(currentFrame);
}

TEST(ColorBar, JetColoursLabelsAndRange) {
  QZunColorBar bar;
  auto bgr = [&](double v) {
    const auto c = bar.colorAt(v);
    return std::make_tuple(c.blue, c.green, c.red);
  };
  EXPECT_EQ(bgr(0), std::make_tuple(128, 0, 0));
  EXPECT_EQ(bgr(50), std::make_tuple(126, 255, 130)) << "entry 128";
  EXPECT_EQ(bgr(100), std::make_tuple(0, 0, 128)) << "entry 255";
  EXPECT_EQ(bgr(-5), bgr(0));
  // The position must be limited before it becomes an integer index: converting a double this
  // large to an integer is undefined in C++.
  EXPECT_EQ(bgr(1e300), bgr(100)) << "far above: the top entry";
  EXPECT_EQ(bgr(-1e300), bgr(0));
  EXPECT_EQ(bgr(std::numeric_limits<double>::infinity()), bgr(100));
  // NaN fails every ordered comparison, so limiting by comparisons alone need not catch it; the
  // expected result is the lowest entry.
  EXPECT_EQ(bgr(std::numeric_limits<double>::quiet_NaN()), bgr(0));
  QSignalSpy updates(&bar, &QZunColorBar::SignalUpdate);
  bar.setRange(10, 10);
  EXPECT_EQ(updates.count(), 0) << "a range that does not increase is ignored";
  bar.setRange(-1, 1);
  EXPECT_EQ(updates.count(), 1);
  // On -1..1 the value 0.999 lies at 1.999 / 2 = 0.9995 of the range, which reaches the last
  // entry.
  EXPECT_EQ(bgr(0.999), std::make_tuple(0, 0, 128));
  QFont font = bar.font();
  // The number of labels depends on the font's height as well as the bar's, so the size is fixed
  // before counting.
  font.setPixelSize(16);
  bar.setFont(font);
  const int fh = bar.fontMetrics().height();
  bar.resize(80, 300);
  EXPECT_EQ(bar.labels().size(), 5) << "a 16-pixel font (" << fh << " high) in 300 pixels";
  EXPECT_EQ(bar.labels().first(), "-1.00");
  EXPECT_EQ(bar.labels().last(), "1.00");
  bar.resize(80, 100);
  EXPECT_EQ(bar.labels().size(), 3);
  bar.resize(80, 300);
  Save(&bar, "color_bar.png");
}

TEST(ColorBar, ConfigDialogReadsItsEdits) {
  QZunColorBarConfigDlg dialog;
  EXPECT_EQ(dialog.minimumEdit()->text(), "0");
  EXPECT_EQ(dialog.maximumEdit()->text(), "100");
  dialog.setValues(2.5, 1e7, true);
  EXPECT_EQ(dialog.maximumEdit()->text(), "1e+07");
  EXPECT_TRUE(dialog.adaptiveBox()->isChecked());
  Save(&dialog, "color_bar_config.png");
  dialog.minimumEdit()->setText("abc");
  dialog.SlotBtnClickedCancel();
  double minimum = 0, maximum = 0;
  bool adaptive = false;
  dialog.values(&minimum, &maximum, &adaptive);
  EXPECT_EQ(minimum, 2.5) << "cancel keeps the stored values";
  // Cancel left "abc" in the edit, and only OK reads the edits into the stored values. The maximum
  // survives because its text "1e+07" parses back to 1e7.
  dialog.SlotBtnClickedOk();
  dialog.values(&minimum, &maximum, &adaptive);
  EXPECT_EQ(minimum, 0) << "not a number reads as 0";
  EXPECT_EQ(maximum, 1e7);
  EXPECT_TRUE(adaptive);
}
