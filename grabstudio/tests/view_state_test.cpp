// The image windows' mapping between window and image pixels and the zoom steps.
#include <gtest/gtest.h>

#include "GrabstudioView.h"
#include "image_view_state.h"

namespace grabstudio {
namespace {

TEST(ZoomSteps, FollowTheStepTableAndStopAtTheLimits) {
  struct Case {
    double from, up, down;
  };
  // Zooms between steps go up to the next step instead of doubling: 24 gives 32, not 48, and 200
  // gives 384. Going down halves them, so 200 gives 100, while the upper steps follow the table:
  // 384, 128, 96, 64. Half of 0.004 would pass the lower limit and is raised to it.
  const Case cases[] = {
      {0.75, 1.5, 0.375},
      {16, 32, 8},
      {24, 32, 12},
      {32, 64, 16},
      {40, 64, 20},
      {64, 96, 32},
      {96, 128, 64},
      {128, 384, 96},
      {200, 384, 100},
      {384, 384, 128},
      {0.004, 0.008, kMinZoom},
      {kMinZoom, 2 * kMinZoom, kMinZoom},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomStepUp(c.from), c.up) << c.from;
    EXPECT_DOUBLE_EQ(ZoomStepDown(c.from), c.down) << c.from;
  }
}

// Back to zoom 1 without recentring: the same image keeps its top-left
// corner and takes its own size; an image of another size is laid out afresh.
TEST(ImageViewState, ResetWithoutRecentringKeepsTheRectangleTheImagesSize) {
  ImageViewState v;
  v.ResetZoom(200, 100, 800, 600, true);
  // The reset centred the image at (300, 250). Zooming by 4 about (310, 260), 10 pixels inside the
  // corner, moves the corner to 310 - 40 = 270 and 260 - 40 = 220. The later reset must keep that
  // corner, not return to 300 and 250.
  v.previousZoom = 1, v.zoom = 4;
  v.ApplyZoom(310, 260);
  ASSERT_TRUE(v.RectFitsImage(200, 100));
  const double left = v.imageRect.left, top = v.imageRect.top;
  v.ResetZoom(200, 100, 800, 600, false);
  EXPECT_EQ(v.zoom, 1.0);
  EXPECT_EQ(v.imageRect.left, left);
  EXPECT_EQ(v.imageRect.top, top);
  EXPECT_EQ(v.imageRect.Width(), 200);
  EXPECT_EQ(v.imageRect.Height(), 100);
  EXPECT_FALSE(v.RectFitsImage(400, 400));
  // The rectangle still has the 200 x 100 size, so it does not fit the new image and is centred
  // again: (800 - 400) / 2 = 200 and (600 - 400) / 2 = 100.
  v.ResetZoom(400, 400, 800, 600, false);
  EXPECT_EQ(v.imageRect.left, 200);
  EXPECT_EQ(v.imageRect.top, 100);
  EXPECT_EQ(v.imageRect.Width(), 400);
  EXPECT_EQ(v.imageRect.Height(), 400);
}

TEST(FixedZooms, CommandsSetExactZooms) {
  EXPECT_EQ(FixedZoomFor(32861), 32);
  // This is 1/32, which a double holds exactly, so comparing without a tolerance works.
  EXPECT_EQ(FixedZoomFor(32866), 0.03125);
  EXPECT_EQ(FixedZoomFor(32850), 384);
  EXPECT_EQ(FixedZoomFor(32929), 1);
  EXPECT_EQ(FixedZoomFor(32797), 0);
  EXPECT_EQ(DisplayFormatFor(33010), 7);  // "Channel2"
  EXPECT_EQ(DisplayFormatFor(33012), 13);
  EXPECT_EQ(DisplayFormatFor(32973), -1);  // Software Trigger is not a display mode
}

TEST(ImageViewState, ResetCentresSmallImagesAndPinsLargeOnes) {
  ImageViewState v;
  v.ResetZoom(101, 50, 400, 300, true);
  EXPECT_EQ(v.imageRect.left, 149);  // (400 - 101) / 2 in integers
  EXPECT_EQ(v.imageRect.top, 125);
  EXPECT_EQ(v.marker, (IPoint{200, 150}));
  // Centring would put the left edge at (400 - 1000) / 2 = -300; an image larger than the client
  // starts at 0 instead.
  v.ResetZoom(1000, 800, 400, 300, true);
  EXPECT_EQ(v.imageRect.left, 0);
  EXPECT_EQ(v.imageRect.right, 1000);
}

TEST(ImageViewState, MappingsAtTheImageEdges) {
  ImageViewState v;
  v.imageRect = {10, 20, 10 + 2 * 100, 20 + 2 * 50};  // zoom 2
  v.zoom = 2;
  // The rectangle's right and bottom edges map to (210 - 10) / 2 = 100 and (120 - 20) / 2 = 50,
  // one past the last pixel. Code that indexes samples needs the clamped form, which gives 99 and
  // 49.
  EXPECT_EQ(v.MapToImage(100, 50, 210, 120), (IPoint{100, 50}));
  EXPECT_EQ(v.MapToImageClamped(100, 50, 210, 120), (IPoint{99, 49}));
  // Fractions are dropped: (13 - 10) / 2 = 1.5 gives 1 and (21 - 20) / 2 = 0.5 gives 0.
  EXPECT_EQ(v.MapPointToImage(100, 50, 13, 21), (IPoint{1, 0}));
  // The point lies left of and above the image, at -5 and -10 in image pixels, and is limited to
  // 0.
  EXPECT_EQ(v.WindowToImagePixel(100, 50, 0, 0), (IPoint{0, 0}));
  DPoint w;
  ASSERT_TRUE(v.ImageToWindow(100, 50, 5, 5, w));
  EXPECT_DOUBLE_EQ(w.x, 20);
  EXPECT_DOUBLE_EQ(w.y, 30);
  // An image one pixel wide is refused, so the result must be checked before w is used.
  EXPECT_FALSE(v.ImageToWindow(1, 50, 0, 0, w));
  ImageViewState empty;
  EXPECT_EQ(empty.MapToImage(100, 50, 5, 5), (IPoint{}));
}

TEST(ImageViewState, ZoomAboutAPointKeepsItFixed) {
  ImageViewState v;
  v.imageRect = {0, 0, 100, 100};
  // Both zooms have to be set before ApplyZoom, which scales the distances from the point by their
  // ratio: 50 - 50 x 4 = -150 and 50 + 50 x 4 = 250.
  v.previousZoom = 1;
  v.zoom = 4;
  v.ApplyZoom(50, 50);
  EXPECT_DOUBLE_EQ(v.imageRect.left, -150);
  EXPECT_DOUBLE_EQ(v.imageRect.right, 250);
}

TEST(ImageViewState, VisibleRangeCountsPartlyVisiblePixels) {
  ImageViewState v;
  v.zoom = 10;
  v.imageRect = {-15, 0, 985, 1000};  // 100 x 100 pixels of 10
  IPoint first, last;
  DPoint ef, el;
  // The results are window positions, not pixel indices. Pixel 1 spans -5 to 5 and is cut by the
  // edge, so whole pixels start at 5 with 5 window pixels before them. Nineteen whole pixels
  // follow, ending at 5 + 190 = 195.
  v.GetVisiblePixelRange(200, 100, first, last, ef, el);
  EXPECT_EQ(first.x, 5);  // the first whole pixel starts at -15 + 20
  EXPECT_DOUBLE_EQ(ef.x, 5);
  EXPECT_EQ(last.x, 195);
  EXPECT_EQ(first.y, 0);
  // The image now starts right of the 200 wide client, so nothing is visible and both ends are 0.
  v.imageRect = {300, 0, 400, 100};
  v.GetVisiblePixelRange(200, 100, first, last, ef, el);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(last.x, 0);
}

// Rebuilt images: format 4 (clear) on a three-channel image and any format
// of a mono image in basic mode fall back to 0; the rest stay.
TEST(ImageViewState, DisplayFormatAfterTheImagesWereRebuilt) {
  const struct {
    int format, channels;
    bool basic;
    int expected;
  } cases[] = {
      {4, 3, false, 0}, {4, 4, false, 4}, {4, 1, false, 4}, {2, 3, false, 2},
      {3, 1, true, 0},  {0, 1, true, 0},  {4, 3, true, 0},  {2, 3, true, 2},
  };
  for (const auto& c : cases) {
    ImageViewState v;
    v.displayFormat = c.format;
    v.FitDisplayFormat(c.channels, c.basic);
    EXPECT_EQ(v.displayFormat, c.expected) << c.format << " " << c.channels << " " << c.basic;
  }
}

TEST(ZoomFit, FitsTheImageAndChecksTheClientFit) {
  // The smaller ratio wins: 1024 / 4096 = 0.25 against 512 / 1024 = 0.5.
  EXPECT_DOUBLE_EQ(FitZoom(4096, 1024, 1024, 512), 0.25);
  EXPECT_DOUBLE_EQ(FitZoom(1, 1, 100000, 100000), kMaxZoom);
  EXPECT_DOUBLE_EQ(ClientFitZoom(101, 51, 201, 51), 1.0);  // wider client: the height decides
}

TEST(ScrollBars, RangeAndPositionFollowTheZoomedImage) {
  // The zoomed image is 100 x 4 = 400 wide, 200 more than the client, and the maximum is one above
  // that. The position is the negated left edge. An image that fits gets a range of 0.
  EXPECT_EQ(ScrollFor(100, 4, 200, -50).maximum, 201);
  EXPECT_EQ(ScrollFor(100, 4, 200, -50).position, 50);
  EXPECT_EQ(ScrollFor(100, 1, 200, 0).maximum, 0);
}

}  // namespace
}  // namespace grabstudio
