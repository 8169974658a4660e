/*
 * Checks the kit's dialogs, menus and message boxes at two DPI scales by comparing rectangles, hit
 * codes, pixels and received commands with expected values. Expected sizes go through S(), which
 * truncates just as ScaleKitMetricsOnce does. Window tests open a TestDialog at a fixed place and
 * send it non-client messages. Popups are observed through a tracking hook and modal boxes through
 * a timer, so no user input is needed.
 */
#include "kit_fixture.h"

#include <QImage>
#include <QTimer>

#include <vector>

namespace {

// A modeless skinned dialog at a known place and size.
struct TestDialog : CBaseDialogEx {
  TestDialog() : CBaseDialogEx(kTestDialog) {}
  int closes = 0;
  std::vector<UINT> commands;
  // Counts the request without calling the base class, so the dialog stays open and a test can go
  // on after a close click.
  void OnCancel() override { ++closes; }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    // Records the command and still passes it on, so the normal handling is not disturbed.
    commands.push_back(LOWORD(w));
    return CBaseDialogEx::OnCommand(w, l);
  }
  // The box flags are set before LayoutCaption, which decides from them which buttons get a
  // rectangle.
  void Open(bool maxBox) {
    ASSERT_TRUE(Create(kTestDialog));
    m_bMaxBox = maxBox;
    m_bMinBox = maxBox;
    MoveWindow(100, 50, 400, 300);
    LayoutCaption();
    // GetCaptionTextWidth measures on the main window and would return 0 without it.
    theApp.m_pMainWnd = this;
  }
  // Takes window coordinates and adds the fixed origin from Open. It is wrong once the window has
  // moved or been maximized, so such tests build their points from GetWindowRect.
  LRESULT Hit(int x, int y) { return SendMessage(WM_NCHITTEST, 0, MAKELPARAM(100 + x, 50 + y)); }
  // Asks for the hit code first and passes it in wParam, as the system does for non-client mouse
  // messages.
  void Nc(UINT msg, int x, int y) {
    LRESULT hit = Hit(x, y);
    SendMessage(msg, static_cast<WPARAM>(hit), MAKELPARAM(100 + x, 50 + y));
  }
};

constexpr UINT kMenu = 901;
// Tests rely on these positions: in "File" the separator is item 1 and "Exit" is item 2.
void RegisterTestMenu() {
  RegisterMenu(kMenu, {{"File", 0, MF_STRING, {{"Open", 40001}, {"", 0, MF_SEPARATOR}, {"Exit", 40002}}},
                       {"View", 0, MF_STRING, {{"Status bar", 40003}}},
                       {"Help", 0, MF_STRING, {{"About", 40004}}}});
}

// The scale 1.5 brings out the rounding: 5 becomes 7 and 25 becomes 37.
INSTANTIATE_TEST_SUITE_P(Dpi, KitTest, ::testing::Values(1.0, 1.5));

TEST_P(KitTest, MetricsScaleOnceAndTruncate) {
  // Constructing a dialog is enough to trigger the scaling.
  TestDialog first;
  EXPECT_EQ(g_kitMetrics.CaptionHeight, S(28));
  EXPECT_EQ(g_kitMetrics.FrameWidth, S(2));
  EXPECT_EQ(g_kitMetrics.MsgButtonHeight, S(25));  // 37.5 truncates to 37
  // A new application scale must not touch sizes that are already scaled. S() uses the test
  // parameter, so the expected values don't move.
  theApp.scale = 2.0;
  TestDialog second;
  EXPECT_EQ(g_kitMetrics.CaptionHeight, S(28));
}

TEST_P(KitTest, CaptionLayout) {
  struct Case { bool maxBox; CRect close, max, min, title; };
  // At scale 1.0 y0 is (28 - 20) / 2 = 4 and the close button is (378, 4, 398, 24). At 1.5 y0 is
  // (42 - 30) / 2 = 6 and the button spans 367 to 397.
  int y0 = (S(28) - S(20)) / 2, w = 400, fw = S(2), bw = S(20);
  const Case cases[] = {
      {false, {w - fw - bw, y0, w - fw, y0 + bw}, {}, {}, {S(5) + fw, 0, w - fw - bw - bw - fw, S(28)}},
      {true, {w - fw - bw, y0, w - fw, y0 + bw}, {w - 2 * fw - 2 * bw, y0, w - 2 * fw - bw, y0 + bw},
       {w - 3 * fw - 3 * bw, y0, w - 3 * fw - 2 * bw, y0 + bw}, {S(5) + fw, 0, w - 3 * fw - 3 * bw - bw - fw, S(28)}}};
  for (const Case& c : cases) {
    TestDialog dlg;
    dlg.Open(c.maxBox);
    EXPECT_EQ(dlg.m_rcCloseBtn, c.close);
    EXPECT_EQ(dlg.m_rcMaxBtn, c.max);
    EXPECT_EQ(dlg.m_rcMinBtn, c.min);
    // Of the title rectangle, just the left and bottom edges are compared.
    EXPECT_EQ(dlg.m_rcTitle.left, c.title.left);
    EXPECT_EQ(dlg.m_rcTitle.bottom, S(28));
  }
}

TEST_P(KitTest, CaptionLayoutWithIcon) {
  TestDialog dlg;
  dlg.Open(false);
  // Static, so that the image outlives the dialog; a plain local declared after dlg would be
  // destroyed before it.
  static QImage icon(16, 16, QImage::Format_ARGB32);
  dlg.SetIcon(&icon, FALSE);
  // The icon rectangle is computed in the layout, so setting an icon calls for a new one.
  dlg.LayoutCaption();
  EXPECT_EQ(dlg.m_rcIcon, CRect(S(2), (S(28) - S(20)) / 2, S(2) + S(20), S(28)));
  // At scale 1.0 the title starts at 2 + 20 + 5 = 27, against 7 without an icon.
  EXPECT_EQ(dlg.m_rcTitle.left, S(2) + S(20) + S(5));
}

TEST_P(KitTest, HitTestTable) {
  struct Case { bool maxBox; int x, y; LRESULT hit; };
  // The band that drags the window is the caption plus the height of a menu bar, even when no menu
  // is loaded: 28 + 24 = 52 rows at scale 1.0, so row 51 is caption and row 52 client.
  int m = S(5), band = S(28) + S(24), y0 = (S(28) - S(20)) / 2;
  const Case cases[] = {
      // Fixed-size dialog: no resize borders at all.
      {false, 0, 0, HTCAPTION}, {false, 0, 150, HTNOWHERE}, {false, 399, 299, HTNOWHERE},
      {false, 200, band - 1, HTCAPTION}, {false, 200, band, HTCLIENT},
      {false, 400 - S(2) - 1, y0, HTCAPTION},  // on the close button
      // Resizable: edges and corners within the margin.
      {true, 0, 0, HTTOPLEFT}, {true, m - 1, m - 1, HTTOPLEFT}, {true, 0, m, HTLEFT},
      {true, 0, 300 - m - 1, HTLEFT}, {true, 0, 300 - m, HTBOTTOMLEFT}, {true, 399, 0, HTTOPRIGHT},
      {true, 400 - m, 150, HTRIGHT}, {true, 399, 299, HTBOTTOMRIGHT}, {true, 200, 0, HTTOP},
      {true, 200, m - 1, HTTOP}, {true, 200, m, HTCAPTION}, {true, 200, 299, HTBOTTOM},
      {true, 200, 300 - m - 1, HTCLIENT}, {true, 400 - m - 1, 150, HTCLIENT},
      {true, 400 - S(2) - 1, y0, HTCAPTION}};
  for (const Case& c : cases) {
    // A new dialog for each case keeps the flags and size of the previous one from leaking in.
    TestDialog dlg;
    dlg.Open(c.maxBox);
    EXPECT_EQ(dlg.Hit(c.x, c.y), c.hit) << "maxBox " << c.maxBox << " at " << c.x << "," << c.y;
  }
}

TEST_P(KitTest, MaximizedHitTestIsCaptionBandOnly) {
  TestDialog dlg;
  dlg.Open(true);
  dlg.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  ASSERT_TRUE(dlg.IsZoomed());
  // The window no longer sits at the origin that Hit() assumes, so its real rectangle is read.
  CRect rc;
  dlg.GetWindowRect(&rc);
  // In a normal resizable window this corner would give HTTOPLEFT.
  EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left, rc.top)), HTCAPTION);
  // The band excludes its lower edge, so the row at the caption height already belongs to the
  // client area.
  EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + 10, rc.top + S(28))), HTCLIENT);
}

TEST_P(KitTest, FirstSizeKeepsTemplateClientSize) {
  TestDialog dlg;
  // Calls Create directly because Open would replace the initial size that is checked here.
  ASSERT_TRUE(dlg.Create(kTestDialog));
  CRect client, window;
  dlg.GetClientRect(&client);
  dlg.GetWindowRect(&window);
  EXPECT_EQ(window.Width(), client.Width() + 2 * S(2));
  EXPECT_EQ(window.Height(), client.Height() + S(28) + S(2));
  // The template's 200 by 120 are dialog units. Converted to pixels they must equal the client
  // area, which shows that caption and frame are added around it and not taken from it.
  RECT tmpl{0, 0, 200, 120};
  dlg.MapDialogRect(&tmpl);
  EXPECT_EQ(client.Width(), tmpl.right);
  EXPECT_EQ(client.Height(), tmpl.bottom);
}

TEST_P(KitTest, CaptionButtonsActOnRelease) {
  TestDialog dlg;
  dlg.Open(true);
  // The row stays valid after maximizing, since a button's top depends on the metrics and not on
  // the window size.
  int y = dlg.m_rcCloseBtn.top + 2, closeX = dlg.m_rcCloseBtn.left + 2;
  dlg.Nc(WM_NCLBUTTONDOWN, closeX, y);
  dlg.Nc(WM_NCLBUTTONUP, 200, S(10));  // released on the title: nothing
  EXPECT_EQ(dlg.closes, 0);
  dlg.Nc(WM_NCLBUTTONUP, closeX, y);  // released on the button, pressed elsewhere: acts
  EXPECT_EQ(dlg.closes, 1);
  dlg.Nc(WM_NCLBUTTONUP, dlg.m_rcMaxBtn.left + 2, y);
  EXPECT_TRUE(dlg.IsZoomed());
  CRect rc;
  dlg.GetWindowRect(&rc);
  // Nc() would use the old origin here, so the point is built from the maximized window and the
  // new button rectangle.
  dlg.SendMessage(WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(rc.left + dlg.m_rcMaxBtn.left + 2, rc.top + y));
  EXPECT_FALSE(dlg.IsZoomed());
}

TEST_P(KitTest, TitleDoubleClickTogglesOnlyWithMaxBox) {
  for (bool maxBox : {false, true}) {
    TestDialog dlg;
    dlg.Open(maxBox);
    dlg.Nc(WM_NCLBUTTONDBLCLK, 100, S(10));
    // IsZoomed returns a BOOL; the comparison with 0 turns it into a bool that can be compared
    // with maxBox.
    EXPECT_EQ(dlg.IsZoomed() != 0, maxBox);
    CRect rc;
    dlg.GetWindowRect(&rc);
    // With a maximize box this restores the window, without one it does nothing, so both rounds
    // end unzoomed.
    dlg.SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(rc.left + 100, rc.top + S(10)));
    EXPECT_FALSE(dlg.IsZoomed());
  }
}

TEST_P(KitTest, HotButtonsFollowTheMouse) {
  TestDialog dlg;
  dlg.Open(true);
  // One pixel inside the top left corner is enough to make the button hot.
  dlg.Nc(WM_NCMOUSEMOVE, dlg.m_rcMinBtn.left + 1, dlg.m_rcMinBtn.top + 1);
  EXPECT_TRUE(dlg.m_bMinHot);
  EXPECT_FALSE(dlg.m_bCloseHot);
  // Leaving the window must clear the flag, as no further mouse move would arrive to do it.
  dlg.SendMessage(WM_NCMOUSELEAVE);
  EXPECT_FALSE(dlg.m_bMinHot);
}

TEST_P(KitTest, MenuBarLayoutAndGrowth) {
  RegisterTestMenu();
  TestDialog dlg;
  dlg.Open(false);
  CRect before, client;
  dlg.GetWindowRect(&before);
  dlg.GetClientRect(&client);
  ASSERT_TRUE(dlg.LoadMenuBar(kMenu));
  CRect after, clientAfter;
  dlg.GetWindowRect(&after);
  dlg.GetClientRect(&clientAfter);
  // The bar's height is added to the window and the client area keeps its size, so controls are
  // not squeezed.
  EXPECT_EQ(after.Height(), before.Height() + S(24));
  EXPECT_EQ(clientAfter.Size(), client.Size());
  ASSERT_EQ(dlg.m_menuBarItems.size(), 3u);
  // The first entry starts right after the frame, and the next ones follow without gaps.
  int x = S(2);
  for (MenuBarItem* item : dlg.m_menuBarItems) {
    EXPECT_EQ(item->m_rect.left, x);
    // The 10 pixels of padding are not scaled.
    EXPECT_EQ(item->m_rect.right - item->m_rect.left, GetCaptionTextWidth(item->m_strText) + 10);
    EXPECT_EQ(item->m_rect.top, S(28));
    EXPECT_EQ(item->m_rect.bottom, S(28) + S(24));
    x = item->m_rect.right;
  }
  // Makes sure that text is really measured; with widths of 0 the loop above would prove little.
  EXPECT_GT(GetCaptionTextWidth("File"), 0);
  ASSERT_TRUE(dlg.LoadMenuBar(kMenu));  // a second load only repaints
  CRect again;
  dlg.GetWindowRect(&again);
  EXPECT_EQ(again.Height(), after.Height());
  EXPECT_FALSE(dlg.LoadMenuBar(999));  // missing resource: no menu bar
  EXPECT_FALSE(dlg.m_bHasMenuBar);
}

// A fresh record is empty; an empty text still takes 10 pixels on the bar; a
// menu without items leaves no record and no hit.
TEST_P(KitTest, MenuBarItemsStartEmpty) {
  const MenuBarItem fresh;
  EXPECT_EQ(CRect(fresh.m_rect), CRect(0, 0, 0, 0));
  EXPECT_TRUE(fresh.m_strText.IsEmpty());
  // An empty rectangle contains no point, not even its own corner.
  EXPECT_FALSE(CRect(fresh.m_rect).PtInRect(CPoint(0, 0)));

  constexpr UINT kBlankMenu = 902, kNoItems = 903;
  RegisterMenu(kBlankMenu, {{"", 0, MF_STRING, {{"Open", 40001}}}, {"Help", 0, MF_STRING, {{"About", 40004}}}});
  RegisterMenu(kNoItems, {});
  TestDialog dlg;
  dlg.Open(false);
  ASSERT_TRUE(dlg.LoadMenuBar(kBlankMenu));
  ASSERT_EQ(dlg.m_menuBarItems.size(), 2u);
  // Measured width 0 plus the padding of 10, so an entry without text can still be hit.
  EXPECT_EQ(dlg.m_menuBarItems[0]->m_rect.right - dlg.m_menuBarItems[0]->m_rect.left, 10);
  EXPECT_EQ(dlg.m_menuBarItems[1]->m_rect.left, dlg.m_menuBarItems[0]->m_rect.right);
  // A menu with no entries loads successfully but must remove the records of the previous bar.
  ASSERT_TRUE(dlg.LoadMenuBar(kNoItems));
  EXPECT_TRUE(dlg.m_menuBarItems.empty());
  // The second point is the corner where the first entry of the previous bar lay, so a leftover
  // record would be hit.
  for (CPoint at : {CPoint(0, 0), CPoint(S(2), S(28)), CPoint(S(10), S(30))})
    EXPECT_EQ(dlg.MenuItemFromPoint(at), -1);
}

TEST_P(KitTest, MenuBarPopupsTrackAndSwitch) {
  RegisterTestMenu();
  TestDialog dlg;
  dlg.Open(false);
  ASSERT_TRUE(dlg.LoadMenuBar(kMenu));
  struct Tracked { CString first; CPoint at; };
  std::vector<Tracked> tracked;
  // The hook takes the place of showing the popup: its return value is the chosen command, or 0
  // for none. The call is recorded first, so size 1 means the first popup, which answers with
  // "Exit".
  SetMenuTrackHook([&](CMenu* menu, CPoint at, CWnd*) -> UINT {
    // The items are owner-drawn by now, so their text is read from the record and not from the
    // menu.
    auto* data = reinterpret_cast<MenuItemData*>(menu->GetItemData(0));
    tracked.push_back({data ? data->text : CString("?"), at});
    return tracked.size() == 1 ? 40002 : 0;
  });
  CRect rc;
  dlg.GetWindowRect(&rc);
  const RECT& file = dlg.m_menuBarItems[0]->m_rect;
  const RECT& view = dlg.m_menuBarItems[1]->m_rect;
  dlg.Nc(WM_NCLBUTTONDOWN, file.left + 2, file.top + 2);
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0].first, "Open");
  // The popup opens at the lower left corner of its entry, in screen coordinates.
  EXPECT_EQ(tracked[0].at, CPoint(rc.left + file.left, rc.top + file.bottom));
  EXPECT_TRUE(dlg.m_bMenuTracking);
  // The chosen command arrives as WM_COMMAND.
  PumpMessages();
  ASSERT_FALSE(dlg.commands.empty());
  EXPECT_EQ(dlg.commands.back(), 40002u);
  // While tracking, moving onto the next entry opens its popup.
  dlg.Nc(WM_NCMOUSEMOVE, view.left + 2, view.top + 2);
  ASSERT_EQ(tracked.size(), 2u);
  EXPECT_EQ(tracked[1].first, "Status bar");
  EXPECT_EQ(dlg.m_nHotMenu, 1);
  // A click in the client area ends the tracking.
  MSG msg{dlg.m_hWnd, WM_LBUTTONDOWN, 0, 0, 0, {}};
  // Called directly, because a sent message would not pass through the translation step.
  dlg.PreTranslateMessage(&msg);
  EXPECT_FALSE(dlg.m_bMenuTracking);
  EXPECT_EQ(dlg.m_nHotMenu, -1);
  dlg.Nc(WM_NCMOUSEMOVE, file.left + 2, file.top + 2);
  // With tracking ended, moving over an entry opens nothing, so the count stays at 2.
  EXPECT_EQ(tracked.size(), 2u);
  // The hook refers to the local vector and has to be removed before that goes out of scope.
  SetMenuTrackHook(nullptr);
}

// Command update of menu items through the dialog's handlers.
struct UpdatingDialog : TestDialog {
  // Changes two separate states, so the test can tell that both reach the menu item.
  void OnUpdateOpen(CCmdUI* ui) { ui->Enable(FALSE); ui->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(UpdatingDialog, TestDialog)
  ON_UPDATE_COMMAND_UI(40001, OnUpdateOpen)
END_MESSAGE_MAP()

TEST_P(KitTest, InitMenuPopupRunsUpdateHandlers) {
  RegisterTestMenu();
  UpdatingDialog dlg;
  dlg.Open(false);
  ASSERT_TRUE(dlg.LoadMenuBar(kMenu));
  UINT openState = 0, exitState = 0;
  SetMenuTrackHook([&](CMenu* menu, CPoint, CWnd*) -> UINT {
    // Read inside the hook, at the moment the popup would appear; the update handlers must have
    // run by then.
    openState = menu->GetMenuState(0, MF_BYPOSITION);
    exitState = menu->GetMenuState(2, MF_BYPOSITION);
    return 0;
  });
  const RECT& file = dlg.m_menuBarItems[0]->m_rect;
  dlg.Nc(WM_NCLBUTTONDOWN, file.left + 2, file.top + 2);
  SetMenuTrackHook(nullptr);
  EXPECT_TRUE(openState & MF_GRAYED);
  EXPECT_TRUE(openState & MF_CHECKED);
  // Changing the state must not drop the owner-draw flag, or the item would lose its kit drawing.
  EXPECT_TRUE(openState & MF_OWNERDRAW);
  EXPECT_FALSE(exitState & MF_GRAYED);  // no handler: left enabled
}

TEST_P(KitTest, CaptionPaint) {
  TestDialog dlg;
  dlg.Open(true);
  dlg.SetTitle("Caption");
  CWindowDC dc(&dlg);
  // The last caption row, far from the title text and the buttons, shows the bare background.
  EXPECT_EQ(dc.GetPixel(200, S(28) - 1), RGB(100, 100, 100));       // caption
  EXPECT_EQ(dc.GetPixel(0, 150), RGB(100, 100, 100));                // frame line
  // Together with column 0 this checks that the frame line covers its full width, columns 0 and 1
  // at scale 1.0.
  EXPECT_EQ(dc.GetPixel(S(2) - 1, 150), RGB(100, 100, 100));
  EXPECT_EQ(dc.GetPixel(200, 299), RGB(100, 100, 100));
  CRect close = dlg.m_rcCloseBtn;
  EXPECT_EQ(dc.GetPixel(close.left + close.Width() / 2, close.top + close.Height() / 2), RGB(255, 255, 255));  // the cross
}

// ---- owner-drawn menu -------------------------------------------------------------

TEST_P(KitTest, OwnerDrawnMenuMeasure) {
  // The dialog serves as the main window on which the text is measured.
  TestDialog dlg;
  dlg.Open(false);
  struct Case { MenuItemData data; int width, height; };
  int tw = GetCaptionTextWidth("Save as");
  ASSERT_GT(tw, 0);
  const Case cases[] = {
      {{40001, "Save as"}, tw + 2 * S(25), S(25)},  // command item
      {{0, "Save as"}, tw, S(25)},                  // top-level entry opening a popup
      {{1, "Save as"}, tw + 2 * S(25), S(25)},      // nested popup entry
      {{0, ""}, 0, S(5)},                           // separator
      {{40002, ""}, 2 * S(25), S(5)}};              // identifier without text
  CBaseMenu menu;
  for (const Case& c : cases) {
    // MeasureItem gets a plain pointer to the record, so the constant case is copied first.
    MenuItemData data = c.data;
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_MENU;
    mis.itemData = reinterpret_cast<ULONG_PTR>(&data);
    menu.MeasureItem(&mis);
    EXPECT_EQ(static_cast<int>(mis.itemWidth), c.width) << data.text.GetString() << " " << data.nID;
    EXPECT_EQ(static_cast<int>(mis.itemHeight), c.height);
  }
  MEASUREITEMSTRUCT none;
  // A structure without item data must come back untouched; the 7 would reveal a write.
  none.itemWidth = 7;
  menu.MeasureItem(&none);
  EXPECT_EQ(none.itemWidth, 7u);
}

TEST_P(KitTest, OwnerDrawnMenuDraw) {
  TestDialog dlg;
  dlg.Open(false);
  CBaseMenu menu;
  struct Case { MenuItemData data; UINT state; int height; };
  const Case cases[] = {{{40001, "Checked"}, ODS_CHECKED | ODS_DISABLED, S(25)},
                        {{40001, "Selected"}, ODS_SELECTED, S(25)},
                        {{0, ""}, 0, S(5)},
                        {{40002, ""}, 0, S(5)}};
  const int w = 200;
  for (const Case& c : cases) {
    MenuItemData data = c.data;
    CBitmap bmp;
    CDC dc;
    // Drawing goes to a memory bitmap, so the pixels can be read without showing a menu.
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, w, c.height);
    dc.SelectObject(&bmp);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemState = c.state;
    dis.hDC = &dc;
    dis.rcItem = CRect(0, 0, w, c.height);
    dis.itemData = reinterpret_cast<ULONG_PTR>(&data);
    menu.DrawItem(&dis);
    COLORREF menuColor = GetSysColor(COLOR_MENU);
    int div = S(25);
    if (c.state & ODS_SELECTED) {
      EXPECT_EQ(dc.GetPixel(0, 0), RGB(51, 153, 255));
      EXPECT_EQ(dc.GetPixel(div, c.height / 2), RGB(194, 226, 255));  // covers the divider
    } else if (data.nID) {
      EXPECT_EQ(dc.GetPixel(div, 0), RGB(197, 197, 197));
      EXPECT_EQ(dc.GetPixel(div - 1, 0), menuColor);
    }
    if (data.nID && data.text.IsEmpty()) {
      EXPECT_EQ(dc.GetPixel(div + 10, S(5) / 2), RGB(197, 197, 197));
      // The line is one pixel high: at scale 1.0 row 5 / 2 = 2 has the divider colour and row 3 is
      // background again.
      EXPECT_EQ(dc.GetPixel(div + 10, S(5) / 2 + 1), menuColor);
    }
    if (!data.nID) {
      // Without an identifier and text nothing but the background may appear; every seventh column
      // is sampled.
      for (int x = 0; x < w; x += 7)
        for (int y = 0; y < c.height; ++y) EXPECT_EQ(dc.GetPixel(x, y), menuColor);
    }
    if (c.state & ODS_CHECKED) {
      // A mark in the check column, text in grey behind the divider.
      bool mark = false, grey = false;
      for (int x = 0; x < div; ++x)
        for (int y = 0; y < c.height; ++y) mark |= dc.GetPixel(x, y) != menuColor;
      // Starts behind the divider plus the text indent, where the caption of the item begins.
      for (int x = div + S(5); x < w; ++x)
        for (int y = 0; y < c.height; ++y) {
          COLORREF p = dc.GetPixel(x, y);
          // Accepts neutral greys from 120 to 199, which covers the disabled colour 128 and
          // somewhat lighter edge pixels.
          grey |= p != menuColor && GetRValue(p) == GetGValue(p) && GetRValue(p) >= 120 && GetRValue(p) < 200;
          EXPECT_FALSE(p == RGB(0, 0, 0));
        }
      EXPECT_TRUE(mark);
      EXPECT_TRUE(grey);
    }
  }
}

TEST_P(KitTest, MakeOwnerDrawnKeepsRecordsOnRepeat) {
  RegisterTestMenu();
  CBaseMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kMenu));
  // The menu is passed to itself: it is both the owner of the records and the first menu to be
  // converted.
  menu.MakeOwnerDrawn(&menu, 32771, TRUE);
  size_t records = menu.m_items.size();
  // Three bar entries, three items in "File" including the separator, and one each in "View" and
  // "Help" make 8.
  EXPECT_EQ(records, 3u + 3u + 1u + 1u);
  menu.MakeOwnerDrawn(&menu, 32771, TRUE);
  EXPECT_EQ(menu.m_items.size(), records);
  auto* file = reinterpret_cast<MenuItemData*>(menu.GetItemData(0));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->text, "File");
  EXPECT_EQ(file->nID, 0);
  CMenu* sub = menu.GetSubMenu(0);
  // The popup is now reached through the wrapper that MakeOwnerDrawn attached.
  ASSERT_NE(dynamic_cast<CBaseMenu*>(sub), nullptr);
  auto* exit = reinterpret_cast<MenuItemData*>(sub->GetItemData(2));
  EXPECT_EQ(exit->nID, 40002);
  // The conversion must keep the command identifier, or choosing the item would send the wrong
  // command.
  EXPECT_EQ(sub->GetMenuItemID(2), 40002u);
  EXPECT_EQ(reinterpret_cast<MenuItemData*>(sub->GetItemData(1))->nID, 0);
}

// ---- message box ---------------------------------------------------------------------

struct BoxResult {
  CSize window, client;
  CRect picture, text, yes, no;
  bool noVisible = false;
  CString yesText;
};

// Runs the box modally; inspects it once shown and presses a button.
BoxResult RunBox(CBaseMessageBox& box, int press, INT_PTR* result) {
  BoxResult r;
  // DoModal blocks, so the inspection is queued beforehand and runs in the dialog's own message
  // loop. The captured references stay valid because RunBox returns after that loop has ended.
  QTimer::singleShot(0, [&] {
    CRect rc;
    box.GetWindowRect(&rc);
    r.window = rc.Size();
    box.GetClientRect(&rc);
    r.client = rc.Size();
    // Converts a control's screen rectangle to client coordinates, the system in which
    // ComputeLayout places it.
    auto rect = [&](CWnd& w) { CRect c; w.GetWindowRect(&c); box.ScreenToClient(&c); return c; };
    r.picture = rect(box.m_wndPicture);
    r.text = rect(box.m_wndText);
    r.yes = rect(box.m_btnYes);
    r.no = rect(box.m_btnNo);
    r.noVisible = box.m_btnNo.IsWindowVisible();
    box.m_btnYes.GetWindowText(r.yesText);
    // HTCLOSE is used here as a marker for the caption's close button; other values are button
    // identifiers.
    if (press == HTCLOSE) {
      CRect w;
      box.GetWindowRect(&w);
      CPoint p(w.left + box.m_rcCloseBtn.left + 2, w.top + box.m_rcCloseBtn.top + 2);
      box.SendMessage(WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(p.x, p.y));
    } else {
      box.SendMessage(WM_COMMAND, MAKEWPARAM(press, BN_CLICKED));
    }
  });
  *result = box.DoModal();
  return r;
}

TEST_P(KitTest, MessageBoxLayout) {
  TestDialog owner;
  owner.Open(false);
  // The flag is read in OnInitDialog, so it has to be set before the box runs.
  g_bMessageBoxEnglish = TRUE;
  int fw = S(2), ch = S(28);
  // At scale 1.0 this is 60 + 32 + 20 + 240 = 352, and the height below is 60 + 20 + 25 + 32 =
  // 137.
  int cw = 2 * S(30) + S(32) + S(20) + S(240);
  int oneLine = 2 * S(30) + S(20) + S(25) + S(32);
  {
    CBaseMessageBox box(&owner, "Information", "Done.", FALSE, 0);
    INT_PTR result = 0;
    BoxResult r = RunBox(box, IDOK, &result);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(r.client, CSize(cw, oneLine));
    EXPECT_EQ(r.window, CSize(cw + 2 * fw, oneLine + ch + fw));
    EXPECT_EQ(r.yes, CRect(cw - S(20) - S(80), oneLine - S(20) - S(25), cw - S(20), oneLine - S(20)));
    EXPECT_FALSE(r.noVisible);
    EXPECT_EQ(r.yesText, "Yes");
    EXPECT_EQ(r.picture.top, S(30));
    EXPECT_GT(r.text.top, S(30));  // a one-line text is centred against the picture
    if (Scale() == 1.0) {
      EXPECT_EQ(r.client, CSize(352, 137));
      EXPECT_EQ(r.window, CSize(356, 167));
      EXPECT_EQ(r.yes, CRect(252, 92, 332, 117));
    }
  }
  {
    g_bMessageBoxEnglish = FALSE;
    CBaseMessageBox box(&owner, "Question", "Overwrite?", TRUE, 1);
    INT_PTR result = 0;
    BoxResult r = RunBox(box, IDCANCEL, &result);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(r.noVisible);
    EXPECT_EQ(r.yesText, "是");
    // With two buttons "No" takes the place that the lone "Yes" had in the first box.
    EXPECT_EQ(r.no.left, cw - S(20) - S(80));
    EXPECT_EQ(r.yes.left, cw - S(20) - 2 * S(80) - S(20));
    EXPECT_EQ(r.yes.top, r.no.top);
    if (Scale() == 1.0) {
      EXPECT_EQ(r.yes.left, 152);
      EXPECT_EQ(r.no.left, 252);
    }
  }
  {
    g_bMessageBoxEnglish = TRUE;
    // Long enough to wrap into more lines than the picture is high, so the picture gets centred
    // instead of the text.
    CString text = "The board did not answer. Check the cable between the board and the camera, "
                   "switch the camera off and on again, and then open the board once more.";
    CBaseMessageBox box(&owner, "Error", text, TRUE, 2);
    INT_PTR result = 0;
    BoxResult r = RunBox(box, HTCLOSE, &result);
    EXPECT_EQ(result, IDCANCEL);  // the caption's close button answers "No"
    int h = r.text.Height();
    EXPECT_GT(h, S(32));
    EXPECT_EQ(r.text.top, S(30));
    // A text 48 high at scale 1.0 would put the picture at 30 + 16 / 2 = 38.
    EXPECT_EQ(r.picture.top, S(30) + (h - S(32)) / 2);
    EXPECT_EQ(r.client.cy, 2 * S(30) + S(20) + S(25) + h);
  }
}

}  // namespace
