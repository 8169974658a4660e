// The kit at 168 dots per inch: the scale 1.75 and its metrics on a real title
// bar, and widget trees scaled with rounding up.
#include "qt_app.h"

#include "KitScale.h"
#include "QBaseDialog.h"

#include <QLabel>
#include <QPushButton>

namespace {

::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new QtApplication);

// The later figures hold only at 168 dots per inch, so another resolution ends the test here.
TEST(KitScaleAt168Dpi, MetricsAndTitleBar) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 168);
  EXPECT_EQ(getDpiScale(), 1.75);
  QBaseTitleBar bar;
  const KitMetrics& m = kitMetrics();
  // Products are cut, not rounded: 30 * 1.75 = 52.5 gives 52, and 6 * 1.75 = 10.5 gives a border
  // of 10.
  EXPECT_EQ(m.titleBarHeight, 52);
  EXPECT_EQ(m.titleButtonSize, 42);
  EXPECT_EQ(m.titleIconSize, 35);
  EXPECT_EQ(m.resizeBorderWidth, 10);
  EXPECT_EQ(m.frameRadius, 5);
  EXPECT_EQ(bar.height(), 52);
  EXPECT_EQ(bar.minButton()->size(), QSize(42, 42));
  EXPECT_EQ(bar.iconLabel()->pixmap(Qt::ReturnByValue).size(), QSize(35, 35));
}

TEST(KitScaleAt168Dpi, ScaleWidgetTreeRoundsUpDepthFirst) {
  QWidget top;
  top.resize(101, 40);
  auto* child = new QWidget(&top);
  child->setMinimumSize(3, 5);
  child->setMaximumSize(QWIDGETSIZE_MAX, 9);
  child->resize(7, 9);
  auto* grandchild = new QLabel(child);
  grandchild->setFixedSize(10, 10);
  scaleWidgetTree(&top);
  // Here fractions go up: 101 * 1.75 = 176.75 gives 177.
  EXPECT_EQ(top.size(), QSize(177, 70));
  EXPECT_EQ(child->minimumSize(), QSize(6, 9));
  // The unlimited width stays as it is, while 9 * 1.75 = 15.75 gives 16; at the old maximum of 9
  // the child could not reach its new height.
  EXPECT_EQ(child->maximumSize(), QSize(QWIDGETSIZE_MAX, 16));
  EXPECT_EQ(child->size(), QSize(13, 16));
  EXPECT_EQ(grandchild->size(), QSize(18, 18));
}

TEST(KitScaleAt168Dpi, AdjustToContentResizesThenScales) {
  QBaseDialog d;
  d.contentWidget()->resize(200, 100);
  d.adjustToContent();
  // The frame is sized from the unscaled content, 100 + 52 high; the content grows by 1.75
  // afterwards.
  EXPECT_EQ(d.size(), QSize(200, 152));
  EXPECT_EQ(d.contentWidget()->size(), QSize(350, 175));
}

}  // namespace
