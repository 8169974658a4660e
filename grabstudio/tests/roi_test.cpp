// The main image window's ROI: setting it, its image rectangle, hitting its
// handles and dragging it within the image.
#include "roi.h"

#include <gtest/gtest.h>

namespace grabstudio {
namespace {

class Roi : public ::testing::Test {
 protected:
  void SetUp() override {
    view.zoom = 2;
    view.imageRect = {10, 10, 10 + 200, 10 + 100};  // a 100 x 50 image at zoom 2
  }
  ImageViewState view;
  RoiState roi;
};

TEST_F(Roi, SetAcceptsRectanglesInsideTheImageOnly) {
  EXPECT_TRUE(roi.Set(view, 100, 50, 0, 0, 100, 50, false));
  EXPECT_FALSE(roi.Set(view, 100, 50, 1, 0, 100, 50, false));
  EXPECT_FALSE(roi.Set(view, 1, 50, 0, 0, 1, 1, true));
  ASSERT_TRUE(roi.Set(view, 100, 50, 10, 5, 20, 10, false));
  EXPECT_DOUBLE_EQ(roi.window.left, 20);
  EXPECT_DOUBLE_EQ(roi.window.right, 60);
  const IRect r = roi.ImageRect(100, 50);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 15);
  ASSERT_TRUE(roi.Set(view, 100, 50, 0, 0, 0, 0, true));
  EXPECT_EQ(roi.ImageRect(100, 50).right, 100);  // lowered to the width
}

TEST_F(Roi, HandlesAndInsideAreHit) {
  ASSERT_TRUE(roi.Set(view, 100, 50, 10, 5, 20, 10, false));  // window 30..70 x 20..40
  roi.UpdateHandles(view);
  EXPECT_EQ(roi.HitTest(view, 30, 20), 2);  // top-left
  EXPECT_EQ(roi.HitTest(view, 70, 40), 9);  // bottom-right
  EXPECT_EQ(roi.HitTest(view, 50, 40), 8);  // bottom-middle
  view.marker = {50, 30};
  EXPECT_EQ(roi.HitTest(view, 50, 30), 1);
  view.marker = {5, 5};
  EXPECT_EQ(roi.HitTest(view, 100, 100), 0);
}

TEST_F(Roi, DraggingKeepsTheRoiInsideTheImage) {
  ASSERT_TRUE(roi.Set(view, 100, 50, 10, 5, 20, 10, false));  // 20..60 x 10..30 relative
  view.marker = {50, 30};
  roi.atDragStart = roi.window;
  roi.dragHandle = 1;
  roi.Drag(view, 50 + 500, 30);  // far to the right: stops at the edge, same width
  EXPECT_DOUBLE_EQ(roi.window.right, 200);
  EXPECT_DOUBLE_EQ(roi.window.left, 160);
  roi.dragHandle = 6;  // the right edge alone
  roi.Drag(view, 50 - 10, 30);
  EXPECT_DOUBLE_EQ(roi.window.left, 20);
  EXPECT_DOUBLE_EQ(roi.window.right, 50);
  // Equal edges: the second corner moves, whichever edge the handle names.
  roi.atDragStart = {40, 10, 40, 30};
  roi.dragHandle = 5;
  roi.Drag(view, 50 + 5, 30);
  EXPECT_DOUBLE_EQ(roi.window.left, 40);
  EXPECT_DOUBLE_EQ(roi.window.right, 45);
}

}  // namespace
}  // namespace grabstudio
