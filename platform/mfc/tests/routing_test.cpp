// Message routing: controls with their own message maps, input in the window
// system's terms, pre-translation, colour queries and child pages from text
// templates.
#include <gtest/gtest.h>
#include <mfc/mfc.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

using namespace mfc;

namespace {

// Checks how input, painting and dialog text pass between Qt widgets and window objects that have
// message maps. Host is built from a text template, attaches its controls to objects in
// DoDataExchange and puts two child pages into its tab control. An event sent to a control's
// widget becomes one or more messages, which pass the host's PreTranslateMessage and then reach
// the control's handler or the native control. The objects record what arrives or paint a flat
// colour that a test looks for in a grabbed image. The suite registers the custom window class and
// loads the templates once, before any host is created; the last tests use templates that must
// fail.
enum : UINT {
  kPageDlg = 810,
  kHostDlg = 811,
  IDC_TAB = 2001,
  IDC_GAIN = 2002,
  IDC_SELF = 2003,
  IDC_LABEL = 2004,
  IDC_COMBO = 2005,
  IDC_RANGE = 2006,
  IDC_DRAWN = 2007
};

// IDC_MODE gets its number from the #define inside the text, the other IDC_ names from the table
// passed at loading, and IDC_STATIC from neither, so the loader has to know it. A doubled quote
// stands for one quote character, and NOT removes a style the control would otherwise have.
const char kTemplates[] = R"(
#define IDC_MODE 2010
// A page of the host's tab control.
810 DIALOGEX 0, 0, 180, 80
STYLE DS_SETFONT | WS_CHILD
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Gain ""dB"":", IDC_STATIC, 5, 5, 40, 8
    EDITTEXT IDC_GAIN, 50, 5, 40, 12, ES_AUTOHSCROLL | NOT WS_BORDER
    COMBOBOX IDC_MODE, 50, 20, 60, 50, CBS_DROPDOWNLIST
    CONTROL "", IDC_RANGE, "MFCRangeSlider", WS_TABSTOP, 5, 40, 100, 12
END
811 DIALOGEX 0, 0, 200, 120
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Host"
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "", IDC_TAB, "SysTabControl32", 0, 5, 5, 190, 100
    PUSHBUTTON "Self", IDC_SELF, 5, 106, 40, 12
    LTEXT "Coloured", IDC_LABEL, 50, 106, 60, 10
    COMBOBOX IDC_COMBO, 120, 106, 60, 40, CBS_DROPDOWNLIST | WS_TABSTOP
    PUSHBUTTON "Drawn", IDC_DRAWN, 185, 106, 10, 10, BS_OWNERDRAW
END
)";

// A push button whose object draws it and records its input.
struct SelfButton : CButton {
  // Whole copies of the messages, so a test can compare wParam after the handlers have returned.
  std::vector<MSG> got;
  int paints = 0;
  bool eatKeys = true;
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(10, 200, 30));
    ++paints;
  }
  // Copies the message being handled instead of rebuilding it from the handler's decoded
  // arguments, so a test sees wParam exactly as delivered. It must be called from inside a message
  // handler, while that message is current.
  void Record(UINT) { got.push_back(*GetCurrentMessage()); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Record(WM_LBUTTONDOWN); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Record(WM_RBUTTONUP); }
  afx_msg void OnMouseMove(UINT, CPoint) { Record(WM_MOUSEMOVE); }
  afx_msg BOOL OnMouseWheel(UINT, short, CPoint) {
    Record(WM_MOUSEWHEEL);
    // TRUE reports the wheel as handled.
    return TRUE;
  }
  afx_msg void OnKeyDown(UINT, UINT, UINT) {
    Record(WM_KEYDOWN);
    // Default passes the current message on to the native button. Keeping the key does not hold
    // back its character: a letter still brings WM_CHAR after WM_KEYDOWN.
    if (!eatKeys) Default();
  }
  afx_msg void OnChar(UINT, UINT, UINT) { Record(WM_CHAR); }
  afx_msg void OnContextMenu(CWnd*, CPoint) { Record(WM_CONTEXTMENU); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfButton, CButton)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// The range slider's window: an own window of a registered class.
struct RangeSlider : CWnd {
  int keys = 0;
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(200, 0, 0));
  }
  afx_msg void OnKeyDown(UINT vk, UINT, UINT) {
    if (vk == VK_RIGHT) ++keys;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RangeSlider, CWnd)
  ON_WM_PAINT()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

struct Page : CDialog {
  Page() : CDialog(kPageDlg) {}
  RangeSlider m_range;
  // The template creates the window by its class name; this ties it to m_range, whose message map
  // then receives its paint and key messages.
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_RANGE, m_range); }
};

struct Host : CDialog {
  Host() : CDialog(kHostDlg) {}
  SelfButton m_self;
  CTabCtrl m_tab;
  // A member because OnCtlColor hands out its bare handle: the brush has to outlive the call that
  // returns it.
  CBrush m_yellow{RGB(255, 255, 0)};
  Page pages[2];
  // Message numbers in the order PreTranslateMessage saw them, including those it then stopped.
  std::vector<UINT> pretranslated;
  int colourQueries = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_SELF, m_self);
    DDX_Control(dx, IDC_TAB, m_tab);
  }
  BOOL OnInitDialog() override {
    // Must come first: the base call runs DoDataExchange, and until then m_tab has no window to
    // insert tabs into.
    CDialog::OnInitDialog();
    m_tab.InsertItem(0, "One");
    m_tab.InsertItem(1, "Two");
    CRect rc;
    m_tab.GetClientRect(&rc);
    // FALSE turns the control's rectangle into the area left for pages. It follows the inserts so
    // that the height of the tab bar is taken into account.
    m_tab.AdjustRect(FALSE, &rc);
    for (Page& p : pages) {
      p.Create(kPageDlg, &m_tab);
      p.MoveWindow(&rc);
    }
    // The page template has no WS_VISIBLE, so the second page stays hidden.
    pages[0].ShowWindow(SW_SHOW);
    return TRUE;
  }
  bool eatWheel = false;
  // Records before deciding, so a stopped wheel message is still listed. Returning TRUE ends the
  // message here and the control under the pointer never gets it.
  BOOL PreTranslateMessage(MSG* msg) override {
    pretranslated.push_back(msg->message);
    if (eatWheel && msg->message == WM_MOUSEWHEEL) return TRUE;
    return CDialog::PreTranslateMessage(msg);
  }
  // Answers for the one label and leaves other controls to the base class. The text colour is set
  // on the device context, while the background comes from the returned brush.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    if (wnd->GetDlgCtrlID() != IDC_LABEL || kind != CTLCOLOR_STATIC)
      return CDialog::OnCtlColor(dc, wnd, kind);
    ++colourQueries;
    dc->SetTextColor(RGB(0, 0, 255));
    return static_cast<HBRUSH>(m_yellow.m_hObject);
  }
  // The button has BS_OWNERDRAW, so the parent paints it, using the device context and rectangle
  // passed in the structure.
  afx_msg void OnDrawItem(int id, DRAWITEMSTRUCT* dis) {
    if (id != IDC_DRAWN) return CDialog::OnDrawItem(id, dis);
    CDC::FromHandle(dis->hDC)->FillSolidRect(&dis->rcItem, RGB(0, 0, 160));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Host, CDialog)
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

// An own window with a vertical scroll bar that moves by what it is told.
struct Scroller : CWnd {
  std::vector<std::pair<UINT, UINT>> got;  // code, position
  bool follow = true;
  // The bar reports a request and the window has to move itself. Only a line down is followed, by
  // one position; with `follow` off nothing moves.
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar*) {
    got.push_back({code, pos});
    if (follow && code == SB_LINEDOWN) SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 1);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Scroller, CWnd)
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

class Routing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    SetScreenDpi(96);
    // Has to precede creation of a host, since its pages contain a control of this class.
    RegisterWindowClass("MFCRangeSlider");
    const ResourceSymbols ids = {{"IDC_TAB", IDC_TAB},     {"IDC_GAIN", IDC_GAIN},
                                 {"IDC_SELF", IDC_SELF},   {"IDC_LABEL", IDC_LABEL},
                                 {"IDC_COMBO", IDC_COMBO}, {"IDC_RANGE", IDC_RANGE}, {"IDC_DRAWN", IDC_DRAWN}};
    // The result is the number of templates read: 810 and 811.
    ASSERT_EQ(LoadDialogTemplates(kTemplates, ids), 2);
  }
  void SetUp() override {
    ASSERT_TRUE(host.Create(kHostDlg));
    host.ShowWindow(SW_SHOW);
    // Lets pending events from creating and showing the dialog run before the test starts.
    PumpMessages();
  }
  QWidget* Widget(CWnd* w) { return w->GetClientWidget(); }
  // Delivers an event as the window system would: through the application.
  void Send(CWnd* w, QEvent* e) { QApplication::sendEvent(Widget(w), e); }
  Host host;
};

TEST_F(Routing, TabControlHostsChildPages) {
  for (Page& p : host.pages) {
    ASSERT_TRUE(p.m_hWnd);
    EXPECT_TRUE(p.GetStyle() & WS_CHILD);
    EXPECT_EQ(p.GetParent(), &host.m_tab);
    // The page's widget lies inside the tab control's.
    EXPECT_EQ(Widget(&p)->parentWidget(), Widget(&host.m_tab));
  }
  EXPECT_TRUE(host.pages[0].IsWindowVisible());
  EXPECT_FALSE(host.pages[1].IsWindowVisible());
  CString text;
  // IDC_STATIC is -1, which as a 16-bit control number is 0xFFFF.
  host.pages[0].GetDlgItemText(0xFFFF, text);
  EXPECT_EQ(text, "Gain \"dB\":");
  EXPECT_FALSE(host.pages[0].GetDlgItem(IDC_GAIN)->GetStyle() & WS_BORDER);
  // 2010 is the value the template text itself defines for IDC_MODE.
  EXPECT_EQ(host.pages[0].GetDlgItem(2010)->GetClassNameString(), "ComboBox");
  EXPECT_EQ(host.pages[0].m_range.GetClassNameString(), "MFCRangeSlider");
  // Each page's lookup finds its own control.
  EXPECT_NE(host.pages[0].GetDlgItem(IDC_GAIN), host.pages[1].GetDlgItem(IDC_GAIN));
}

// Tabs that come after the control was laid out (a program that sets its
// tabs per device) get a bar of their own height, above the display area.
TEST_F(Routing, TabBarFollowsTabsInsertedLater) {
  host.m_tab.DeleteAllItems();
  // Inserting at the current count appends. The doubled ampersand is the escape for a literal one.
  for (const char* title : {"General", "Advanced", "Gain && Offset"}) host.m_tab.InsertItem(host.m_tab.GetItemCount(), title);
  auto* bar = Widget(&host.m_tab)->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  // Catches a bar left collapsed from the time the control had no tabs; the next check alone would
  // accept a tiny size hint.
  EXPECT_GT(bar->height(), 10);
  EXPECT_EQ(bar->height(), bar->sizeHint().height());
  EXPECT_EQ(bar->width(), Widget(&host.m_tab)->width());
  CRect area;
  host.m_tab.GetClientRect(&area);
  host.m_tab.AdjustRect(FALSE, &area);
  // The client rectangle starts at 0, so the top of the display area equals the height of the bar.
  EXPECT_EQ(area.top, bar->height());
}

TEST_F(Routing, SubclassedControlPaintsItself) {
  // grab paints the widget at once, so the paint handler has run by the next line.
  QImage shot = Widget(&host.m_self)->grab().toImage();
  EXPECT_GT(host.m_self.paints, 0);
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(10, 200, 30));
  // A custom-class window of a page paints through its own object too.
  QImage range = Widget(&host.pages[0].m_range)->grab().toImage();
  EXPECT_EQ(range.pixelColor(2, 2), QColor(200, 0, 0));
}

TEST_F(Routing, InputArrivesAsMessagesWithCodesAndFlags) {
  struct Case {
    const char* what;
    // A factory, so each event is created right before it is sent.
    std::function<QEvent*()> make;
    std::vector<std::pair<UINT, WPARAM>> expected;  // message, wParam
  };
  QPoint at(5, 6);
  // Arrows, paging and function keys give WM_KEYDOWN alone, while printable keys add a WM_CHAR
  // with the typed character. The key code names the physical key: Qt reports shifted 1 as
  // Key_Exclam, yet WM_KEYDOWN must carry '1' and WM_CHAR '!'. The keypad's 7 has its own code,
  // VK_NUMPAD0 + 7.
  const Case cases[] = {
      {"left press with shift",
       [&] {
         return new QMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton,
                                Qt::ShiftModifier);
       },
       {{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT}}},
      {"right release with ctrl, left held",
       [&] {
         // Qt takes the button that changed first and the buttons still held second. The flags
         // reflect the held ones, so a right release here carries MK_LBUTTON and no right-button
         // flag.
         return new QMouseEvent(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::LeftButton,
                                Qt::ControlModifier);
       },
       {{WM_RBUTTONUP, MK_LBUTTON | MK_CONTROL}}},
      {"move with middle held",
       [&] {
         return new QMouseEvent(QEvent::MouseMove, at, Qt::NoButton, Qt::MiddleButton,
                                Qt::NoModifier);
       },
       {{WM_MOUSEMOVE, MK_MBUTTON}}},
      {"wheel up",
       [&] {
         // One wheel notch is 120. The message carries the distance in the high word of wParam and
         // the key flags in the low word.
         return new QWheelEvent(QPointF(at), QPointF(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                Qt::ControlModifier, Qt::NoScrollPhase, false);
       },
       {{WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120)}}},
      {"wheel down",
       [&] {
         // Two notches down: -240 as a 16-bit word is 0xFF10, so the expected wParam is
         // 0xFF100000.
         return new QWheelEvent(QPointF(at), QPointF(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                                Qt::NoModifier, Qt::NoScrollPhase, false);
       },
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, -240)}}},
      {"left arrow",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier); },
       {{WM_KEYDOWN, VK_LEFT}}},
      {"down arrow",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier); },
       {{WM_KEYDOWN, VK_DOWN}}},
      {"F6",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier); },
       {{WM_KEYDOWN, VK_F6}}},
      {"F12",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier); },
       {{WM_KEYDOWN, VK_F12}}},
      {"page down",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier); },
       {{WM_KEYDOWN, VK_NEXT}}},
      {"letter a",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); },
       {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}},
      {"shifted 1",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, "!"); },
       {{WM_KEYDOWN, '1'}, {WM_CHAR, '!'}}},
      {"keypad 7",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, "7"); },
       {{WM_KEYDOWN, VK_NUMPAD0 + 7}, {WM_CHAR, '7'}}},
      {"semicolon",
       [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_Semicolon, Qt::NoModifier, ";"); },
       {{WM_KEYDOWN, VK_OEM_1}, {WM_CHAR, ';'}}},
      {"context menu key",
       [&] { return new QContextMenuEvent(QContextMenuEvent::Keyboard, at, at); },
       {{WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.m_self.GetSafeHwnd())}}},
  };
  for (const Case& c : cases) {
    host.m_self.got.clear();
    // sendEvent does not take ownership, so the pointer frees the event after each case.
    std::unique_ptr<QEvent> e(c.make());
    Send(&host.m_self, e.get());
    std::vector<std::pair<UINT, WPARAM>> got;
    // lParam is left out of the comparison.
    for (const MSG& m : host.m_self.got) got.push_back({m.message, m.wParam});
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST_F(Routing, DefaultHandsKeysToTheNativeControl) {
  // The page's edit is a plain control: the key reaches Qt's line edit.
  auto* edit = static_cast<CEdit*>(host.pages[0].GetDlgItem(IDC_GAIN));
  edit->SetFocus();
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(Widget(edit), &x);
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, "x");
  // The custom window gets the arrow keys while it has the focus.
  host.pages[0].m_range.SetFocus();
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(Widget(&host.pages[0].m_range), &right);
  EXPECT_EQ(host.pages[0].m_range.keys, 1);
}

TEST_F(Routing, PreTranslateSeesEachMessageOnceBeforeTheControl) {
  // Drops whatever was recorded while the dialog was being set up.
  host.pretranslated.clear();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  Send(&host.m_self, &key);
  // One Qt key event yields two messages, and each appears once.
  EXPECT_EQ(host.pretranslated, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
  // The wheel over a combo box reaches PreTranslateMessage first: the host
  // can keep the selection from changing.
  auto* combo = static_cast<CComboBox*>(host.GetDlgItem(IDC_COMBO));
  combo->AddString("a");
  combo->AddString("b");
  combo->SetCurSel(0);
  // The stopped case runs first and leaves the selection at 0, so the same notch let through
  // afterwards moves it to 1.
  for (bool eat : {true, false}) {
    host.pretranslated.clear();
    host.eatWheel = eat;
    QWheelEvent wheel(QPointF(3, 3), QPointF(3, 3), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    Send(combo, &wheel);
    EXPECT_EQ(host.pretranslated, (std::vector<UINT>{WM_MOUSEWHEEL}));
    EXPECT_EQ(combo->GetCurSel(), eat ? 0 : 1);
  }
}

TEST_F(Routing, ColourQueryPaintsAStatic) {
  QImage shot = Widget(host.GetDlgItem(IDC_LABEL))->grab().toImage();
  EXPECT_GT(host.colourQueries, 0);
  // The corner is clear of the text and shows the brush.
  EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), QColor(255, 255, 0));
  int blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      QColor c = shot.pixelColor(x, y);
      // The limits are loose because smoothed glyph edges mix blue with the yellow behind them. An
      // even mix, about 127 in each channel, is not counted.
      if (c.blue() > 150 && c.red() < 120 && c.green() < 120) ++blue;
    }
  EXPECT_GT(blue, 5);  // the text in the chosen colour
}

TEST_F(Routing, OwnerDrawnButtonIsDrawnByItsParent) {
  QImage shot = Widget(host.GetDlgItem(IDC_DRAWN))->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0, 0, 160));
}

TEST_F(Routing, OwnScrollBarReportsAndTheWindowMovesIt) {
  Scroller w;
  ASSERT_TRUE(w.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 120, 80), &host, 77));
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // Positions run from 0 to 99, 100 in all, with 10 to a page.
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 5;
  ASSERT_TRUE(w.SetScrollInfo(SB_VERT, &si));
  CRect client;
  w.GetClientRect(&client);
  EXPECT_LT(client.Width(), 120);  // the bar takes its room
  EXPECT_EQ(client.Height(), 80);
  auto* bar = Widget(&w)->findChild<QScrollBar*>();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->maximum(), 90);  // the last page starts at 99 - 10 + 1
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The bar reports a line down at 5, and the window's handler sets 6.
  EXPECT_EQ(w.GetScrollPos(SB_VERT), 6);
  EXPECT_EQ(bar->value(), 6);
  // From here on the window ignores requests, so the bar must return to 6 after the page step.
  w.follow = false;
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(w.GetScrollPos(SB_VERT), 6);  // not moved by the window: stays
  EXPECT_EQ(bar->value(), 6);
  // The position passed with each code is the one before the step: 5 for the line, 6 for the page.
  EXPECT_EQ(w.got, (std::vector<std::pair<UINT, UINT>>{{SB_LINEDOWN, 5}, {SB_PAGEDOWN, 6}}));
  // Positions past the last page are clamped.
  EXPECT_EQ(w.SetScrollPos(SB_VERT, 500), 6);
  // 500 is cut to 90, the start of the last page; the call above returned the previous position,
  // 6.
  EXPECT_EQ(w.GetScrollPos(SB_VERT), 90);
}

TEST(Templates, BadTextNamesTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  EDITTEXT IDC_NOPE, 1, 1, 1, 1\nEND\n",
       "line 3: unknown name 'IDC_NOPE'"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"open, 1, 1, 1, 1\nEND\n",
       "line 3: unterminated string"},
      {"1 DIALOGEX 0, 0, 10\n", "line 1: expected ','"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  WIDGET 1, 1, 1, 1, 1\nEND\n",
       "line 3: unknown control statement 'WIDGET'"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n", "missing END"},
  };
  for (const Case& c : cases) {
    try {
      ParseDialogTemplates(c.text);
      // Reached only when the parser accepts the bad text.
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& e) {
      // A substring search, so the message may hold more than the expected part.
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

TEST(Templates, UnregisteredCustomClassFailsTheDialog) {
  // This test does not use the fixture, so it makes sure of the application object itself.
  EnsureApplication();
  LoadDialogTemplates(
      "812 DIALOGEX 0, 0, 50, 50\nSTYLE WS_POPUP\nBEGIN\n  CONTROL \"\", 5, \"NoSuchClass\", 0, 1, "
      "1, 10, 10\nEND\n");
  CDialog dlg(812);
  // The text loads although its class name is unknown; the failure comes when the control has to
  // be created, and the dialog must not keep a window handle.
  EXPECT_FALSE(dlg.Create(812));
  EXPECT_FALSE(dlg.m_hWnd);
}

}  // namespace
