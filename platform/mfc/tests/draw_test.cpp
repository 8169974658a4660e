// Drawing: pen styles and raster operations, polygons, origins and clip
// boxes, edges, gradients, alpha blending, text with ellipsis, prefix and
// escapement, PNG resources, client-DC drawing outside WM_PAINT.
#include <gtest/gtest.h>
#include <mfc/mfc.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>

using namespace mfc;

namespace {

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(nullptr, 60, 40);
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
  }
  COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
  int Count(COLORREF c) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) n += At(x, y) == c;
    return n;
  }
  CBitmap bmp;  // outlives the DC it is selected into
  CDC dc;
};

TEST_F(Draw, PenStylesAndRasterOperations) {
  CPen dash(PS_DASH, 1, RGB(0, 0, 0));
  dc.SelectObject(&dash);
  dc.MoveTo(0, 5);
  dc.LineTo(60, 5);
  int black = 0;
  for (int x = 0; x < 60; ++x) black += At(x, 5) == RGB(0, 0, 0);
  EXPECT_GT(black, 10);
  EXPECT_LT(black, 55);  // gaps between the dashes
  // XOR drawn twice leaves the pixels as they were.
  CPen solid(PS_SOLID, 1, RGB(255, 255, 255));
  dc.SelectObject(&solid);
  dc.SetROP2(R2_XORPEN);
  dc.MoveTo(0, 20);
  dc.LineTo(60, 20);
  EXPECT_EQ(At(30, 20), RGB(0, 0, 0));
  dc.MoveTo(0, 20);
  dc.LineTo(60, 20);
  EXPECT_EQ(At(30, 20), RGB(255, 255, 255));
  dc.SetROP2(R2_NOT);
  dc.MoveTo(0, 30);
  dc.LineTo(60, 30);
  EXPECT_EQ(At(10, 30), RGB(0, 0, 0));
  // A wide pen's slanted line has round ends.
  dc.SetROP2(R2_COPYPEN);
  CPen wide(PS_SOLID, 6, RGB(0, 0, 255));
  dc.SelectObject(&wide);
  dc.MoveTo(10, 10);
  dc.LineTo(40, 12);
  EXPECT_EQ(At(8, 10), RGB(0, 0, 255));
}

TEST_F(Draw, PolygonOriginsAndClipBox) {
  CBrush red(RGB(255, 0, 0));
  CPen none(PS_NULL, 1, 0);
  dc.SelectObject(&red);
  dc.SelectObject(&none);
  dc.SetWindowOrg(-10, -5);  // logical (0, 0) lies at device (10, 5)
  const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
  ASSERT_TRUE(dc.Polygon(tri, 3));
  EXPECT_EQ(At(2, 2), RGB(255, 0, 0));
  CRect box;
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(-10, -5, 50, 35));
  dc.SetWindowOrg(0, 0);
  EXPECT_EQ(At(12, 7), RGB(255, 0, 0));
  EXPECT_EQ(At(5, 2), RGB(255, 255, 255));
  dc.IntersectClipRect(5, 5, 15, 15);
  dc.GetClipBox(&box);
  EXPECT_EQ(box, CRect(5, 5, 15, 15));
}

TEST_F(Draw, EdgesGradientsAndAlpha) {
  CRect r(0, 0, 20, 20);
  dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r, CRect(2, 2, 18, 18));
  EXPECT_EQ(At(19, 10), RGB(255, 255, 255));  // sunken: light at the bottom right
  EXPECT_NE(At(0, 10), RGB(255, 255, 255));
  dc.Draw3dRect(25, 0, 10, 10, RGB(0, 255, 0), RGB(0, 0, 255));
  EXPECT_EQ(At(25, 5), RGB(0, 255, 0));
  EXPECT_EQ(At(34, 5), RGB(0, 0, 255));
  TRIVERTEX v[2];
  v[0].x = 0;
  v[0].y = 25;
  v[0].Red = 0;
  v[0].Green = 0;
  v[0].Blue = 0;
  v[1].x = 60;
  v[1].y = 40;
  v[1].Red = 0xFF00;
  v[1].Green = 0xFF00;
  v[1].Blue = 0xFF00;
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(dc.GradientFill(v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  EXPECT_LT(GetRValue(At(2, 30)), 30);
  EXPECT_GT(GetRValue(At(57, 30)), 225);
  // Half-transparent black over white is mid grey.
  CBitmap black;
  CDC src;
  src.CreateCompatibleDC(nullptr);
  black.CreateCompatibleBitmap(nullptr, 10, 10);
  src.SelectObject(&black);
  BLENDFUNCTION half;
  half.SourceConstantAlpha = 128;
  ASSERT_TRUE(dc.AlphaBlend(40, 0, 10, 10, &src, 0, 0, 10, 10, half));
  EXPECT_NEAR(GetRValue(At(45, 5)), 127, 3);
  // A focus rectangle drawn twice is gone.
  CRect f(2, 2, 20, 20);
  dc.FillSolidRect(&f, RGB(255, 255, 255));
  dc.DrawFocusRect(&f);
  EXPECT_EQ(At(2, 2), RGB(0, 0, 0));
  dc.DrawFocusRect(&f);
  EXPECT_EQ(At(2, 2), RGB(255, 255, 255));
}

TEST_F(Draw, TextEllipsisPrefixAndEscapement) {
  CRect r(0, 0, 30, 15);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText("A very long label", &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(At(29, 7), RGB(255, 255, 255));  // cut short inside the rectangle
  // "&Open" draws "Open" with the O underlined; "&&" draws one "&".
  CSize plain = dc.GetTextExtent("Open");
  CRect calc(0, 0, 100, 20);
  dc.DrawText("&Open", &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.Width(), plain.cx);
  // Rotated by 90 degrees the text runs upwards from its start.
  dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
  CFont up;
  LOGFONT lf;
  lf.lfHeight = -12;
  lf.lfEscapement = 900;
  up.CreateFontIndirect(&lf);
  dc.SelectObject(&up);
  dc.TextOut(5, 38, "MMMM");
  int above = 0, below = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (At(x, y) != RGB(255, 255, 255)) (x < 25 ? above : below)++;
  EXPECT_GT(above, 20);
  EXPECT_EQ(below, 0);
}

TEST(Resources, PngResourceKeepsItsAlpha) {
  EnsureApplication();
  QImage img(4, 4, QImage::Format_ARGB32);
  img.fill(QColor(255, 0, 0, 128));
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  ASSERT_TRUE(RegisterPngResource(7001, png.constData(), static_cast<size_t>(png.size())));
  EXPECT_FALSE(RegisterPngResource(7002, "not a png", 9));
  CPngImage p;
  ASSERT_TRUE(p.Load(7001));
  EXPECT_EQ(qAlpha(p.Image()->pixel(1, 1)), 128);
}

// Drawing through a client DC outside WM_PAINT shows at once and stays
// until the window repaints.
struct Canvas : CWnd {
  int paints = 0;
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    ++paints;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Canvas, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(ClientDC, DrawingOutsidePaintShows) {
  EnsureApplication();
  Canvas c;
  ASSERT_TRUE(c.Create(nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 30), nullptr, 0));
  QWidget* w = c.GetClientWidget();
  w->grab();
  int before = c.paints;
  {
    CClientDC dc(&c);
    dc.FillSolidRect(5, 5, 10, 10, RGB(0, 128, 0));
  }
  QImage shot = w->grab().toImage();
  EXPECT_EQ(shot.pixelColor(8, 8), QColor(0, 128, 0));
  EXPECT_EQ(c.paints, before);  // shown without a WM_PAINT
  c.Invalidate();
  shot = w->grab().toImage();
  EXPECT_EQ(shot.pixelColor(8, 8), QColor(255, 255, 255));
  c.DestroyWindow();
}

}  // namespace
