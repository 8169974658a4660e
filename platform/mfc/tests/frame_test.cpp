// Frame windows: a single-document template makes document, frame and view;
// the frame carries a menu bar, a toolbar, a status bar with panes and a docked
// pane around the view; commands and update handlers route view, document,
// frame, application.
#include <mfc/docview.h>
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {
using namespace mfc;

// IDR_MAIN is shared by the string, menu and accelerators that the document template loads, and
// IDR_TOOLS by the toolbar and its bitmap. The toggle command's id doubles as the pane's window
// id, and each ID_PANE_ id names both a status pane and its text.
enum : UINT {
  IDR_MAIN = 900, IDR_TOOLS = 901, ID_OPEN = 32771, ID_TOGGLE_PANE = 32789, ID_DOC_CHECK = 32800,
  ID_APP_ONLY = 32810, ID_PANE_SERIAL = 61210, ID_PANE_FRAMES = 61211, ID_PANE_PLAIN = 61212,
};

// The framework creates document, view and frame from their runtime classes, so a test has no
// object to hand them; their handlers count here instead. The two flags work the other way: a test
// sets them and the update handlers read them.
struct Counts {
  int viewOpen = 0, docCheck = 0, frameToggle = 0, appOnly = 0, paneSizes = 0, menusClosed = 0;
  bool toggleEnabled = true, docChecked = false;
};
Counts g;

class TestDoc : public CDocument {
 public:
  // The template creates the document through its runtime class, which this macro and
  // IMPLEMENT_DYNCREATE supply.
  DECLARE_DYNCREATE(TestDoc)
  void OnCheck() { ++g.docCheck; }
  // Sets the state of whatever item ui stands for, so one flag shows on both the menu item and the
  // toolbar button.
  void OnUpdateCheck(CCmdUI* ui) { ui->SetCheck(g.docChecked ? 1 : 0); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
  ON_COMMAND(ID_DOC_CHECK, OnCheck)
  ON_UPDATE_COMMAND_UI(ID_DOC_CHECK, OnUpdateCheck)
END_MESSAGE_MAP()

class TestView : public CView {
 public:
  DECLARE_DYNCREATE(TestView)
  void OnDraw(CDC* dc) override {
    // The screenshot test looks for this colour at the centre of the view.
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, RGB(255, 255, 183));
  }
  void OnOpen() { ++g.viewOpen; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
  ON_COMMAND(ID_OPEN, OnOpen)
END_MESSAGE_MAP()

class TestListView : public CListView {
 public:
  DECLARE_DYNCREATE(TestListView)
  BOOL Create(LPCTSTR cls, LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id,
              CCreateContext* context) override {
    // The report style is passed to the view, but it is meant for the list inside it: the list
    // view test expects it on the list and not on the view.
    return CListView::Create(cls, text, style | LVS_REPORT, rc, parent, id, context);
  }
};
IMPLEMENT_DYNCREATE(TestListView, CListView)

class TestPane : public CDockablePane {
 public:
  // The count tells the layout test that docking really sized the pane. Invalidate has the whole
  // pane painted again at its new size.
  afx_msg void OnSize(UINT, int, int) { ++g.paneSizes; Invalidate(); }
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(30, 60, 200));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestPane, CDockablePane)
  ON_WM_SIZE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

class TestFrame : public CFrameWndEx {
 public:
  DECLARE_DYNCREATE(TestFrame)
  CMFCMenuBar menuBar;
  // The bars and the pane are members, so they live as long as the frame object and the tests
  // reach them through it.
  CMFCToolBar toolBar;
  CMFCStatusBar statusBar;
  TestPane pane;

  // Each step that fails returns -1, which makes the creation of the window fail. The order
  // matters: the base handler first, then the bars are created, then docking is enabled on them
  // and on the frame, and only then are they docked.
  afx_msg int OnCreate(CREATESTRUCT* cs) {
    if (CFrameWndEx::OnCreate(cs) == -1) return -1;
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerVS2005));
    if (!menuBar.Create(this)) return -1;
    if (!toolBar.CreateEx(this) || !toolBar.LoadToolBar(IDR_TOOLS)) return -1;
    // The second size is that of one image and matches the 16 by 15 given in RegisterResources;
    // the buttons around the images are larger.
    toolBar.SetSizes(CSize(40, 32), CSize(16, 15));
    toolBar.SetWindowText("Standard");
    // ID_SEPARATOR makes pane 0 the message pane, which shows the idle text. The others follow at
    // index 1 to 3 and take their first text and width from the strings registered under their
    // ids.
    static const UINT indicators[] = {ID_SEPARATOR, ID_PANE_SERIAL, ID_PANE_FRAMES, ID_PANE_PLAIN};
    if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 4)) return -1;
    statusBar.SetPaneStyle(1, SBPS_NOBORDERS);
    if (!pane.Create("Message Window", this, CRect(0, 0, 100, 100), TRUE, ID_TOGGLE_PANE,
                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM))
      return -1;
    // Only the bottom side is allowed here; the docking marker test adds the right side itself.
    pane.EnableDocking(CBRS_ALIGN_BOTTOM);
    menuBar.EnableDocking(CBRS_ALIGN_ANY);
    toolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    // The layout test relies on the result: both bars above the view, the pane below it.
    DockPane(&menuBar);
    DockPane(&toolBar);
    DockPane(&pane);
    return 0;
  }
  // IsVisible also holds for an auto-hidden pane that shows only its tab, so in that state the
  // command hides the tab.
  void OnToggle() {
    ++g.frameToggle;
    ShowPane(&pane, !pane.IsVisible(), FALSE, FALSE);
  }
  // With the flag false the toolbar button and the menu item are disabled, and the menu bar then
  // refuses to run the command.
  void OnUpdateToggle(CCmdUI* ui) { ui->Enable(g.toggleEnabled); }
  // Its entry in the message map is what counts: a pane whose id has a command handler stays
  // enabled, while ID_PANE_FRAMES has none and is drawn disabled.
  void OnNothing() {}
  LRESULT OnUninitMenuPopup(WPARAM, LPARAM) {
    ++g.menusClosed;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(TestFrame, CFrameWndEx)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWndEx)
  ON_WM_CREATE()
  ON_MESSAGE(WM_UNINITMENUPOPUP, OnUninitMenuPopup)
  ON_COMMAND(ID_TOGGLE_PANE, OnToggle)
  ON_UPDATE_COMMAND_UI(ID_TOGGLE_PANE, OnUpdateToggle)
  ON_COMMAND(ID_PANE_SERIAL, OnNothing)
END_MESSAGE_MAP()

// A frame that draws its own caption: no system caption, a 28-pixel band above
// the client area.
class SkinFrame : public CFrameWndEx {
 public:
  DECLARE_DYNCREATE(SkinFrame)
  BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context) override {
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. Taking it out and putting WS_DLGFRAME back
    // leaves one of the two bits, so the frame has no full caption any more. This happens before
    // the base class makes the view.
    ModifyStyle(WS_CAPTION | WS_SYSMENU, WS_DLGFRAME);
    return CFrameWndEx::OnCreateClient(cs, context);
  }
  // When valid is set, rgrc[0] comes in as the window rectangle and goes out as the client
  // rectangle. A window of 640 by 480 thus gets a client area of 636 by 450 that starts at (2,
  // 28).
  afx_msg void OnNcCalcSize(BOOL valid, NCCALCSIZE_PARAMS* p) {
    if (valid) {
      p->rgrc[0].top += 28;
      p->rgrc[0].left += 2;
      p->rgrc[0].right -= 2;
      p->rgrc[0].bottom -= 2;
    }
  }
  // Asks for the non-client leave notice on each move while none is pending.
  afx_msg void OnNcMouseMove(UINT, CPoint) {
    ++moves;
    if (tracking) return;
    TRACKMOUSEEVENT request;
    request.dwFlags = TME_LEAVE | TME_NONCLIENT;
    request.hwndTrack = m_hWnd;
    // The result is kept rather than a plain TRUE, so after a refused request the next move asks
    // again.
    tracking = TrackMouseEvent(&request);
  }
  // One request gives one notice. Clearing the flag lets the next move over the band ask anew.
  afx_msg void OnNcMouseLeave() {
    ++leaves;
    tracking = FALSE;
  }
  int moves = 0, leaves = 0;
  BOOL tracking = FALSE;
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SkinFrame, CFrameWndEx)
BEGIN_MESSAGE_MAP(SkinFrame, CFrameWndEx)
  ON_WM_NCCALCSIZE()
  ON_WM_NCMOUSEMOVE()
  ON_WM_NCMOUSELEAVE()
END_MESSAGE_MAP()

class TestApp : public CWinAppEx {
 public:
  TestApp() : CWinAppEx("Test") {}
  // No other class maps this command, so the count shows that it passed view, document and frame
  // without being taken.
  void OnAppOnly() { ++g.appOnly; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TestApp, CWinAppEx)
  ON_COMMAND(ID_APP_ONLY, OnAppOnly)
END_MESSAGE_MAP()

void RegisterResources() {
  // The fields are separated by newlines and found by position, so the empty second one has to
  // stay. Counted from zero, field 4 is the filter extension ".tst", which the template test reads
  // back.
  RegisterString(IDR_MAIN, "Test\n\nTest\nTest Files (*.tst)\n.tst\nTest.Document\nTest.Document");
  RegisterString(AFX_IDS_IDLEMESSAGE, "Ready");
  // In a command's string the part before the newline is the status bar prompt and the part after
  // it the tooltip.
  RegisterString(ID_OPEN, "Open a file\nOpen");
  RegisterString(ID_TOGGLE_PANE, "Show or hide the message window\nMessages");
  RegisterString(ID_DOC_CHECK, "Check\nCheck");
  // The text also sets the pane's starting width, so the trailing blanks here and the tab in the
  // next string count.
  RegisterString(ID_PANE_SERIAL, "Serial Port:    NULL    ");
  RegisterString(ID_PANE_FRAMES, "Frame Grabbed :      0\t");
  RegisterString(ID_PANE_PLAIN, "Plain");
  // The position of a popup matters: the tests refresh "Window" as popup 1. It holds the commands
  // of document, frame and application, while "Open" goes to the view.
  RegisterMenu(IDR_MAIN, {
      {"File(&F)", 0, MF_POPUP, {{"Open", ID_OPEN}, {"", 0, MF_SEPARATOR}, {"Exit(&X)", ID_APP_EXIT}}},
      {"Window", 0, MF_POPUP, {{"Message Window", ID_TOGGLE_PANE}, {"Check", ID_DOC_CHECK}, {"App", ID_APP_ONLY}}},
  });
  RegisterAccelerators(IDR_MAIN, {{FVIRTKEY, 0x75 /* F6 */, ID_OPEN}, {FVIRTKEY | FCONTROL, 'C', ID_DOC_CHECK}});
  // The 0 is a separator. It takes index 1 and counts as an item, so the bar has four items but
  // needs only three images.
  RegisterToolBar(IDR_TOOLS, {ID_OPEN, 0, ID_TOGGLE_PANE, ID_DOC_CHECK}, CSize(16, 15));
  // Three images of 16 pixels side by side give the width of 48, one for each real button in
  // order.
  QImage strip(48, 15, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter p(&strip);
  p.fillRect(0, 0, 16, 15, Qt::red);
  p.fillRect(16, 0, 16, 15, Qt::darkGreen);
  p.fillRect(32, 0, 16, 15, Qt::blue);
  // Painting has to end before the strip is handed on as a finished image.
  p.end();
  RegisterBitmap(IDR_TOOLS, strip);
}

// Gives the window's rectangle in the frame's client coordinates, so that rectangles of the view
// and the pane can be compared with each other and with the frame's client area.
CRect WindowRectIn(CWnd* wnd, CWnd* frame) {
  CRect r;
  wnd->GetWindowRect(&r);
  frame->ScreenToClient(&r);
  return r;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before the frame exists, so the sizes the pane receives during creation are still
    // counted.
    g = Counts{};
    EnsureApplication();
    // Creating the frame looks the menu, strings, accelerators and toolbar up by id, so they are
    // registered first.
    RegisterResources();
    app = std::make_unique<TestApp>();
    // The application takes over the template, so nothing here deletes it.
    app->AddDocTemplate(new CSingleDocTemplate(IDR_MAIN, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                               RUNTIME_CLASS(TestView)));
    // A default command line asks for a new file, which makes the template create an empty
    // document with its frame and view.
    CCommandLineInfo info;
    ASSERT_TRUE(app->ProcessShellCommand(info));
    frame = dynamic_cast<TestFrame*>(app->m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    // A fixed size gives the layout tests known bounds, such as a view wider than 600.
    frame->MoveWindow(0, 0, 800, 560);
    Settle();
  }
  void TearDown() override {
    // Goes first because the close test's handler refers to a local variable of that test, which
    // is gone by now; destroying the window must not call it.
    SetMessageBoxHandler(nullptr);
    // The main window is already null when the test itself closed the frame.
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    app->ExitInstance();
    app.reset();
    PumpMessages();
  }
  // Handling one message can post others, as when a layout change resizes and repaints windows, so
  // a single pass may not be enough.
  void Settle() {
    for (int i = 0; i < 5; ++i) PumpMessages();
  }
  std::unique_ptr<TestApp> app;
  // Not owned: the frame object deletes itself when its window is destroyed, so after a close the
  // pointer may not be followed.
  TestFrame* frame = nullptr;
};

TEST_F(FrameTest, TemplateMakesDocumentFrameAndViewWithTitle) {
  auto* view = dynamic_cast<TestView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(dynamic_cast<TestDoc*>(frame->GetActiveDocument()), nullptr);
  EXPECT_EQ(view->GetDocument(), frame->GetActiveDocument());
  // A frame finds the view that fills its centre by this id.
  EXPECT_EQ(view->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
  EXPECT_STREQ(frame->GetActiveDocument()->GetTitle(), "Untitled");
  CString title;
  frame->GetWindowText(title);
  // The document's title comes first, then the window title from the IDR_MAIN string.
  EXPECT_STREQ(title, "Untitled - Test");
  CString field;
  EXPECT_TRUE(frame->GetActiveDocument()->GetDocTemplate()->GetDocString(field, CDocTemplate::filterExt));
  EXPECT_STREQ(field, ".tst");
}

TEST_F(FrameTest, CommandsRouteViewDocumentFrameApplication) {
  std::vector<CString> titles = frame->menuBar.PopupTitles();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_STREQ(titles[0], "File(&F)");
  // Each command is paired with the member that its handler counts in, and g.*c.counter reads that
  // member.
  struct Case { UINT id; int Counts::*counter; };
  const Case cases[] = {
      {ID_OPEN, &Counts::viewOpen}, {ID_DOC_CHECK, &Counts::docCheck},
      {ID_TOGGLE_PANE, &Counts::frameToggle}, {ID_APP_ONLY, &Counts::appOnly},
  };
  for (const Case& c : cases) {
    int before = g.*c.counter;
    // The command goes once through the menu and once as a plain WM_COMMAND. Each way must add
    // exactly one, so a command that is lost or handled twice fails.
    EXPECT_TRUE(frame->menuBar.Invoke(c.id)) << c.id;
    EXPECT_EQ(g.*c.counter, before + 1) << c.id;
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<int>(c.id), 0));
    EXPECT_EQ(g.*c.counter, before + 2) << c.id;
  }
  // A toolbar button sends its command to the frame.
  ASSERT_EQ(frame->toolBar.GetCount(), 4);
  EXPECT_EQ(frame->toolBar.GetItemID(1), 0u);
  frame->toolBar.ClickButton(0);
  // The loop already ran ID_OPEN twice, so the button makes it three.
  EXPECT_EQ(g.viewOpen, 3);
}

TEST_F(FrameTest, AcceleratorsOfTheFrameResourceBecomeCommands) {
  ASSERT_NE(frame->m_hAccelTable, nullptr);
  // The message is built by hand and given to the frame directly, so no key has to be pressed.
  MSG f6{frame->m_hWnd, WM_KEYDOWN, 0x75, 0, 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&f6));
  EXPECT_EQ(g.viewOpen, 1);
  MSG c{frame->m_hWnd, WM_KEYDOWN, 'C', 0, 0, {}};
  // The last argument states which modifiers are held. The entry for C asks for Ctrl alone, so
  // neither the bare key nor Ctrl with Shift matches.
  EXPECT_FALSE(TranslateAccelerator(frame->m_hWnd, frame->m_hAccelTable, &c, 0));
  EXPECT_FALSE(TranslateAccelerator(frame->m_hWnd, frame->m_hAccelTable, &c, FCONTROL | FSHIFT));
  EXPECT_TRUE(TranslateAccelerator(frame->m_hWnd, frame->m_hAccelTable, &c, FCONTROL));
  EXPECT_EQ(g.docCheck, 1);
  // The release of the key must not run the command a second time.
  MSG up{frame->m_hWnd, WM_KEYUP, 0x75, 0, 0, {}};
  EXPECT_FALSE(frame->PreTranslateMessage(&up));
  EXPECT_EQ(g.viewOpen, 1);
}

TEST_F(FrameTest, UpdateHandlersEnableAndCheckItemsButtonsAndPanes) {
  // Update handlers run without running the commands.
  frame->OnIdleUpdateCmdUI();
  // The items of a popup are updated separately from the bars, so the test refreshes popup 1
  // itself.
  frame->menuBar.UpdatePopup(1);
  EXPECT_EQ(g.frameToggle + g.docCheck + g.appOnly + g.viewOpen, 0);
  int toggle = frame->toolBar.CommandToIndex(ID_TOGGLE_PANE);
  int check = frame->toolBar.CommandToIndex(ID_DOC_CHECK);
  EXPECT_TRUE(frame->toolBar.IsButtonEnabled(toggle));
  EXPECT_FALSE(frame->toolBar.IsButtonChecked(check));
  // Changing the flags shows nothing yet; the handlers read them in the next update, so both
  // update calls are repeated.
  g.toggleEnabled = false;
  g.docChecked = true;
  frame->OnIdleUpdateCmdUI();
  frame->menuBar.UpdatePopup(1);
  EXPECT_FALSE(frame->toolBar.IsButtonEnabled(toggle));
  EXPECT_TRUE(frame->toolBar.IsButtonChecked(check));
  EXPECT_FALSE(frame->menuBar.IsItemEnabled(ID_TOGGLE_PANE));
  EXPECT_TRUE(frame->menuBar.IsItemChecked(ID_DOC_CHECK));
  // A disabled item does not run.
  EXPECT_FALSE(frame->menuBar.Invoke(ID_TOGGLE_PANE));
  EXPECT_EQ(g.frameToggle, 0);
  // Panes: a command handler keeps one enabled; without any handler it is drawn disabled.
  EXPECT_TRUE(frame->statusBar.IsPaneEnabled(1));
  EXPECT_FALSE(frame->statusBar.IsPaneEnabled(2));
  EXPECT_STREQ(frame->statusBar.GetPaneText(0), "Ready");
}

// A popup of the menu bar that closes is reported to the frame.
TEST_F(FrameTest, ClosingAMenuBarPopupTellsTheFrame) {
  // The real Qt popup is shown and hidden here, because the notice has to follow from the popup
  // itself and not from a call to the menu bar's own methods.
  auto* bar = qobject_cast<QMenuBar*>(frame->menuBar.DockWidget());
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->actions().isEmpty());
  QMenu* popup = bar->actions().first()->menu();
  ASSERT_NE(popup, nullptr);
  // Drops whatever was counted while the frame was set up.
  g.menusClosed = 0;
  popup->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  QApplication::processEvents();
  // Opening alone must report nothing, and the close below exactly once.
  EXPECT_EQ(g.menusClosed, 0);
  popup->hide();
  QApplication::processEvents();
  EXPECT_EQ(g.menusClosed, 1);
}

TEST_F(FrameTest, StatusPanesKeepTextWidthsStylesAndColours) {
  CMFCStatusBar& bar = frame->statusBar;
  ASSERT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.CommandToIndex(ID_PANE_FRAMES), 2);
  UINT id, style;
  int width;
  // GetPaneInfo gives the width of the text area, while GetPaneWidth adds the border.
  bar.GetPaneInfo(1, id, style, width);
  EXPECT_EQ(id, static_cast<UINT>(ID_PANE_SERIAL));
  EXPECT_EQ(style, static_cast<UINT>(SBPS_NOBORDERS));
  EXPECT_GT(width, 50);
  EXPECT_EQ(bar.GetPaneWidth(1), width + kStatusPaneBorder);
  // A tab in the prototype counts as one character, not as a tab stop.
  bar.GetPaneInfo(2, id, style, width);
  EXPECT_EQ(width, QFontMetrics(bar.GetClientWidget()->font()).horizontalAdvance("Frame Grabbed :      0 "));
  bar.SetPaneWidth(1, 0);
  // A pane of width 0 still takes up its border.
  EXPECT_EQ(bar.GetPaneWidth(1), kStatusPaneBorder);
  bar.SetPaneWidth(1, 116);
  // 116 plus a border of 4 gives 120.
  EXPECT_EQ(bar.GetPaneWidth(1), 120);
  EXPECT_TRUE(bar.SetPaneText(2, "Frame Grabbed: 7"));
  EXPECT_STREQ(bar.GetPaneText(2), "Frame Grabbed: 7");
  bar.SetPaneTextColor(2, RGB(255, 0, 21));
  EXPECT_EQ(bar.GetPaneTextColor(2), RGB(255, 0, 21));
  // Index 9 lies beyond the four panes, so the text is refused.
  EXPECT_FALSE(bar.SetPaneText(9, "x"));
}

TEST_F(FrameTest, DockedPaneAndViewShareTheClientAreaAndFollowTheLayout) {
  CView* view = frame->GetActiveView();
  // Taken before anything moves, as the measure for the layout after the pane is hidden.
  CRect client, viewRect = WindowRectIn(view, frame), paneRect = WindowRectIn(&frame->pane, frame);
  frame->GetClientRect(&client);
  ASSERT_TRUE(frame->pane.IsVisible());
  EXPECT_GT(viewRect.Width(), 600);
  EXPECT_GT(viewRect.Height(), 100);
  EXPECT_GT(paneRect.Height(), 50);
  EXPECT_GT(g.paneSizes, 0);
  // Menu bar and toolbar above the view, the pane below it, the status bar below all.
  EXPECT_GT(viewRect.top, 30);
  EXPECT_GE(paneRect.top, viewRect.bottom);
  EXPECT_LT(paneRect.bottom, client.bottom - 10);

  frame->ShowPane(&frame->pane, FALSE, FALSE, FALSE);
  Settle();
  EXPECT_FALSE(frame->pane.IsVisible());
  EXPECT_FALSE(frame->pane.IsWindowVisible());
  CRect grown = WindowRectIn(view, frame);
  // The view takes the height that the hidden pane gave up.
  EXPECT_GT(grown.Height(), viewRect.Height());

  // The high word of wParam is 0, as for a menu command. The pane is hidden at this point, so
  // OnToggle shows it.
  frame->SendMessage(WM_COMMAND, ID_TOGGLE_PANE);
  Settle();
  EXPECT_TRUE(frame->pane.IsWindowVisible());
}

TEST_F(FrameTest, ScreenshotShowsBarsViewAndPane) {
  frame->ShowWindow(SW_SHOW);
  frame->OnIdleUpdateCmdUI();
  Settle();
  QWidget* top = nullptr;
  // The title picks out the frame's Qt window among all top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == "Untitled - Test") top = w;
  ASSERT_NE(top, nullptr);
  QImage shot = top->grab().toImage();
  const char* bin = std::getenv("VORN_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  QString dir = QString(bin) + "/screenshots/mfc";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/frame.png"));
  CRect v = WindowRectIn(frame->GetActiveView(), frame), p = WindowRectIn(&frame->pane, frame);
  // The mask leaves out the alpha byte, so only red, green and blue are compared. The rectangles
  // are in the frame's client coordinates and serve directly as positions in the picture.
  EXPECT_EQ(shot.pixel(v.CenterPoint().x, v.CenterPoint().y) & 0xFFFFFF, qRgb(255, 255, 183) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(p.CenterPoint().x, p.CenterPoint().y) & 0xFFFFFF, qRgb(30, 60, 200) & 0xFFFFFF);
}

// A pinned pane leaves its side for a tab on the frame's edge and the view
// takes its place; slid out it lies over the view at its docked depth; docked
// again it is where it was.
TEST_F(FrameTest, AutoHiddenPaneLeavesATabAndSlidesOutOverTheView) {
  frame->ShowWindow(SW_SHOW);
  Settle();
  CView* view = frame->GetActiveView();
  // Both rectangles must come back unchanged at the end, once the pane is docked again.
  const CRect viewRect = WindowRectIn(view, frame), paneRect = WindowRectIn(&frame->pane, frame);
  EXPECT_FALSE(frame->pane.CanAutoHide()) << "the frame lets no side auto-hide";
  // Until the frame enables auto-hiding for a side, this call changes nothing.
  frame->pane.SetAutoHideMode(TRUE);
  EXPECT_FALSE(frame->pane.IsAutoHideMode());

  frame->EnableAutoHidePanes(CBRS_ALIGN_ANY);
  ASSERT_TRUE(frame->pane.CanAutoHide());
  frame->pane.SetAutoHideMode(TRUE);
  Settle();
  EXPECT_TRUE(frame->pane.IsAutoHideMode());
  EXPECT_TRUE(frame->pane.IsVisible()) << "shown as its tab";
  EXPECT_FALSE(frame->pane.IsWindowVisible());
  EXPECT_FALSE(frame->pane.GetAutoHideTabRect().IsRectEmpty());
  // The view's lower edge moves down into the space the pane has left.
  EXPECT_GT(WindowRectIn(view, frame).bottom, viewRect.bottom);

  frame->pane.Slide(TRUE);
  Settle();
  ASSERT_TRUE(frame->pane.IsSlidOut());
  const CRect out = WindowRectIn(&frame->pane, frame);
  EXPECT_TRUE(frame->pane.IsWindowVisible());
  EXPECT_EQ(out.Height(), paneRect.Height());
  // The pane's top lies above the view's bottom, so the two overlap and the view was not made
  // smaller.
  EXPECT_LT(out.top, WindowRectIn(view, frame).bottom) << "over the view";

  // Hidden with its tab, shown again as the tab.
  frame->ShowPane(&frame->pane, FALSE, FALSE, FALSE);
  Settle();
  EXPECT_FALSE(frame->pane.IsVisible());
  EXPECT_FALSE(frame->pane.IsSlidOut());
  EXPECT_TRUE(frame->pane.GetAutoHideTabRect().IsRectEmpty());
  frame->ShowPane(&frame->pane, TRUE, FALSE, FALSE);
  Settle();
  EXPECT_TRUE(frame->pane.IsVisible());

  frame->pane.SetAutoHideMode(FALSE);
  Settle();
  EXPECT_FALSE(frame->pane.IsAutoHideMode());
  EXPECT_TRUE(frame->pane.IsWindowVisible());
  EXPECT_EQ(WindowRectIn(&frame->pane, frame), paneRect);
  EXPECT_EQ(WindowRectIn(view, frame), viewRect);
}

// Smart docking: a drag of the caption shows a marker for each side the pane
// may dock at; a drop on the right one docks it at the right, a drop beside
// the markers leaves it where it was.
TEST_F(FrameTest, ADropOnADockingMarkerDocksThePaneAtThatSide) {
  frame->ShowWindow(SW_SHOW);
  Settle();
  CDockingManager::SetDockingMode(DT_SMART);
  // Two allowed sides give two markers, the right one before the bottom one.
  frame->pane.EnableDocking(CBRS_ALIGN_BOTTOM | CBRS_ALIGN_RIGHT);
  CRect start;
  frame->pane.GetWindowRect(&start);
  // FALSE keeps the drag going, so the markers stay up and can be read; TRUE drops the pane at the
  // point.
  frame->pane.DragTo(start.CenterPoint().x, start.top - 40, FALSE);
  auto markers = frame->pane.GetDockingMarkers();
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].first, DWORD(CBRS_ALIGN_RIGHT));
  EXPECT_EQ(markers[1].first, DWORD(CBRS_ALIGN_BOTTOM));
  frame->pane.DragTo(start.left + 5, start.top - 60, TRUE);  // on no marker
  Settle();
  EXPECT_TRUE(frame->pane.GetDockingMarkers().empty());
  CRect same;
  frame->pane.GetWindowRect(&same);
  // The drop beside the markers counts as no docking at all: position and size are the same as
  // before.
  EXPECT_EQ(same, start);

  frame->pane.DragTo(start.CenterPoint().x, start.top - 40, FALSE);
  markers = frame->pane.GetDockingMarkers();
  ASSERT_EQ(markers.size(), 2u);
  const CPoint right = markers[0].second.CenterPoint();
  frame->pane.DragTo(right.x, right.y, TRUE);
  Settle();
  CRect moved, viewRect;
  frame->pane.GetWindowRect(&moved);
  frame->GetActiveView()->GetWindowRect(&viewRect);
  EXPECT_GE(moved.left, viewRect.right) << "right of the view";
  // At the right the pane runs along the height of the view, so it is taller than it was at the
  // bottom.
  EXPECT_GT(moved.Height(), start.Height());
  // The mode is static and would otherwise carry over to the tests that follow.
  CDockingManager::SetDockingMode(DT_IMMEDIATE);
}

// A window whose class PreCreateWindow registered with a background brush is
// erased with the brush's colour where it draws nothing itself.
class BareView : public CView {
 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    const CBrush background(RGB(10, 120, 30));
    // The class is set before the base call, since MFC's own version fills in a default class only
    // when none is given.
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                       static_cast<HBRUSH>(background.GetSafeHandle()));
    return CView::PreCreateWindow(cs);
  }
  // Draws nothing, so whatever colour the window shows comes from erasing it.
  void OnDraw(CDC*) override {}
};

TEST_F(FrameTest, TheClassBackgroundErasesAViewThatDrawsNothing) {
  frame->ShowWindow(SW_SHOW);
  CView* view = frame->GetActiveView();
  auto* bare = new BareView;  // a view deletes itself when its window goes
  ASSERT_TRUE(bare->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 110), view, 1234, nullptr));
  CString cls;
  bare->GetClassName(cls);
  EXPECT_TRUE(IsWindowClassRegistered(cls)) << cls.GetString();
  Settle();
  QImage shot = view->GetClientWidget()->window()->grab().toImage();
  CRect r;
  bare->GetWindowRect(&r);
  // The picture covers the whole top-level window, so the centre of the bare view is taken from
  // screen to that window's coordinates.
  const QPoint at = view->GetClientWidget()->window()->mapFromGlobal(QPoint(r.CenterPoint().x, r.CenterPoint().y));
  EXPECT_EQ(shot.pixel(at) & 0xFFFFFF, qRgb(10, 120, 30) & 0xFFFFFF);
  bare->DestroyWindow();
}

TEST_F(FrameTest, CloseAsksAModifiedDocumentAndCancelKeepsTheFrame) {
  int asked = 0;
  // Answers in place of a message box, so the test does not wait for a user. Cancel must stop the
  // close.
  SetMessageBoxHandler([&](const CString&, const CString&, UINT) { ++asked; return IDCANCEL; });
  frame->GetActiveDocument()->SetModifiedFlag(TRUE);
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(app->m_pMainWnd, frame);
  frame->GetActiveDocument()->SetModifiedFlag(FALSE);
  frame->menuBar.Invoke(ID_APP_EXIT);
  // The document is no longer modified, so leaving asks nothing and the count stays at 1.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(app->m_pMainWnd, nullptr);
}

// Opens the single document of a template with the given frame and view.
CFrameWnd* OpenSingle(TestApp& app, const CRuntimeClass* frameClass, const CRuntimeClass* viewClass, CRect at) {
  g = Counts{};
  EnsureApplication();
  RegisterResources();
  app.AddDocTemplate(new CSingleDocTemplate(IDR_MAIN, RUNTIME_CLASS(TestDoc), frameClass, viewClass));
  CCommandLineInfo info;
  if (!app.ProcessShellCommand(info)) return nullptr;
  auto* frame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
  if (frame) frame->MoveWindow(&at);
  for (int i = 0; i < 5; ++i) PumpMessages();
  return frame;
}

TEST(SkinnedFrame, OwnCaptionLeavesTheWindowFramelessAndTheViewBelowTheBand) {
  TestApp app;
  CFrameWnd* frame = OpenSingle(app, RUNTIME_CLASS(SkinFrame), RUNTIME_CLASS(TestView), CRect(100, 100, 740, 580));
  ASSERT_NE(frame, nullptr);
  // Compared with the full mask because the WS_DLGFRAME bit is still set; a plain test for
  // non-zero would find a caption.
  EXPECT_NE(frame->GetStyle() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
  bool frameless = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Untitled - Test" && w->isVisible()) frameless = w->windowFlags() & Qt::FramelessWindowHint;
  EXPECT_TRUE(frameless);
  CRect view;
  frame->GetActiveView()->GetWindowRect(&view);
  // The window starts at (100, 100), so the band of 28 puts the view at 128. The two side borders
  // of 2 leave 636 of the 640 pixels of width.
  EXPECT_EQ(view.top, 100 + 28);
  EXPECT_EQ(view.left, 100 + 2);
  EXPECT_EQ(view.Width(), 640 - 4);
  frame->DestroyWindow();
  app.ExitInstance();
}

// The caption band is non-client: a move over it asks for the leave notice,
// which comes once when the pointer leaves the window or enters the client
// area, and at once when the pointer is elsewhere as it is asked for.
TEST(SkinnedFrame, NonClientLeaveNoticeComesOncePerRequest) {
  TestApp app;
  auto* frame = static_cast<SkinFrame*>(
      OpenSingle(app, RUNTIME_CLASS(SkinFrame), RUNTIME_CLASS(TestView), CRect(100, 100, 740, 580)));
  ASSERT_NE(frame, nullptr);
  QWidget* top = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Untitled - Test" && w->isVisible()) top = w;
  ASSERT_NE(top, nullptr);
  auto moveOverCaption = [&] {
    // The point (300, 10) lies inside the 28-pixel band. The event is sent straight to the widget,
    // so the real pointer plays no part.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 10), top->mapToGlobal(QPoint(300, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top, &move);
  };
  auto leave = [&](QWidget* from) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(from, &e);
  };
  moveOverCaption();
  moveOverCaption();
  // Both moves are counted, but only the first asks for the notice, as tracking is set by then.
  EXPECT_EQ(frame->moves, 2);
  EXPECT_TRUE(frame->tracking);
  leave(top);
  EXPECT_EQ(frame->leaves, 1);
  EXPECT_FALSE(frame->tracking);
  leave(top);  // nothing pending
  EXPECT_EQ(frame->leaves, 1);
  // Into the client area.
  moveOverCaption();
  QWidget* client = nullptr;
  // The client widget is the direct child of the top window that covers (300, 200), a point well
  // below the band.
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w->geometry().contains(QPoint(300, 200)) && w->parentWidget() == top) client = w;
  ASSERT_NE(client, nullptr);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(client, &enter);
  // The third move had asked again, and entering the client area uses up that request.
  EXPECT_EQ(frame->leaves, 2);
  // Asked for while the pointer is not over the non-client area: it comes at once.
  TRACKMOUSEEVENT request;
  request.dwFlags = TME_LEAVE | TME_NONCLIENT;
  request.hwndTrack = frame->m_hWnd;
  EXPECT_TRUE(TrackMouseEvent(&request));
  // The notice arrives through the event queue, so it is counted only after events have been
  // processed.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(frame->leaves, 3);
  TRACKMOUSEEVENT bad;
  bad.dwFlags = TME_LEAVE | TME_NONCLIENT;
  EXPECT_FALSE(TrackMouseEvent(&bad));  // no window
  bad.hwndTrack = frame->m_hWnd;
  bad.dwFlags = 0x1;  // hover: not offered
  EXPECT_FALSE(TrackMouseEvent(&bad));
  frame->DestroyWindow();
  app.ExitInstance();
}

TEST(ListViewFrame, TheListFillsTheViewWithTheViewsListStyles) {
  TestApp app;
  CFrameWnd* frame = OpenSingle(app, RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestListView), CRect(0, 0, 640, 480));
  ASSERT_NE(frame, nullptr);
  auto* view = dynamic_cast<TestListView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  CListCtrl& list = view->GetListCtrl();
  ASSERT_NE(list.m_hWnd, nullptr);
  EXPECT_TRUE(list.GetStyle() & LVS_REPORT);
  // The style was given to the view's Create, yet must not stay on the view itself.
  EXPECT_FALSE(view->GetStyle() & LVS_REPORT);
  CRect viewClient, listRect;
  view->GetClientRect(&viewClient);
  list.GetWindowRect(&listRect);
  view->ScreenToClient(&listRect);
  EXPECT_GT(viewClient.Width(), 300);
  // With the list's rectangle in the view's coordinates, equality means the list covers the client
  // area exactly.
  EXPECT_EQ(listRect, viewClient);
  frame->DestroyWindow();
  app.ExitInstance();
}

}  // namespace
