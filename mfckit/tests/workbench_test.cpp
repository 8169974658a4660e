#include "kit_fixture.h"

namespace {

struct WorkbenchDialog : CBaseDialogEx {
  WorkbenchDialog() : CBaseDialogEx(kTestDialog) {}
};

INSTANTIATE_TEST_SUITE_P(Dpi, KitTest, ::testing::Values(1.0, 1.5));

TEST_P(KitTest, WorkbenchCaptionAndBorders) {
  WorkbenchDialog dlg;
  ASSERT_TRUE(dlg.Create(kTestDialog));
  dlg.m_bMaxBox = TRUE;
  dlg.MoveWindow(100, 50, 400, 300);
  dlg.LayoutCaption();
  EXPECT_EQ(dlg.m_clrCaption, RGB(40, 117, 226));
  EXPECT_EQ(dlg.m_clrTitleText, RGB(0, 0, 0));
  EXPECT_EQ(dlg.m_rcTitle.left, S(2) + S(2));
  int m = S(2);
  struct Case { int x, y; LRESULT hit; };
  const Case cases[] = {{0, 0, HTTOPLEFT}, {m - 1, 150, HTLEFT}, {m, 150, HTCLIENT},
                        {200, m - 1, HTTOP}, {200, m, HTCAPTION}, {200, S(28) + S(24), HTCLIENT},
                        {399, 299, HTBOTTOMRIGHT}};
  for (const Case& c : cases)
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(100 + c.x, 50 + c.y)), c.hit) << c.x << "," << c.y;
  // Rounded corners: the corner pixels are outside the window region, the
  // caption's edge and the middle inside it.
  for (POINT corner : {POINT{0, 0}, POINT{399, 0}, POINT{0, 299}, POINT{399, 299}})
    EXPECT_FALSE(dlg.m_rgnWindow.PtInRegion(corner.x, corner.y)) << corner.x << "," << corner.y;
  EXPECT_TRUE(dlg.m_rgnWindow.PtInRegion(200, 0));
  EXPECT_TRUE(dlg.m_rgnWindow.PtInRegion(200, 150));
  // The caption is painted in the caption colour.
  CWindowDC dc(&dlg);
  EXPECT_EQ(dc.GetPixel(200, 1), RGB(40, 117, 226));
}

}  // namespace
