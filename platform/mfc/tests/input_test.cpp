// The layer's windows driven by real input events (QTest clicks and keys):
// a spin's range change under a listed value, clicks on list rows, popup
// menus at the screen's edge, Escape in an open drop-down, modeless dialogs.
#include <mfc/mfc.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace mfc;

namespace {

// A top-level window to hold controls, shown, so that input reaches them.
struct Host : CWnd {
  Host() {
    EnsureApplication();
    SetScreenDpi(96);
    EXPECT_TRUE(Create(nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    PumpMessages();
  }
  ~Host() override { DestroyWindow(); }
};

CString TextOf(CWnd& w) {
  CString t;
  w.GetWindowText(t);
  return t;
}

TEST(Input, SpinRangeChangeKeepsTheBuddysText) {
  Host host;
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &host, 4));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_NOTHOUSANDS,
                          CRect(0, 0, 16, 20), &host, 5));
  spin.SetRange32(0, 100000);
  spin.SetPos32(10);
  // A listing writes the camera's value; the range that follows it keeps it.
  edit.SetWindowText("1234");
  spin.SetRange32(95, 60000000);
  EXPECT_EQ(TextOf(edit), "1234");
  EXPECT_EQ(spin.GetPos32(), 1234);
  // Typed by the user, then a narrower range: the text stays; the arrow steps from it.
  auto* line = qobject_cast<QLineEdit*>(edit.GetClientWidget());
  ASSERT_NE(line, nullptr);
  line->setFocus();
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(line, "500");
  spin.SetRange32(0, 1000);
  EXPECT_EQ(TextOf(edit), "500");
  QList<QToolButton*> arrows = spin.GetClientWidget()->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  QTest::mouseClick(arrows[0], Qt::LeftButton);  // up
  EXPECT_EQ(TextOf(edit), "501");
  host.DestroyWindow();
}

// ---- colours and titles as drawn --------------------------------------------------

enum : UINT { kColourDlg = 7300, IDC_GROUP = 7301, IDC_SIGNAL = 7302, IDC_PLAIN = 7303 };

const char kColourTemplate[] = R"(
7300 DIALOGEX 0, 0, 200, 100
STYLE WS_POPUP | DS_SETFONT
FONT 8, "MS Shell Dlg"
BEGIN
    GROUPBOX "Exposure", 7301, 5, 5, 190, 40
    LTEXT "Signal RED! ! !", 7302, 10, 60, 100, 12
    LTEXT "Plain text", 7303, 10, 78, 100, 12
END
)";

// Sets the signal's text colour and leaves the brush to the base, as the
// programs' dialogs do.
struct ColourDialog : CDialog {
  ColourDialog() : CDialog(kColourDlg) {}
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, kind);
    if (wnd && wnd->GetDlgCtrlID() == IDC_SIGNAL) {
      dc->SetTextColor(RGB(255, 0, 0));
      dc->SetBkMode(TRANSPARENT);
    }
    return brush;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColourDialog, CDialog)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

struct Pixels {
  int red = 0, dark = 0;
};
Pixels Count(const QImage& img, const CRect& rc) {
  Pixels n;
  for (int y = std::max(0, int(rc.top)); y < std::min(img.height(), int(rc.bottom)); ++y)
    for (int x = std::max(0, int(rc.left)); x < std::min(img.width(), int(rc.right)); ++x) {
      const QColor c = img.pixelColor(x, y);
      n.red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
      n.dark += c.red() < 90 && c.green() < 90 && c.blue() < 90;
    }
  return n;
}

TEST(Input, GroupTitlesAndStaticColoursAreDrawn) {
  EnsureApplication();
  SetScreenDpi(96);
  LoadDialogTemplates(kColourTemplate);
  ColourDialog dlg;
  ASSERT_TRUE(dlg.Create(kColourDlg));
  dlg.ShowWindow(SW_SHOW);
  PumpMessages();
  // A click on the plain text repaints nothing of the others' colours.
  QTest::mouseClick(dlg.GetDlgItem(IDC_PLAIN)->GetClientWidget(), Qt::LeftButton);
  PumpMessages();
  QImage shot = dlg.GetClientWidget()->grab().toImage();
  auto rectOf = [&](int id) {
    CRect rc;
    dlg.GetDlgItem(id)->GetWindowRect(&rc);
    dlg.ScreenToClient(&rc);
    return rc;
  };
  const CRect group = rectOf(IDC_GROUP), signal = rectOf(IDC_SIGNAL), plain = rectOf(IDC_PLAIN);
  // The title sits on the group's top edge, at its left.
  const CRect title(group.left + 4, group.top, group.left + 60, group.top + 14);
  EXPECT_GT(Count(shot, title).dark, 15) << "no group title";
  EXPECT_GT(Count(shot, signal).red, 15) << "the signal is not red";
  EXPECT_EQ(Count(shot, signal).dark, 0);
  EXPECT_EQ(Count(shot, plain).red, 0);
  EXPECT_GT(Count(shot, plain).dark, 15);
  if (const char* bin = std::getenv("VORN_BINARY_DIR")) {
    const std::string dir = std::string(bin) + "/screenshots/mfc";
    std::system(("mkdir -p " + dir).c_str());
    EXPECT_TRUE(shot.save(QString::fromStdString(dir + "/group_and_colours.png")));
  }
  dlg.DestroyWindow();
}

// ---- windows owned by a modal dialog -------------------------------------------------

enum : UINT { kOwnerDlg = 7400, kToolDlg = 7401, IDC_SEND = 7402, IDC_AUTO = 7403 };

const char kOwnedTemplates[] = R"(
7400 DIALOGEX 0, 0, 240, 160
STYLE WS_POPUP | DS_SETFONT
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Open", 1, 10, 10, 50, 14
END
7401 DIALOGEX 20, 20, 160, 80
STYLE WS_POPUP | DS_SETFONT
FONT 8, "MS Shell Dlg"
BEGIN
    PUSHBUTTON "Send", 7402, 10, 10, 50, 14
    AUTOCHECKBOX "Auto", 7403, 10, 30, 60, 10
    EDITTEXT 7404, 10, 45, 100, 12
END
)";

struct ToolDialog : CDialog {
  explicit ToolDialog(CWnd* owner) : CDialog(kToolDlg, owner) {}
  int sent = 0;
  afx_msg void OnSend() { ++sent; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ToolDialog, CDialog)
  ON_BN_CLICKED(IDC_SEND, OnSend)
END_MESSAGE_MAP()

// A click at the middle of a control, delivered to its window as the window
// system delivers it (a window a modal dialog blocks gets nothing).
void ClickInWindow(CWnd* control) {
  QWidget* w = control->GetClientWidget();
  QWindow* window = w->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
  PumpMessages();
}

TEST(Input, AModelessDialogOwnedByAModalOneTakesClicksAndKeys) {
  EnsureApplication();
  SetScreenDpi(96);
  LoadDialogTemplates(kOwnedTemplates);
  CDialog owner(kOwnerDlg);
  int sent = -1, checked = -1;
  CString typed;
  QTimer::singleShot(0, [&] {
    ToolDialog tool(&owner);
    ASSERT_TRUE(tool.Create(kToolDlg, &owner));
    tool.ShowWindow(SW_SHOW);
    PumpMessages();
    ClickInWindow(tool.GetDlgItem(IDC_SEND));
    ClickInWindow(tool.GetDlgItem(IDC_AUTO));
    CWnd* edit = tool.GetDlgItem(7404);
    ClickInWindow(edit);
    for (char c : {'a', 'b'}) QTest::keyClick(tool.GetClientWidget()->window()->windowHandle(), c);
    PumpMessages();
    sent = tool.sent;
    checked = static_cast<int>(tool.IsDlgButtonChecked(IDC_AUTO));
    edit->GetWindowText(typed);
    tool.DestroyWindow();
    owner.EndDialog(IDOK);
  });
  EXPECT_EQ(owner.DoModal(), IDOK);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(typed, "ab");
}

enum : UINT { kNoticeDlg = 7410 };
const char kNoticeTemplate[] = R"(
7410 DIALOGEX 30, 30, 160, 60
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
CAPTION "Notice"
FONT 8, "MS Shell Dlg"
BEGIN
    DEFPUSHBUTTON "OK", 1, 55, 40, 50, 14
END
)";

// A press, moves and a release along a path fixed on the screen, from a
// window point to `by` further: the window may move under the pointer.
void DragInWindow(QWindow* window, QPoint from, QPoint by) {
  const QPoint start = window->mapToGlobal(from);
  auto local = [&](QPoint screen) { return screen - window->mapToGlobal(QPoint(0, 0)); };
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 4; ++i) {
    QTest::mouseMove(window, local(start + by * i / 4));
    PumpMessages();
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, local(start + by));
  PumpMessages();
}

TEST(Input, ANoticeOverAModalOwnerMovesByItsCaptionAndCloses) {
  EnsureApplication();
  SetScreenDpi(96);
  LoadDialogTemplates(kOwnedTemplates);
  LoadDialogTemplates(kNoticeTemplate);
  CDialog owner(kOwnerDlg);
  CPoint moved;
  bool closedByOk = false, closedByCross = false;
  QTimer::singleShot(0, [&] {
    for (int way = 0; way < 2; ++way) {
      CDialog notice(kNoticeDlg, &owner);
      ASSERT_TRUE(notice.Create(kNoticeDlg, &owner));
      notice.ShowWindow(SW_SHOW);
      PumpMessages();
      QWidget* frame = notice.GetClientWidget()->window();
      QWindow* window = frame->windowHandle();
      ASSERT_NE(window, nullptr);
      CRect before, after;
      notice.GetWindowRect(&before);
      const int captionY = notice.GetClientWidget()->mapTo(frame, QPoint(0, 0)).y() / 2;
      if (way == 0) {
        DragInWindow(window, QPoint(40, captionY), QPoint(40, 30));
        notice.GetWindowRect(&after);
        moved = CPoint(after.left - before.left, after.top - before.top);
        ClickInWindow(notice.GetDlgItem(IDOK));
        closedByOk = notice.m_hWnd == nullptr;
      } else {
        // The cross sits at the caption's right end.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(before.Width() - 12, captionY));
        PumpMessages();
        closedByCross = notice.m_hWnd == nullptr;
      }
      if (notice.m_hWnd) notice.DestroyWindow();
    }
    owner.EndDialog(IDOK);
  });
  EXPECT_EQ(owner.DoModal(), IDOK);
  EXPECT_EQ(moved, CPoint(40, 30));
  EXPECT_TRUE(closedByOk);
  EXPECT_TRUE(closedByCross);
}

// ---- Escape in an open drop-down list ----------------------------------------------

enum : UINT { kListPage = 7420, IDC_FORMAT = 7421 };
const char kListPageTemplate[] = R"(
7420 DIALOGEX 0, 0, 180, 90
STYLE DS_SETFONT | WS_CHILD
CAPTION "Format"
FONT 8, "MS Shell Dlg"
BEGIN
    COMBOBOX 7421, 10, 10, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP
END
)";

TEST(Input, EscapeInAnOpenDropDownClosesTheListNotTheSheet) {
  EnsureApplication();
  SetScreenDpi(96);
  LoadDialogTemplates(kListPageTemplate);
  CPropertyPage page(kListPage);
  CPropertySheet sheet("Configuration");
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  auto* combo = static_cast<CComboBox*>(page.GetDlgItem(IDC_FORMAT));
  ASSERT_NE(combo, nullptr);
  for (const char* item : {"Mono8", "Mono16"}) combo->AddString(item);
  combo->SetCurSel(0);
  PumpMessages();
  auto* box = qobject_cast<QComboBox*>(combo->GetClientWidget());
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  PumpMessages();
  ASSERT_TRUE(box->view()->isVisible());
  QTest::keyClick(box->view(), Qt::Key_Down);
  QTest::keyClick(box->view(), Qt::Key_Escape);
  PumpMessages();
  EXPECT_FALSE(box->view()->isVisible());
  ASSERT_NE(sheet.m_hWnd, nullptr) << "Escape in the list closed the sheet";
  EXPECT_TRUE(sheet.IsWindowVisible());
  EXPECT_EQ(combo->GetCurSel(), 0);
  // With the list closed, Escape is the sheet's again.
  QTest::keyClick(box, Qt::Key_Escape);
  PumpMessages();
  EXPECT_TRUE(sheet.m_hWnd == nullptr || !sheet.IsWindowVisible());
  if (sheet.m_hWnd) sheet.DestroyWindow();
}

// ---- popup menus at the screen's edge ------------------------------------------------

TEST(Input, PopupMenusAndTheirSubmenusKeepWithinTheScreen) {
  Host host;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  CMenu mode, menu;
  ASSERT_TRUE(mode.CreatePopupMenu());
  mode.AppendMenu(MF_STRING, 201, "Line");
  mode.AppendMenu(MF_STRING, 202, "Adaptive");
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 101, "Clear");
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(mode.Detach()), "Mode");
  // Opened a few pixels from the bottom right corner, as a right click there does.
  const QPoint at(screen.right() - 5, screen.bottom() - 5);
  QRect shown, sub;
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    shown = popup->frameGeometry();
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);  // "Mode"
    QTest::keyClick(popup, Qt::Key_Right);
    PumpMessages();
    QWidget* child = QApplication::activePopupWidget();
    ASSERT_NE(child, popup);
    sub = child->frameGeometry();
    // The second row, "Adaptive", clicked.
    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(child->width() / 2, child->height() * 3 / 4));
  });
  const int chosen = static_cast<int>(menu.TrackPopupMenu(TPM_RETURNCMD, at.x(), at.y(), &host));
  EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  // Above and left of the point where it does not fit below and right of it.
  EXPECT_EQ(shown.bottom(), at.y() - 1);
  EXPECT_EQ(shown.right(), at.x() - 1);
  EXPECT_TRUE(screen.contains(sub)) << sub.x() << "," << sub.y() << " " << sub.width() << "x" << sub.height();
  EXPECT_LE(sub.right(), shown.left());  // on the menu's left
  EXPECT_EQ(chosen, 202);
}

struct PressHost : Host {
  std::vector<CPoint> presses;
  afx_msg void OnLButtonDown(UINT, CPoint p) { presses.push_back(p); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PressHost, CWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST(Input, APressOutsideAPopupMenuEndsItAndReachesTheWindowUnderIt) {
  PressHost host;
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 101, "Clear");
  CRect rc;
  host.GetWindowRect(&rc);
  const QPoint elsewhere(rc.left + 250, rc.top + 200);  // on the host, off the menu
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(elsewhere));
  });
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, rc.left + 20, rc.top + 20, &host), 0);
  PumpMessages();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  CPoint client(elsewhere.x(), elsewhere.y());
  host.ScreenToClient(&client);
  EXPECT_EQ(host.presses, std::vector<CPoint>{client});
}

// A press that opens a menu, and a second press at the same place once the
// menu has closed: Qt makes the second a double click; it is a press of its own.
struct MenuOnPress : Host {
  int presses = 0, doubleClicks = 0;
  bool menus = true;
  afx_msg void OnLButtonDown(UINT, CPoint p) {
    ++presses;
    if (!menus) return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 101, "Clear");
    // Closed by Escape, as a user leaves it.
    QTimer::singleShot(0, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    });
    ClientToScreen(&p);
    menu.TrackPopupMenu(TPM_RETURNCMD, p.x, p.y + 10, this);
  }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { ++doubleClicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuOnPress, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

TEST(Input, APressRightAfterAMenuClosedIsAPressNotADoubleClick) {
  MenuOnPress host;
  QWidget* w = host.GetClientWidget();
  // The events of two quick clicks, as Qt delivers them: the second press is a double click.
  auto send = [&](QEvent::Type type) {
    QMouseEvent e(type, QPointF(20, 20), w->mapToGlobal(QPoint(20, 20)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    PumpMessages();
  };
  for (bool menus : {true, false}) {
    host.menus = menus;
    host.presses = host.doubleClicks = 0;
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease})
      send(t);
    // With the first press's menu closed in between, the second is a press of
    // its own; without a menu the double click stays one.
    EXPECT_EQ(host.presses, menus ? 2 : 1) << menus;
    EXPECT_EQ(host.doubleClicks, menus ? 0 : 1) << menus;
  }
}

// ---- captions and start folders of the system's dialogs ------------------------------

// Runs `look` on the modal dialog once it shows, then dismisses it with Escape.
// The dialog sits in a captioned window of the layer: the caption shows its
// title (text, black or an inactive grey, on the caption's band above the dialog).
template <class Dialog, class Look>
void WhenShown(Look look) {
  QTimer::singleShot(0, [look] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    auto* d = modal->findChild<Dialog*>();
    ASSERT_NE(d, nullptr);
    const QImage window = modal->grab().toImage();
    const int top = d->mapTo(modal, QPoint(0, 0)).y();
    EXPECT_GE(top, 20) << "no caption above the dialog";
    int dark = 0;
    for (int y = 0; y < top; ++y)
      for (int x = 0; x < window.width() / 2; ++x) dark += qGray(window.pixel(x, y)) < 120;
    EXPECT_GT(dark, 5) << "no caption text";
    EXPECT_EQ(modal->windowTitle(), d->windowTitle());
    look(*d);
    QTest::keyClick(d, Qt::Key_Escape);
  });
}

TEST(Input, FileDialogsAndMessageBoxesHaveCaptionsAndStartInTheCurrentFolder) {
  Host host;
  const QString current = QDir::currentPath();
  struct Case {
    BOOL open;
    const char* title;        // given, or nullptr
    const char* initialDir;   // given, or nullptr
    QString wantTitle, wantDir;
  };
  const QString tmp = QDir::tempPath();
  const Case cases[] = {{TRUE, nullptr, nullptr, "Open", current},
                        {FALSE, nullptr, nullptr, "Save As", current},
                        {FALSE, "Save Image", nullptr, "Save Image", current},
                        {TRUE, nullptr, "/tmp", "Open", QDir("/tmp").canonicalPath()}};
  for (const Case& c : cases) {
    CFileDialog dialog(c.open, nullptr, nullptr, 0, "All files (*.*)|*.*||", &host);
    if (c.title) dialog.m_ofn.lpstrTitle = c.title;
    if (c.initialDir) dialog.m_ofn.lpstrInitialDir = c.initialDir;
    QString title, dir;
    WhenShown<QFileDialog>([&](QFileDialog& d) {
      title = d.windowTitle();
      dir = QDir(d.directory()).canonicalPath();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(title, c.wantTitle);
    EXPECT_EQ(dir, QDir(c.wantDir).canonicalPath()) << c.wantTitle.toStdString();
  }
  // Started from the root folder (a desktop launcher's), the program's folder is the start.
  ASSERT_TRUE(QDir::setCurrent("/"));
  {
    CFileDialog dialog(TRUE, nullptr, nullptr, 0, "All files (*.*)|*.*||", &host);
    QString dir;
    WhenShown<QFileDialog>([&](QFileDialog& d) { dir = QDir(d.directory()).canonicalPath(); });
    dialog.DoModal();
    EXPECT_EQ(dir, QDir(QCoreApplication::applicationDirPath()).canonicalPath());
  }
  QDir::setCurrent(current);
  // A box without a caption carries the program's title; MB_OK is one "OK" button.
  QString caption, button;
  WhenShown<QMessageBox>([&](QMessageBox& b) {
    caption = b.windowTitle();
    if (b.buttons().size() == 1) button = b.buttons().front()->text().remove('&');
  });
  EXPECT_EQ(host.MessageBox("Saved.", nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
  EXPECT_EQ(button, "OK");
  WhenShown<QMessageBox>([&](QMessageBox& b) { caption = b.windowTitle(); });
  ShowMessageBox("Saved.", "", MB_OK, &host);
  EXPECT_EQ(caption, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

// A message box's window holds the box as the box lays itself out: its text
// and every button lie inside the window's client area, for a one-word text
// and for a long text of several lines that the box wraps.
TEST(Input, MessageBoxWindowHoldsItsTextAndButtons) {
  Host host;
  const CString longLine =
      "The settings of every serial port of the boards found were changed and take effect at the next start "
      "of the computer, which the program can do for you now; ";
  struct Case { CString text; UINT type; size_t buttons; };
  const Case cases[] = {{"Saved.", MB_OK, 1},
                        {longLine + longLine + "\n\nDo you want to restart your computer now?\n\nLine 4\nLine 5",
                         MB_YESNOCANCEL | MB_ICONQUESTION, 3}};
  for (const Case& c : cases) {
    std::vector<QRect> inside;  // the text's and the buttons' rectangles, in the client's coordinates
    QRect client;
    WhenShown<QMessageBox>([&](QMessageBox& b) {
      QWidget* area = b.parentWidget();
      ASSERT_NE(area, nullptr);
      client = area->rect();
      for (QAbstractButton* button : b.buttons())
        inside.push_back(QRect(button->mapTo(area, QPoint(0, 0)), button->size()));
      if (auto* label = b.findChild<QLabel*>("qt_msgbox_label"))
        inside.push_back(QRect(label->mapTo(area, QPoint(0, 0)), label->size()));
    });
    ShowMessageBox(c.text, "Box", c.type, &host);
    ASSERT_EQ(inside.size(), c.buttons + 1) << c.text.GetString();
    for (const QRect& r : inside)
      EXPECT_TRUE(client.contains(r)) << c.text.GetString() << ": (" << r.x() << "," << r.y() << " " << r.width()
                                      << "x" << r.height() << ") outside " << client.width() << "x"
                                      << client.height();
  }
}

// A name typed as soon as the dialog shows lands in its file name and is the
// one chosen by Enter.
TEST(Input, FileDialogOpensWithTheFocusInItsFileName) {
  Host host;
  const QString typed = QDir::tempPath() + "/typed_" + QString::number(QCoreApplication::applicationPid()) + ".txt";
  CFileDialog dialog(FALSE, nullptr, nullptr, 0, "All files (*.*)|*.*||", &host);
  QString focused;
  QTimer poll;
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->findChild<QFileDialog*>()) return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus && ++waited < 100) return;
    poll.stop();
    focused = focus ? focus->objectName() : QString();
    if (focus) QTest::keyClicks(focus, typed);
    if (focus) QTest::keyClick(focus, Qt::Key_Return);
    // A dialog the keys did not close is closed here, so the case ends.
    if (auto* d = modal->findChild<QFileDialog*>(); d && d->isVisible()) d->reject();
  });
  poll.start(20);
  const INT_PTR result = dialog.DoModal();
  poll.stop();
  EXPECT_EQ(focused.toStdString(), "fileNameEdit");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(std::string(dialog.GetPathName().GetString()), typed.toStdString());
}

}  // namespace
