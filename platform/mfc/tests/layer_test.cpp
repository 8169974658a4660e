/*
 * Checks the layer mostly through its own calls rather than through real input: dialog data
 * exchange, spin and list controls, drawing, the clipboard, window styles and strings. The
 * exchange tests share a fixture that registers a dialog template, creates the dialog from it and
 * collects message box texts instead of showing them; values then go from members to controls and
 * back through UpdateData. The control tests create their windows by hand under a parent, which in
 * the spin's case records the notices it receives. Drawing is checked by reading pixels back from
 * a memory bitmap. Screen DPI, the message box handler and the clipboard outlive a single test, so
 * tests set what they depend on.
 */
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QImage>

#include <cstring>
#include <vector>

using namespace mfc;

namespace {

// The ids after IDC_INT count up from 1001, so the three radio buttons are 1006 to 1008, in the
// order of their group.
enum : UINT { kDlg = 700, IDC_INT = 1001, IDC_UINT, IDC_REAL, IDC_TEXT, IDC_CHECK, IDC_R1, IDC_R2, IDC_R3, IDC_COMBO, IDC_OTHER };

// Has to run before any Create(kDlg), which finds the template by its id. Positions and sizes are
// dialog units, not pixels. WS_GROUP on IDC_R1 opens the radio group and WS_GROUP on the combo box
// ends it, so IDC_OTHER, though an auto radio button too, is not part of the group that DDX_Radio
// reads.
void RegisterExchangeDialog() {
  DialogTemplate t;
  t.cx = 200;
  t.cy = 150;
  t.controls = {
      {ControlKind::Edit, "", IDC_INT, 10, 10, 60, 12, WS_VISIBLE | WS_TABSTOP},
      {ControlKind::Edit, "", IDC_UINT, 10, 25, 60, 12, WS_VISIBLE | WS_TABSTOP},
      {ControlKind::Edit, "", IDC_REAL, 10, 40, 60, 12, WS_VISIBLE | WS_TABSTOP},
      {ControlKind::Edit, "", IDC_TEXT, 10, 55, 60, 12, WS_VISIBLE | WS_TABSTOP},
      {ControlKind::Button, "Check", IDC_CHECK, 10, 70, 60, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
      {ControlKind::Button, "One", IDC_R1, 10, 85, 40, 10, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
      {ControlKind::Button, "Two", IDC_R2, 50, 85, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
      {ControlKind::Button, "Three", IDC_R3, 90, 85, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
      {ControlKind::ComboBox, "", IDC_COMBO, 10, 100, 80, 60, WS_VISIBLE | WS_GROUP | CBS_DROPDOWNLIST},
      {ControlKind::Button, "Other", IDC_OTHER, 100, 100, 40, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP},
      {ControlKind::Button, "OK", IDOK, 140, 130, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON}};
  RegisterDialog(kDlg, t);
}

// Has one member for each kind of exchange. The members hold the values only as of the last
// UpdateData; between calls the controls may show something else.
struct ExchangeDialog : CDialog {
  ExchangeDialog() : CDialog(kDlg) {}
  int m_int = 0;
  UINT m_uint = 0;
  double m_real = 0;
  CString m_text;
  int m_check = 0;
  // Zero-based index within the group that starts at IDC_R1, or -1 when no button is checked: 2
  // stands for IDC_R3.
  int m_radio = 0;
  CString m_combo;
  CComboBox m_wndCombo;
  // Runs in both directions: UpdateData(FALSE) writes the members to the controls,
  // UpdateData(TRUE) reads them back. The range check must follow directly after the DDX_Text of
  // the same field, because it judges the value just read and reports on the control last
  // exchanged. A field that fails ends the whole exchange, so the order here decides which of
  // several bad fields is reported.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_COMBO, m_wndCombo);
    DDX_Text(dx, IDC_INT, m_int);
    DDV_MinMaxInt(dx, m_int, -5, 1000);
    DDX_Text(dx, IDC_UINT, m_uint);
    DDX_Text(dx, IDC_REAL, m_real);
    DDX_Text(dx, IDC_TEXT, m_text);
    DDX_Check(dx, IDC_CHECK, m_check);
    DDX_Radio(dx, IDC_R1, m_radio);
    DDX_CBString(dx, IDC_COMBO, m_combo);
  }
};

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetScreenDpi(96);
    RegisterExchangeDialog();
    // Takes the place of the modal box, which would otherwise wait for a user, and answers IDOK.
    // The lambda holds the fixture's this pointer, so TearDown has to remove it before the fixture
    // goes.
    SetMessageBoxHandler([this](const CString& text, const CString&, UINT) { prompts.push_back(text); return IDOK; });
    ASSERT_TRUE(dlg.Create(kDlg));
    // The strings can be added only after Create, when DDX_Control has tied m_wndCombo to its
    // window. A drop-down list accepts only listed strings, so "Mono16" must be here for the round
    // trip.
    dlg.m_wndCombo.AddString("Mono8");
    dlg.m_wndCombo.AddString("Mono16");
  }
  void TearDown() override { SetMessageBoxHandler(nullptr); }
  CString Text(int id) { CString s; dlg.GetDlgItemText(id, s); return s; }
  ExchangeDialog dlg;
  std::vector<CString> prompts;
};

TEST_F(ExchangeTest, RoundTripWithNumberFormats) {
  struct Case { double real; const char* shown; };
  // Reals are shown with up to 15 significant digits and no trailing zeros: 1.0 / 3 becomes
  // 0.333333333333333, 100 stays 100.
  const Case reals[] = {{0.1, "0.1"}, {1.0 / 3, "0.333333333333333"}, {1e20, "1e+20"}, {-2.5, "-2.5"}, {100, "100"}};
  for (const Case& c : reals) {
    dlg.m_real = c.real;
    dlg.m_int = -5;
    // Above the largest int, 2147483647, so an exchange that went through a signed int would fail
    // here.
    dlg.m_uint = 4000000000u;
    dlg.m_text = "中文 text";
    dlg.m_check = 1;
    dlg.m_radio = 2;
    dlg.m_combo = "Mono16";
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(Text(IDC_REAL), c.shown);
    EXPECT_EQ(Text(IDC_INT), "-5");
    EXPECT_EQ(Text(IDC_UINT), "4000000000");
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_R3), 1u);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_R1), 0u);
    // Every member gets a different value before the read, so that the checks below can pass only
    // with what came from the controls.
    dlg.m_real = 0;
    dlg.m_int = 0;
    dlg.m_uint = 0;
    dlg.m_text.Empty();
    dlg.m_check = 0;
    dlg.m_radio = -1;
    dlg.m_combo.Empty();
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    // Compared with the shown text, not with c.real: the 15 digits of 1.0 / 3 do not give back the
    // same double.
    EXPECT_EQ(dlg.m_real, std::strtod(c.shown, nullptr));
    EXPECT_EQ(dlg.m_int, -5);
    EXPECT_EQ(dlg.m_uint, 4000000000u);
    EXPECT_EQ(dlg.m_text, "中文 text");
    EXPECT_EQ(dlg.m_check, 1);
    EXPECT_EQ(dlg.m_radio, 2);
    EXPECT_EQ(dlg.m_combo, "Mono16");
  }
  EXPECT_TRUE(prompts.empty());
}

TEST_F(ExchangeTest, InvalidInputPromptsAndKeepsValue) {
  struct Case { int id; const char* text; const char* prompt; };
  // The numeric cases lie one step past the limits: 1001 and -6 for the range -5 to 1000, and
  // 4294967296, which is 2^32, for a 32-bit UINT.
  const Case cases[] = {
      {IDC_INT, "12a", "Please enter an integer."},
      {IDC_INT, "", "Please enter an integer."},
      {IDC_INT, "1001", "Please enter an integer between -5 and 1000."},
      {IDC_INT, "-6", "Please enter an integer between -5 and 1000."},
      {IDC_UINT, "-1", "Please enter a positive integer."},
      {IDC_UINT, "4294967296", "Please enter a positive integer."},
      {IDC_REAL, "1.5x", "Please enter a number."},
      {IDC_REAL, "abc", "Please enter a number."}};
  for (const Case& c : cases) {
    // All three number fields start out valid, so the one text set after them is the only cause of
    // a failure.
    dlg.SetDlgItemText(IDC_INT, " 7 ");
    dlg.SetDlgItemText(IDC_UINT, "3");
    dlg.SetDlgItemText(IDC_REAL, "2");
    dlg.SetDlgItemText(c.id, c.text);
    prompts.clear();
    EXPECT_FALSE(dlg.UpdateData(TRUE)) << c.text;
    // Exactly one prompt: the exchange stops at the first bad field and does not go on to the
    // rest.
    ASSERT_EQ(prompts.size(), 1u) << c.text;
    EXPECT_EQ(prompts[0], c.prompt);
  }
  dlg.SetDlgItemText(IDC_INT, " 7 ");
  dlg.SetDlgItemText(IDC_UINT, "3");
  dlg.SetDlgItemText(IDC_REAL, "2");
  EXPECT_TRUE(dlg.UpdateData(TRUE));  // blanks around a number are accepted
  EXPECT_EQ(dlg.m_int, 7);
}

TEST_F(ExchangeTest, EnterAndEscapePressDialogButtons) {
  // The overrides record the call and leave out the base class, which would end the dialog; the
  // window therefore still exists when the second key arrives.
  struct Keys : ExchangeDialog {
    std::vector<int> ended;
    void OnOK() override { ended.push_back(IDOK); }
    void OnCancel() override { ended.push_back(IDCANCEL); }
  } keys;
  ASSERT_TRUE(keys.Create(kDlg));
  for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
    MSG msg{keys.m_hWnd, WM_KEYDOWN, vk, 0, 0, {}};
    EXPECT_TRUE(keys.PreTranslateMessage(&msg));
  }
  EXPECT_EQ(keys.ended, (std::vector<int>{IDOK, IDCANCEL}));
}

TEST_F(ExchangeTest, ControlsFromTemplate) {
  // Dialog units go through the template font; controls keep their ids.
  CRect rc;
  dlg.GetDlgItem(IDC_INT)->GetWindowRect(&rc);
  dlg.ScreenToClient(&rc);
  // IDC_INT's template entry as edges: left 10 and width 60 give right 70, top 10 and height 12
  // give bottom 22. MapDialogRect turns these units into pixels by the dialog's font.
  RECT expect{10, 10, 70, 22};
  dlg.MapDialogRect(&expect);
  EXPECT_EQ(rc, CRect(expect));
  EXPECT_EQ(dlg.GetDlgItem(IDC_INT)->GetDlgCtrlID(), static_cast<int>(IDC_INT));
  EXPECT_EQ(dlg.GetDlgItem(9999), nullptr);
  EXPECT_EQ(dlg.m_wndCombo.GetCount(), 2);
  // The search ignores case, and -1 makes it start at the first item; "Mono16" was added second,
  // hence index 1.
  EXPECT_EQ(dlg.m_wndCombo.FindStringExact(-1, "MONO16"), 1);
}

// The drop-down list is made on first opening; closing it notifies the parent.
struct CloseUpDialog : ExchangeDialog {
  int closeUps = 0;
  afx_msg void OnCloseUp() { ++closeUps; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CloseUpDialog, ExchangeDialog)
  ON_CONTROL(CBN_CLOSEUP, IDC_COMBO, OnCloseUp)
END_MESSAGE_MAP()

TEST(Dialogs, DropDownClosingNotifiesAndDestroyingFreesEveryWidget) {
  EnsureApplication();
  RegisterExchangeDialog();
  // Carries out deletions that earlier tests left pending; were they to happen later, the count
  // taken here would be too high and could hide a leak.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const int before = QApplication::allWidgets().size();
  {
    CloseUpDialog dlg;
    ASSERT_TRUE(dlg.Create(kDlg));
    dlg.ShowWindow(SW_SHOW);  // a hidden or empty box opens no list
    dlg.m_wndCombo.AddString("Mono8");
    auto* box = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_COMBO)->GetClientWidget());
    ASSERT_NE(box, nullptr);
    // The second round checks that a list that already exists notifies once more, and only once,
    // when it closes.
    for (int i = 0; i < 2; ++i) {
      box->showPopup();
      box->hidePopup();
    }
    PumpMessages();
    EXPECT_EQ(dlg.closeUps, 2);
    dlg.DestroyWindow();
  }
  // Widgets released with deleteLater go only when this event is delivered, so the count is taken
  // after it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(QApplication::allWidgets().size(), before);
}

// ---- spin, slider, list control -----------------------------------------------------

struct ScrollSink : CWnd {
  std::vector<std::pair<UINT, int>> scrolls;
  std::vector<int> deltas;
  // Copied into the notice's result, where a nonzero value tells the spin not to make the step.
  BOOL refuse = FALSE;
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar*) { scrolls.push_back({code, static_cast<int>(pos)}); }
  afx_msg void OnDelta(NMHDR* nm, LRESULT* result) {
    deltas.push_back(reinterpret_cast<NMUPDOWN*>(nm)->iDelta);
    *result = refuse;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ScrollSink, CWnd)
  ON_WM_VSCROLL()
  ON_NOTIFY(UDN_DELTAPOS, 5, OnDelta)
END_MESSAGE_MAP()

TEST(Controls, SpinWithBuddyRangesAndNotices) {
  EnsureApplication();
  ScrollSink sink;
  ASSERT_TRUE(sink.Create(nullptr, "sink", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &sink, 4));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, CRect(0, 0, 16, 20), &sink, 5));
  // UDS_AUTOBUDDY picks the window created just before the spin, so the edit has to be created
  // first.
  EXPECT_EQ(spin.GetBuddy(), &edit);
  CRect e, s;
  edit.GetWindowRect(&e);
  spin.GetWindowRect(&s);
  // With UDS_ALIGNRIGHT the edit gives up the spin's width: it shrinks from 10..110 to 10..94 and
  // the spin takes 94..110.
  EXPECT_EQ(s.right, e.right + 16);  // the arrows sit at the buddy's old right edge
  spin.SetRange32(-100000, 100000);
  spin.SetPos32(99999);
  CString t;
  edit.GetWindowText(t);
  EXPECT_EQ(t, "99,999");
  spin.Step(+1);
  spin.Step(+1);  // clamps at the upper end
  EXPECT_EQ(spin.GetPos32(), 100000);
  // The notice comes before the clamp: the second step, from 100000, still reports a delta of 1
  // though the position cannot change.
  EXPECT_EQ(sink.deltas, (std::vector<int>{1, 1}));
  ASSERT_FALSE(sink.scrolls.empty());
  // The scroll message carries only the low 16 bits of the position: 100000 - 65536 = 34464. Code
  // that needs the full value has to ask GetPos32.
  EXPECT_EQ(sink.scrolls[0], (std::pair<UINT, int>{SB_THUMBPOSITION, static_cast<int>(static_cast<uint16_t>(100000 & 0xFFFF))}));
  sink.refuse = TRUE;
  spin.Step(-1);
  EXPECT_EQ(spin.GetPos32(), 100000);
  edit.SetWindowText("12x");
  BOOL error = FALSE;
  spin.GetPos32(&error);
  EXPECT_TRUE(error);
  // A 16-bit range whose lower end is above the upper one counts the other way.
  sink.refuse = FALSE;
  spin.SetRange(10, 0);
  spin.SetPos(5);
  spin.Step(+1);
  EXPECT_EQ(spin.GetPos32(), 4);
  sink.DestroyWindow();
}

TEST(Controls, ListControlColumnsAndItems) {
  EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, "host", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 300, 200), &host, 7));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
  list.InsertColumn(1, "Value", LVCFMT_RIGHT, 60);
  EXPECT_EQ(list.InsertItem(0, "Gain"), 0);
  // Inserting at 0 pushes "Gain" down to row 1, which is why the value below is set on row 1.
  EXPECT_EQ(list.InsertItem(0, "Offset"), 0);
  list.SetItemText(1, 1, "12");
  EXPECT_EQ(list.GetItemText(1, 0), "Gain");
  EXPECT_EQ(list.GetItemText(1, 1), "12");
  list.InsertColumn(0, "No.", LVCFMT_LEFT, 30);  // texts move right
  EXPECT_EQ(list.GetItemText(1, 1), "Gain");
  EXPECT_EQ(list.GetItemText(1, 2), "12");
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetColumnCount(), 3);
  // A single-selection list moves its one selection.
  CListCtrl single;
  ASSERT_TRUE(single.Create(WS_CHILD | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 300, 200), &host, 8));
  single.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
  single.InsertItem(0, "A");
  single.InsertItem(1, "B");
  single.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  single.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(single.GetNextItem(-1, LVNI_SELECTED), 1);
  // The search begins after the given item, so -1 covers the whole list and 1 finds nothing behind
  // the last row.
  EXPECT_EQ(single.GetNextItem(1, LVNI_SELECTED), -1);
  host.DestroyWindow();
}

// ---- drawing ----------------------------------------------------------------------

TEST(Drawing, PenFramesAndTextMeasure) {
  EnsureApplication();
  CBitmap bmp;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  bmp.CreateCompatibleBitmap(&dc, 40, 30);
  dc.SelectObject(&bmp);
  dc.FillSolidRect(0, 0, 40, 30, RGB(255, 255, 255));
  CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
  dc.SelectObject(&pen);
  dc.SelectStockObject(NULL_BRUSH);
  // Right and bottom are exclusive, so the outline runs along x = 1 and 39, y = 0 and 29. A pen 2
  // wide covers that pixel and the one to its left or above: columns 0-1 and 38-39, rows 28-29. At
  // the top the second row would be -1, outside the bitmap, so only row 0 is red.
  dc.Rectangle(1, 0, 40, 30);
  struct Case { int x, y; COLORREF c; };
  const Case cases[] = {{0, 10, RGB(255, 0, 0)}, {1, 10, RGB(255, 0, 0)}, {2, 10, RGB(255, 255, 255)},
                        {38, 10, RGB(255, 0, 0)}, {39, 10, RGB(255, 0, 0)}, {37, 10, RGB(255, 255, 255)},
                        {20, 29, RGB(255, 0, 0)}, {20, 28, RGB(255, 0, 0)}, {20, 27, RGB(255, 255, 255)},
                        {20, 0, RGB(255, 0, 0)}, {20, 1, RGB(255, 255, 255)}};
  for (const Case& c : cases) EXPECT_EQ(dc.GetPixel(c.x, c.y), c.c) << c.x << "," << c.y;
  // A line leaves out its end point.
  CPen one(PS_SOLID, 1, RGB(0, 0, 255));
  dc.SelectObject(&one);
  dc.MoveTo(5, 5);
  dc.LineTo(5, 10);
  EXPECT_EQ(dc.GetPixel(5, 9), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(5, 10), RGB(255, 255, 255));
  // Word wrapping measures whole lines of the font.
  CFont font;
  font.CreatePointFont(90, "MS Shell Dlg");
  dc.SelectObject(&font);
  CSize one_line = dc.GetTextExtent("Word");
  CRect r(0, 0, 60, 60);
  int h = dc.DrawText("Word word word word word", &r, DT_CALCRECT | DT_WORDBREAK);
  // Five words do not fit into 60 pixels, so the height must be a whole number of lines, and at
  // least two.
  EXPECT_EQ(h % one_line.cy, 0);
  EXPECT_GE(h, 2 * one_line.cy);
  CRect single(0, 0, 60, 60);
  EXPECT_EQ(dc.DrawText("Word", &single, DT_CALCRECT | DT_WORDBREAK), one_line.cy);
}

TEST(Drawing, ScreenDpiIsInjectable) {
  EnsureApplication();
  SetScreenDpi(144);
  CWindowDC screen(nullptr);
  EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSX), 144);
  CFont f;
  f.CreatePointFont(80, "MS Shell Dlg");
  LOGFONT lf;
  f.GetLogFont(&lf);
  // CreatePointFont takes tenths of a point: 80 is 8 points, and 8 * 144 / 72 = 16 pixels. The
  // minus sign marks a character height rather than a cell height.
  EXPECT_EQ(lf.lfHeight, -16);
  SetScreenDpi(0);
}

TEST(Clipboard, TextInGlobalMemoryForOneOpenerAtATime) {
  EnsureApplication();
  // Six bytes: five characters and the terminating zero that CF_TEXT requires.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6);
  ASSERT_EQ(GlobalSize(mem), 6u);
  std::memcpy(GlobalLock(mem), "a\tb\r\n", 6);
  GlobalUnlock(mem);
  // A refused call takes no ownership, so the same block can be offered again below.
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  // From here on the test must neither free nor change the block.
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), mem);  // the clipboard owns it now
  EXPECT_TRUE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "a\tb\r\n");
  GlobalUnlock(text);
  EXPECT_TRUE(CloseClipboard());
}

TEST(Windows, TopMostIsAnExtendedStyleOfTopLevelWindows) {
  EnsureApplication();
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "top", WS_POPUP | WS_CAPTION, CRect(0, 0, 100, 80), nullptr, 0));
  wnd.ShowWindow(SW_SHOW);
  // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored; without them the window would move to
  // the origin and shrink to nothing.
  ASSERT_TRUE(wnd.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(wnd.GetExStyle() & WS_EX_TOPMOST);
  // Qt hides a widget whose window flags change, so a switch made that way has to show the window
  // again.
  EXPECT_TRUE(wnd.IsWindowVisible());
  ASSERT_TRUE(wnd.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_FALSE(wnd.GetExStyle() & WS_EX_TOPMOST);
  EXPECT_TRUE(wnd.IsWindowVisible());
  wnd.DestroyWindow();
}

TEST(Strings, CStringOperations) {
  CString s;
  s.Format("%04d-%02d", 7, 3);
  EXPECT_EQ(s, "0007-03");
  CString t = "  a=b=c  ";
  t.Trim();
  EXPECT_EQ(t.Find('='), 1);
  EXPECT_EQ(t.Left(1), "a");
  EXPECT_EQ(t.Mid(2), "b=c");
  // A start past the end gives an empty string, not an error.
  EXPECT_EQ(t.Mid(10), "");
  EXPECT_EQ(t.Right(1), "c");
  EXPECT_EQ(t.Replace("=", ""), 2);
  EXPECT_EQ(t, "abc");
  EXPECT_EQ(CString("Ok").CompareNoCase("OK"), 0);
}

}  // namespace
